// The server address dialog offscreen: its titles and pages for a new and an existing address, the check's
// messages and the OK button, partial addresses, domain names checked when their editing ends (through the
// controller's check with an injected resolver), the modal run's answer, and the form's contract.
#include "client/admin/servers/new_ip_server_dialog.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/views/inputs/ip_address_edit.h"
#include "tests/admin/admin_test_app.h"
#include "ui_new_ip_server_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NiDialog : public ::testing::Test {
protected:
    NiDialog()
    {
        adminTestApp();
        dialog = std::make_unique<TfoNewIpServer>();
        dialog->checkAddress = [this](const std::string& address) {
            checked.push_back(address);
            return answer;
        };
    }
    Ui::foNewIpServer& form() { return *dialog->form(); }
    bool onIpPage() { return form().stackedWidget->currentWidget() == form().stIpAddress; }

    std::unique_ptr<TfoNewIpServer> dialog;
    std::vector<std::string> checked;
    int answer = 0;
};

TEST_F(NiDialog, ANewServerOpensEmptyAndAnExistingAddressIsAcceptedWithoutTheCheck)
{
    dialog->prepare(QString());
    EXPECT_EQ(form().laTitleBar->text(), "Add new Server");
    EXPECT_TRUE(onIpPage());
    EXPECT_TRUE(form().rbIpAddress->isChecked());
    EXPECT_FALSE(form().btOK->isEnabled());
    EXPECT_EQ(dialog->address(), "");

    checked.clear();
    answer = 2;
    dialog->prepare("192.168.1.20");
    EXPECT_EQ(form().laTitleBar->text(), "Edit Server");
    EXPECT_TRUE(onIpPage());
    EXPECT_EQ(dialog->address(), "192.168.1.20");
    EXPECT_TRUE(form().btOK->isEnabled());
    EXPECT_TRUE(checked.empty()) << "a server's own address is not checked against the list it is in";
    EXPECT_EQ(form().stMessage->text(), "");

    dialog->prepare("rec1.example.test");
    EXPECT_FALSE(onIpPage());
    EXPECT_TRUE(form().rbDomainName->isChecked());
    EXPECT_EQ(dialog->address(), "rec1.example.test");
    EXPECT_TRUE(form().btOK->isEnabled());

    // Three dots make an address for the IP field, whose mask keeps digits only.
    dialog->prepare("a.b.c.d");
    EXPECT_TRUE(onIpPage());
    EXPECT_TRUE(form().leIPAddress->isEmpty());
    EXPECT_EQ(dialog->address(), "");
}

TEST_F(NiDialog, TheCheckDecidesTheMessageAndTheOkButton)
{
    struct Case {
        int code;
        const char* message;
        bool ok;
    };
    const std::vector<Case> cases = {
        {0, "", true},
        {1, "", false},
        {2, "Address already exists", false},
        {3, "Address is an invalid domain name", false},
        {4, "IpAddress is not valid", false},
        {5, "IpAddress is not valid", false},
        {9, "IpAddress is not valid", false},  // an unknown code leaves the message as it was
    };
    dialog->prepare(QString());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code);
        answer = test.code;
        checked.clear();
        form().leIPAddress->setText("10.1.2.3");
        form().leIPAddress->setText("10.1.2.4");
        EXPECT_EQ(checked.back(), "10.1.2.4");
        EXPECT_EQ(form().stMessage->text(), test.message);
        EXPECT_EQ(form().btOK->isEnabled(), test.ok);
    }
    // A part still empty: no message, no OK, no check.
    answer = 0;
    form().leIPAddress->setText("10.1.2.3");
    ASSERT_TRUE(form().btOK->isEnabled());
    answer = 2;
    form().leIPAddress->setText("10.1.2.3");
    checked.clear();
    form().leIPAddress->setText("10.1..");
    EXPECT_TRUE(checked.empty());
    EXPECT_EQ(form().stMessage->text(), "");
    EXPECT_FALSE(form().btOK->isEnabled());
}

TEST_F(NiDialog, TheModalRunAnswersOkOrCancel)
{
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        QTimer::singleShot(0, dialog.get(), [this, confirm] { (confirm ? form().btOK : form().btCancel)->click(); });
        EXPECT_EQ(dialog->execWithAddress("10.0.0.8"), confirm);
        EXPECT_EQ(dialog->address(), "10.0.0.8");
    }
}

TEST(NiController, DomainNamesAreResolvedWhenTheirEditingEndsAndListedOnesRefused)
{
    adminTestApp();
    CtrlServers servers(1);
    servers.resolveAddress = [](const std::string& name) -> std::string {
        if (name == "rec1.test") {
            return "10.0.0.5";
        }
        if (name == "rec2.test" || name == "10.0.0.9") {
            return "10.0.0.9";
        }
        return std::string();
    };
    servers.init();
    servers.sessions().loadServerList("[10.0.0.9]\r\nid=a\r\n\r\n");
    TfoNewIpServer& dialog = *servers.screens().addressDialog();
    Ui::foNewIpServer& form = *dialog.form();
    dialog.prepare(QString());
    form.rbDomainName->setChecked(true);
    const std::vector<std::pair<QString, std::pair<const char*, bool>>> cases = {
        {"rec1.test", {"", true}},
        {"rec2.test", {"Address already exists", false}},
        {"nowhere.test", {"", false}},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        form.leDomainName->setText(name);
        emit form.leDomainName->editingFinished();
        EXPECT_EQ(form.stMessage->text(), expected.first);
        EXPECT_EQ(form.btOK->isEnabled(), expected.second);
    }
    form.rbIpAddress->setChecked(true);
    form.leIPAddress->setText("10.0.0.9");
    EXPECT_EQ(form.stMessage->text(), "Address already exists");
    EXPECT_FALSE(form.btOK->isEnabled());
}

TEST(ServerPageForms, TheAddressDialogHoldsItsNamedWidgets)
{
    adminTestApp();
    TfoNewIpServer dialog;
    EXPECT_EQ(dialog.objectName(), "foNewIpServer");
    EXPECT_EQ(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.size(), QSize(519, 161));
    Ui::foNewIpServer& form = *dialog.form();
    EXPECT_EQ(form.laTitleBar->text(), "NewServer");
    EXPECT_EQ(form.laTitleBar->maximumHeight(), 30);
    EXPECT_EQ(form.rbIpAddress->text(), "IP-Address");
    EXPECT_EQ(form.rbIpAddress->property("Tag").toString(), "1");
    EXPECT_EQ(form.rbDomainName->text(), "Domainname");
    EXPECT_EQ(form.laServerIp->text(), "Server address");
    EXPECT_EQ(form.laServerIp->palette().color(QPalette::Active, QPalette::WindowText), QColor("#a3a09d"));
    EXPECT_EQ(form.leIPAddress->size().height(), 25);
    EXPECT_EQ(form.leIPAddress->minimumWidth(), 200);
    EXPECT_EQ(form.leDomainName->validator(), nullptr);
    EXPECT_EQ(form.btOK->text(), "Ok");
    EXPECT_FALSE(form.btOK->isEnabled());
    EXPECT_EQ(form.btOK->maximumSize(), QSize(75, 25));
    EXPECT_EQ(form.btCancel->text(), "Cancel");
}

}  // namespace
