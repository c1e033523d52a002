// The System page with a recording fake of the enterprise requester: the enterprise host frame follows the
// answer of each show, late and orphaned answers do nothing, Save and Remove work on the host file below a
// test root, and a screenshot of both tabs filled with the client settings pages.
#include "client/admin/system_tab_dual_login_view.h"
#include "client/admin/system_tab_live_control_view.h"
#include "client/admin/system_tab_video_decoder_view.h"
#include "client/admin/system_tab_view.h"
#include "client/admin/usermanagement/enterprise_provider_requester.h"
#include "common/http/login/enterprise_host.h"
#include "common/http/login/http_current_login.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include "tests/common/event_wait.h"
#include "ui_system_tab_dual_login_view.h"
#include "ui_system_tab_live_control_view.h"
#include "ui_system_tab_view.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Keeps every question; the test answers them when it wants, from any thread.
class RecordingEnterpriseRequester : public IEnterpriseRequester {
public:
    struct Questions {
        std::mutex mutex;
        std::vector<std::function<void(bool)>> answers;  // Guarded by mutex.
        size_t count()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return answers.size();
        }
        std::function<void(bool)> at(size_t i)
        {
            std::lock_guard<std::mutex> lock(mutex);
            return answers.at(i);
        }
    };
    explicit RecordingEnterpriseRequester(std::shared_ptr<Questions> questions) : questions_(std::move(questions)) {}
    void oidcOffered(std::function<void(bool)> answer) override
    {
        std::lock_guard<std::mutex> lock(questions_->mutex);
        questions_->answers.push_back(std::move(answer));
    }

private:
    std::shared_ptr<Questions> questions_;
};

// Runs the event loop until the condition holds or 20 s pass.
bool systemTabWaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000) {
        vexor::test::handleEventsOrSleep(20);
    }
    return condition();
}

class SystemTabViewPage : public ::testing::Test {
protected:
    SystemTabViewPage()
    {
        vms_common::logger::Logger::instance().addSink(log);
        page->requesterFactory = [this] { return std::make_shared<RecordingEnterpriseRequester>(questions); };
        page->enterpriseRoot = root.path();
    }
    ~SystemTabViewPage() override
    {
        vms_common::logger::Logger::instance().removeSink(log);
        CurrentLogin::instance().reset();
    }
    bool frameShown() const { return page->form().EnterpriseHost->isVisibleTo(page.get()); }
    std::string hostFile() const { return enterpriseHostFilePath(root.path()); }

    QApplication& app = adminTestApp();  // before the first widget
    std::shared_ptr<RecordingEnterpriseRequester::Questions> questions =
        std::make_shared<RecordingEnterpriseRequester::Questions>();
    vexor::test::TempDir root;
    vexor::test::TempDir keys;
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
    std::unique_ptr<SystemTabView> page = std::make_unique<SystemTabView>();
};

TEST_F(SystemTabViewPage, FrameFollowsTheAnswerOfEachShow)
{
    EXPECT_EQ(page->form().tabWidget->currentIndex(), 1) << "Client Settings first";
    EXPECT_EQ(page->form().tabWidget->tabText(0), "Server Backup");
    page->show();
    ASSERT_EQ(questions->count(), 1U);
    EXPECT_FALSE(frameShown()) << "hidden until answered";
    std::thread([answer = questions->at(0)] { answer(true); }).join();
    EXPECT_TRUE(systemTabWaitFor([&] { return frameShown(); }));

    page->hide();
    page->show();
    ASSERT_EQ(questions->count(), 2U);
    EXPECT_FALSE(frameShown());
    questions->at(1)(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frameShown());
    questions->at(0)(true);  // an answer of an earlier show does not count
    QCoreApplication::processEvents();
    EXPECT_FALSE(frameShown());
}

TEST_F(SystemTabViewPage, NoAnswerWithinTheTimeOutKeepsTheFrameHidden)
{
    page->answerTimeoutMs = 100;
    page->show();
    ASSERT_EQ(questions->count(), 1U);
    EXPECT_TRUE(systemTabWaitFor([&] { return log->contains("did not say within 100 ms"); }));
    questions->at(0)(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frameShown()) << "an answer after the time-out is dropped";
}

TEST_F(SystemTabViewPage, AnswerAfterThePageIsGoneDoesNothing)
{
    page->show();
    ASSERT_EQ(questions->count(), 1U);
    page.reset();
    std::thread([answer = questions->at(0)] { answer(true); }).join();
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(SystemTabViewPage, WithoutRequesterTheFrameStaysHiddenAndThatIsLoggedOnce)
{
    page->requesterFactory = nullptr;
    page->show();
    page->hide();
    page->show();
    EXPECT_FALSE(frameShown());
    const auto lines = log->lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const auto& line) { return line.text.find("no enterprise requester") != std::string::npos; }),
        1);
}

