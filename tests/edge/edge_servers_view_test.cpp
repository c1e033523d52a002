// The edge servers page offscreen against the edge stand-in over TLS: the list with its search, the
// settings form and what a finished field sends, the add dialog and its checks, deleting and the row
// selected after it, read-only, and the page's picture.
#include "client/edge/admin/edge_servers_view.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/inputs/titled_line_edit.h"
#include "client/widgets/inputs/titled_spin_box.h"
#include "common/base/lists/typed_list.h"
#include "common/model/devices/device_name_lookup.h"
#include "tests/edge/edge_admin_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_types::TDeviceNameLookup;

// The tests lean on these values: two hosts start with 10.0. and one with 192, the rows come in
// the order 42, 43, 44, and South's 10000500 bytes is no whole number of thousands, so rounding on
// the way back to the service would show.
constexpr char kEdgeServersList[] = R"([
  {"id":"42","name":"North","host":"10.0.0.5","port":443,"retention":168,"bandwidth":10000000,"threshold":120},
  {"id":"43","name":"South","host":"10.0.0.6","port":8443,"retention":24,"bandwidth":10000500,"threshold":30},
  {"id":"44","name":"East","host":"192.168.1.9","port":443,"retention":1,"bandwidth":0,"threshold":5}])";

// Runs the action on the next modal dialog as soon as it is shown.
void edgeServersOnModal(std::function<void(QDialog&)> action, bool* seen)
{
    // Call this before the click that opens the dialog. That click returns only once the dialog is
    // closed, so the zero timer queued here fires inside the dialog's own event loop. The action
    // therefore has to close the dialog itself, or the test would stay inside the click.
    QTimer::singleShot(0, [action, seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no modal dialog up, seen stays false, and the caller's check on it tells a dialog
        // that never opened from one that misbehaved.
        if (dialog == nullptr) {
            return;
        }
        *seen = true;
        action(*dialog);
    });
}

class EdgeServersView_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        collections_ = std::make_unique<edge_test::EdgeCollections>();
        ASSERT_TRUE(collections_->ok());
        ASSERT_TRUE(standin().setCollection("/edge/servers", kEdgeServersList));
        view_ = std::make_unique<edge_recording::EdgeServersView>();
        // The page gets the address of cameras_, an empty list, rather than a copy, so that member
        // has to outlive the view.
        view_->devices().setDeviceListSource([this] { return &cameras_; });
        view_->resize(1000, 600);
        view_->init();
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        // A failed assertion in SetUp makes GoogleTest skip the test body, so the tests may take
        // it for granted that the three rows are loaded.
        ASSERT_EQ(list()->model()->rowCount(), 3);
    }
    void TearDown() override
    {
        view_.reset();
        collections_.reset();
    }

    vexor::test::EdgeStandin& standin() { return collections_->standin(); }
    QListView* list() { return view_->findChild<QListView*>(QStringLiteral("lvEdgeServers")); }
    // Searches the whole tree below the parent for an object of this type and name, and gives null
    // when there is none. The same field names occur in the add form and the settings form, so
    // pass the form as parent rather than the page.
    template <typename T>
    T* child(QWidget* parent, const char* name)
    {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }
    // Gives -1 when no row is current.
    int currentRow() { return list()->currentIndex().row(); }
    std::string currentId()
    {
        // The server's id is read from the first role after Qt::UserRole. Without a current row
        // the index is invalid and the result is an empty string.
        const QModelIndex index = list()->currentIndex();
        return index.data(Qt::UserRole + 1).toString().toStdString();
    }
    void selectRow(int row)
    {
        // ClearAndSelect moves the selection along with the current index, so the two cannot name
        // different servers. The column has to be the one the list shows.
        list()->selectionModel()->setCurrentIndex(list()->model()->index(row, list()->modelColumn()),
                                                  QItemSelectionModel::ClearAndSelect);
    }
    // Gives a spin box field of the settings form a value and ends the edit, as leaving the field does.
    void finishSpin(const char* name, int shown)
    {
        // A failed assertion here leaves only this helper, not the test that called it.
        auto* field = child<SpinBox>(&view_->editForm(), name);
        ASSERT_NE(field, nullptr);
        auto* spin = field->findChild<QSpinBox*>();
        ASSERT_NE(spin, nullptr);
        spin->setValue(shown);
        emit spin->editingFinished();
    }
    nlohmann::json storedServer(const std::string& id)
    {
        for (const auto& server : nlohmann::json::parse(standin().collection("/edge/servers"))) {
            if (server.value("id", "") == id) {
                return server;
            }
        }
        return nullptr;
    }
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

    edge_test::EdgeAdminPoster poster_;
    std::unique_ptr<edge_test::EdgeCollections> collections_;
    kova::TSharedSafeTypedList<TDeviceNameLookup*> cameras_{true};
    std::unique_ptr<edge_recording::EdgeServersView> view_;
};

}  // namespace

