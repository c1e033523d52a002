// The servers page's list and page offscreen: rows rebuilt by position from the info list, the search filter,
// the veto of a row change, read-only, Delete and Backspace, the second lines and icons; the page's tab
// rules; the forms' contracts; and the controller driving both.
#include "client/admin/servers/server_list_view.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "common/base/models/generic_model.h"
#include "common/model/server/server_info_list.h"
#include "tests/admin/admin_test_app.h"
#include "ui_kova_servers_page.h"
#include "ui_server_list_item.h"
#include "ui_server_list_view.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::KovaServerInfo;
using vms_common::kova_core::TKovaServerInfoList;

// Returns a heap object that the callers hand straight to infos.items. The fields describe a
// usable server, so a test breaks it by changing a single one, such as version to "2.8" or
// authenticated to false.
KovaServerInfo* slInfo(const std::string& id, const std::string& host, const std::string& description)
{
    auto* info = new KovaServerInfo;
    info->id = id;
    info->host = host;
    info->description = description;
    info->version = "2.7.1";
    info->connected = true;
    info->authenticated = true;
    return info;
}

// Made before the widgets of a fixture.
struct SlApplication {
    // Base classes are constructed before members, so the application exists by the time the
    // fixture's widget member is built. The call in the fixture's constructor body would come too
    // late for that, because Qt needs a QApplication before the first QWidget.
    SlApplication() { adminTestApp(); }
};

// Joins one list view to one info list without page or controller. The tests change the model,
// call notify() and read the rows back; the two callbacks record what the view would have told its
// owner.
class SlList : public ::testing::Test, public SlApplication {
protected:
    SlList() : infos(1)
    {
        adminTestApp();
        // The returned value decides whether a row change goes through: Cancel vetoes it, No lets
        // it pass. Counting the calls shows that a rebuild, unlike a change of row, asks nothing.
        view.onBeforeServerChange = [this] {
            ++questions;
            return answer;
        };
        // Records the row as the view reports it during the callback, so a change announced before
        // the view had settled on its new row would show up as a wrong number.
        view.onCurrentServerChanged = [this] { changes.push_back(view.currentRow()); };
        infos.addView(&view);
    }
    // The list holds the address of a member. The destructor body runs before the members go, and
    // view, declared after infos, is destroyed first, so the registration has to end here.
    ~SlList() override { infos.removeView(&view); }

    void add(const std::string& id, const std::string& host, const std::string& description)
    {
        // Adding touches the model alone. Rows appear with the next notify(), so a test can line
        // up several changes and have them drawn in one rebuild.
        infos.items->Add(slInfo(id, host, description));
    }
    void notify() { infos.notifyViews(TKovaServerInfoList::kSelectionChanged); }
    std::vector<std::string> rowIds() const
    {
        std::vector<std::string> ids;
        for (int row = 0; row < view.form()->lwServerList->count(); ++row) {
            // A row without its widget yields "?", which turns a missing widget into a readable
            // mismatch in the comparison instead of a null dereference.
            ids.push_back(view.rowWidget(row) != nullptr ? view.rowWidget(row)->uniqueId() : "?");
        }
        return ids;
    }
    std::vector<bool> rowsShown() const
    {
        std::vector<bool> shown;
        for (int row = 0; row < view.form()->lwServerList->count(); ++row) {
            // Asks isHidden() and not isVisible(): the view of this fixture is not shown, so
            // isVisible() would be false for filtered and unfiltered rows alike, while isHidden()
            // tells what the filter did to the row itself.
            shown.push_back(!view.rowWidget(row)->isHidden());
        }
        return shown;
    }

    TKovaServerInfoList infos;
    ServerListView view;
    int questions = 0;
    int answer = QMessageBox::No;
    std::vector<int> changes;
};