TEST_F(SystemTabViewPage, SaveAndRemoveTheEnterpriseHost)
{
    vexor::test::ScopedTestKeyFile keyFile(keys);
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "users.example"; });
    page->show();
    questions->at(0)(true);
    ASSERT_TRUE(systemTabWaitFor([&] { return frameShown(); }));

    QTest::mouseClick(page->form().enterpriseHostSave, Qt::LeftButton);
    EXPECT_EQ(loadEnterpriseHost(root.path()), "users.example");
    {
        AdminBoxAnswers answers({QMessageBox::No});
        QTest::mouseClick(page->form().enterpriseHostRemove, Qt::LeftButton);
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_EQ(answers.texts()[0],
                  "You are about to remove the enterprise host file.\n\nAre you sure you want to continue?");
    }
    EXPECT_TRUE(std::filesystem::exists(hostFile())) << "No keeps the file";
    {
        AdminBoxAnswers answers({QMessageBox::Yes});
        QTest::mouseClick(page->form().enterpriseHostRemove, Qt::LeftButton);
    }
    EXPECT_FALSE(std::filesystem::exists(hostFile()));
    {
        AdminBoxAnswers answers({QMessageBox::Yes});
        QTest::mouseClick(page->form().enterpriseHostRemove, Qt::LeftButton);  // nothing to remove
    }
    EXPECT_FALSE(std::filesystem::exists(hostFile()));
}

TEST_F(SystemTabViewPage, FailedSaveWarnsAndSaysSo)
{
    // No site key set: nothing may be written.
    vexor::test::ScopedTestKeyFile keyFile(keys, true, false);
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "users.example"; });
    AdminBoxAnswers answers({QMessageBox::Ok});
    QTest::mouseClick(page->form().enterpriseHostSave, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(hostFile()));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(answers.texts()[0], "The login host for enterprise users could not be saved.");
    EXPECT_TRUE(log->contains("store host for enterprise users failed, path: " + hostFile()));
}

TEST_F(SystemTabViewPage, ScreensOfBothTabsInTheClientStyle)
{
    const QString css = adminStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    app.setStyleSheet(css);
    vms_common::kova_core_client::VexorClientOptions options;
    options.setDirectory(root.path());
    auto* dualLogin = new SystemTabDualLoginView(nullptr, &options);
    page->dualLoginLayout()->addWidget(dualLogin);
    auto* decoder = new SystemTabVideoDecoderView();
    decoder->setDecoderTypes(videoDecoderChoices());
    page->videoDecoderLayout()->addWidget(decoder);
    auto* keyboard = new SystemTabLiveControlView();
    keyboard->fillKeyboardTypes();
    page->liveControlsLayout()->addWidget(keyboard);
    page->form().paMicrophone->hide();
    page->resize(1248, 979);
    page->show();
    questions->at(0)(true);
    ASSERT_TRUE(systemTabWaitFor([&] { return frameShown(); }));

    for (int tab : {1, 0}) {
        page->form().tabWidget->setCurrentIndex(tab);
        const QImage shot = adminScreenshot(*page, tab == 1 ? "system_client_settings" : "system_server_backup");
        QTabBar* bar = page->form().tabWidget->tabBar();
        const QRect selected = bar->tabRect(tab);
        const QRect other = bar->tabRect(1 - tab);
        // The selected tab's text and underline in the accent colour, the other tab in muted grey.
        EXPECT_GT(adminCountPixels(shot, *page, *bar, selected, QColor(0xc2, 0xcd, 0x23), 30), 30) << tab;
        EXPECT_EQ(adminCountPixels(shot, *page, *bar, other, QColor(0xc2, 0xcd, 0x23), 30), 0) << tab;
        EXPECT_GT(adminCountPixels(shot, *page, *bar, other, QColor(0x99, 0x99, 0x99), 30), 10) << tab;
        if (tab == 1) {
            // The check boxes' indicators are the style sheet's drawn images: a grey frame on the dark panel.
            for (QCheckBox* box : {keyboard->form().cxKeyboardActive, dualLogin->form().cxDualLogin}) {
                EXPECT_GT(adminCountPixels(shot, *page, *box, box->rect(), QColor(0x99, 0x99, 0x99), 12), 30)
                    << box->objectName().toStdString();
            }
        }
    }
    app.setStyleSheet(QString());
}

}  // namespace
