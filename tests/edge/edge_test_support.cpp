/*
 * Runs the current test a second time in a child process whose network namespace is its own, and
 * turns the child's outcome into the outcome of the outer test. The child is this same program,
 * filtered down to the one test and marked by an environment variable, so the inner run reads the
 * mark and goes on to the test body instead of starting another child. Where the tools or the
 * namespace are not to be had, the outer test is skipped, but in CI it fails.
 */
#include "tests/edge/edge_test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>

namespace edge_test {

bool insideTestNamespace()
{
    const char* inside = std::getenv("VEXOR_EDGE_IN_NETNS");
    return inside != nullptr && std::string(inside) == "1";
}

void runCurrentTestInNamespace()
{
    const std::string unshare = vexor::test::findProgram("unshare");
    const std::string ip = vexor::test::findProgram("ip");
    if (unshare.empty() || ip.empty()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "unshare and ip are needed";
        }
        GTEST_SKIP() << "unshare or ip is not installed";
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess run;
    QProcessEnvironment inner = QProcessEnvironment::systemEnvironment();
    inner.insert(QStringLiteral("VEXOR_EDGE_IN_NETNS"), QStringLiteral("1"));
    run.setProcessEnvironment(inner);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The shell gets ip as $1 and uses it to bring the loopback up, which starts down in a new
    // namespace; shift then leaves the program and its filter for exec.
    run.start(QString::fromStdString(unshare),
              {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("\"$1\" link set lo up && shift && exec \"$@\""), QStringLiteral("sh"),
               QString::fromStdString(ip), QCoreApplication::applicationFilePath(), filter});
    const bool finished = run.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (!finished) {
        run.kill();
        run.waitForFinished(20000);
        FAIL() << "the run in the namespace did not end:\n" << output.toStdString();
    }
    // The program never started its test: the namespace could not be made.
    if (run.exitCode() != 0 && !output.contains(QStringLiteral("[ RUN      ]"))) {
        if (vexor::test::runningInCi()) {
            FAIL() << "no network namespace:\n" << output.toStdString();
        }
        GTEST_SKIP() << "no network namespace: " << output.toStdString();
    }
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // A filter that matches nothing also exits with 0, so the summary must name one passed test.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

}  // namespace edge_test