TEST_F(SlList, RowsAreReusedByPositionAndFollowTheCurrentInfo)
{
    add("a", "10.0.0.1", "A");
    add("c", "10.0.0.3", "C");
    add("d", "10.0.0.4", "D");
    infos.current = nullptr;
    // Called without a change kind, so the default applies. The three infos are already in the
    // model, yet no row appears; the selection notification that follows is what builds them.
    view.update(&infos);
    EXPECT_EQ(view.form()->lwServerList->count(), 0) << "a full refresh changes nothing";
    notify();
    ASSERT_EQ(rowIds(), (std::vector<std::string>{"a", "c", "d"}));
    // Keeps the widget addresses, because equal ids and texts could also come from rows deleted
    // and made anew. The pointer comparisons below are what prove the reuse.
    std::vector<ServerListItem*> before = {view.rowWidget(0), view.rowWidget(1), view.rowWidget(2)};
    notify();
    EXPECT_EQ(view.rowWidget(1), before[1]) << "an unchanged list keeps every row";
    EXPECT_EQ(view.currentRow(), -1);

    // A server inserted in the middle: every following row shows the next entry, one row is added.
    infos.items->insert(infos.items->begin() + 1, slInfo("b", "10.0.0.2", "B"));
    // After the insert the entries are a, b, c, d, so index 3 is d. The selection thus has to land
    // on the row this rebuild adds, and not on one of the three reused rows.
    infos.current = (*infos.items)[3];
    notify();
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(view.rowWidget(0), before[0]);
    EXPECT_EQ(view.rowWidget(1), before[1]) << "row 1 is reused for the new entry";
    EXPECT_EQ(view.currentRow(), 3);
    EXPECT_TRUE(view.rowWidget(3)->selected());
    EXPECT_FALSE(view.rowWidget(1)->selected());
    EXPECT_EQ(view.rowWidget(1)->form()->laServerDescription->text(), "B");
    // A screen reader reads each row as it is drawn.
    EXPECT_EQ(view.form()->lwServerList->item(1)->data(Qt::AccessibleTextRole).toString(), "B");
    EXPECT_EQ(view.form()->lwServerList->item(2)->data(Qt::AccessibleTextRole).toString(), "C");

    // A server gone loses its row.
    infos.current = nullptr;
    infos.items->Delete(0);
    notify();
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"b", "c", "d"}));
    // Row 3 was current when four rows became three, which leaves row 2, still showing d. A null
    // current info does not clear a selection; the -1 further up came from nothing having been
    // selected yet.
    EXPECT_EQ(view.currentRow(), 3 - 1) << "without a current info the selection stays where it was";
    // The current row went from -1 to 3 to 2 during the rebuilds. Had these moves been reported
    // like a user's choice, the owner would be asked to save and to select again for a change that
    // came from the model itself.
    EXPECT_TRUE(changes.empty()) << "a rebuild reports nothing";
    EXPECT_EQ(questions, 0);

    // Another model empties the list.
    GenericModel other;
    // The view checks what kind of model is notifying: one that is not a server info list leaves
    // it with no rows, instead of keeping the old ones.
    view.update(&other, 3);
    EXPECT_EQ(view.form()->lwServerList->count(), 0);
}

TEST_F(SlList, TheSearchFiltersByHostOrDescriptionIgnoringCase)
{
    add("a", "10.0.0.1", "Hall Nord");
    // "hall" stands in the host here and in the description of the first server, so the search for
    // "HALL" has to match both fields to show two rows.
    add("b", "hall.test", "Yard");
    // The capital umlaut makes the search for "ünter" prove that case is ignored beyond ASCII;
    // folding just A to Z would miss this row.
    add("c", "10.0.0.3", "Gate Ünter");
    notify();
    int searches = 0;
    view.onSearchTextChanged = [&searches] { ++searches; };
    const std::vector<std::pair<QString, std::vector<bool>>> cases = {
        {"HALL", {true, true, false}},      {"nord", {true, false, false}}, {"ünter", {false, false, true}},
        {"10.0.0.3", {false, false, true}}, {"zzz", {false, false, false}}, {"", {true, true, true}},
    };
    for (const auto& [text, shown] : cases) {
        view.form()->edSearchBox->setText(text);
        // The callback was replaced by a counter, so nobody else passes the new text on and the
        // test has to notify by hand. With the controller in place, setting the text is enough, as
        // its test below shows.
        notify();
        EXPECT_EQ(rowsShown(), shown) << text.toStdString();
    }
    // One report for each text set. QLineEdit stays silent when setText() changes nothing, so
    // neighbouring cases must use different texts or this count no longer fits.
    EXPECT_EQ(searches, static_cast<int>(cases.size()));
}

