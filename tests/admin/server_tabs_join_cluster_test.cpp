// The join cluster dialog: its form, the host check and colour, the OK rule, the request it hands the
// cluster service (the password only in the site key set's form), and what a failure, Cancel and a success
// leave behind.
#include "client/admin/servers/tabs/cluster_service_interface.h"
#include "client/admin/servers/tabs/join_cluster_dialog.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "ui_join_cluster_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records each join request and answers from a script (the last answer repeats).
class JcdService : public IClusterService {
public:
    bool joinCluster(std::string& /*host*/) override { return false; }
    void selfJoin() override {}
    bool leaveCluster() override { return false; }
    bool leaveClusterPermanently() override { return false; }
    ClusterJoinResult requestJoin(const ClusterJoinRequest& request) override
    {
        requests.push_back(request);
        // Both buttons are pressed-proof while the request runs.
        okDuringRequest.push_back(dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
        cancelDuringRequest.push_back(dialog->form()->buttonBox->button(QDialogButtonBox::Cancel)->isEnabled());
        const ClusterJoinResult answer = answers.front();
        if (answers.size() > 1) {
            answers.erase(answers.begin());
        }
        return answer;
    }
    std::vector<ClusterJoinRequest> requests;
    std::vector<bool> okDuringRequest;
    std::vector<bool> cancelDuringRequest;
    std::vector<ClusterJoinResult> answers{{"", true}};
    JoinClusterDlg* dialog = nullptr;
};

struct JcdFixture {
    JcdFixture() { service.dialog = &dialog; }
    QPushButton* ok() { return dialog.form()->buttonBox->button(QDialogButtonBox::Ok); }
    QPushButton* cancel() { return dialog.form()->buttonBox->button(QDialogButtonBox::Cancel); }
    Ui::JoinClusterDlg& form() { return *dialog.form(); }
    // Runs the dialog on the request; the step acts from inside its loop and must close it.
    int run(ClusterJoinRequest& request, const std::function<void()>& step)
    {
        QTimer::singleShot(0, &dialog, step);
        return dialog.exec(request);
    }
    void fill(const QString& host, const QString& user, const QString& password)
    {
        form().host->setText(host);
        form().username->setText(user);
        form().password->setText(password);
    }

    QApplication& app = adminTestApp();
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    JcdService service;
    JoinClusterDlg dialog{&service};
};

ClusterJoinRequest jcdRequest(const std::string& host)
{
    ClusterJoinRequest request;
    request.flag = true;
    request.host = host;
    request.port = 8443;
    request.userName = "admin";
    return request;
}

}  // namespace

TEST(JoinClusterDlg, TheFormAsTheDialogUsesIt)
{
    JcdFixture f;
    EXPECT_EQ(f.dialog.objectName(), "JoinClusterDlg");
    EXPECT_EQ(f.dialog.windowTitle(), "Cluster setup");
    EXPECT_EQ(f.dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(f.form().laTitleBar->text(), "Cluster setup");
    EXPECT_EQ(f.form().laTitleBar->minimumHeight(), 25);
    EXPECT_EQ(f.form().laTitleBar->maximumHeight(), 25);
    EXPECT_EQ(f.form().port->minimum(), 1);
    EXPECT_EQ(f.form().port->maximum(), 65535);
    EXPECT_EQ(f.form().port->value(), 443);
    EXPECT_EQ(f.form().password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.form().laStatusMessage->property("type").toString(), "error");
    EXPECT_TRUE(f.form().laStatusMessage->wordWrap());
    EXPECT_EQ(f.form().laHost->minimumWidth(), 180);
    for (const char* caption : {"laHost", "laPort", "laUsername", "laPassword"}) {
        EXPECT_EQ(f.dialog.findChild<QLabel*>(caption)->alignment(), Qt::AlignRight | Qt::AlignVCenter) << caption;
    }
    EXPECT_EQ(f.form().laLoading->size(), QSize(25, 25));
}

TEST(JoinClusterDlg, ALoopbackManagementAddressShowsRedAndKeepsOkDisabledTillAValidOne)
{
    JcdFixture f;
    f.form().password->setText("left from before");
    ClusterJoinRequest request = jcdRequest("127.0.0.1");
    const ClusterJoinRequest before = request;
    std::vector<std::string> seen;
    const int result = f.run(request, [&] {
        seen.push_back(f.form().host->styleSheet().toStdString());
        seen.push_back(f.form().password->text().toStdString());
        seen.push_back(std::to_string(f.form().port->value()));
        seen.push_back(f.ok()->isEnabled() ? "ok" : "no ok");
        seen.push_back(f.form().laStatusMessage->isHidden() ? "hidden" : "shown");
        f.form().password->setText("pw");
        seen.push_back(f.ok()->isEnabled() ? "ok" : "no ok");
        f.form().host->setText("10.1.2.3");
        seen.push_back(f.form().host->styleSheet().toStdString());
        seen.push_back(f.ok()->isEnabled() ? "ok" : "no ok");
        f.form().password->clear();
        seen.push_back(f.ok()->isEnabled() ? "ok" : "no ok");
        f.cancel()->click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"color: #FF0000", "", "8443", "no ok", "hidden", "no ok",
                                              "color: #CCCCCC", "ok", "no ok"}));
    EXPECT_EQ(request.host, before.host) << "Cancel leaves the request";
    EXPECT_EQ(request.password, "");
    EXPECT_TRUE(f.form().password->text().isEmpty());
    EXPECT_TRUE(f.service.requests.empty());
}

