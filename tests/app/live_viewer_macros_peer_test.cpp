// The viewer macros page against the user-server stand-in: the real user-server link, the real list client
// that hands what the user server sends to the page and to the viewer macro engine, and the one page the
// live and setup modes share. Deletions go before changes, each store comes back echoed and moves its macro
// to the end of the list, the name error follows the answer for the name shown, a deleted macro leaves the
// map items and button panels, and a renamed layout reaches the user server inside the macros.
#include "client/app/live_viewer_macros.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/pages/macro_detail_form.h"
#include "client/macros/pages/macro_detail_view.h"
#include "client/macros/pages/viewer_macros_config_ctrl.h"
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/lists/list_load_notice.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/macro/kova_macro.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/event_wait.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/user_server_macros.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::UserServerMacros;

class ViewerPeerNoPlugins : public kova::IPluginApi {
public:
    void getPluginList(ListCallback /*onList*/) override {}
    void getPluginSettings(const std::string& /*path*/, SettingsCallback /*onSettings*/) override {}
};

NvRecordingServer::Options viewerPeerOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// The operator's macros as the user server holds them at the start: Lobby.Door is run by a click on the
// door region of the layout Lobby and switches to that layout.
std::vector<UserServerMacros::Macro> viewerPeerStore()
{
    // Each tag is 16 bytes in base64 ("tag-of-macro-00<id>"), as the client writes them.
    return {
        {1, UserServerMacros::macroText(1, "Morning", {"tag=dGFnLW9mLW1hY3JvLTAwMQ=="})},
        {2, UserServerMacros::macroText(2, "Evening", {"tag=dGFnLW9mLW1hY3JvLTAwMg=="})},
        {3, UserServerMacros::macroText(3, "Lobby.Door",
                                        {"tag=dGFnLW9mLW1hY3JvLTAwMw==", "signal.count=1", "signal.0.name=RegionClick",
                                         "signal.0.parameter.count=1", "signal.0.parameter.0.name=value",
                                         "signal.0.parameter.0.type=string", "signal.0.parameter.0.value=Lobby.Door",
                                         "action.count=1", "action.0.name=SwitchLayout", "action.0.parameter.count=1",
                                         "action.0.parameter.0.name=value", "action.0.parameter.0.value=Lobby"})}};
}

// The value of the parameter of that name of a signal or action ("signal.0.") in a macro's ini text; empty
// when it has none.
std::string viewerPeerParameter(const std::string& text, const std::string& record, const std::string& name)
{
    for (int i = 0; i < 64; ++i) {
        const std::string key = record + "parameter." + std::to_string(i) + ".";
        const std::string found = UserServerMacros::valueOf(text, key + "name");
        if (found.empty()) {
            break;
        }
        if (found == name) {
            return UserServerMacros::valueOf(text, key + "value");
        }
    }
    return std::string();
}

class LiveViewerMacros_peer : public ::testing::Test {
protected:
    LiveViewerMacros_peer()
    {
        page.setLink(&link);
        page.page().confirmDelete = [] { return true; };
        listClient.setTargets(&page.page(), &engine);
    }
    ~LiveViewerMacros_peer() override
    {
        link.stop();
        ConfigCtrlRegistry::instance().clear(11);
    }

    void login()
    {
        link.connection().setHost("127.0.0.1", "");
        link.connection().setPort(users.commandPort());
        link.init(&listClient);
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        ASSERT_TRUE(link.authorize("127.0.0.1", users.commandPort(), request));
        ASSERT_TRUE(users.waitForPacket(0x400200DB, 10s).has_value());
    }

    // Waits until `count` functions were posted to the UI thread in all, then runs the new ones in posting
    // order, as the UI thread's dispatcher does.
    bool runPosted(size_t count)
    {
        const bool arrived = posts.waitFor(client_macros::ViewerMacroApiClient::kRunFunctionMessage, count, 10s);
        const auto all = posts.posts(client_macros::ViewerMacroApiClient::kRunFunctionMessage);
        for (size_t i = ran; i < all.size(); ++i) {
            (*std::static_pointer_cast<std::function<void()>>(all[i].object))();
        }
        ran = all.size();
        return arrived;
    }
    size_t posted() const { return posts.count(client_macros::ViewerMacroApiClient::kRunFunctionMessage); }

