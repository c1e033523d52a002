// The REST resource list view with an add form and an edit form of the tests' own, offscreen, against the
// user server's collections played by the HTTPS stand-in: loading on show, deleting with confirmation, the
// add dialog and saving edits, read back from the requests the stand-in received.
#include "client/views/rest/rest_resource_view.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/repositories/repositories_data_model.h"
#include "tests/common/recording_log_sink.h"
#include "tests/views/rest_test_support.h"
#include "tests/views/views_test_support.h"

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests rely on this order: row 0 is id 12 with host "a1", row 1 is id 13 with host "c3".
// Request paths such as /edge/servers/13 follow from it.
constexpr char kResourceViewServers[] =
    R"({"count":2,"items":[{"id":"12","host":"a1","name":"North"},{"id":"13","host":"c3","name":"South"}]})";

// An add form with a host and a name; valid with a host no server has yet.
class ResourceViewAddForm : public AddView {
public:
    ResourceViewAddForm()
    {
        auto* layout = new QVBoxLayout(this);
        host->setObjectName(QStringLiteral("host"));
        name->setObjectName(QStringLiteral("name"));
        layout->addWidget(host);
        layout->addWidget(name);
    }
    QString title() const override { return QStringLiteral("Add edge server"); }
    void clearInputs() override
    {
        host->clear();
        name->clear();
    }
    void setupMapping() override
    {
        mapper.addMapping(host, columnOf(QStringLiteral("host")));
        mapper.addMapping(name, columnOf(QStringLiteral("name")));
    }
    void setupTabOrder() override { setTabOrder(host, name); }
    // The form can be set up more than once, as a later init() shows. Without the flag a second
    // connection would send isValid twice for one change of the text.
    void setupInputs() override
    {
        if (!inputsConnected_) {
            connect(host, &QLineEdit::textChanged, this, [this] { emit isValid(isInputValid()); });
            inputsConnected_ = true;
        }
    }
    bool isInputValid() const override
    {
        return !host->text().isEmpty() && uniqueCheck(host->text().toStdString(), "host", false);
    }
    void focusFirstInput() override { host->setFocus(); }

    QLineEdit* host = new QLineEdit(this);
    QLineEdit* name = new QLineEdit(this);

private:
    bool inputsConnected_ = false;
};

// An edit form that saves the host when editing ends with a host, and shows the stored one otherwise.
class ResourceViewEditForm : public EditView {
public:
    ResourceViewEditForm()
    {
        auto* layout = new QVBoxLayout(this);
        host->setObjectName(QStringLiteral("host"));
        layout->addWidget(host);
    }
    void clearInputs() override { host->clear(); }
    void setupMapping() override { mapper.addMapping(host, columnOf(QStringLiteral("host"))); }
    void setupTabOrder() override {}
    // Leaving the field with text commits it; leaving it empty passes false, which puts the stored
    // host back. The flag keeps one connection, so that one finished edit is not committed twice.
    void setupInputs() override
    {
        if (!inputsConnected_) {
            connect(host, &QLineEdit::editingFinished, this, [this] { commitField(!host->text().isEmpty()); });
            inputsConnected_ = true;
        }
    }
    void focusFirstInput() override { host->setFocus(); }

    QLineEdit* host = new QLineEdit(this);

private:
    bool inputsConnected_ = false;
};

// The list and the forms are members and also become children of widgets. Members are destroyed
// before the QWidget base, and a destroyed child takes itself off its parent, so the base finds
// none of them left to delete.
class ResourceViewScreen : public ResourceView {
public:
    ResourceViewScreen() : ResourceView("edgeservers", nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&list);
        layout->addWidget(&editForm);
        // Extended selection lets a test select two rows at once for the delete question.
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        list.setSelectionBehavior(QAbstractItemView::SelectRows);
        setListView(&list);
        setAddView(&addForm);
        addEditView(&editForm);
        resize(320, 260);
    }
    // Tests clear allowRemove to refuse a removal before any question is asked.
    bool canRemove() override { return allowRemove; }
    bool afterRemove() override
    {
        ++afterRemoveCalls;
        return true;
    }
    // Needs init() to have run, because the list has no model until then. The index lies in the
    // displayed column, so its data() is the text the list shows.
    QModelIndex row(int r) const { return list.model()->index(r, list.modelColumn()); }

    QListView list;
    ResourceViewAddForm addForm;
    ResourceViewEditForm editForm;
    bool allowRemove = true;
    int afterRemoveCalls = 0;
};