TEST_F(SlList, CancelKeepsThePreviousRowAndReportsNothing)
{
    add("a", "10.0.0.1", "A");
    add("b", "10.0.0.2", "B");
    add("c", "10.0.0.3", "C");
    infos.current = (*infos.items)[0];
    notify();
    ASSERT_EQ(view.currentRow(), 0);
    answer = QMessageBox::Cancel;
    view.form()->lwServerList->setCurrentRow(2);
    // One question for the move to row 2 and none for the way back to row 0: putting the old row
    // back must not itself count as a change, or a cancelled move would ask twice.
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(view.currentRow(), 0);
    EXPECT_TRUE(changes.empty());
    // The same move with another answer shows that the veto left nothing behind: the view accepts
    // row 2 now and reports it exactly once.
    answer = QMessageBox::No;
    view.form()->lwServerList->setCurrentRow(2);
    EXPECT_EQ(changes, std::vector<int>{2});
}

TEST_F(SlList, ReadOnlyStopsDoubleClickAndDeleteAndBackspaceIsDelete)
{
    add("a", "10.0.0.1", "A");
    notify();
    int deletes = 0;
    int edits = 0;
    view.onDeleteKeyPressed = [&deletes] { ++deletes; };
    view.onItemDoubleClicked = [&edits] { ++edits; };
    QListWidgetItem* item = view.form()->lwServerList->item(0);
    // Read-only comes first, so a key or double click that slipped through would raise the totals
    // to 4 deletes and 2 edits instead of 2 and 1.
    for (bool readOnly : {true, false}) {
        view.readOnly = readOnly;
        QTest::keyClick(&view, Qt::Key_Delete);
        QTest::keyClick(&view, Qt::Key_Backspace);
        // Emits the base class signal directly, which spares the test a shown window and a mouse
        // position inside the row.
        emit view.form()->lwServerList->QListWidget::itemDoubleClicked(item);
    }
    EXPECT_EQ(deletes, 2) << "Delete and Backspace once each, only while not read-only";
    EXPECT_EQ(edits, 1);
    // The last round left readOnly false, so this key is ignored because it is not a delete key
    // and not because of the lock.
    QTest::keyClick(&view, Qt::Key_A);
    EXPECT_EQ(deletes, 2);
}

