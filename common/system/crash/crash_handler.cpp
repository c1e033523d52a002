/*
 * Prepares the fixed parts of a crash report while the program still runs normally and writes the
 * report when the signal handler calls back. The constructor builds the version text, the load
 * address and a table of local time offsets, then publishes the object in g_current; install hooks
 * the signals and prunes old files. On a crash, crashExceptionFilter finds the object through
 * g_current, and writeReport makes a time-stamped file name, opens the file, has formatReport fill
 * a static buffer and writes it out.
 */
#include "common/system/crash/crash_handler.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_search.h"
#include "common/base/process/build_info.h"
#include "common/base/process/version_info.h"
#include "common/base/strings/string_list.h"
#include "common/system/datetime/date_time_civil.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kova {

namespace {

// The signal callback carries no object, so it finds the handler here. The latest one constructed
// wins; null means that a crash writes no report.
std::atomic<CrashHandler*> g_current{nullptr};

// Distinct names for reports written within the same second: "_01" ... "_99".
constexpr int kMaxSameSecondReports = 99;

// Appends to a fixed buffer without allocating; what does not fit is cut.
class ReportWriter {
public:
    ReportWriter(char* buffer, size_t size) : buffer_(buffer), size_(size) {}

    void text(const char* s)
    {
        while (*s) {
            put(*s++);
        }
    }
    void text(const std::string& s)
    {
        for (char c : s) {
            put(c);
        }
    }
    void hex(uintptr_t value)
    {
        // Two digits per byte hold the widest value. Digits come out lowest first and are put in
        // reverse; the do loop makes zero print as 0.
        char digits[2 * sizeof value];
        size_t n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n > 0) {
            put(digits[--n]);
        }
    }
    void decimal(uint64_t value)
    {
        char digits[20];
        size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) {
            put(digits[--n]);
        }
    }
    // Keeps only the last two digits of a value that must not be negative: 7 gives 07, 123 gives
    // 23.
    void twoDigits(int64_t value)
    {
        put(static_cast<char>('0' + value / 10 % 10));
        put(static_cast<char>('0' + value % 10));
    }
    size_t length() const { return length_; }

private:
    // Counts characters even when they no longer fit, so length() gives the size the whole text
    // needs and a caller sees a cut by comparing it with the buffer's size.
    void put(char c)
    {
        if (length_ < size_) {
            buffer_[length_] = c;
        }
        ++length_;
    }

    char* buffer_;
    size_t size_;
    size_t length_ = 0;
};

const char* exceptionName(uint32_t code)
{
    switch (code) {
    case 0x80000002:
        return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case 0x80000003:
        return "EXCEPTION_BREAKPOINT";
    case 0x80000004:
        return "EXCEPTION_SINGLE_STEP";
    case 0xC0000005:
        return "EXCEPTION_ACCESS_VIOLATION";
    case 0xC000001D:
        return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case 0xC0000025:
        return "EXCEPTION_NONCONTINUABLE_EXCEPTION";
    case 0xC0000026:
        return "EXCEPTION_INVALID_DISPOSITION";
    case 0xC000008C:
        return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008D:
        return "EXCEPTION_FLT_DENORMAL_OPERAND";
    case 0xC000008E:
        return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case 0xC000008F:
        return "EXCEPTION_FLT_INEXACT_RESULT";
    case 0xC0000090:
        return "EXCEPTION_FLT_INVALID_OPERATION";
    case 0xC0000091:
        return "EXCEPTION_FLT_OVERFLOW";
    case 0xC0000092:
        return "EXCEPTION_FLT_STACK_CHECK";
    case 0xC0000093:
        return "EXCEPTION_FLT_UNDERFLOW";
    case 0xC0000094:
        return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case 0xC0000095:
        return "EXCEPTION_INT_OVERFLOW";
    case 0xC0000096:
        return "EXCEPTION_PRIV_INSTRUCTION";
    case 0xC00000FD:
        return "EXCEPTION_STACK_OVERFLOW";
    default:
        return nullptr;
    }
}

// The text after the last "\" or "/" of a program path; the whole path when it has neither.
std::string executableName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Seconds east of UTC at the given moment, or 0 when it cannot be converted. Needed ahead of a
// crash because localtime_r is not async-signal-safe.
int32_t offsetAt(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    std::tm fields{};
    return localtime_r(&t, &fields) ? static_cast<int32_t>(fields.tm_gmtoff) : 0;
}