// Catches the next modal dialog as soon as it runs, hands it to the action and counts the dialogs seen.
struct ResourceViewModal {
    // The zero timer fires once an event loop runs, normally the one inside the dialog's own
    // exec(), so this has to be called before the step that opens the dialog. If no dialog is up
    // by then, nothing is counted. The timer keeps a pointer to this object, so a test that
    // expects no dialog must process events before the object goes out of scope.
    void expect(std::function<void(QDialog&)> action)
    {
        QTimer::singleShot(0, [this, action] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            ++seen;
            action(*dialog);
        });
    }
    int seen = 0;
};

// Answers a confirmation box with the button and keeps its text.
std::function<void(QDialog&)> resourceViewAnswer(QMessageBox::StandardButton answer, QString* text)
{
    // The text is read before the click, because the click ends the box. Pass null when the text
    // does not matter; otherwise the string must live until the box has been answered.
    return [answer, text](QDialog& dialog) {
        auto* box = qobject_cast<QCustomMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        if (text != nullptr) {
            *text = box->messageBox()->text();
        }
        box->messageBox()->button(answer)->click();
    };
}

class ResourceView_peer : public ::testing::Test, protected views_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        collections_ = std::make_unique<views_test::RestCollections>();
        ASSERT_TRUE(collections_->ok());
        // The reply has to be scripted before show(), since showing the view is what loads the
        // list.
        ASSERT_TRUE(collections_->standin().script("/edge/servers", 200, kResourceViewServers));
        screen_ = std::make_unique<ResourceViewScreen>();
        screen_->init();
        screen_->show();
        QApplication::processEvents();
        ASSERT_EQ(screen_->list.model()->rowCount(), 2);
    }
    // The view goes before the collections it was loaded from. A test may already have destroyed
    // the view itself; resetting an empty pointer does nothing.
    void TearDown() override
    {
        screen_.reset();
        collections_.reset();
    }

    // Gives the paths in the order received. Filtering by method keeps the GET of the initial load
    // out of the checks on DELETE, PATCH and POST.
    std::vector<std::string> requests(const std::string& method)
    {
        std::vector<std::string> paths;
        for (const auto& request : collections_->standin().requests()) {
            if (request.method == method) {
                paths.push_back(request.path);
            }
        }
        return paths;
    }
    // Adds whole rows to the selection without moving the current index, so a test can keep the
    // selected row and the current row apart.
    void select(std::initializer_list<int> rows)
    {
        for (const int r : rows) {
            screen_->list.selectionModel()->select(screen_->row(r),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    std::unique_ptr<views_test::RestCollections> collections_;
    std::unique_ptr<ResourceViewScreen> screen_;
};

}  // namespace

TEST_F(ResourceView_peer, ShowingLoadsAndHidingEmpties)
{
    // One request with offset 0 and a limit of 10000 fetches the list; the two records need no
    // second page.
    EXPECT_EQ(requests("GET"), std::vector<std::string>{"/edge/servers?offset=0&limit=10000"});
    EXPECT_EQ(screen_->list.modelColumn(), screen_->columnIndex(QStringLiteral("name")));
    EXPECT_EQ(screen_->row(1).data().toString(), QStringLiteral("South"));
    EXPECT_EQ(screen_->columnIndex(QStringLiteral("nothing")), -1);
    screen_->hide();
    EXPECT_EQ(screen_->list.model()->rowCount(), 0) << "a hidden view holds no records";
    screen_->show();
    QApplication::processEvents();
    // Showing the view again fetches again: one GET from SetUp() and one from here.
    EXPECT_EQ(requests("GET").size(), 2u);
    EXPECT_EQ(screen_->list.model()->rowCount(), 2);
}

TEST_F(ResourceView_peer, DeleteOfTwoRowsAsksOnceAndDeletesBothInListOrder)
{
    select({0, 1});
    ResourceViewModal modal;
    QString text;
    modal.expect(resourceViewAnswer(QMessageBox::No, &text));
    // The key press runs the whole removal, question included, and returns after the box has
    // closed. That is why the results can be checked right away.
    QTest::keyClick(screen_.get(), Qt::Key_Delete);
    EXPECT_EQ(modal.seen, 1);
    EXPECT_EQ(text,
              QStringLiteral("You've selected multiple edgeserverss.\nAre you sure you want to delete them all?"));
    EXPECT_TRUE(requests("DELETE").empty()) << "No deletes nothing";

    modal.expect(resourceViewAnswer(QMessageBox::Yes, nullptr));
    QTest::keyClick(screen_.get(), Qt::Key_Delete);
    EXPECT_EQ(modal.seen, 2);
    EXPECT_EQ(requests("DELETE"), (std::vector<std::string>{"/edge/servers/12", "/edge/servers/13"}));
    // This count runs over both key presses, including the one answered with No.
    EXPECT_EQ(screen_->afterRemoveCalls, 2);
}

// The row the operator selected is deleted, not the current row; only without a selection the current.
TEST_F(ResourceView_peer, OneSelectedRowIsTheOneDeleted)
{
    views_test::GermanCatalogue german;
    // NoUpdate moves the current index to row 0 without selecting it. With row 1 selected next,
    // the two differ, and the DELETE for id 13 shows which one counts.
    screen_->list.selectionModel()->setCurrentIndex(screen_->row(0), QItemSelectionModel::NoUpdate);
    select({1});
    ResourceViewModal modal;
    QString text;
    modal.expect(resourceViewAnswer(QMessageBox::Yes, &text));
    screen_->remove();
    EXPECT_EQ(requests("DELETE"), std::vector<std::string>{"/edge/servers/13"});
    // The wording depends on whether the German catalogue could be loaded; in both languages the
    // resource name is put in untranslated.
    EXPECT_EQ(text, german.loaded() ? QStringLiteral("Soll dieses edgeservers wirklich gelöscht werden?")
                                    : QStringLiteral("Are you sure you want to delete this edgeservers?"));

    screen_->list.selectionModel()->clearSelection();
    screen_->list.selectionModel()->setCurrentIndex(screen_->row(0), QItemSelectionModel::NoUpdate);
    modal.expect(resourceViewAnswer(QMessageBox::Yes, nullptr));
    screen_->remove();
    EXPECT_EQ(requests("DELETE"), (std::vector<std::string>{"/edge/servers/13", "/edge/servers/12"}));

    // Now there is neither a selection nor a current row, so remove() has nothing to ask about.
    screen_->list.selectionModel()->clearCurrentIndex();
    modal.expect(resourceViewAnswer(QMessageBox::Yes, nullptr));
    screen_->remove();
    // Lets the queued timer fire while modal still exists. It finds no dialog, so seen stays at 2.
    QApplication::processEvents();
    EXPECT_EQ(modal.seen, 2) << "no row, no question";
    // Three remove() calls give three afterRemove() calls, although the last one deleted nothing.
    EXPECT_EQ(screen_->afterRemoveCalls, 3);
}

TEST_F(ResourceView_peer, RefusedRemovalShowsNothing)
{
    screen_->allowRemove = false;
    select({0});
    ResourceViewModal modal;
    // Set up although no box is expected: should one appear, it would be answered and counted
    // instead of blocking the test.
    modal.expect(resourceViewAnswer(QMessageBox::Yes, nullptr));
    QTest::keyClick(screen_.get(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(modal.seen, 0);
    EXPECT_EQ(screen_->afterRemoveCalls, 0);
    EXPECT_TRUE(requests("DELETE").empty());
}

TEST_F(ResourceView_peer, SelectionWatchersHearOfResetsAndOfTheLastRowGoing)
{
    // The signal's arguments are the selected and then the deselected items, so changes[1][1] is
    // the deselected part of the second signal.
    QSignalSpy changes(screen_->list.selectionModel(), &QItemSelectionModel::selectionChanged);
    auto* model = dynamic_cast<vms_common::repositories::IDataModel*>(screen_->list.model());
    ASSERT_NE(model, nullptr);
    // A model reset makes QItemSelectionModel drop its selection without emitting
    // selectionChanged, so the two signals counted here have to be sent on purpose. Both carry
    // empty selections, as nothing was selected.
    model->clear();
    ASSERT_EQ(changes.count(), 2) << "a reset reaches the selection's watchers twice";
    EXPECT_TRUE(changes[0][0].value<QItemSelection>().isEmpty());
    EXPECT_TRUE(changes[1][1].value<QItemSelection>().isEmpty());

    screen_->load();
    // Drops whatever the reload emitted, so that the counts below belong to the removals alone.
    changes.clear();
    // The id is enough to find the record to remove, so the other fields stay at their defaults. A
    // result of 0 means the row was removed.
    auto record = std::make_shared<vms_common::data_dict::resources::EdgeServers>();
    record->id = "12";
    ASSERT_EQ(model->remove(record), 0);
    EXPECT_EQ(changes.count(), 0) << "a row went, others remain";
    record->id = "13";
    ASSERT_EQ(model->remove(record), 0);
    // No row was selected, so Qt has no selection change of its own to report. The single signal
    // comes from the list becoming empty.
    EXPECT_EQ(changes.count(), 1) << "the last row went";
}

TEST_F(ResourceView_peer, AddDialogStartsWithOkDisabledAndOkPostsTheNewRecord)
{
    ASSERT_TRUE(collections_->standin().script("/edge/servers", 201, R"({"id":"14","href":"/edge/servers/14"})"));
    ResourceViewModal modal;
    bool startedDisabled = false;
    bool refusedTakenHost = false;
    std::string viewShot;
    modal.expect([&](QDialog& dialog) {
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btOk"));
        ASSERT_NE(ok, nullptr);
        startedDisabled = !ok->isEnabled();
        // After the "a" the host is still free and OK turns on; the "1" completes the taken "a1"
        // and turns it off again. So a disabled OK here is the uniqueness check at work and not
        // just the starting state.
        QTest::keyClicks(screen_->addForm.host, QStringLiteral("a1"));
        refusedTakenHost = !ok->isEnabled();
        screen_->addForm.host->clear();
        // No beginning of this text, from "1" onwards, is a host in the list, so OK stays enabled
        // while the rest is typed.
        QTest::keyClicks(screen_->addForm.host, QStringLiteral("10.0.0.5"));
        QTest::keyClicks(screen_->addForm.name, QStringLiteral("West"));
        QApplication::processEvents();
        const QImage shot = dialog.grab().toImage();
        EXPECT_FALSE(views_test::saveScreenshot(shot, "resource_view_add_dialog").empty());
        // The image is measured in device pixels and the dialog in logical ones: a width of 300 at
        // a ratio of 2 gives 600.
        EXPECT_EQ(shot.size(), dialog.size() * dialog.devicePixelRatioF());
        ok->click();
    });
    // Returns after the dialog has closed, so the flags set inside the action are final from here
    // on.
    screen_->add();
    ASSERT_EQ(modal.seen, 1);
    EXPECT_TRUE(startedDisabled);
    EXPECT_TRUE(refusedTakenHost) << "the form asks the collection whether the host is taken";
    const auto posts = requests("POST");
    ASSERT_EQ(posts, std::vector<std::string>{"/edge/servers"});
    // The POST has to be the last request received: a reload of the list after it would put a GET
    // here instead.
    const auto sent = collections_->standin().requests().back();
    // With exceptions switched off, a malformed body yields a discarded value, which the
    // is_object() check then reports together with the text that was sent.
    const auto body = nlohmann::json::parse(sent.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << sent.body;
    EXPECT_EQ(body.value("host", ""), "10.0.0.5");
    EXPECT_FALSE(body.contains("id")) << "the server names the new record";
    EXPECT_TRUE(screen_->addForm.host->text().isEmpty()) << "the form is cleared after every add";
    EXPECT_EQ(screen_->list.model()->rowCount(), 2) << "the list changes through the server's notification";

    // A second add starts disabled again, even though the last one ended valid; Cancel sends nothing.
    modal.expect([&](QDialog& dialog) {
        startedDisabled = !dialog.findChild<QPushButton*>(QStringLiteral("btOk"))->isEnabled();
        QTest::keyClicks(screen_->addForm.host, QStringLiteral("10.0.0.6"));
        dialog.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    });
    screen_->add();
    EXPECT_EQ(modal.seen, 2);
    EXPECT_TRUE(startedDisabled);
    // The one POST is from the first add.
    EXPECT_EQ(requests("POST").size(), 1u);
}

TEST_F(ResourceView_peer, AValidEditSavesTheCurrentRowAndAnInvalidOneIsReverted)
{
    auto& form = screen_->editForm;
    EXPECT_FALSE(form.isEnabled()) << "nothing selected";
    // SelectCurrent both selects the row and makes it current, which enables the edit form and
    // fills it from row 0.
    screen_->list.selectionModel()->setCurrentIndex(screen_->row(0), QItemSelectionModel::SelectCurrent);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.host->text(), QStringLiteral("a1"));
    ASSERT_TRUE(collections_->standin().script("/edge/servers/12", 200, "{}"));

    form.host->setText(QStringLiteral("z9"));
    // setText() does not emit editingFinished, so the test emits it to stand for the operator
    // leaving the field.
    emit form.host->editingFinished();
    EXPECT_EQ(requests("PATCH"), std::vector<std::string>{"/edge/servers/12"});
    const auto body = nlohmann::json::parse(collections_->standin().requests().back().body, nullptr, false);
    EXPECT_EQ(body.value("host", ""), "z9");

    form.host->clear();
    emit form.host->editingFinished();
    // The value that returns is "z9" and not the loaded "a1", so the saved edit is what the model
    // now holds. The second commit sent no PATCH.
    EXPECT_EQ(form.host->text(), QStringLiteral("z9")) << "the stored value comes back";
    EXPECT_EQ(requests("PATCH").size(), 1u);

    screen_->list.selectionModel()->clearSelection();
    EXPECT_FALSE(form.isEnabled());
    EXPECT_TRUE(form.host->text().isEmpty());
}

TEST_F(ResourceView_peer, KeysStopAtTheView)
{
    // A key event that a widget ignores is passed on to its parent, and this parent counts what
    // arrives. Zero therefore means that the view accepted all three keys.
    struct Parent : QWidget {
        void keyPressEvent(QKeyEvent*) override { ++keys; }
        int keys = 0;
    } parent;
    screen_->setParent(&parent);
    QTest::keyClick(screen_.get(), Qt::Key_A);
    QTest::keyClick(screen_.get(), Qt::Key_Escape);
    QTest::keyClick(screen_.get(), Qt::Key_Delete);  // nothing selected: no question, still consumed
    EXPECT_EQ(parent.keys, 0);
    // The parent is a local and would delete its children when it goes out of scope, but screen_
    // is owned by the fixture. Detaching it first prevents a second delete.
    screen_->setParent(nullptr);
}

TEST_F(ResourceView_peer, DisconnectedAndDestroyedViewsHearNothing)
{
    screen_->disconnectModel();
    EXPECT_EQ(screen_->list.model(), nullptr);
    // Works on the same collection as the view, so clear() and reload() cause the changes that a
    // connected view would be told of.
    DataService service("edgeservers");
    service.clear();
    // A view that was disconnected can be set up again with init(), which gives the list a model
    // once more.
    screen_->init();
    ASSERT_NE(screen_->list.model(), nullptr);
    screen_.reset();  // without disconnectModel
    service.clear();
    service.reload({}, {}, [](int, const std::string&) {});
    ASSERT_NE(service.model(), nullptr);
    // The collection outlives the view: after the reload it holds the two scripted records again.
    EXPECT_EQ(service.model()->rowCount(), 2);
}

// The screen with one row selected, and its add dialog: both kept as screenshots; the selected row is drawn
// in the palette's highlight.
TEST_F(ResourceView_peer, ScreenWithItsAddDialog)
{
    screen_->list.selectionModel()->setCurrentIndex(screen_->row(1), QItemSelectionModel::SelectCurrent);
    screen_->list.setFocus();
    QApplication::processEvents();
    const QImage shot = screen_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string saved = views_test::saveScreenshot(shot, "resource_view");
    ASSERT_FALSE(saved.empty());
    const qreal ratio = shot.devicePixelRatio();
    // visualRect() is relative to the list's viewport, while the picture shows the whole screen,
    // so both rectangles are moved by the viewport's position within the screen.
    const QRect selected =
        screen_->list.visualRect(screen_->row(1)).translated(screen_->list.viewport()->mapTo(screen_.get(), QPoint()));
    const QRect other =
        screen_->list.visualRect(screen_->row(0)).translated(screen_->list.viewport()->mapTo(screen_.get(), QPoint()));
    // The window may count as inactive offscreen: either group's highlight.
    const QColor active = screen_->list.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = screen_->list.palette().color(QPalette::Inactive, QPalette::Highlight);
    // Takes a point 4 logical pixels in from the right edge at mid height, away from the start of
    // the short row text. Logical positions are scaled to image pixels: x = 300 at a ratio of 2
    // reads pixel 592.
    const auto sample = [&](const QRect& rect) {
        return shot.pixelColor(int((rect.right() - 4) * ratio), int(rect.center().y() * ratio));
    };
    // The style shades its selection a little.
    const auto near = [](const QColor& a, const QColor& b) {
        // Each channel may differ by up to 8, so a red of 48 against 56 still matches and 48
        // against 57 does not.
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    };
    EXPECT_TRUE(near(sample(selected), active) || near(sample(selected), inactive))
        << sample(selected).name().toStdString() << " " << active.name().toStdString() << " " << saved;
    // Row 0 must not match, or the check above would also pass on a list painted entirely in the
    // highlight colour.
    EXPECT_FALSE(near(sample(other), active) || near(sample(other), inactive)) << saved;

    ResourceViewModal modal;
    modal.expect([&](QDialog& dialog) {
        QApplication::processEvents();
        const QImage dialogShot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // One picture: the screen on the left, its add dialog beside it.
        QImage both(shot.width() + dialogShot.width(), std::max(shot.height(), dialogShot.height()),
                    QImage::Format_RGB32);
        // With the ratio set, the painter works in logical units, while width() stays in device
        // pixels. Hence the division below: a shot 640 pixels wide at a ratio of 2 puts the dialog
        // at x = 320.
        both.setDevicePixelRatio(ratio);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(QPoint(0, 0), shot);
        painter.drawImage(QPointF(shot.width() / ratio, 0), dialogShot);
        // The painter has to be finished with the image before the image is saved.
        painter.end();
        EXPECT_FALSE(views_test::saveScreenshot(both, "resource_view_with_add_dialog").empty());
        const QLabel* title = dialog.findChild<QLabel*>(QStringLiteral("laTitleBar"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Add edge server"));
        EXPECT_EQ(title->height(), 30);
        // The title is drawn: dark text pixels on the title bar's light background.
        int dark = 0;
        // The bar is scaled to device pixels, since pixel() knows nothing of the ratio: a height
        // of 30 at a ratio of 2 covers 60 pixel rows. QRect's right() and bottom() are the last
        // pixels inside, so both loops include them.
        const QRect bar(title->mapTo(&dialog, QPoint()) * ratio, title->size() * ratio);
        for (int y = bar.top(); y <= bar.bottom(); ++y) {
            for (int x = bar.left(); x <= bar.right(); ++x) {
                dark += qGray(dialogShot.pixel(x, y)) < 96 ? 1 : 0;
            }
        }
        EXPECT_GT(dark, 20);
        // Ends the dialog's event loop; add() below returns only after that.
        dialog.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    });
    screen_->add();
    EXPECT_EQ(modal.seen, 1);
}
