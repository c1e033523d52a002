// The ONVIF audio tab's three forms, one contract table each: object names, sizes, window titles, the
// fields with their titles, required marks, validators and echo, the layouts they sit in, the tab order
// the views set, and the by-name slots firing (the search box's text, a finished edit in each field).
#include "client/setup/devices/setup_devices_onvif_audio_views.h"

#include "client/widgets/inputs/titled_line_edit.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct OnvifField {
    const char* name;
    const char* title;
    bool validated;
    QLineEdit::EchoMode echo;
};
const OnvifField kOnvifFields[] = {{"name", "Name", false, QLineEdit::Normal},
                                   {"host", "Host", true, QLineEdit::Normal},
                                   {"port", "Port", true, QLineEdit::Normal},
                                   {"username", "Username", false, QLineEdit::Normal},
                                   {"password", "Password", false, QLineEdit::Password}};

LineEdit* onvifFormField(QWidget& form, const char* name)
{
    return form.findChild<LineEdit*>(QString::fromLatin1(name));
}

// The fields' inputs in the order the focus chain reaches them, from the first field's input.
std::vector<std::string> onvifTabChain(QWidget& form)
{
    std::vector<std::string> chain;
    std::vector<QWidget*> inputs;
    for (const OnvifField& field : kOnvifFields) {
        inputs.push_back(onvifFormField(form, field.name)->input());
    }
    QWidget* next = inputs.front();
    for (int steps = 0; steps < 200 && chain.size() < inputs.size(); ++steps) {
        const auto found = std::find(inputs.begin(), inputs.end(), next);
        if (found != inputs.end() && (chain.empty() || chain.back() != kOnvifFields[found - inputs.begin()].name)) {
            chain.push_back(kOnvifFields[found - inputs.begin()].name);
        }
        next = next->nextInFocusChain();
    }
    return chain;
}

const std::vector<std::string> kOnvifOrder{"name", "host", "port", "username", "password"};

class OnvifForms : public widgets_test::WithApp, public ::testing::Test {
protected:
    OnvifForms() { model.setHorizontalHeaderLabels({"id", "name", "host", "port", "username", "password"}); }

    // The fields of the form as their table row says, in form order inside the layout they sit in.
    void expectFields(QWidget& form, bool required)
    {
        for (const OnvifField& expected : kOnvifFields) {
            SCOPED_TRACE(expected.name);
            LineEdit* field = onvifFormField(form, expected.name);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->title(), expected.title);
            EXPECT_EQ(field->isRequired(), required);
            EXPECT_EQ(field->input()->echoMode(), expected.echo);
            EXPECT_EQ(field->input()->validator() != nullptr, expected.validated);
        }
        const auto* port = qobject_cast<const QIntValidator*>(onvifFormField(form, "port")->input()->validator());
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->bottom(), 0);
        EXPECT_EQ(port->top(), 65535);
    }

    QStandardItemModel model;
};

TEST_F(OnvifForms, TheAddFormStacksFiveRequiredFieldsAndOrdersTheirTabs)
{
    OnvifAudioAddView form;
    EXPECT_EQ(form.objectName(), "OnvifAudioAddView");
    EXPECT_EQ(form.size(), QSize(400, 300));
    EXPECT_EQ(form.windowTitle(), "Form");
    EXPECT_EQ(form.title(), "Add Onvif Audio Device");
    auto* layout = qobject_cast<QVBoxLayout*>(form.layout());
    ASSERT_NE(layout, nullptr);
    std::vector<std::string> stacked;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* field = qobject_cast<LineEdit*>(layout->itemAt(i)->widget())) {
            stacked.push_back(field->objectName().toStdString());
        }
    }
    EXPECT_EQ(stacked, kOnvifOrder);
    // The validators and the tab order come with the model.
    form.setModel(&model);
    expectFields(form, true);
    EXPECT_EQ(onvifTabChain(form), kOnvifOrder);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    onvifFormField(form, "port")->input()->setFocus();
    form.focusFirstInput();
    EXPECT_EQ(QApplication::focusWidget(), onvifFormField(form, "name")->input());
    form.clearInputs();
    for (const OnvifField& field : kOnvifFields) {
        EXPECT_TRUE(onvifFormField(form, field.name)->input()->text().isEmpty()) << field.name;
    }
}

