// Test main of every test executable.
// - Each test process gets its own HOME and XDG folders, so no test reads or writes the user's files.
// - The locale comes from the environment (setlocale(LC_ALL, "")), so the number tests can be run again
//   under LC_ALL=de_DE.UTF-8; a locale that was asked for but cannot be set fails the run.
#include "tests/common/test_support.h"

#include <gmock/gmock.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

std::unique_ptr<vexor::test::TempDir> g_home;

void isolateUserFolders()
{
    g_home = std::make_unique<vexor::test::TempDir>();
    const std::string home = g_home->path();
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "/config"},  {"XDG_DATA_HOME", "/data"},   {"XDG_CACHE_HOME", "/cache"},
        {"XDG_RUNTIME_DIR", "/runtime"}, {"XDG_STATE_HOME", "/state"}, {"TMPDIR", "/tmp"}};
    for (const auto& [var, sub] : folders) {
        const std::string dir = home + sub;
        std::filesystem::create_directories(dir);
        chmod(dir.c_str(), 0700);
        setenv(var, dir.c_str(), 1);
    }
    setenv("HOME", home.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* lcAll = std::getenv("LC_ALL");
    if (!std::setlocale(LC_ALL, "") && lcAll && *lcAll) {
        std::fprintf(stderr, "cannot set the locale LC_ALL=%s\n", lcAll);
        return 1;
    }
    ::testing::InitGoogleMock(&argc, argv);
    // Listing the tests for discovery must not create folders.
    if (!::testing::GTEST_FLAG(list_tests)) {
        isolateUserFolders();
    }
    const int rc = RUN_ALL_TESTS();
    g_home.reset();
    return rc;
}