TEST_F(EdgeServersView_peer, ShowingLoadsSelectsTheFirstAndSearchesHostAndName)
{
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(currentId(), "42");
    EXPECT_TRUE(child<QPushButton>(view_.get(), "btDeleteEdgeServer")->isEnabled());
    // Selecting the first row on load asks for its devices once; a second request would mean the
    // page selected or loaded twice.
    EXPECT_EQ(standin().requests("GET", "/edge/servers/42/devices").size(), 1u) << "the first server's devices";
    auto* search = child<QLineEdit>(view_.get(), "Search");
    const struct {
        const char* text;
        int rows;
    } cases[] = {{"10\\.0", 2}, {"SOUTH", 1}, {"^192", 1}, {"nothing", 0}, {"", 3}};
    for (const auto& c : cases) {
        search->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(list()->model()->rowCount(), c.rows) << c.text;
    }
}

TEST_F(EdgeServersView_peer, AFinishedFieldSendsTheRowWithOnlyThatFieldChanged)
{
    auto* bandwidth = child<SpinBox>(&view_->editForm(), "MaxEdgeBandwidth")->findChild<QSpinBox*>();
    EXPECT_EQ(bandwidth->value(), 10000) << "10000000 bytes shown in kilobytes";
    // The stored limit is 2147483647 bytes; divided by 1000 and rounded down that is 2147483, so a
    // value from the field times 1000 still fits a signed 32-bit number.
    EXPECT_EQ(bandwidth->maximum(), 2147483) << "the most kilobytes the record holds in bytes";
    selectRow(1);
    // South's 10000500 bytes also show as 10000. The field alone cannot give the odd 500 back,
    // which is why the stored bandwidth is checked after another field is edited.
    EXPECT_EQ(bandwidth->value(), 10000);
    // The field EdgeRequestTimeout is stored under the key threshold, here going from 30 to 60.
    finishSpin("EdgeRequestTimeout", 60);
    const auto patches = standin().requests("PATCH", "/edge/servers/");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].path, "/edge/servers/43");
    EXPECT_EQ(storedServer("43")["threshold"], 60);
    EXPECT_EQ(storedServer("43")["bandwidth"], 10000500) << "a field not edited is written back unrounded";
    EXPECT_EQ(storedServer("43")["port"], 8443);

    // An address the form does not accept is shown again from the record; nothing is sent.
    auto* host = child<LineEdit>(&view_->editForm(), "host");
    host->input()->setText(QStringLiteral("127.0.0.1"));
    // As with the spin boxes, setText does not end the edit; this signal does, and it is what
    // makes the page check the address.
    emit host->input()->editingFinished();
    EXPECT_EQ(host->inputValue(), "10.0.0.6");
    // The count is still the one from the timeout edit above, so the refused address sent nothing.
    EXPECT_EQ(standin().requests("PATCH", "/edge/servers/").size(), 1u);
}

