// The request dialog of webhook actions and the form it shares with the plug-in window: one contract for
// both forms (fixed size, the table's place and settings, the button strip), then the dialog's rows by
// type, clearing (passwords wiped), and its answer through the modal runner.
#include "client/macros/editors/dialogs/action_button_dialog.h"
#include "client/widgets/dialogs/modal_runner.h"

#include "ui_action_button_dialog.h"
#include "ui_plugin_macro_window.h"

#include "tests/client_macros/client_macros_test_support.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct FormWidget {
    const char* name;
    const char* className;
    const char* parent;
    QRect geometry;  // null: placed by the layout
};

// Both forms are the same shape: sets the form up on the host and checks every widget at its fixed place.
template <typename Form, typename Host>
void checkPluginDialogForm(Host& host, const char* formName)
{
    SCOPED_TRACE(formName);
    Form form;
    form.setupUi(&host);
    EXPECT_EQ(host.minimumSize(), QSize(454, 294));
    EXPECT_EQ(host.maximumSize(), QSize(454, 294));
    const FormWidget table[] = {
        {"laTitleBar", "QCustomLabel", formName, QRect()},
        {"frameBorder", "QFrame", formName, QRect()},
        {"parameters", "QTableWidget", "frameBorder", QRect(10, 10, 431, 201)},
        {"paButtons", "QCustomLabel", "frameBorder", QRect(0, 212, 454, 57)},
        // Tall enough for the style sheet's buttons (25 pixels of content, padding and border: 33).
        {"paButtonsParent", "QCustomLabel", "paButtons", QRect(141, 21, 172, 34)},
        {"btSave", "QCustomPushButton", "paButtonsParent", QRect(0, 0, 80, 25)},
        {"btCancel", "QCustomPushButton", "paButtonsParent", QRect(92, 0, 80, 25)},
    };
    for (const FormWidget& w : table) {
        SCOPED_TRACE(w.name);
        auto* widget = host.template findChild<QWidget*>(w.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), w.className);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), w.parent);
        if (!w.geometry.isNull()) {
            EXPECT_EQ(widget->geometry(), w.geometry);
        }
    }
    EXPECT_EQ(form.laTitleBar->minimumHeight(), 25);
    EXPECT_EQ(form.laTitleBar->maximumHeight(), 25);
    EXPECT_EQ(form.frameBorder->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(form.frameBorder->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form.verticalLayout->spacing(), 0);
    EXPECT_EQ(form.verticalLayout->contentsMargins(), QMargins());
    EXPECT_EQ(form.parameters->columnCount(), 2);
    EXPECT_EQ(form.parameters->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(form.parameters->horizontalHeader()->isHidden());
    EXPECT_TRUE(form.parameters->verticalHeader()->isHidden());
    EXPECT_EQ(form.parameters->horizontalHeader()->defaultSectionSize(), 150);
    EXPECT_TRUE(form.parameters->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(form.parameters->horizontalHeader()->highlightSections());
    EXPECT_EQ(form.parameters->horizontalHeaderItem(0)->text().toStdString(), "Name");
    EXPECT_EQ(form.parameters->horizontalHeaderItem(1)->text().toStdString(), "Value");
    EXPECT_EQ(form.btSave->text().toStdString(), "Save");
    EXPECT_EQ(form.btCancel->text().toStdString(), "Cancel");
    EXPECT_EQ(form.btSave->maximumHeight(), 25);
    EXPECT_EQ(form.btCancel->minimumHeight(), 25);
}

TEST(PluginDialogForms, BothFormsKeepOneContract)
{
    client_macros_test::app();
    QDialog dialog;
    checkPluginDialogForm<Ui_ActionButtonDialog>(dialog, "ActionButtonDialog");
    QWidget window;
    checkPluginDialogForm<Ui_foPluginMacroWindow>(window, "foPluginMacroWindow");
    // One contract, each form under its own name and title.
    EXPECT_EQ(dialog.objectName().toStdString(), "ActionButtonDialog");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Request settings");
    EXPECT_EQ(window.objectName().toStdString(), "foPluginMacroWindow");
    EXPECT_EQ(window.windowTitle().toStdString(), "Plug-in settings");
}

class ActionButtonDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        dialogOwner = std::make_unique<ActionButtonDialog>();
        dialogOwner->init();
    }

    template <typename T>
    T* editor(int row) const
    {
        return qobject_cast<T*>(dialog().parametersTable()->cellWidget(row, 1));
    }

    std::unique_ptr<ActionButtonDialog> dialogOwner;
    ActionButtonDialog& dialog() const { return *dialogOwner; }
};

