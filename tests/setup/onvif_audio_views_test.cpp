// The ONVIF audio tab's real views: the add form's validity over a table model with the collection's
// columns, and the list and edit form under the tab controller over the REST collection of the HTTPS
// stand-in (search, first row selected, an invalid edit restored, the password shown as dots).
#include "client/setup/devices/setup_devices_onvif_audio_views.h"

#include "client/widgets/inputs/titled_line_edit.h"
#include "common/http/login/http_current_login.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/widgets/widgets_test_support.h"

#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

LineEdit* onvifField(QWidget& form, const char* name)
{
    return form.findChild<LineEdit*>(QString::fromLatin1(name));
}

void onvifType(LineEdit* field, const QString& text)
{
    field->input()->selectAll();
    QTest::keyClicks(field->input(), text);
}

class OnvifAddForm : public widgets_test::WithApp, public ::testing::Test {
protected:
    OnvifAddForm()
    {
        model.setHorizontalHeaderLabels({"id", "name", "host", "port", "username", "password"});
        form.setModel(&model);
    }
    QStandardItemModel model;
    OnvifAudioAddView form;
};

TEST_F(OnvifAddForm, OkWaitsForAllFiveFieldsAndTheValidatorsRefuseLoopbackAndBigPorts)
{
    EXPECT_EQ(form.objectName(), "OnvifAudioAddView");
    EXPECT_EQ(form.title(), "Add Onvif Audio Device");
    QSignalSpy valid(&form, &AddView::isValid);
    EXPECT_FALSE(form.isInputValid());
    onvifType(onvifField(form, "name"), "Hall");
    onvifType(onvifField(form, "host"), "10.0.0.9");
    onvifType(onvifField(form, "port"), "80");
    onvifType(onvifField(form, "username"), "admin");
    EXPECT_FALSE(form.isInputValid()) << "the password is still empty";
    ASSERT_FALSE(valid.isEmpty());
    EXPECT_FALSE(valid.last().at(0).toBool());
    onvifType(onvifField(form, "password"), "pw");
    EXPECT_TRUE(form.isInputValid());
    EXPECT_TRUE(valid.last().at(0).toBool());
    EXPECT_EQ(onvifField(form, "password")->input()->echoMode(), QLineEdit::Password);

    struct Case {
        const char* field;
        const char* text;
        bool accepted;
    };
    for (const Case& c :
         {Case{"host", "127.0.0.1", false}, Case{"host", "speaker.local", false}, Case{"host", "10.1.2.3", true},
          Case{"port", "65536", false}, Case{"port", "0", true}, Case{"port", "65535", true}}) {
        onvifType(onvifField(form, c.field), c.text);
        EXPECT_EQ(form.isInputValid(), c.accepted) << c.field << " " << c.text;
        EXPECT_EQ(valid.last().at(0).toBool(), c.accepted) << c.field << " " << c.text;
    }

    form.submit();
    EXPECT_EQ(model.index(0, 1).data().toString(), "Hall");
    EXPECT_EQ(model.index(0, 2).data().toString(), "10.1.2.3");
    EXPECT_EQ(model.index(0, 3).data().toString(), "65535");
}

nlohmann::json onvifSpeaker(const std::string& id, const std::string& name, const std::string& host)
{
    return {{"id", id}, {"name", name}, {"host", host}, {"port", 80}, {"username", "u"}, {"password", "secret"}};
}

class OnvifAudioViews_peer : public widgets_test::WithApp, public ::testing::Test {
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
        const nlohmann::json body = {{"collections",
                                      {{"/onvifaudio/v2/devices",
                                        {{"type", "onvifaudio"},
                                         {"items", nlohmann::json::array({onvifSpeaker("1", "Hall SPK", "10.0.0.1"),
                                                                          onvifSpeaker("2", "Yard", "spk.local"),
                                                                          onvifSpeaker("3", "Gate", "10.0.0.3")})}}}}}};
        ASSERT_TRUE(standin->seed(body.dump()));
        ctrl = std::make_unique<SetupDevicesOnvifAudioCtrl>(list, addForm, editForm);
        ctrl->show(true);
    }
    void TearDown() override
    {
        ctrl.reset();
        ClientUnitOfWork::instance().reset();
        CurrentLogin::instance().reset();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> shown;
        const QAbstractItemModel* model = list.listView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            shown.push_back(model->index(row, static_cast<QListView*>(list.listView())->modelColumn())
                                .data()
                                .toString()
                                .toStdString());
        }
        return shown;
    }

    vexor::test::TempDir dir;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> standin;
    SetupDevicesOnvifAudioListView list;
    OnvifAudioAddView addForm;
    OnvifAudioEditView editForm;
    std::unique_ptr<SetupDevicesOnvifAudioCtrl> ctrl;
};

TEST_F(OnvifAudioViews_peer, TheSearchBoxMatchesNameOrHostInAnyCaseAndABrokenPatternHidesAll)
{
    EXPECT_EQ(names(), (std::vector<std::string>{"Gate", "Hall SPK", "Yard"}));
    EXPECT_EQ(list.listView()->currentIndex().row(), 0) << "the first row is selected after the load";
    EXPECT_EQ(list.listView()->itemDelegate(), &list.delegate());
    EXPECT_EQ(list.delegate().nameColumn, "name");
    auto* search = list.findChild<QLineEdit*>("search");
    QTest::keyClicks(search, "spk");
    EXPECT_EQ(names(), (std::vector<std::string>{"Hall SPK", "Yard"}));
    search->setText("(");
    EXPECT_TRUE(names().empty());
    search->clear();
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(OnvifAudioViews_peer, TheEditFormShowsTheSelectedSpeakerAndRestoresAnInvalidHost)
{
    EXPECT_EQ(onvifField(editForm, "name")->inputValue(), "Gate");
    EXPECT_EQ(onvifField(editForm, "host")->inputValue(), "10.0.0.3");
    EXPECT_EQ(onvifField(editForm, "password")->input()->echoMode(), QLineEdit::Password);
    editForm.show();
    editForm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editForm));
    LineEdit* host = onvifField(editForm, "host");
    host->input()->setFocus();
    onvifType(host, "127.0.0.1");
    EXPECT_FALSE(host->isValid());
    QTest::keyClick(host->input(), Qt::Key_Return);
    EXPECT_EQ(host->inputValue(), "10.0.0.3");
    EXPECT_EQ(host->input()->text(), "10.0.0.3");

    // Leaving the field the same way; a valid edit is kept.
    LineEdit* port = onvifField(editForm, "port");
    port->input()->setFocus();
    onvifType(port, "65536");
    host->input()->setFocus();
    EXPECT_EQ(port->input()->text(), "80");
}

}  // namespace