TEST_F(EdgeServersView_peer, TheAddDialogNeedsFourValidFieldsAndTheNewServerIsSelected)
{
    bool seen = false;
    bool startedDisabled = false;
    bool loopbackRefused = false;
    std::string port;
    // Armed before the click on the add button below. The locals it captures by reference are
    // still alive when it runs, because that click does not return before the dialog has closed.
    edgeServersOnModal(
        [&](QDialog& dialog) {
            auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btOk"));
            ASSERT_NE(ok, nullptr);
            startedDisabled = !ok->isEnabled();
            auto* form = &view_->addForm();
            // The port is read before anything is typed: it is filled in from the start, so only
            // host, user name and password are left to enter.
            port = child<LineEdit>(form, "port")->inputValue().toStdString();
            child<LineEdit>(form, "host")->input()->setText(QStringLiteral("127.0.0.1"));
            child<LineEdit>(form, "username")->input()->setText(QStringLiteral("admin"));
            child<LineEdit>(form, "password")->input()->setText(QStringLiteral("s3cret"));
            // All four fields are filled at this point and the loopback host is the only bad one,
            // so a disabled OK can be put down to the address alone.
            loopbackRefused = !ok->isEnabled();
            child<LineEdit>(form, "host")->input()->setText(QStringLiteral("10.0.0.9"));
            ASSERT_TRUE(ok->isEnabled());
            ok->click();
        },
        &seen);
    child<QPushButton>(view_.get(), "btAddEdgeServer")->click();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(startedDisabled);
    EXPECT_EQ(port, "443");
    EXPECT_TRUE(loopbackRefused) << "a loopback address is no edge server";
    const auto posts = standin().requests("POST", "/edge/servers");
    ASSERT_EQ(posts.size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(posts[0].body);
    EXPECT_EQ(body["host"], "10.0.0.9");
    EXPECT_EQ(body["port"], 443);
    EXPECT_EQ(body["username"], "admin");
    ASSERT_EQ(list()->model()->rowCount(), 4);
    // The list had rows 0 to 2, so the added server takes row 3 and is selected in place of row 0.
    EXPECT_EQ(currentRow(), 3) << "the new last row";
    const nlohmann::json stored = nlohmann::json::parse(standin().collection("/edge/servers"));
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(currentId(), stored.back().value("id", "")) << "the server the stand-in added";
    EXPECT_EQ(stored.back().value("password", ""), "s3cret");
}

// A server the service refuses: the dialog stays open with the service's reason above the inputs, which
// are kept; the server fixed, OK adds it. Without an error record the dialog says that no reason came.
struct EdgeServersRefusal {
    const char* name;
    // A reply scripted for the first post; none: the service's own answer to an address it has already.
    int status;
    // Sent as it stands, so it need not be JSON; the NoRecord case uses plain text to reach the
    // wording for a missing reason.
    const char* body;
    const char* said;
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// raw bytes of the struct. It has to stay in the same namespace as the struct.
void PrintTo(const EdgeServersRefusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class EdgeServersRefusal_peer : public EdgeServersView_peer,
                                public ::testing::WithParamInterface<EdgeServersRefusal> {};

TEST_P(EdgeServersRefusal_peer, ARefusedServerKeepsTheDialogOpenWithTheReason)
{
    const EdgeServersRefusal& refusal = GetParam();
    if (refusal.status != 0) {
        ASSERT_TRUE(standin().script("POST", "/edge/servers", refusal.status, refusal.body));
    }
    bool seen = false;
    bool openAfterRefusal = false;
    std::string said;
    bool saidVisible = false;
    std::string keptHost;
    std::string keptUser;
    bool closedAfterFix = false;
    edgeServersOnModal(
        [&](QDialog& dialog) {
            auto* form = &view_->addForm();
            child<LineEdit>(form, "host")->input()->setText(QStringLiteral("10.0.0.5"));
            child<LineEdit>(form, "username")->input()->setText(QStringLiteral("admin"));
            child<LineEdit>(form, "password")->input()->setText(QStringLiteral("s3cret"));
            auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btOk"));
            ASSERT_NE(ok, nullptr);
            ASSERT_TRUE(ok->isEnabled());
            // The refusal has been handled by the time click returns, so the dialog's state and
            // text can be read in the next lines.
            ok->click();
            // Visible alone would not do: a result of Accepted would mean the dialog had taken the
            // refused server as added.
            openAfterRefusal = dialog.isVisible() && dialog.result() != QDialog::Accepted;
            auto* line = dialog.findChild<QLabel*>(QStringLiteral("laRefusal"));
            ASSERT_NE(line, nullptr);
            said = line->text().toStdString();
            saidVisible = line->isVisibleTo(&dialog);
            keptHost = child<LineEdit>(form, "host")->inputValue().toStdString();
            keptUser = child<LineEdit>(form, "username")->inputValue().toStdString();
            // Only the host is typed again. That OK then works shows that user name and password
            // were really kept in the fields.
            child<LineEdit>(form, "host")->input()->setText(QStringLiteral("10.0.0.9"));
            ok->click();
            closedAfterFix = !dialog.isVisible();
        },
        &seen);
    child<QPushButton>(view_.get(), "btAddEdgeServer")->click();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(openAfterRefusal) << "a refusal is no reason to close the dialog";
    EXPECT_EQ(said, refusal.said);
    EXPECT_TRUE(saidVisible);
    EXPECT_EQ(keptHost, "10.0.0.5") << "what was typed stays";
    EXPECT_EQ(keptUser, "admin");
    EXPECT_TRUE(closedAfterFix);
    // One post for the refusal and one for the corrected address.
    EXPECT_EQ(standin().requests("POST", "/edge/servers").size(), 2u);
    ASSERT_EQ(list()->model()->rowCount(), 4) << "the fixed server only";
    const nlohmann::json stored = nlohmann::json::parse(standin().collection("/edge/servers"));
    EXPECT_EQ(stored.back().value("host", ""), "10.0.0.9");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, EdgeServersRefusal_peer,
    ::testing::Values(
        EdgeServersRefusal{"KnownAddress", 0, "",
                           "Not added: An edge server with the address 10.0.0.5 is registered already."},
        EdgeServersRefusal{"Locked", 423,
                           R"({"type":"edge","status":423,"statusMsg":"Locked","message":"The service is busy"})",
                           "Not added: The service is busy"},
        EdgeServersRefusal{"NoRecord", 502, "gateway down", "Not added: the server did not answer or gave no reason"}),
    [](const ::testing::TestParamInfo<EdgeServersRefusal>& info) { return std::string(info.param.name); });

TEST_F(EdgeServersView_peer, AnAddressFieldSaysWhyItRefusesAnAddress)
{
    auto* host = child<LineEdit>(&view_->addForm(), "host");
    // No dialog is opened in this test; the form is set up directly and its field read without OK
    // or a request.
    view_->addForm().setupInputs();
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"127.0.0.1", "A loopback address (127.x.x.x, ::1) is this computer itself: enter the address of the other "
                      "machine"},
        {"127.1", "A loopback address (127.x.x.x, ::1) is this computer itself: enter the address of the other "
                  "machine"},
        {"300.1.2.3", "Not an IPv4 address: four numbers from 0 to 255 with dots between them, such as 192.168.1.20"},
        {"gate.example", "Not an IPv4 address: four numbers from 0 to 255 with dots between them, such as "
                         "192.168.1.20"},
        {"10.0.0.9", ""},
    };
    for (const auto& c : cases) {
        host->input()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(host->errorText().toStdString(), c.said) << c.text;
    }
}

TEST_F(EdgeServersView_peer, ARefusedChangeIsSaidUnderTheListAndASuccessClearsIt)
{
    auto* outcome = view_->outcome();
    ASSERT_NE(outcome, nullptr);
    EXPECT_FALSE(outcome->isVisibleTo(view_.get()));
    // Aimed at server 42, which is selected on load, and used up by one PATCH, so the later change
    // to 61 is answered normally.
    ASSERT_TRUE(standin().script(
        "PATCH", "/edge/servers/42", 409,
        R"({"type":"edge","status":409,"statusMsg":"Conflict","message":"The edge server is synchronising"})"));
    finishSpin("EdgeRequestTimeout", 60);
    EXPECT_TRUE(outcome->isVisibleTo(view_.get()));
    EXPECT_EQ(outcome->text(), "The change was not saved: The edge server is synchronising");
    auto* timeout = child<SpinBox>(&view_->editForm(), "EdgeRequestTimeout")->findChild<QSpinBox*>();
    EXPECT_EQ(timeout->value(), 60) << "what was typed stays on the form";
    // The form shows 60 while the record keeps 120: a refused change neither reaches the store nor
    // is undone on the form.
    EXPECT_EQ(storedServer("42")["threshold"], 120);
    finishSpin("EdgeRequestTimeout", 61);
    EXPECT_FALSE(outcome->isVisibleTo(view_.get())) << "the next change was taken";
    EXPECT_EQ(storedServer("42")["threshold"], 61);
}

TEST_F(EdgeServersView_peer, DeletingSelectsTheRowThatTookItsPlaceOrTheNewLast)
{
    // Checks that the dialog is the message box wrapper and presses Yes on the box inside, which
    // also closes it. It captures nothing, so the same action serves all three deletions.
    const auto confirm = [](QDialog& dialog) {
        auto* box = qobject_cast<QCustomMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        box->messageBox()->button(QMessageBox::Yes)->click();
    };
    bool seen = false;
    selectRow(2);
    edgeServersOnModal(confirm, &seen);
    child<QPushButton>(view_.get(), "btDeleteEdgeServer")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(standin().requests("DELETE", "/edge/servers/").at(0).path, "/edge/servers/44");
    ASSERT_EQ(list()->model()->rowCount(), 2);
    // Deleting row 2 leaves rows 0 and 1, so there is no row to move up and the selection falls
    // back to 1.
    EXPECT_EQ(currentRow(), 1) << "the last row went: the new last";

    selectRow(0);
    // The flag is used again, so without this reset a second dialog that never opened would go
    // unnoticed.
    seen = false;
    edgeServersOnModal(confirm, &seen);
    // The key goes to the page itself and not to the list, and it asks the same question as the
    // button.
    QTest::keyClick(view_.get(), Qt::Key_Delete);
    ASSERT_TRUE(seen);
    ASSERT_EQ(list()->model()->rowCount(), 1);
    // The row number stays 0 after 42 is gone, so the id is what shows that 43 moved up.
    EXPECT_EQ(currentId(), "43") << "the row that moved into the deleted one's place";

    seen = false;
    edgeServersOnModal(confirm, &seen);
    child<QPushButton>(view_.get(), "btDeleteEdgeServer")->click();
    EXPECT_EQ(list()->model()->rowCount(), 0);
    // With no server left there is nothing to delete, so the button has to go off with the last
    // row.
    EXPECT_FALSE(child<QPushButton>(view_.get(), "btDeleteEdgeServer")->isEnabled());
}

TEST_F(EdgeServersView_peer, ReadOnlyDisablesTheButtonsAndTheForms)
{
    view_->setReadOnly(true);
    EXPECT_FALSE(child<QPushButton>(view_.get(), "btAddEdgeServer")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(view_.get(), "btDeleteEdgeServer")->isEnabled());
    // Another row is selected while read-only, because filling the forms for a new server must not
    // enable them again.
    selectRow(1);
    EXPECT_FALSE(child<LineEdit>(&view_->editForm(), "host")->isEnabled());
    EXPECT_FALSE(view_->devices().findChild<QWidget*>(QStringLiteral("tvEdgeDevices"))->isEnabled());
    view_->setReadOnly(false);
    EXPECT_TRUE(child<QPushButton>(view_.get(), "btDeleteEdgeServer")->isEnabled());
}

TEST_F(EdgeServersView_peer, ThePageShowsTheServersAndTheSettings)
{
    view_->repaint();
    // A copy of its own: the window's store is drawn over by the next paint.
    const QImage page = widgets_test::grabWindowPixels(*view_).copy();
    // Kept under its own name at each scale, so the run at ratio 2 does not replace the plain one.
    ASSERT_FALSE(
        widgets_test::saveScreenshot(
            page, page.width() > 1.5 * view_->width() ? "edge_servers_page_scale2" : "edge_servers_page", "edge")
            .empty());
    // The address of the first server stands in the settings.
    EXPECT_EQ(child<LineEdit>(&view_->editForm(), "host")->inputValue(), "10.0.0.5");
    // The rows the three servers take, compared once the search has emptied the list.
    QRect area;
    // The rows' rectangles have to be collected now: after the search has emptied the list there
    // are no items left to ask.
    ASSERT_EQ(list()->model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        area |= list()->visualRect(list()->model()->index(row, list()->modelColumn()));
    }
    ASSERT_FALSE(area.isEmpty());
    // visualRect counts from the list's viewport, while the picture counts from the page's top
    // left corner.
    area.translate(list()->viewport()->mapTo(view_.get(), QPoint(0, 0)));
    child<QLineEdit>(view_.get(), "Search")->setText(QStringLiteral("no such server"));
    ASSERT_EQ(list()->model()->rowCount(), 0);
    // The list lays its items out again in a posted event.
    QApplication::processEvents();
    view_->repaint();
    const QImage empty = widgets_test::grabWindowPixels(*view_).copy();
    ASSERT_EQ(page.size(), empty.size());
    // The picture is in device pixels and the rectangles are in logical ones. At ratio 2 a page
    // 1000 wide gives a picture 2000 wide, so the scale is 2 and a row at y 50 is found at pixel
    // 100.
    const qreal scale = static_cast<qreal>(page.width()) / view_->width();
    const QRect pixels(area.topLeft() * scale, area.size() * scale);
    double difference = 0;
    // QRect's bottom and right are the last pixels inside the rectangle, so both loops include
    // them.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            difference += std::abs(qGray(page.pixel(x, y)) - qGray(empty.pixel(x, y)));
        }
    }
    // The sum is divided by the number of pixels, which makes the limit independent of size and
    // scale: on average a pixel has to differ by more than one of 255 grey levels between the full
    // and the emptied list.
    EXPECT_GT(difference / (pixels.width() * pixels.height()), 1.0) << "the three servers are drawn in the list";
}