TEST_F(OnvifForms, TheEditFormPutsHostAndPortSideBySideInANarrowFrameAndRequiresNothing)
{
    OnvifAudioEditView form;
    EXPECT_EQ(form.objectName(), "OnvifAudioEditView");
    EXPECT_EQ(form.size(), QSize(737, 512));
    EXPECT_EQ(form.windowTitle(), "Form");
    auto* grid = qobject_cast<QGridLayout*>(form.layout());
    ASSERT_NE(grid, nullptr);
    const auto at = [grid](int row, int column) {
        QLayoutItem* item = grid->itemAtPosition(row, column);
        return item != nullptr && item->widget() != nullptr ? item->widget()->objectName().toStdString()
                                                            : std::string();
    };
    EXPECT_EQ(at(0, 0), "name");
    EXPECT_EQ(at(1, 0), "frIpHost");
    EXPECT_EQ(at(2, 0), "username");
    EXPECT_EQ(at(3, 0), "password");
    ASSERT_NE(grid->itemAtPosition(1, 1), nullptr);
    EXPECT_NE(grid->itemAtPosition(1, 1)->spacerItem(), nullptr);
    ASSERT_NE(grid->itemAtPosition(4, 0), nullptr);
    EXPECT_NE(grid->itemAtPosition(4, 0)->spacerItem(), nullptr);
    auto* frame = form.findChild<QFrame*>("frIpHost");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(frame->maximumWidth(), 300);
    auto* row = qobject_cast<QHBoxLayout*>(frame->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(row->itemAt(0)->widget()->objectName(), "host");
    EXPECT_EQ(row->itemAt(1)->widget()->objectName(), "port");
    EXPECT_EQ(row->stretch(0), 3);
    EXPECT_EQ(row->stretch(1), 2);
    form.setModel(&model);
    expectFields(form, false);
    EXPECT_EQ(onvifTabChain(form), kOnvifOrder);
}

TEST_F(OnvifForms, EachFieldsFinishedEditReachesItsSlotAndStoresTheRow)
{
    model.appendRow({new QStandardItem("1"), new QStandardItem("Hall"), new QStandardItem("10.0.0.9"),
                     new QStandardItem("80"), new QStandardItem("admin"), new QStandardItem("pw")});
    OnvifAudioEditView form;
    form.setModel(&model);  // shows row 0
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    struct Edit {
        const char* field;
        const char* text;
        int column;
    };
    for (const Edit& edit : {Edit{"name", "Hall 2", 1}, Edit{"host", "10.0.0.10", 2}, Edit{"port", "81", 3},
                             Edit{"username", "root", 4}, Edit{"password", "pw2", 5}}) {
        SCOPED_TRACE(edit.field);
        QSignalSpy valid(&form, &EditView::isValid);
        QLineEdit* input = onvifFormField(form, edit.field)->input();
        input->setFocus();
        input->selectAll();
        QTest::keyClicks(input, edit.text);
        QTest::keyClick(input, Qt::Key_Return);
        EXPECT_EQ(model.item(0, edit.column)->text(), edit.text);
        ASSERT_EQ(valid.count(), 1);
        EXPECT_TRUE(valid.first().at(0).toBool());
    }
}

TEST_F(OnvifForms, TheListFormHasTheSearchBarAboveTheListAndReportsEachSearchText)
{
    SetupDevicesOnvifAudioListView view;
    EXPECT_EQ(view.objectName(), "SetupDevicesOnvifAudioListView");
    EXPECT_EQ(view.windowTitle(), "Form");
    EXPECT_EQ(view.minimumWidth(), 348);
    EXPECT_EQ(view.maximumWidth(), 348);
    auto* frame = view.findChild<QFrame*>("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
    ASSERT_NE(frame->layout(), nullptr);
    EXPECT_EQ(frame->layout()->spacing(), 0);
    EXPECT_EQ(frame->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    auto* icon = view.findChild<QLabel*>("searchIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->parentWidget(), frame);
    EXPECT_EQ(icon->minimumSize(), QSize(25, 25));
    EXPECT_EQ(icon->maximumSize(), QSize(25, 25));
    EXPECT_TRUE(icon->text().isEmpty());
    auto* search = view.findChild<QLineEdit*>("search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->parentWidget(), frame);
    EXPECT_EQ(search->minimumHeight(), 25);
    EXPECT_EQ(search->maximumHeight(), 25);
    auto* list = view.findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(view.listView(), list);
    auto* layout = qobject_cast<QVBoxLayout*>(view.layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->indexOf(frame), 0);
    EXPECT_EQ(layout->indexOf(list), 1);

    QSignalSpy texts(&view, &SetupDevicesOnvifAudioListView::textchanged);
    QTest::keyClicks(search, "sp");
    ASSERT_EQ(texts.count(), 2);
    EXPECT_EQ(texts.at(1).at(0).toString(), "sp");
}

}  // namespace
