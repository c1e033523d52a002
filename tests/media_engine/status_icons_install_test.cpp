// The installed program tree holds the live picture's status icons where the client's directory set looks
// for its images: `cmake --install` of the images component into a private folder, then the display step's
// icon loader on that folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/media_engine/display_task.h"
#include "common/model/directories/directory_sets.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

namespace {

TEST(StatusIconsInstall, InstalledTreeHoldsEveryIconWhereTheProgramLooks)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    if (binary == nullptr) {
        GTEST_SKIP() << "VEXOR_BINARY_DIR is not set (run under CTest)";
    }
    VEXOR_REQUIRE_PROGRAM(cmake, "cmake");
    vexor::test::TempDir prefix;
    ASSERT_EQ(vexor::test::media::runProgram(cmake,
                                             {"--install", binary, "--component", "images", "--prefix", prefix.path()}),
              0);

    // The images folder as the program computes it, relative to its own folder; the program goes to bin/.
    const vms_common::kova_core_client::ClientDirectories directories(prefix.path());
    ASSERT_EQ(directories.imagesDirectory.compare(0, directories.rootDirectory.size(), directories.rootDirectory), 0);
    const std::string images =
        prefix.path() + "/bin/" + directories.imagesDirectory.substr(directories.rootDirectory.size());

    vms_common::kova_core_client::StatusIcons icons;
    icons.load(images);
    for (size_t i = 0; i < icons.icons.size(); ++i) {
        SCOPED_TRACE(vms_common::kova_core_client::StatusIcons::fileNames[i]);
        EXPECT_GT(icons.icons[i].width(), 0);
        EXPECT_GT(icons.icons[i].height(), 0);
        // Byte for byte the icons of the source tree.
        EXPECT_EQ(vexor::test::readFile(images + vms_common::kova_core_client::StatusIcons::fileNames[i]),
                  vexor::test::readFile(vexor::test::dataDir() + "/../../resources/" +
                                        vms_common::kova_core_client::StatusIcons::fileNames[i]));
    }
}

}  // namespace