// A port out of range says the range; the delete question names one edge server.
TEST_F(EdgeServersView_peer, ThePortSaysItsRangeAndTheDeleteQuestionNamesAnEdgeServer)
{
    auto* port = child<LineEdit>(&view_->addForm(), "port");
    view_->addForm().setupInputs();
    // 65536 is the first number above the range and -1 the first below it. The valid port after
    // the loop has to clear the message.
    for (const char* text : {"70000", "65536", "-1"}) {
        port->input()->setText(QString::fromLatin1(text));
        EXPECT_EQ(port->errorText().toStdString(), "Port must be a whole number from 0 to 65535") << text;
    }
    port->input()->setText(QStringLiteral("8443"));
    EXPECT_EQ(port->errorText().toStdString(), "");

    std::string asked;
    bool seen = false;
    selectRow(1);
    edgeServersOnModal(
        [&](QDialog& dialog) {
            auto* box = qobject_cast<QCustomMessageBox*>(&dialog);
            ASSERT_NE(box, nullptr);
            asked = box->messageBox()->text().toStdString();
            // No closes the box, and the check for an empty request list below shows that nothing
            // was deleted.
            box->messageBox()->button(QMessageBox::No)->click();
        },
        &seen);
    child<QPushButton>(view_.get(), "btDeleteEdgeServer")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(asked, "Are you sure you want to delete this edge server?");
    EXPECT_TRUE(standin().requests("DELETE", "/edge/servers/").empty());
}

