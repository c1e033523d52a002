// The ONVIF audio tab with the real REST resource view against the "onvifaudio" collection played by the
// HTTPS stand-in (a throw-away authority trusted through SSL_CERT_FILE): the search over name and host, the
// row selected after a delete and after an add, and the first row selected when the tab is shown. The
// questions and the add dialog are real, answered by posted clicks.
#include "client/setup/devices/setup_devices_onvif_audio_ctrl.h"
#include "common/http/login/http_current_login.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/setup/camera_setup_fakes.h"
#include "tests/setup/onvif_audio_fakes.h"

#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace onvif_audio_test;

// Answers the next modal dialog with the action as soon as it runs.
class OnvifModal {
public:
    void expect(std::function<void(QDialog&)> action)
    {
        QTimer::singleShot(0, &context_, [this, action] { tryRun(action, 0); });
    }
    int seen = 0;

private:
    void tryRun(const std::function<void(QDialog&)>& action, int attempt)
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (attempt < 2000) {
                QTimer::singleShot(1, &context_, [this, action, attempt] { tryRun(action, attempt + 1); });
            }
            return;
        }
        ++seen;
        action(*dialog);
    }
    QObject context_;
};

nlohmann::json onvifDevice(const std::string& id, const std::string& name, const std::string& host)
{
    return {{"id", id}, {"name", name}, {"host", host}, {"port", 80}, {"username", "u"}};
}

class OnvifAudioTab_peer : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost"));
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", dir.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options options;
        options.certificate = dir.file("server.pem");
        options.key = dir.file("server.key");
        standin = std::make_unique<vexor::test::HttpStandin>(options);
        ASSERT_TRUE(standin->ok());
        CurrentLogin::instance().update([](CurrentLogin::Record& login) {
            login.userName = "admin";
            login.token = "t";
            login.loginKind = 4;
        });
        ClientUnitOfWork::instance().connect("127.0.0.1", standin->port());
        ctrl = std::make_unique<SetupDevicesOnvifAudioCtrl>(listView, addForm, editForm);
        ctrl->onChanged = [this](bool on) { changes.push_back(on); };
    }
    void TearDown() override
    {
        ctrl.reset();
        ClientUnitOfWork::instance().reset();
        CurrentLogin::instance().reset();
    }
    void seed(const nlohmann::json& items)
    {
        const nlohmann::json body = {
            {"collections", {{"/onvifaudio/v2/devices", {{"type", "onvifaudio"}, {"items", items}}}}}};
        ASSERT_TRUE(standin->seed(body.dump()));
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> shown;
        const QAbstractItemModel* model = listView.list.model();
        for (int row = 0; row < model->rowCount(); ++row) {
            shown.push_back(model->index(row, listView.list.modelColumn()).data().toString().toStdString());
        }
        return shown;
    }
    std::string currentName()
    {
        const QModelIndex current = listView.list.currentIndex();
        return current.isValid() ? current.data().toString().toStdString() : "";
    }
    std::vector<std::string> paths(const std::string& method)
    {
        std::vector<std::string> out;
        for (const auto& request : standin->requests()) {
            if (request.method == method) {
                out.push_back(request.path);
            }
        }
        return out;
    }

    vexor::test::TempDir dir;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> standin;
    OnvifListView listView;
    OnvifAddForm addForm;
    OnvifEditForm editForm;
    std::unique_ptr<SetupDevicesOnvifAudioCtrl> ctrl;
    std::vector<bool> changes;
    camera_setup_test::BoxAnswerer boxes;
};

TEST_F(OnvifAudioTab_peer, ShowingListsByNameAndSelectsTheFirstRow)
{
    seed(nlohmann::json::array({onvifDevice("1", "Yard", "10.0.0.1"), onvifDevice("2", "Gate", "10.0.0.2")}));
    ctrl->show(true);
    EXPECT_TRUE(ctrl->isActive());
    EXPECT_EQ(names(), (std::vector<std::string>{"Gate", "Yard"}));
    EXPECT_EQ(ctrl->currentRow(), 0);
    EXPECT_EQ(currentName(), "Gate");
    EXPECT_EQ(listView.formatted, 1);
    ctrl->show(false);
    EXPECT_EQ(listView.list.model(), nullptr);
}