struct JcdHostCase {
    const char* host;
    bool acceptable;
};

class JoinClusterDlgHost : public ::testing::TestWithParam<JcdHostCase> {};

TEST_P(JoinClusterDlgHost, OnlyAPlainIPv4AddressElsewhereIsTaken)
{
    const JcdHostCase& c = GetParam();
    JcdFixture f;
    f.fill(QString::fromLatin1(c.host), "admin", "pw");
    EXPECT_EQ(f.ok()->isEnabled(), c.acceptable) << c.host;
    EXPECT_EQ(f.form().host->styleSheet(), c.acceptable ? "color: #CCCCCC" : "color: #FF0000") << c.host;
    f.form().username->clear();
    EXPECT_FALSE(f.ok()->isEnabled()) << "no user name";
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinClusterDlgHost,
                         ::testing::Values(JcdHostCase{"10.0.0.5", true}, JcdHostCase{"192.168.100.200", true},
                                           JcdHostCase{"127.0.0.1", false}, JcdHostCase{"127.1.2.3", false},
                                           JcdHostCase{"management.example", false}, JcdHostCase{"10.0.0", false},
                                           JcdHostCase{"fe80::1", false}, JcdHostCase{"010.0.0.5", false}));

TEST(JoinClusterDlg, AFailureShowsTheMessageStaysOpenAndTheNextCompleteInputHidesIt)
{
    JcdFixture f;
    f.service.answers = {{"No selected server", false}};
    ClusterJoinRequest request = jcdRequest("10.0.0.9");
    std::vector<std::string> seen;
    const int result = f.run(request, [&] {
        f.form().password->setText("s3cret");
        f.ok()->click();
        seen.push_back(f.dialog.isVisible() ? "open" : "closed");
        seen.push_back(f.form().laStatusMessage->isHidden() ? "hidden" : "shown");
        seen.push_back(f.form().laStatusMessage->text().toStdString());
        seen.push_back(f.ok()->isEnabled() ? "ok" : "no ok");
        seen.push_back(f.cancel()->isEnabled() ? "cancel" : "no cancel");
        seen.push_back(f.form().host->text().toStdString());
        f.form().password->setText("s3cret2");
        seen.push_back(f.form().laStatusMessage->isHidden() ? "hidden" : "shown");
        seen.push_back(f.ok()->isEnabled() ? "ok" : "no ok");
        f.cancel()->click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "shown", "No selected server", "no ok", "cancel", "10.0.0.9",
                                              "hidden", "ok"}));
    ASSERT_EQ(f.service.requests.size(), 1U);
    EXPECT_EQ(f.service.okDuringRequest, std::vector<bool>{false});
    EXPECT_EQ(f.service.cancelDuringRequest, std::vector<bool>{false});
    EXPECT_EQ(request.host, "10.0.0.9");
    EXPECT_TRUE(request.password.empty()) << "a cancelled request gets no password";
    EXPECT_TRUE(f.form().password->text().isEmpty());
}