// The add dialog is transient for the page's window (a window manager keeps it above it) and lies inside the
// screen, also once the address's reason shows; at twice the size too (edge_add_dialog_scale_2_on_xvfb).
// Escape in any field asks before what was typed goes, and once that is agreed closes the add dialog as Cancel
// does, with what was typed, and adds nothing; once again it is a fresh dialog.
TEST_F(EdgeServersView_peer, EscapeInATypedFieldAsksAndThenClosesTheAddDialogWithoutAdding)
{
    // Each round opens the dialog anew, so text typed in the round before cannot account for the
    // question being asked.
    for (const char* field : {"host", "port", "password"}) {
        bool seen = false;
        bool closed = false;
        int asked = 0;
        std::string typedKept;
        edgeServersOnModal(
            [&](QDialog& dialog) {
                // Takes the place of the real question, counts the calls and agrees at once.
                // Without it Escape would open a second modal box that nobody answers.
                DiscardQuestion::watch(dialog).ask = [&asked] {
                    ++asked;
                    return true;
                };
                QLineEdit* input = child<LineEdit>(&view_->addForm(), field)->input();
                input->setFocus();
                QTest::keyClicks(input, "10");
                QTest::keyClick(input, Qt::Key_Escape);
                typedKept = input->text().toStdString();
                closed = !dialog.isVisible();
                // Should Escape not close the dialog, Cancel does, so the click that opened it can
                // return and the failure is reported instead of the test hanging. The flag is
                // already recorded and stays false.
                if (!closed) {
                    dialog.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
                }
            },
            &seen);
        child<QPushButton>(view_.get(), "btAddEdgeServer")->click();
        ASSERT_TRUE(seen) << field;
        EXPECT_EQ(asked, 1) << field;
        EXPECT_TRUE(closed) << field;
        EXPECT_NE(typedKept, "") << field << ": Escape leaves the typed text alone";
        EXPECT_TRUE(standin().requests("POST", "/edge/servers").empty()) << field;
        EXPECT_EQ(list()->model()->rowCount(), 3);
    }
}