// Written from the signal handler, which cannot allocate.
char g_reportBuffer[64 * 1024];
char g_reportPath[4096];

}  // namespace

CrashHandler::CrashHandler(std::string folder, const char* executable, std::string name)
    : name_(std::move(name)), folder_(std::move(folder)), executable_(executable ? executable : "")
{
    if (!folder_.empty() && folder_.back() != '/' && folder_.back() != '\\') {
        folder_ += '/';
    }
    const VersionInfo version;
    const std::string revision = vexor::sourceRevision();
    const std::string job = vexor::buildJobName();
    const std::string number = vexor::buildNumber();
    // Joined here because building strings allocates, which the signal path must not do.
    fixedLines_ =
        "Major: " + std::to_string(version.versionMajor) + "\n" + "Minor: " + std::to_string(version.versionMinor) +
        "\n" + "Release: " + std::to_string(version.versionPatch) + "\n" +
        "Build: " + std::to_string(version.versionBuild) + "\n" + "Hash: " + revision + "\n" + "Tag: " + job + "-" +
        number + "\n" + "git_describe: " + version.version + "-g" + revision.substr(0, 7) + "\n" + "JOB_NAME: " + job +
        "\n" + "JOB_BUILD_NUMBER: " + number + "\n" + "Executable: " + executableName(executable_) + "\n";
    processAddress_ = vexor::platform::executableLoadAddress();
    prepareLocalOffsets();
    // Last, so that a crash in another thread never finds a handler whose texts and offsets are
    // still being built.
    g_current.store(this);
}

