/*
 * Answers from sysfs whether a display adapter is present, and keeps one process-wide
 * dots-per-inch number. The adapter search reads each device's class file in turn and stops at the
 * first match, keeping no result between calls. The number is independent of that search.
 */
#include "common/platform/platform_display.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace vexor::platform {

namespace {

std::atomic<int> gDisplayLogicalDpiY{96};

// The class file holds "0xCCSSPP\n": base class, subclass, programming interface.
bool displayIsDisplayClass(const std::string& classFile)
{
    const int fd = ::open(classFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[16] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // Only the base class is compared: "0x030000" and "0x030200" both match, "0x010601" does not.
    // A failed read returns -1 and is rejected by the length test.
    return n >= 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2] == '0' && text[3] == '3';
}

}  // namespace

bool hasPciDisplayAdapter(const std::string& pciDevicesFolder)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(pciDevicesFolder.c_str()), &::closedir);
    if (!dir) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        if (displayIsDisplayClass(pciDevicesFolder + "/" + entry->d_name + "/class")) {
            return true;
        }
    }
    return false;
}

int screenLogicalDpiY()
{
    // Relaxed order is enough because no other data is published together with this number.
    return gDisplayLogicalDpiY.load(std::memory_order_relaxed);
}

void setScreenLogicalDpiY(int dotsPerInch)
{
    if (dotsPerInch >= 1) {
        gDisplayLogicalDpiY.store(dotsPerInch, std::memory_order_relaxed);
    }
}

}  // namespace vexor::platform