    // The list as the user server sends it, shown on the page.
    void loadList()
    {
        login();
        // Counted before the request: its answer may be posted before the next line runs.
        const size_t before = posted();
        link.requestViewerMacros();
        ASSERT_TRUE(runPosted(before + 1));
        ASSERT_EQ(page.editing().macroCount(), 3);
        for (const MacroModel& row : page.page().listModel.macros) {
            ASSERT_FALSE(row.modified) << row.name << ": a listed macro keeps its tag as its uid";
        }
    }

    // Types the name as the operator does and lets the user server's answer reach the dialog.
    void typeName(Ui_MacroDetailView& form, const QString& name)
    {
        const size_t asked = store.requests({UserServerMacros::kNameTest}).size();
        const size_t before = posted();
        form.edName->setText(name);
        ASSERT_TRUE(store.waitForRequests(UserServerMacros::kNameTest, asked + 1, 10s));
        ASSERT_TRUE(runPosted(before + 1));
    }

    std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        for (const MacroModel& row : page.page().listModel.macros) {
            names.push_back(row.name);
        }
        return names;
    }
    std::vector<std::string> engineNames()
    {
        std::vector<std::string> names;
        kova::TReadLocker reader(*engine.macroList().lock);
        for (const auto* macro : engine.macroList()) {
            names.push_back(macro->name);
        }
        return names;
    }
    QString uidOf(const std::string& name) { return page.page().listModel.uidOfName(name); }

    // Before the page's widgets.
    QApplication& application = setup_test::setupTestApp();
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    vexor::test::PostRecorder posts;
    size_t ran = 0;
    NvRecordingServer users{viewerPeerOptions()};
    UserServerMacros store{users, viewerPeerStore()};
    client_macros::ViewerMacroEngine engine;
    client_macros::ViewerMacroApiClient listClient;
    LiveViewerMacrosConfig page{std::make_unique<ViewerPeerNoPlugins>()};
    vms_common::kova_core_client::TCtrlUserServerConnection link;
};

// Delete Evening (2), switch the first row off, add Gate alarm, save: the user server hears the deletion
// before both stores; its echoes remove Evening and move the switched row, then the new macro, to the end of
// the page's rows and of the engine's list.
TEST_F(LiveViewerMacros_peer, DeletionsGoFirstAndEachEchoedMacroBecomesTheLastRow)
{
    loadList();
    // The list's order is the order in which the ini text's sections are enumerated.
    std::vector<std::string> names = rowNames();
    EXPECT_EQ(engineNames(), names);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"Evening", "Lobby.Door", "Morning"}));

    // Map items that run Evening and Morning; a button panel's owner hears of the deletion.
    auto* items = dynamic_cast<QMapItemConfigCtrl*>(ConfigCtrlRegistry::instance().controller(11));
    ASSERT_NE(items, nullptr);
    const QString evening = uidOf("Evening");
    const QString morning = uidOf("Morning");
    const std::vector<std::pair<std::string, QString>> linked = {{"item-e", evening}, {"item-m", morning}};
    for (const auto& [uid, macro] : linked) {
        auto record = std::make_shared<vms_common::config::MapItemConfig>();
        record->uid.value = uid;
        record->parentUid.value = "map";
        record->subType.value = 3;
        record->macroUid.value = macro.toStdString();
        items->configModel()->append(record);
    }
    std::vector<QString> leftButtons;
    page.macroDeleted = [&leftButtons](const QString& uid) { leftButtons.push_back(uid); };

    IViewerMacrosConfigCtrl& setup = page;
    page.page().view.setCurrentUid(evening);
    setup.editing().deleteSelectedMacro();
    EXPECT_EQ(items->data(QStringLiteral("item-e"), "MacroUid", false).toString(), QString());
    EXPECT_EQ(items->data(QStringLiteral("item-m"), "MacroUid", false).toString(), morning);
    EXPECT_EQ(leftButtons, std::vector<QString>{evening});
    const std::vector<std::string> left = rowNames();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::count(left.begin(), left.end(), "Evening"), 0);

    // The first row's box, as the row writes it.
    MacrosAbstractListModel& model = page.page().listModel;
    MacroModel switched = model.macros[0];
    const int switchedId = switched.id;
    switched.active = false;
    ASSERT_TRUE(model.setData(model.index(0, 0), QVariant::fromValue(switched), Qt::EditRole));

    QString gateUid;
    {
        modal_dialogs::ScopedModalRunner runner([this](QDialog& dialog) {
            auto* view = dynamic_cast<MacroDetailView*>(&dialog);
            if (view == nullptr) {
                return int(QDialog::Rejected);
            }
            typeName(view->form(), QStringLiteral("Gate alarm"));
            EXPECT_TRUE(view->form().btOk->isEnabled()) << "the user server does not know the name";
            view->form().btOk->click();
            return dialog.result();
        });
        setup.editing().createMacro();
    }
    ASSERT_EQ(rowNames(), (std::vector<std::string>{left[0], left[1], "Gate alarm"}));
    gateUid = uidOf("Gate alarm");
    ASSERT_TRUE(setup.isChanged());

    const size_t before = posted();
    setup.save();
    EXPECT_FALSE(setup.isChanged());
    ASSERT_TRUE(store.waitForRequests(UserServerMacros::kStore, 2, 10s));
    const auto saves = store.requests({UserServerMacros::kDelete, UserServerMacros::kStore});
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].command, UserServerMacros::kDelete);
    EXPECT_EQ(saves[0].id, 2);
    EXPECT_EQ(saves[1].command, UserServerMacros::kStore);
    EXPECT_EQ(saves[1].id, switchedId);
    EXPECT_EQ(UserServerMacros::valueOf(saves[1].plainText, "active"), "0");
    EXPECT_EQ(saves[2].command, UserServerMacros::kStore);
    EXPECT_EQ(saves[2].id, 4) << "a new macro gets the next number";
    for (const auto& request : saves) {
        EXPECT_TRUE(request.applied) << request.command << " " << request.id;
    }
    EXPECT_EQ(UserServerMacros::valueOf(saves[2].plainText, "name"), "Gate alarm");
    // What the user server keeps is what the page sent, byte for byte.
    EXPECT_EQ(store.storedText(4), saves[2].plainText);
    EXPECT_FALSE(store.storedText(2).has_value());

    // The three answers: removed 2, updated the switched row, updated 4.
    ASSERT_TRUE(runPosted(before + 3));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{left[1], left[0], "Gate alarm"}));
    EXPECT_EQ(engineNames(), rowNames());
    const auto& rows = page.page().listModel.macros;
    EXPECT_EQ(rows[1].id, switchedId);
    EXPECT_FALSE(rows[1].active);
    EXPECT_EQ(rows[2].id, 4);
    EXPECT_EQ(uidOf("Gate alarm"), gateUid) << "the echoed macro keeps its row's uid";
    for (const MacroModel& row : rows) {
        EXPECT_FALSE(row.modified) << row.name;
    }
    EXPECT_FALSE(setup.isChanged());
}