TEST_F(ActionButtonDialogTest, RowsGetTheEditorOfTheirType)
{
    EXPECT_TRUE(dialog().windowFlags().testFlag(Qt::FramelessWindowHint));
    dialog().addParameter("Username", "string", "admin", "Username", "who calls");
    dialog().addParameter("Password", "password", "s3cret", "Password", "");
    dialog().addParameter("Port", "integer", "80a", "Port", "");
    dialog().addParameter("Body", "longstring", "line1\\nline2", "Body", "");
    dialog().addParameter("Odd", "colour", "x", "Odd", "");
    ASSERT_EQ(dialog().parameterCount(), 5);
    QTableWidget* table = dialog().parametersTable();

    auto* label = qobject_cast<QLabel*>(table->cellWidget(0, 0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Username");
    EXPECT_EQ(label->objectName().toStdString(), "Username");
    EXPECT_EQ(label->indent(), 4);
    ASSERT_NE(editor<QLineEdit>(0), nullptr);
    EXPECT_EQ(editor<QLineEdit>(0)->text().toStdString(), "admin");
    EXPECT_EQ(editor<QLineEdit>(0)->toolTip().toStdString(), "who calls");
    EXPECT_EQ(editor<QLineEdit>(0)->echoMode(), QLineEdit::Normal);
    ASSERT_NE(editor<QLineEdit>(1), nullptr);
    EXPECT_EQ(editor<QLineEdit>(1)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor<QLineEdit>(2)->text().toStdString(), "80a");
    ASSERT_NE(editor<QTextEdit>(3), nullptr);
    EXPECT_EQ(editor<QTextEdit>(3)->toPlainText().toStdString(), "line1\nline2");
    EXPECT_EQ(table->cellWidget(4, 1), nullptr);
    ASSERT_NE(table->cellWidget(4, 0), nullptr);

    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(table->cellWidget(row, 1)->property("id").toInt(), row);
        EXPECT_EQ(table->cellWidget(row, 1)->objectName(), table->cellWidget(row, 0)->objectName());
    }
    EXPECT_EQ(table->rowHeight(0), 30);
    EXPECT_EQ(table->rowHeight(3), 90);
    EXPECT_EQ(table->rowHeight(4), 30);
}

TEST_F(ActionButtonDialogTest, BooleanRowIsCheckedOnlyForANonZeroNumber)
{
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"7", true},      {"0", false},
                                                  {"", false}, {"false", false}, {"true", false}};
    for (const auto& [value, checked] : cases) {
        SCOPED_TRACE(value);
        dialog().clear();
        dialog().addParameter("Skip", "boolean", value, "Skip", "");
        ASSERT_NE(editor<QCheckBox>(0), nullptr);
        EXPECT_EQ(editor<QCheckBox>(0)->isChecked(), checked);
        EXPECT_TRUE(editor<QCheckBox>(0)->text().isEmpty());
    }
}

TEST_F(ActionButtonDialogTest, ClearLeavesNoRowsNoTitleAndWipesPasswords)
{
    dialog().clear();
    EXPECT_EQ(dialog().parameterCount(), 0);
    dialog().setTitle("Basic Authentication");
    dialog().addParameter("Password", "password", "s3cret", "Password", "");
    std::vector<std::string> texts;
    QObject::connect(editor<QLineEdit>(0), &QLineEdit::textChanged,
                     [&texts](const QString& text) { texts.push_back(text.toStdString()); });
    dialog().clear();
    EXPECT_EQ(dialog().parameterCount(), 0);
    EXPECT_TRUE(dialog().findChild<QLabel*>("laTitleBar")->text().isEmpty());
    // The editor's text was overwritten, then emptied, before the editor went.
    EXPECT_EQ(texts, (std::vector<std::string>{"000000", ""}));

    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog(), &change);
    EXPECT_EQ(dialog().parametersTable()->horizontalHeaderItem(0)->text().toStdString(), "Name");
    EXPECT_EQ(dialog().parametersTable()->horizontalHeaderItem(1)->text().toStdString(), "Value");
}

TEST_F(ActionButtonDialogTest, SaveAndCancelAnswerThroughTheRunner)
{
    for (const auto& [button, accepted] : {std::pair{"btSave", true}, std::pair{"btCancel", false}}) {
        SCOPED_TRACE(button);
        modal_dialogs::ScopedModalRunner runner([name = button](QDialog& shown) {
            QTest::mouseClick(shown.findChild<QPushButton*>(name), Qt::LeftButton);
            return shown.result();
        });
        EXPECT_EQ(dialog().execAccepted(), accepted);
    }
}

}  // namespace