TEST_F(OnvifAudioTab_peer, TheCurrentRowsNameIsTheOneTheBarNames)
{
    seed(nlohmann::json::array({onvifDevice("1", "Yard", "10.0.0.1"), onvifDevice("2", "Gate", "10.0.0.2")}));
    EXPECT_EQ(ctrl->currentName(), QString()) << "nothing is listed yet";
    ctrl->show(true);
    EXPECT_EQ(ctrl->currentName(), QStringLiteral("Gate"));
    listView.list.selectionModel()->setCurrentIndex(listView.list.model()->index(1, listView.list.modelColumn()),
                                                    QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(ctrl->currentName(), QStringLiteral("Yard"));
    ctrl->show(false);
    EXPECT_EQ(ctrl->currentName(), QString());
}

TEST_F(OnvifAudioTab_peer, TheSearchMatchesNameOrHostInAnyCase)
{
    seed(nlohmann::json::array({onvifDevice("1", "Main Hall", "10.0.0.1"), onvifDevice("2", "Yard", "door.local"),
                                onvifDevice("3", "Gate", "10.0.0.3"), onvifDevice("4", "DOORS", "10.0.0.4")}));
    ctrl->show(true);
    listView.search(QStringLiteral("hall|door"));
    EXPECT_EQ(names(), (std::vector<std::string>{"DOORS", "Main Hall", "Yard"}));
    // The page's item count on this tab counts the collection, not what the search shows.
    EXPECT_EQ(ctrl->collectionRowCount(), 4);
    listView.search(QString());
    EXPECT_EQ(ctrl->rowCount(), 4);
}

struct OnvifDeleteCase {
    int row;
    int expectedRow;
    const char* expectedName;
};

class OnvifAudioDelete_peer : public OnvifAudioTab_peer, public ::testing::WithParamInterface<OnvifDeleteCase> {};

TEST_P(OnvifAudioDelete_peer, TheRowAtTheSamePlaceOrTheOneBeforeIsSelected)
{
    const OnvifDeleteCase& c = GetParam();
    seed(nlohmann::json::array(
        {onvifDevice("1", "A", "10.0.0.1"), onvifDevice("2", "B", "10.0.0.2"), onvifDevice("3", "C", "10.0.0.3")}));
    ctrl->show(true);
    listView.list.selectionModel()->setCurrentIndex(listView.list.model()->index(c.row, listView.list.modelColumn()),
                                                    QItemSelectionModel::ClearAndSelect);
    boxes.answerNext(QMessageBox::Yes);
    ctrl->deleteDevice();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(paths("DELETE"), std::vector<std::string>{"/onvifaudio/v2/devices/" + std::to_string(c.row + 1)});
    EXPECT_EQ(ctrl->rowCount(), 2);
    EXPECT_EQ(ctrl->currentRow(), c.expectedRow);
    EXPECT_EQ(currentName(), c.expectedName);
    EXPECT_EQ(changes, std::vector<bool>{false});
}

INSTANTIATE_TEST_SUITE_P(Rows, OnvifAudioDelete_peer,
                         ::testing::Values(OnvifDeleteCase{2, 1, "B"}, OnvifDeleteCase{0, 0, "B"},
                                           OnvifDeleteCase{1, 1, "C"}));

TEST_F(OnvifAudioTab_peer, AnAddedDeviceIsSelectedUnlessTheSearchHidesIt)
{
    seed(nlohmann::json::array({onvifDevice("1", "A", "10.0.0.1")}));
    ctrl->show(true);
    const auto fill = [this](const char* host, const char* name) {
        return [this, host, name](QDialog& dialog) {
            addForm.host->setText(QString::fromLatin1(host));
            addForm.name->setText(QString::fromLatin1(name));
            auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btOk"));
            ASSERT_NE(ok, nullptr);
            ok->click();
        };
    };
    OnvifModal modal;
    modal.expect(fill("10.0.0.9", "Z"));
    ctrl->addDevice();
    EXPECT_EQ(modal.seen, 1);
    EXPECT_EQ(paths("POST"), std::vector<std::string>{"/onvifaudio/v2/devices"});
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "Z"}));
    EXPECT_EQ(currentName(), "Z");

    listView.search(QStringLiteral("nothing like it"));
    listView.list.selectionModel()->clear();
    ASSERT_EQ(ctrl->rowCount(), 0);
    modal.expect(fill("10.0.0.10", "Y"));
    ctrl->addDevice();
    EXPECT_EQ(modal.seen, 2);
    EXPECT_EQ(paths("POST").size(), 2u);
    EXPECT_EQ(ctrl->rowCount(), 0);
    EXPECT_EQ(ctrl->currentRow(), -1);
    EXPECT_FALSE(listView.list.selectionModel()->hasSelection());
    EXPECT_EQ(changes, (std::vector<bool>{false, false}));
}

}  // namespace