// Another client stored Night since the list came. The answer for Night arrives when the operator has typed
// Free over it and is ignored; typed again, Night is shown as taken and OK waits; nothing is stored.
TEST_F(LiveViewerMacros_peer, TheNameErrorFollowsTheAnswerForTheShownNameOnly)
{
    loadList();
    store.add({9, UserServerMacros::macroText(9, "Night", {"tag=dGFnLW9mLW1hY3JvLTAwOQ=="})});
    bool cancelled = false;
    {
        modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
            auto* view = dynamic_cast<MacroDetailView*>(&dialog);
            if (view == nullptr) {
                return int(QDialog::Rejected);
            }
            Ui_MacroDetailView& form = view->form();
            const size_t before = posted();
            form.edName->setText(QStringLiteral("Night"));
            form.edName->setText(QStringLiteral("Free"));
            EXPECT_FALSE(form.btOk->isEnabled()) << "OK waits for the answer for Free";
            EXPECT_TRUE(store.waitForRequests(UserServerMacros::kNameTest, 2, 10s));
            EXPECT_TRUE(runPosted(before + 2));
            EXPECT_FALSE(view->nameErrorShown()) << "the late answer for Night is not Free's";
            EXPECT_TRUE(form.btOk->isEnabled());

            typeName(form, QStringLiteral("Night"));
            EXPECT_TRUE(view->nameErrorShown());
            EXPECT_FALSE(form.btOk->isEnabled());
            EXPECT_TRUE(form.edName->styleSheet().contains(QStringLiteral("red")));
            // A name the page holds is not asked: the page answers it.
            const size_t asked = store.requests({UserServerMacros::kNameTest}).size();
            form.edName->setText(QStringLiteral("morning"));
            EXPECT_TRUE(view->nameErrorShown());
            EXPECT_EQ(store.requests({UserServerMacros::kNameTest}).size(), asked);
            form.btCancel->click();
            cancelled = true;
            return dialog.result();
        });
        page.editing().createMacro();
    }
    ASSERT_TRUE(cancelled);
    std::vector<std::string> asked;
    for (const auto& request : store.requests({UserServerMacros::kNameTest})) {
        asked.push_back(request.name);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"Night", "Free", "Night"}));
    EXPECT_EQ(page.editing().macroCount(), 3);
    EXPECT_FALSE(page.isChanged());
    page.save();
    EXPECT_TRUE(store.requests({UserServerMacros::kStore, UserServerMacros::kDelete}).empty());
}

