#include "client/export/clips/clip_files.h"

#include "client/export/controller/export_controller.h"
#include "client/export/video/export_names.h"
#include "common/system/datetime/date_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The characters a device name loses in a clip's file name (the guillemets in UTF-8).
std::string withoutReservedCharacters(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::strchr("<>:\"/\\?*|", c) != nullptr && c != '\0') {
            continue;
        }
        if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) == 0xAB || static_cast<unsigned char>(text[i + 1]) == 0xBB)) {
            ++i;
            continue;
        }
        out.push_back(c == ' ' ? '_' : c);
    }
    return out;
}

QString clipTr(const char* text)
{
    return QCoreApplication::translate("Clip", text);
}

// Copies the file's bytes into a new target and syncs them; false (errno set) at the first failure.
bool copySynced(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                ok = false;
                break;
            }
            written += put;
        }
        if (!ok) {
            break;
        }
    }
    ok = ok && ::fsync(out) == 0;
    const int saved = errno;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) {
        ::unlink(to.c_str());
        errno = saved != 0 ? saved : errno;
    }
    return ok;
}

}  // namespace

std::string clipFileName(const std::string& folder, const std::string& description, const kova::TDateTime& startUtc,
                         const std::string& suffix, size_t part, size_t partCount)
{
    std::string partText;
    if (partCount > 1) {
        char number[24];
        std::snprintf(number, sizeof(number), "_part%02zu", part);
        partText = number;
    }
    // The title is cut first, then the description; the time, the part and the extension stay whole. Each
    // file may be packed alone into "<name>.zip".
    return folder +
           exportFitName({{std::string(), CtrlExport::safeNameSuffix(withoutReservedCharacters(description)), true},
                          {"_", startUtc.utcToLocal().format("yyyymmdd_hhnnss"), false},
                          {"_", CtrlExport::safeNameSuffix(withoutReservedCharacters(suffix)), true},
                          {std::string(), partText + ".mp4", false}},
                         kExportArchiveSuffix, nullptr);
}

std::string clipReportFileName(const std::string& folder, const std::string& description,
                               const kova::TDateTime& startUtc)
{
    return folder +
           exportFitName({{std::string(), CtrlExport::safeNameSuffix(withoutReservedCharacters(description)), true},
                          {"_", startUtc.utcToLocal().format("yyyymmdd_hhnnss") + ".pdf", false}},
                         kExportArchiveSuffix, nullptr);
}

bool moveClipFile(const std::string& from, const std::string& to, std::string& error)
{
    // Never over another clip's file: two clips of one name must not lose one of them.
    int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: a new link refuses a taken name just the same.
        moved = ::link(from.c_str(), to.c_str());
        if (moved == 0) {
            ::unlink(from.c_str());
        }
    }
    if (moved == 0) {
        return true;
    }
    if (errno != EXDEV) {
        error = std::strerror(errno);
        return false;
    }
    // Another file system: the data first, safely on its disk, then the source goes.
    if (!copySynced(from, to)) {
        error = std::strerror(errno);
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

std::string clipExportResultText(const std::vector<ClipFailure>& failures)
{
    constexpr size_t kShownLines = 10;
    QString text;
    size_t lines = 0;
    for (const ClipFailure& failure : failures) {
        text += QStringLiteral("\n") + clipTr("Clip export from device: %1 %2: %3")
                                           .arg(QString::fromStdString(failure.description),
                                                failure.deleted ? clipTr("deleted") : clipTr("failed"),
                                                QString::fromStdString(failure.resultText));
        if (++lines == kShownLines) {
            text += QStringLiteral("\n...\n") + clipTr("See log for more information.");
            break;
        }
    }
    return text.toUtf8().toStdString();
}