TEST(ServerListItem, TheSecondLineAndTheIconTellWhatIsWrong)
{
    adminTestApp();
    struct Case {
        const char* name;
        bool connected;
        bool authenticated;
        bool restarting;
        const char* version;
        const char* line;
        bool ok;
    };
    // The cases fix the precedence of the status text: restarting wins over not authenticated,
    // which wins over disconnected. The second case has all three problems and names just the
    // restart. A version the client does not accept, such as 2.8, adds no text and shows in the
    // icon alone.
    const std::vector<Case> cases = {
        {"usable", true, true, false, "2.7.1", "10.0.0.5", true},
        {"restarting, not connected", false, false, true, "2.7.1", "10.0.0.5 - Server is restarting...", false},
        {"not authenticated, not connected", false, false, false, "2.7", "10.0.0.5 - Server is not authenticated",
         false},
        {"disconnected", false, true, false, "2.7", "10.0.0.5 - Server disconnected", false},
        {"version 2.8", true, true, false, "2.8", "10.0.0.5", false},
        {"no version", true, true, false, "", "10.0.0.5", false},
    };
    // One item serves all cases, so each setServerInfo() has to replace the text and icon left by
    // the case before it.
    ServerListItem item;
    EXPECT_EQ(item.objectName(), "ServerListItem");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        KovaServerInfo info;
        info.id = "x";
        info.host = "10.0.0.5";
        info.description = "Yard";
        info.connected = test.connected;
        info.authenticated = test.authenticated;
        info.restarting = test.restarting;
        info.version = test.version;
        item.setServerInfo(&info);
        EXPECT_EQ(item.form()->laServerAddressAndStatus->text().toStdString(), test.line);
        EXPECT_EQ(item.statusOk(), test.ok);
        const QImage icon = item.form()->statusIcon->pixmap(Qt::ReturnByValue).toImage();
        ASSERT_FALSE(icon.isNull());
        // Samples a point at 66 % of the width and 72 % of the height, where the icon's light is
        // drawn, so the check holds at other pixmap sizes: 32 by 32 gives pixel (21, 23). The
        // multiplication has to come first, since 66 / 100 is 0 in integers.
        const QColor light = icon.pixelColor(icon.width() * 66 / 100, icon.height() * 72 / 100);
        if (test.ok) {
            EXPECT_GT(light.green(), light.red()) << "the green light";
        } else {
            // Both limits are needed: a white or yellow pixel also has a high red value and is
            // ruled out by its green one.
            EXPECT_GT(light.red(), 180) << "the red light";
            EXPECT_LT(light.green(), 80);
        }
    }
    // No info at all counts as a server that is not usable, so a caller may pass null.
    EXPECT_FALSE(ServerListItem::isServerOk(nullptr));
}

// ---- the page

class SlPage : public ::testing::Test, public SlApplication {
protected:
    SlPage() : infos(1)
    {
        adminTestApp();
        infos.addView(&page);
        infos.items->Add(slInfo("a", "10.0.0.1", "A"));
    }
    ~SlPage() override { infos.removeView(&page); }

    // The result has one entry per tab present, so its length changes too: five with a current
    // server, four without one, when the country tab is taken out.
    std::vector<bool> enabledTabs() const
    {
        std::vector<bool> enabled;
        for (int index = 0; index < page.form()->tabWidget->count(); ++index) {
            enabled.push_back(page.form()->tabWidget->isTabEnabled(index));
        }
        return enabled;
    }
    bool lockShown() const
    {
        QTabWidget* tabs = page.form()->tabWidget;
        // The lock is the one icon this tab carries, so a null icon means unlocked. The index is
        // looked up from the widget and does not depend on the tab order.
        return !tabs->tabIcon(tabs->indexOf(page.form()->tabClientSettings)).isNull();
    }

    TKovaServerInfoList infos;
    TfoKovaServers page;
};