// The layout Lobby becomes Hall: the door macro's name, its region click and its layout switch follow, the
// user server stores them so, and its echo shows the new name on the page.
TEST_F(LiveViewerMacros_peer, ARenamedLayoutReachesTheUserServerInsideItsMacros)
{
    loadList();
    std::vector<std::string> renamed = rowNames();
    std::replace(renamed.begin(), renamed.end(), std::string("Lobby.Door"), std::string("Hall.Door"));
    ViewerMacrosConfigCtrl& live = page;
    EXPECT_EQ(live.regionClickMacros("Lobby").count(), 1);
    live.renameLayoutInMacros("Lobby", "Hall");
    EXPECT_TRUE(page.isChanged());
    const size_t before = posted();
    live.save();
    ASSERT_TRUE(store.waitForRequests(UserServerMacros::kStore, 3, 10s));
    const std::optional<std::string> door = store.storedText(3);
    ASSERT_TRUE(door.has_value());
    EXPECT_EQ(UserServerMacros::valueOf(*door, "name"), "Hall.Door");
    EXPECT_EQ(UserServerMacros::valueOf(*door, "signal.0.name"), "RegionClick");
    EXPECT_EQ(viewerPeerParameter(*door, "signal.0.", "value"), "Hall.Door");
    EXPECT_EQ(UserServerMacros::valueOf(*door, "action.0.name"), "SwitchLayout");
    EXPECT_EQ(viewerPeerParameter(*door, "action.0.", "value"), "Hall");
    EXPECT_EQ(UserServerMacros::valueOf(*store.storedText(1), "name"), "Morning");

    // Stored in row order, each echo moves its macro last: the order comes round again.
    ASSERT_TRUE(runPosted(before + 3));
    EXPECT_EQ(rowNames(), renamed);
    EXPECT_EQ(engineNames(), rowNames());
    EXPECT_EQ(live.regionClickMacros("Hall").lines, std::vector<std::string>{"Hall.Door"});
    EXPECT_EQ(live.regionClickMacros("Lobby").count(), 0);
    EXPECT_EQ(live.macrosUsingLayout("Hall").count(), 1);
}

// The user server leaves the list out after the login: the page says it waits, then that the list did not
// come (never an empty page); shown again it asks the user server, which answers with the three macros.
TEST_F(LiveViewerMacros_peer, AListThatDoesNotComeIsToldAndAskedForAgainWhenThePageIsShown)
{
    login();
    client_macros::ViewerMacrosConfigCtrl& ctrl = page.page();
    ctrl.listWaitMs = 300;
    listClient.awaitList();
    EXPECT_EQ(ctrl.listState(), client_macros::ViewerMacrosConfigCtrl::ListState::Awaited);
    EXPECT_EQ(ctrl.listNotice().text(), ListLoadNotice::loadingText());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ctrl.listState() == client_macros::ViewerMacrosConfigCtrl::ListState::Awaited &&
           std::chrono::steady_clock::now() < deadline) {
        vexor::test::handleEventsOrSleep(50);
    }
    ASSERT_EQ(ctrl.listState(), client_macros::ViewerMacrosConfigCtrl::ListState::Failed);
    EXPECT_TRUE(ctrl.listNotice().text().startsWith(QStringLiteral("The viewer macros did not come")))
        << ctrl.listNotice().text().toStdString();
    EXPECT_EQ(page.editing().macroCount(), 0);
    EXPECT_TRUE(store.requests({UserServerMacros::kListRequest}).empty()) << "nothing asked before the page is shown";
    // On the screen: the notice's light red text at the top of the rows.
    ctrl.view.resize(900, 400);
    ctrl.view.show();
    QCoreApplication::processEvents();
    QWidget* rows = ctrl.view.form().lwMacros->viewport();
    const QImage shot = ctrl.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint top = rows->mapTo(&ctrl.view, QPoint(0, 0));
    int red = 0;
    for (int y = top.y(); y < std::min(top.y() + 40, shot.height()); ++y) {
        for (int x = top.x(); x < std::min(top.x() + rows->width(), shot.width()); ++x) {
            const QColor pixel(shot.pixel(x, y));
            red += pixel.red() > 190 && pixel.green() > 90 && pixel.green() < 180 && pixel.blue() < 170 ? 1 : 0;
        }
    }
    EXPECT_GE(red, 20) << "the reason is drawn over the rows";

    IViewerMacrosConfigCtrl& setup = page;
    const size_t before = posted();
    setup.showPage(true);
    ASSERT_TRUE(store.waitForRequests(UserServerMacros::kListRequest, 1, 10s));
    EXPECT_EQ(ctrl.listState(), client_macros::ViewerMacrosConfigCtrl::ListState::Awaited);
    ASSERT_TRUE(runPosted(before + 1));
    EXPECT_EQ(page.editing().macroCount(), 3);
    EXPECT_EQ(ctrl.listState(), client_macros::ViewerMacrosConfigCtrl::ListState::Received);
    EXPECT_TRUE(ctrl.listNotice().text().isEmpty());
    // A page shown again with its list there asks nothing.
    setup.showPage(true);
    EXPECT_EQ(store.requests({UserServerMacros::kListRequest}).size(), 1u);
}