CrashHandler::~CrashHandler()
{
    // Clears the pointer only while it still names this object; a handler constructed later stays
    // registered.
    CrashHandler* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

void CrashHandler::prepareLocalOffsets()
{
    // The local offset now and at every change within the next two years, found by probing the C
    // runtime day by day and narrowing each change down to the second.
    const int64_t now = vexor::platform::realTimeSeconds();
    offsetCount_ = 0;
    offsets_[offsetCount_++] = {now, offsetAt(now)};
    int64_t previous = now;
    // The entry for now makes offsets_[offsetCount_ - 1] valid from the first round. A full table
    // ends the search early.
    for (int64_t day = 1; day <= 2 * 366 && offsetCount_ < kMaxOffsets; ++day) {
        const int64_t probe = now + day * 86400;
        const int32_t offset = offsetAt(probe);
        if (offset == offsets_[offsetCount_ - 1].offset) {
            previous = probe;
            continue;
        }
        // Bisects the one day between the last probe and this one: low still has another offset,
        // high already has the new one. 86400 seconds shrink to 1 in at most 17 halvings, leaving
        // high on the first second of the new offset.
        int64_t low = previous, high = probe;  // offset changes in (low, high]
        while (high - low > 1) {
            const int64_t mid = low + (high - low) / 2;
            if (offsetAt(mid) == offset) {
                high = mid;
            } else {
                low = mid;
            }
        }
        offsets_[offsetCount_++] = {high, offset};
        previous = probe;
    }
}

void CrashHandler::localTimeStamp(int64_t unixSeconds, char* out) const
{
    int32_t offset = offsetCount_ > 0 ? offsets_[0].offset : 0;
    // Entries ascend by from, so the last one not later than the moment applies. A moment before
    // the first entry uses the first offset.
    for (size_t i = 1; i < offsetCount_ && unixSeconds >= offsets_[i].from; ++i) {
        offset = offsets_[i].offset;
    }
    const int64_t local = unixSeconds + offset;
    int64_t days = local / 86400;
    int64_t secondOfDay = local % 86400;
    // Division rounds toward zero, so a local time before 1970 can leave a negative remainder.
    // Local second -3600 gives day 0 and -3600, corrected to day -1 and 82800, which is 23:00 on
    // 1969-12-31.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    const civil::CivilDate date = civil::civilFromDays(days);
    ReportWriter w(out, 19);
    w.twoDigits(date.year / 100);
    w.twoDigits(date.year % 100);
    w.text("-");
    w.twoDigits(date.month);
    w.text("-");
    w.twoDigits(date.day);
    w.text("_");
    w.twoDigits(secondOfDay / 3600);
    w.text("-");
    w.twoDigits(secondOfDay / 60 % 60);
    w.text("-");
    w.twoDigits(secondOfDay % 60);
    out[19] = '\0';
}

size_t CrashHandler::formatReport(const vexor::platform::CrashInfo& info, char* buffer, size_t size) const
{
    ReportWriter w(buffer, size);
    w.text(fixedLines_);
    w.text("Exception: ");
    if (const char* name = exceptionName(info.exceptionCode)) {
        w.text(name);
    } else {
        w.decimal(info.exceptionCode);
    }
    w.text(" at address 0x");
    w.hex(info.exceptionAddress);
    // The accessed address is added for these two exceptions alone; 0 is a read and 1 a write, and
    // another kind leaves the phrase out.
    if ((info.exceptionCode == vexor::platform::kExceptionAccessViolation ||
         info.exceptionCode == vexor::platform::kExceptionInPageError) &&
        (info.accessKind == 0 || info.accessKind == 1)) {
        w.text(info.accessKind == 0 ? ", attempting to read from address 0x" : ", attempting to write to address 0x");
        w.hex(info.accessAddress);
    }
    w.text("\nProcessAddress: 0x");
    w.hex(processAddress_);
    w.text("\nStack_trace: ");
    for (size_t i = 0; i < info.frameCount; ++i) {
        w.text("0x");
        w.hex(info.frames[i]);
        w.text(" ");
    }
    w.text("\n");
    return w.length();
}

void CrashHandler::writeReport(const vexor::platform::CrashInfo& info) const
{
    char stamp[20];
    localTimeStamp(vexor::platform::realTimeSeconds(), stamp);
    int fd = -1;
    // The first try has no suffix, then _01 to _99 follow while the name is taken: at most 100
    // names. With all of them in use no report is written.
    for (int n = 0; n <= kMaxSameSecondReports && fd < 0; ++n) {
        ReportWriter path(g_reportPath, sizeof g_reportPath - 1);
        path.text(folder_);
        path.text("CrashReport");
        path.text(name_);
        path.text("_");
        path.text(stamp);
        if (n > 0) {
            path.text("_");
            path.twoDigits(n);
        }
        path.text(".rpt");
        // A path that was cut would name another file, so it is given up; 4095 characters still
        // leave the last byte for the NUL.
        if (path.length() >= sizeof g_reportPath) {
            return;
        }
        g_reportPath[path.length()] = '\0';
        // Never replaces an existing report.
        fd = open(g_reportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return;
        }
    }
    if (fd < 0) {
        return;
    }
    size_t length = formatReport(info, g_reportBuffer, sizeof g_reportBuffer);
    // formatReport returns the uncut length; without this limit write would read past the buffer.
    if (length > sizeof g_reportBuffer) {
        length = sizeof g_reportBuffer;
    }
    size_t done = 0;
    // write may take only part of the data or be interrupted by a signal, so the loop goes on from
    // done.
    while (done < length) {
        const ssize_t n = write(fd, g_reportBuffer + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

int32_t CrashHandler::crashExceptionFilter(const vexor::platform::CrashInfo& info)
{
    if (const CrashHandler* handler = g_current.load()) {
        handler->writeReport(info);
    }
    return 1;
}

void CrashHandler::install()
{
    // Hooked before pruning, so a crash during the file work below already gets its report. The
    // lambda captures nothing and reaches this object through g_current.
    vexor::platform::installCrashHandlers([](const vexor::platform::CrashInfo& info) { crashExceptionFilter(info); });
    pruneReports("CrashReport *.txt");
    pruneReports("CrashReport" + name_ + " *.txt");
    pruneReports("CrashReport" + name_ + " *.dmp");
    pruneReports("CrashReport" + name_ + "_*.rpt");
}

void CrashHandler::pruneReports(const std::string& pattern) const
{
    StringList found;
    TSearchRec rec;
    for (int rc = FindFirst(folder_ + pattern, faAnyFile, rec); rc == 0; rc = FindNext(rec)) {
        if (!(rec.attributes & faDirectory)) {
            found.lines.push_back(folder_ + rec.name);
        }
    }
    FindClose(rec);
    // By name, which is by time stamp: the oldest go first.
    found.sort();
    // Adding to i instead of subtracting from the size avoids unsigned wraparound with fewer than
    // 20 files. With 23 files, i runs over 0, 1 and 2.
    for (size_t i = 0; i + kReportsKept < found.lines.size(); ++i) {
        DeleteFile(found.lines[i]);
    }
}

}  // namespace kova
