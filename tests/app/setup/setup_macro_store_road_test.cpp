// The server macros page's road to the recording-server stand-in's macro store: a real session logged in to
// the stand-in, the real page in its place behind the setup mode's interface, the "Macro Rules" dialog
// filled as an operator does. Save posts the macro as an enciphered ini text and asks for the list; the
// store numbers the macro, the list it returns shows the page's row with that id, and what the store keeps,
// read back and deciphered, is the text that was sent byte for byte.
#include "client/app/setup/setup_macro_pages.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/pages/macro_detail_form.h"
#include "client/macros/pages/macro_detail_view.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/recording_macros.h"
#include "tests/server_link/standin_session_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::RecordingMacros;

class NoPluginApi : public kova::IPluginApi {
public:
    void getPluginList(ListCallback /*onList*/) override {}
    void getPluginSettings(const std::string& /*path*/, SettingsCallback /*onSettings*/) override {}
};

std::unique_ptr<kova::IPluginApi> noPlugins()
{
    return std::make_unique<NoPluginApi>();
}

class SetupMacroStoreRoad_peer : public ::testing::Test {
protected:
    SetupMacroStoreRoad_peer()
    {
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        recording.link.state.cameras.push_back({7, "Gate cam", "10.0.0.7", false, "DomePresetList=Door,Gate,Yard\n"});
        recording.link.answerStartupRequests();
    }
    ~SetupMacroStoreRoad_peer() override
    {
        if (recording.session) {
            recording.session->Stop();
        }
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::PostRecorder posts;
    vexor::test::StandInSession recording{"4242"};
};

// The macro requests the store handled, as "<method> <path>".
std::vector<std::string> resourcesOf(const RecordingMacros& store)
{
    std::vector<std::string> resources;
    for (const RecordingMacros::Request& request : store.requests()) {
        resources.push_back(request.resource());
    }
    return resources;
}

TEST_F(SetupMacroStoreRoad_peer, ASavedMacroIsNumberedListedWithItsIdAndStoredAsSent)
{
    setup_test::setupTestApp();
    RecordingMacros store(recording.server);
    ASSERT_TRUE(recording.start(posts, 1));
    SetupServerMacrosPage page(noPlugins());
    IServerMacrosConfigCtrl& setupPage = page;
    setupPage.init();
    setupPage.setMacroList(recording.session.get(), 4242, recording.session->macros.get());

    {
        modal_dialogs::ScopedModalRunner runner([](QDialog& dialog) {
            auto* view = dynamic_cast<MacroDetailView*>(&dialog);
            if (view == nullptr) {
                return int(QDialog::Rejected);
            }
            view->form().edName->setText(QStringLiteral("Gate alarm"));
            view->form().cbConditional->setCurrentIndex(1);  // any signal: no timeout
            view->form().cxMacroActive->setChecked(true);
            view->form().btOk->click();
            return dialog.result();
        });
        setupPage.addMacro();
    }
    ASSERT_EQ(setupPage.macroCount(), 1);
    const std::string uid = page.page().listModel.macros[0].uidText();
    ASSERT_EQ(uid.size(), 24u);
    setupPage.save();

    ASSERT_TRUE(store.waitForRequests(2, 10s));
    ASSERT_EQ(resourcesOf(store), (std::vector<std::string>{"POST server/macros", "GET server/macros"}));
    const RecordingMacros::Request sent = store.requests()[0];
    EXPECT_EQ(sent.contentType, "text/ini");
    ASSERT_TRUE(sent.deciphered) << "the body is enciphered with the site set";
    // The ini text's own form: keys in order without regard to case, CR LF line ends, the section closed by
    // a blank line.
    const std::string golden = "[macro]\r\n"
                               "action.count=0\r\n"
                               "active=1\r\n"
                               "conditionaland=0\r\n"
                               "id=0\r\n"
                               "name=Gate alarm\r\n"
                               "profileId=0\r\n"
                               "signal.count=0\r\n"
                               "tag=" +
                               uid +
                               "\r\n"
                               "timeout=0\r\n"
                               "valid=0\r\n"
                               "\r\n";
    EXPECT_EQ(sent.plainText, golden);
    EXPECT_EQ(sent.id, 1) << "the store numbers the first POST 1";

    // The list the GET brought reaches the session, and the page shows its row with the id.
    ASSERT_TRUE(posts.waitFor(5));
    setupPage.setMacroList(recording.session.get(), 4242, recording.session->macros.get());
    ASSERT_EQ(setupPage.macroCount(), 1);
    EXPECT_EQ(page.page().listModel.macros[0].id, 1);
    EXPECT_EQ(page.page().listModel.macros[0].uidText(), uid);
    EXPECT_EQ(page.page().listModel.macros[0].name, "Gate alarm");
    EXPECT_FALSE(setupPage.isChanged());

    ASSERT_EQ(store.storedText(1), sent.plainText) << "stored as sent";
}

}  // namespace
