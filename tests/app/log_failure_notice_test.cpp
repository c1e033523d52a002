// A disk that fills under the log files (a file size limit on the test's own process, which fails writes as a
// full disk does): the log writer's failure comes to the UI thread as one box, not modal, naming the folder and
// the error; more failed lines bring no second box, and the event loop goes on.
#include "client/app/log_failure_notice.h"

#include "client/widgets/dialogs/custom_message_box.h"
#include "common/system/logfiles/log_thread_wrapper.h"
#include "common/system/logger/logger.h"
#include "tests/common/event_wait.h"
#include "tests/common/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

class LogFailureNoticeTest : public ::testing::Test {
protected:
    LogFailureNoticeTest() : app_(argc_, argv_) {}

    static std::vector<QCustomMessageBox*> notices()
    {
        std::vector<QCustomMessageBox*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("logFailureNotice") && widget->isVisible()) {
                found.push_back(qobject_cast<QCustomMessageBox*>(widget));
            }
        }
        return found;
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
};

TEST_F(LogFailureNoticeTest, AFullDiskIsSaidOnceInABoxThatDoesNotHoldTheProgram)
{
    vexor::test::TempDir dir;
    ryx::LogThreadWrapper log;
    installLogFailureNotice(log.writer());
    log.start(dir.path(), "vexorclient", "");
    vms_common::logger::Logger& logger = vms_common::logger::Logger::instance();
    logger.info("before the disk fills");
    log.writer().waitUntilWritten();
    const vexor::test::ScopedFileSizeLimit full(4096);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 500; ++i) {
            logger.infof("round %d, line %d, while the disk is full", round, i);
        }
        log.writer().waitUntilWritten();
    }
    QDeadlineTimer deadline(30000);
    while (notices().empty() && !deadline.hasExpired()) {
        vexor::test::handleEventsOrSleep(50);
    }
    ASSERT_EQ(notices().size(), 1u) << "no box came";
    // A timer still fires while the box is up: nothing waits in a nested loop for it.
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QDeadlineTimer tickDeadline(10000);
    while (!ticked && !tickDeadline.hasExpired()) {
        vexor::test::handleEventsOrSleep(50);
    }
    EXPECT_TRUE(ticked);
    QCustomMessageBox* box = notices().front();
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->messageBox()->text(), logFailureNoticeText(dir.file("vexorclient x.txt"), EFBIG));
    EXPECT_TRUE(box->messageBox()->text().contains(QString::fromStdString(dir.path())));
    EXPECT_TRUE(box->messageBox()->text().contains(QString::fromLocal8Bit(std::strerror(EFBIG))));
    // More failed lines: still the one box.
    for (int i = 0; i < 500; ++i) {
        logger.infof("more lines, %d, while the disk is full", i);
    }
    log.writer().waitUntilWritten();
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(notices().size(), 1u);
    // Drawn: the text stands out from the box's background.
    const QImage picture = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    const QRgb background = picture.pixel(picture.width() - 2, picture.height() / 2);
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            differing += picture.pixel(x, y) != background ? 1 : 0;
        }
    }
    EXPECT_GT(differing, picture.width() * picture.height() / 100) << "a blank box";
    box->messageBox()->button(QMessageBox::Ok)->click();
    QDeadlineTimer closeDeadline(10000);
    while (!notices().empty() && !closeDeadline.hasExpired()) {
        vexor::test::handleEventsOrSleep(50);
    }
    EXPECT_TRUE(notices().empty());
}

}  // namespace