// At a logout the user's macros leave the page, the engine and the list client: a macro the next user's
// session hears of is the only one shown and run, none of the last user's.
TEST_F(LiveViewerMacros_peer, ALogoutForgetsTheUsersMacrosSoThatNoneRunsForTheNext)
{
    loadList();
    ASSERT_EQ(engineNames().size(), 3u);
    EXPECT_TRUE(listClient.listReceived());
    listClient.forget();
    EXPECT_EQ(page.editing().macroCount(), 0);
    EXPECT_TRUE(engineNames().empty()) << "the engine runs none of the last user's macros";
    EXPECT_TRUE(listClient.macros().empty());
    EXPECT_FALSE(listClient.listReceived());
    EXPECT_EQ(page.page().listState(), client_macros::ViewerMacrosConfigCtrl::ListState::Idle);
    const size_t before = posted();
    listClient.macroUpdated(UserServerMacros::macroText(9, "Gate"));
    ASSERT_TRUE(runPosted(before + 1));
    EXPECT_EQ(rowNames(), std::vector<std::string>{"Gate"});
    EXPECT_EQ(engineNames(), std::vector<std::string>{"Gate"});
}

// A save the user server does not answer is not taken for done: once the wait is over the change is back on
// the page, unsaved (Save and Revert again), and the page says so; the same save answered is done.
TEST_F(LiveViewerMacros_peer, ASaveTheUserServerDoesNotAnswerIsKeptUnsavedAndTold)
{
    loadList();
    client_macros::ViewerMacrosConfigCtrl& ctrl = page.page();
    std::vector<QString> said;
    ctrl.showStatus = [&said](const QString& text) { said.push_back(text); };
    ctrl.saveWaitMs = 300;
    std::vector<bool> changes;
    page.setChangeCallback([&changes](bool changed) { changes.push_back(changed); });
    MacrosAbstractListModel& model = ctrl.listModel;
    MacroModel switched = model.macros[0];
    const std::string name = switched.name;
    switched.active = false;
    ASSERT_TRUE(model.setData(model.index(0, 0), QVariant::fromValue(switched), Qt::EditRole));
    IViewerMacrosConfigCtrl& setup = page;
    ASSERT_TRUE(setup.isChanged());

    users.setSilent(true);
    setup.save();
    EXPECT_FALSE(setup.isChanged()) << "sent, awaiting the answer";
    EXPECT_TRUE(ctrl.saveAwaited());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ctrl.saveAwaited() && std::chrono::steady_clock::now() < deadline) {
        vexor::test::handleEventsOrSleep(50);
    }
    ASSERT_FALSE(ctrl.saveAwaited());
    EXPECT_TRUE(setup.isChanged()) << "the unanswered change is unsaved again";
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes.back()) << "Save and Revert are offered again";
    const auto row = std::find_if(model.macros.begin(), model.macros.end(),
                                  [&name](const MacroModel& macro) { return macro.name == name; });
    ASSERT_NE(row, model.macros.end());
    EXPECT_FALSE(row->active) << "the change is kept";
    EXPECT_TRUE(row->modified);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("The user server did not confirm the save")))
        << said[0].toStdString();

    // Answered, the same save is done.
    users.setSilent(false);
    const size_t before = posted();
    setup.save();
    ASSERT_TRUE(runPosted(before + 1));
    EXPECT_FALSE(ctrl.saveAwaited());
    EXPECT_FALSE(setup.isChanged());
    EXPECT_EQ(said.size(), 1u);
}

}  // namespace