TEST_F(EdgeServersView_peer, TheAddDialogStaysOverItsWindowInsideTheScreen)
{
    bool seen = false;
    QWindow* transientParent = nullptr;
    QRect before;
    QRect after;
    QRect area;
    edgeServersOnModal(
        [&](QDialog& dialog) {
            // The frame and the transient parent are read only once the window is on screen. If it
            // is never exposed, the parent stays null and the rectangles empty, and the checks at
            // the end fail.
            if (QTest::qWaitForWindowExposed(&dialog)) {
                transientParent = dialog.windowHandle()->transientParent();
                area = dialog.screen()->availableGeometry();
                before = dialog.frameGeometry();
                child<LineEdit>(&view_->addForm(), "host")->input()->setText(QStringLiteral("127.0.0.1"));
                // A layout change reaches the dialog as a posted event; delivering it here lets
                // the second rectangle include the room the address's reason takes.
                QApplication::sendPostedEvents();
                after = dialog.frameGeometry();
            }
            dialog.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
        },
        &seen);
    child<QPushButton>(view_.get(), "btAddEdgeServer")->click();
    ASSERT_TRUE(seen);
    // Compares only the pointer taken while the dialog was open; the dialog itself is not touched
    // after it has closed.
    EXPECT_EQ(transientParent, view_->windowHandle());
    EXPECT_TRUE(area.contains(before)) << before.width() << "x" << before.height();
    EXPECT_TRUE(area.contains(after)) << after.x() << "," << after.y() << " " << after.width() << "x" << after.height()
                                      << " in " << area.width() << "x" << area.height();
}