TEST(JoinClusterDlg, ASuccessHandsTheSiteEncipheredPasswordToServiceAndCaller)
{
    JcdFixture f;
    f.service.answers = {{"Refused", false}, {"", true}};
    ClusterJoinRequest request = jcdRequest("127.0.0.1");
    const int result = f.run(request, [&] {
        f.fill("10.20.30.40", "cluster-admin", "wrong");
        f.form().port->setValue(9443);
        f.ok()->click();
        f.form().password->setText("p\xC3\xA4ss word");
        f.ok()->click();
    });
    ASSERT_EQ(result, 1);
    ASSERT_EQ(f.service.requests.size(), 2U);
    const ClusterJoinRequest& sent = f.service.requests.back();
    EXPECT_FALSE(sent.flag);
    EXPECT_EQ(sent.host, "10.20.30.40");
    EXPECT_EQ(sent.port, 9443);
    EXPECT_EQ(sent.userName, "cluster-admin");
    EXPECT_EQ(sent.password.find("p\xC3\xA4ss"), std::string::npos) << "never the typed text";
    EXPECT_EQ(crypto::decrypt(sent.password, crypto::KeySet::site), "p\xC3\xA4ss word");
    EXPECT_EQ(crypto::decrypt(f.service.requests.front().password, crypto::KeySet::site), "wrong");
    EXPECT_EQ(request.host, "10.20.30.40");
    EXPECT_EQ(request.port, 9443);
    EXPECT_EQ(request.userName, "cluster-admin");
    EXPECT_EQ(request.password, sent.password);
    EXPECT_TRUE(request.flag) << "the caller's flag is left alone";
    EXPECT_TRUE(f.form().password->text().isEmpty());

    // Opened again: the password starts empty, the host is the request's.
    ClusterJoinRequest again = jcdRequest("10.0.0.1");
    std::string password = "unset";
    f.run(again, [&] {
        password = f.form().password->text().toStdString();
        f.dialog.reject();
    });
    EXPECT_EQ(password, "");
}

TEST(JoinClusterDlg, WithoutASiteKeyNothingIsSentAndTheDialogSaysWhy)
{
    adminTestApp();
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile localOnly(folder, true, false);
    JcdService service;
    JoinClusterDlg dialog(&service);
    service.dialog = &dialog;
    ClusterJoinRequest request = jcdRequest("10.0.0.9");
    std::string message;
    bool open = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.form()->password->setText("pw");
        dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
        open = dialog.isVisible();
        message = dialog.form()->laStatusMessage->text().toStdString();
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(request), 0);
    EXPECT_TRUE(open);
    EXPECT_NE(message.find("site key"), std::string::npos) << message;
    EXPECT_TRUE(service.requests.empty());
}

TEST(JoinClusterDlgScreen, ALoopbackHostShowsInRedAndAValidOneInGreyInTheClientStyle)
{
    JcdFixture f;
    f.dialog.setStyleSheet(adminStyleSheet());
    f.dialog.form()->host->setText("127.0.0.1");
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    QLineEdit& host = *f.form().host;
    const QImage red = adminScreenshot(f.dialog, "join_cluster_loopback_host");
    EXPECT_GT(adminCountPixels(red, f.dialog, host, host.rect(), QColor(0xFF, 0, 0), 60), 10);
    host.setText("10.0.0.5");
    const QImage grey = adminScreenshot(f.dialog, "join_cluster_valid_host");
    EXPECT_EQ(adminCountPixels(grey, f.dialog, host, host.rect(), QColor(0xFF, 0, 0), 60), 0);
    EXPECT_GT(adminCountPixels(grey, f.dialog, host, host.rect(), QColor(0xCC, 0xCC, 0xCC), 30), 10);
    f.dialog.hide();
}