TEST_F(SlPage, TabsFollowTheCurrentServerTheLockAndReadOnly)
{
    struct Case {
        const char* name;
        bool current;
        bool connected;
        bool authenticated;
        bool restarting;
        bool readOnly;
        std::vector<bool> enabled;
        bool lock;
    };
    // The third entry is the client settings tab, the one that stays open on a connected server
    // without a login. Read-only, a restart or a lost connection disables all five. The lock
    // follows the login alone: read-only does not remove it, and the disconnected case, though not
    // authenticated either, shows none.
    const std::vector<Case> cases = {
        {"usable", true, true, true, false, false, {true, true, true, true, true}, false},
        {"connected, not logged in", true, true, false, false, false, {false, false, true, false, false}, true},
        {"connected, not logged in, read-only",
         true,
         true,
         false,
         false,
         true,
         {false, false, false, false, false},
         true},
        {"read-only", true, true, true, false, true, {false, false, false, false, false}, false},
        {"restarting", true, true, true, true, false, {false, false, false, false, false}, false},
        {"disconnected", true, false, false, false, false, {false, false, false, false, false}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        KovaServerInfo& info = *(*infos.items)[0];
        info.connected = test.connected;
        info.authenticated = test.authenticated;
        info.restarting = test.restarting;
        page.readOnly = test.readOnly;
        infos.current = &info;
        infos.notifyViews(3);
        EXPECT_EQ(enabledTabs(), test.enabled);
        EXPECT_EQ(lockShown(), test.lock);
        EXPECT_EQ(page.form()->tabWidget->tabText(3), "Installed Plavik Countries");
    }
    // Without a current server the country-pack tab goes, every tab is disabled, the icons stay.
    page.readOnly = false;
    (*infos.items)[0]->authenticated = false;
    (*infos.items)[0]->connected = true;
    infos.current = infos.items->front();
    infos.notifyViews(3);
    // The last table case ended without a lock, so it is brought back and confirmed first.
    // Otherwise the final check could not tell a kept icon from one that was never there.
    ASSERT_TRUE(lockShown());
    infos.current = nullptr;
    infos.notifyViews(3);
    EXPECT_EQ(page.form()->tabWidget->count(), 4);
    // Removing a tab does not delete its widget, so the form's pointer stays valid and indexOf()
    // answers -1. The same widget can be put back when a server is selected again.
    EXPECT_EQ(page.form()->tabWidget->indexOf(page.form()->tabInstalledPlavik), -1);
    EXPECT_EQ(enabledTabs(), std::vector<bool>(4, false));
    EXPECT_TRUE(lockShown());
}

// The server chosen at the login still connects when the page first shows it: its tabs are disabled, and
// the tab bar must not move the administrator's tab to the country tab, which comes with the server.
TEST_F(SlPage, TheCurrentTabStaysWhileTheServerConnectsAndOnceItIsUsable)
{
    infos.current = nullptr;
    infos.notifyViews(3);
    QTabWidget* tabs = page.form()->tabWidget;
    // The list of tabs is evaluated once, before the first round. Both tabs stand before the
    // country tab at index 3, so its coming and going does not shift them.
    for (QWidget* chosen : {page.form()->tabClientSettings, tabs->widget(1)}) {
        SCOPED_TRACE(chosen->objectName().toStdString());
        KovaServerInfo& info = *(*infos.items)[0];
        info.connected = true;
        info.authenticated = true;
        info.restarting = false;
        infos.current = &info;
        infos.notifyViews(3);
        tabs->setCurrentWidget(chosen);
        ASSERT_EQ(tabs->currentWidget(), chosen);
        // Connecting again (a restart), then usable.
        info.connected = false;
        infos.notifyViews(3);
        // QTabBar leaves a current tab that gets disabled and moves to another enabled one.
        // Disabling the tabs in turn would therefore carry the selection along, so the page has to
        // hold on to the chosen tab.
        EXPECT_EQ(tabs->currentWidget(), chosen);
        info.connected = true;
        infos.notifyViews(3);
        EXPECT_EQ(tabs->currentWidget(), chosen);
        EXPECT_TRUE(tabs->isTabEnabled(tabs->currentIndex()));
        // Deselected and selected again: the country tab goes and comes, the tab stays.
        infos.current = nullptr;
        infos.notifyViews(3);
        infos.current = &info;
        infos.notifyViews(3);
        EXPECT_EQ(tabs->currentWidget(), chosen);
    }
    // The page's first showing of a server starts at the first tab, also while it connects.
    (*infos.items)[0]->connected = false;
    // The loop ended on the second tab, so index 0 shows that this call wins over keeping the
    // chosen tab. The notification with a disconnected server then must not move it again.
    page.showFirstTab();
    infos.notifyViews(3);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// ---- the forms' contracts

struct SlFormEntry {
    const char* name;
    const char* className;
    // May be empty; then just the widget's presence and class are checked.
    std::function<void(QWidget*)> check;
};

void slCheckForm(QWidget& form, const std::vector<SlFormEntry>& entries)
{
    for (const SlFormEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        // findChild() searches descendants and not the object itself, so the form's own name is
        // compared first. This is how the entries for the top-level widget are found.
        QWidget* widget = form.objectName() == entry.name ? &form : form.findChild<QWidget*>(entry.name);
        // A fatal failure returns from this helper and not from the calling test: the remaining
        // entries of this form are skipped, while the test goes on to the next form.
        ASSERT_NE(widget, nullptr);
        // inherits() also accepts subclasses, so an entry may name a base class, as "QWidget" does
        // for ServerListView itself.
        EXPECT_TRUE(widget->inherits(entry.className)) << widget->metaObject()->className();
        if (entry.check) {
            entry.check(widget);
        }
    }
}

TEST(ServerPageForms, ListViewListItemAndPageHoldTheirNamedWidgets)
{
    adminTestApp();
    ServerListView view;
    slCheckForm(view, {
                          {"ServerListView", "QWidget", [](QWidget* w) { EXPECT_EQ(w->windowTitle(), "Form"); }},
                          {"frame", "QFrame", [](QWidget* w) { EXPECT_EQ(w->maximumHeight(), 50); }},
                          {"edSearchBox", "QCustomLineEdit",
                           [](QWidget* w) {
                               auto* edit = static_cast<QLineEdit*>(w);
                               EXPECT_EQ(edit->placeholderText(), "Search");
                               EXPECT_TRUE(edit->isClearButtonEnabled());
                               EXPECT_EQ(edit->minimumHeight(), 25);
                           }},
                          {"Panel1", "QFrame",
                           [](QWidget* w) {
                               EXPECT_EQ(w->minimumHeight(), 20);
                               EXPECT_EQ(w->maximumHeight(), 20);
                           }},
                          {"lwServerList", "QCustomListWidget",
                           [](QWidget* w) {
                               auto* list = static_cast<QListWidget*>(w);
                               EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
                               EXPECT_TRUE(list->alternatingRowColors());
                               EXPECT_TRUE(list->uniformItemSizes());
                               EXPECT_FALSE(list->isSortingEnabled());
                           }},
                      });
    ServerListItem item;
    slCheckForm(item, {
                          {"frLabelBackground", "QFrame", nullptr},
                          {"frStatusIcon", "QFrame",
                           [](QWidget* w) {
                               EXPECT_EQ(w->minimumWidth(), 44);
                               EXPECT_EQ(w->maximumWidth(), 44);
                           }},
                          {"statusIcon", "QLabel",
                           [](QWidget* w) { EXPECT_EQ(static_cast<QLabel*>(w)->alignment(), Qt::AlignCenter); }},
                          {"serverDescription", "QFrame", nullptr},
                          {"laServerDescription", "QLabel",
                           [](QWidget* w) {
                               EXPECT_EQ(w->font().pointSize(), 10);
                               EXPECT_TRUE(w->font().bold());
                           }},
                          {"laServerAddressAndStatus", "QLabel",
                           [](QWidget* w) {
                               EXPECT_EQ(w->font().pointSize(), 7);
                               EXPECT_TRUE(w->font().bold());
                           }},
                      });
    EXPECT_EQ(item.size(), QSize(314, 48));
    TfoKovaServers page;
    slCheckForm(page, {
                          {"foKovaServers", "QCustomWidget",
                           [](QWidget* w) {
                               EXPECT_EQ(w->windowTitle(), "Vexor Servers");
                               EXPECT_EQ(w->size(), QSize(1680, 950));
                           }},
                          {"horizontalLayout_8", "QFrame", nullptr},
                          {"listWidgetBorder", "QFrame",
                           [](QWidget* w) {
                               EXPECT_EQ(w->minimumWidth(), 350);
                               EXPECT_EQ(w->maximumWidth(), 350);
                           }},
                          {"tabWidget", "QTabWidget",
                           [](QWidget* w) {
                               auto* tabs = static_cast<QTabWidget*>(w);
                               EXPECT_EQ(tabs->minimumHeight(), 400);
                               EXPECT_EQ(tabs->iconSize(), QSize(16, 7));
                               EXPECT_EQ(tabs->currentIndex(), 0);
                               // Fatal, because the loop below reads five titles by index. Fresh
                               // from the form all five tabs are there; the country tab goes once
                               // the page is notified without a current server.
                               ASSERT_EQ(tabs->count(), 5);
                               const QStringList titles = {"General", "Advanced", "Client settings",
                                                           "Installed Plavik Countries", "Server Status"};
                               for (int i = 0; i < 5; ++i) {
                                   EXPECT_EQ(tabs->tabText(i), titles[i]);
                               }
                               EXPECT_FALSE(tabs->tabIcon(2).isNull()) << "the lock icon from the start";
                           }},
                          {"tabGeneral", "QCustomWidget", nullptr},
                          {"frGeneral", "QFrame", nullptr},
                          {"frAdvanced", "QFrame", nullptr},
                          {"frClientSettings", "QFrame", nullptr},
                          {"frPlavikCountries", "QFrame", nullptr},
                          {"frServerStatus", "QFrame", nullptr},
                      });
    // The page hands out these frames as places for other widgets; the styled test below mounts
    // the list view in listFrame() this way.
    EXPECT_EQ(page.listFrame(), page.form()->listWidgetBorder);
    EXPECT_EQ(page.serverStatusFrame(), page.form()->frServerStatus);
}

// ---- the controller drives them

TEST(CtrlServersPage, TheListShowsTheServersAndARowChangeAsksFirst)
{
    adminTestApp();
    CtrlServers servers(1);
    int answer = QMessageBox::No;
    int questions = 0;
    servers.askSaveChanges = [&](QString&, int&) {
        ++questions;
        return answer;
    };
    servers.init();
    ASSERT_NE(servers.screens().page(), nullptr);
    ASSERT_NE(servers.screens().listView(), nullptr);
    EXPECT_TRUE(servers.screens().page()->isHidden());
    servers.sessions().loadServerList("[127.0.0.41]\r\nid=a\r\nDescription=Server 10\r\n\r\n"
                                      "[127.0.0.42]\r\nid=b\r\nDescription=server 9\r\n\r\n");
    ServerListView& view = *servers.screens().listView();
    // The hidden page's rows are made when it shows.
    EXPECT_EQ(view.form()->lwServerList->count(), 0);
    servers.screens().page()->show();
    ASSERT_EQ(view.form()->lwServerList->count(), 2);
    // The server loaded second comes first, so rows do not follow the load order. A plain
    // character comparison, with or without case, would put "Server 10" ahead because 1 sorts
    // before 9.
    EXPECT_EQ(view.rowWidget(0)->form()->laServerDescription->text(), "server 9");
    // A loaded server is neither connected nor logged in yet, and by the precedence tested above
    // the missing login is the state that is named.
    EXPECT_EQ(view.rowWidget(0)->form()->laServerAddressAndStatus->text(), "127.0.0.42 - Server is not authenticated");
    view.form()->lwServerList->setCurrentRow(1);
    EXPECT_EQ(servers.model().selectedId(), "a");
    EXPECT_EQ(view.currentRow(), 1);
    answer = CtrlServers::kAnswerCancel;
    view.form()->lwServerList->setCurrentRow(0);
    EXPECT_EQ(servers.model().selectedId(), "a");
    EXPECT_EQ(view.currentRow(), 1);
    // One question for the accepted move and one for the cancelled one. Restoring row 1 after the
    // cancel adds none, and the model keeps "a" as its selection.
    EXPECT_EQ(questions, 2);
    // The search notifies the infos; the row of the other server is hidden.
    view.form()->edSearchBox->setText("10");
    EXPECT_TRUE(view.rowWidget(0)->isHidden());
    EXPECT_FALSE(view.rowWidget(1)->isHidden());
    servers.setReadOnly(true);
    EXPECT_TRUE(view.readOnly);
    EXPECT_TRUE(servers.screens().page()->readOnly);
}

// ---- the page in the client's style

TEST(ServerPageScreen, ErrorIconSelectionAndLockInTheClientStyle)
{
    QApplication& app = adminTestApp();
    const QString css = adminStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    app.setStyleSheet(css);
    TKovaServerInfoList infos(1);
    TfoKovaServers page;
    // Owned by the list frame through Qt's parent link and deleted with the page, hence no delete
    // here.
    auto* view = new ServerListView(page.listFrame());
    page.listFrame()->layout()->addWidget(view);
    view->onBeforeServerChange = [] { return 0; };
    infos.addView(&page);
    infos.addView(view);
    infos.items->Add(slInfo("a", "10.0.0.1", "Hall"));
    infos.items->Add(slInfo("b", "10.0.0.2", "Newer"));
    infos.items->Add(slInfo("c", "10.0.0.3", "Yard"));
    (*infos.items)[1]->version = "2.8";
    (*infos.items)[2]->authenticated = false;
    // The selected server is connected but not logged in, so one screenshot holds both the
    // selected row and the lock on the client settings tab.
    infos.current = (*infos.items)[2];
    page.resize(1200, 600);
    // Shown before the notification, since a hidden page does not build its rows. processEvents()
    // then lets layout and painting finish before the picture is taken.
    page.show();
    infos.notifyViews(3);
    QCoreApplication::processEvents();
    const QImage shot = adminScreenshot(page, "servers_page");
    infos.removeView(view);
    infos.removeView(&page);
    // The style sheet belongs to the application, which the other tests use too, so it is taken
    // off again to keep their fonts and sizes unaffected.
    app.setStyleSheet(QString());

    const QColor red(0xe0, 0x20, 0x20);
    QLabel* newerIcon = view->rowWidget(1)->form()->statusIcon;
    QLabel* hallIcon = view->rowWidget(0)->form()->statusIcon;
    // Counts pixels close to the red inside the icon's own rectangle. The usable server's row must
    // have none, which shows that the colour comes from the error icon and not from the style
    // around it.
    EXPECT_GT(adminCountPixels(shot, page, *newerIcon, newerIcon->rect(), red, 30), 40) << "the 2.8 row's error icon";
    EXPECT_EQ(adminCountPixels(shot, page, *hallIcon, hallIcon->rect(), red, 30), 0) << "a usable server's icon";
    // The current row (not logged in) carries the selection's accent lines; the others do not.
    QListWidget* list = view->form()->lwServerList;
    // visualItemRect() answers in the coordinates of the list's viewport, so the viewport and not
    // the list is passed to the pixel count below.
    const QRect current = list->visualItemRect(list->item(2));
    const QRect other = list->visualItemRect(list->item(0));
    const QColor accent(0xc2, 0xcd, 0x23);
    // More than half the row's width in accent pixels calls for a line drawn along the row; a few
    // stray pixels of a similar colour do not reach that.
    EXPECT_GT(adminCountPixels(shot, page, *list->viewport(), current, accent, 30), current.width() / 2);
    EXPECT_EQ(adminCountPixels(shot, page, *list->viewport(), other, accent, 30), 0);
    // The lock on "Client settings".
    QTabBar* tabs = page.form()->tabWidget->tabBar();
    const QRect clientTab = tabs->tabRect(page.form()->tabWidget->indexOf(page.form()->tabClientSettings));
    // The tab icons measure just 16 by 7 pixels, so a handful of red ones is enough here. The
    // first tab serves as the counter-check with none.
    EXPECT_GT(adminCountPixels(shot, page, *tabs, clientTab, red, 40), 4);
    const QRect generalTab = tabs->tabRect(0);
    EXPECT_EQ(adminCountPixels(shot, page, *tabs, generalTab, red, 40), 0);
}

}  // namespace
