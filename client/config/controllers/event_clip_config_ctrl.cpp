/*
 * Connects event clip records with the clip backend and turns a result code other than 0 into the
 * failed state of the record. A failure reaches it either as the return value of the download call
 * or through onBackendResult, and both write the same three cells. The writes of one failure are
 * silent up to the last, so views hear of it once the other cells are in place. Removal cleans up
 * temporary files while the record can still be read, then leaves the rest to the base class.
 */
#include "client/config/controllers/event_clip_config_ctrl.h"

#include "client/config/clip_records.h"
#include "common/marshalling/nvpacket_api/event_clip_result.h"
#include "common/platform/platform_folders.h"
#include "common/system/logger/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

using vms_common::config::EventClipConfig;
using vms_common::config::EventClipStatus;

namespace {

constexpr int kEventClipFailed = 4;

// True when the canonical path lies below the folder (both resolved, so ".." and links cannot leave it).
bool eventClipInsideFolder(const QString& canonicalPath, const QString& folder)
{
    // A relative folder would be resolved against the working directory of the process, so it is
    // turned down like an empty one.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        return false;
    }
    // The canonical path is empty for a folder that does not exist, and then nothing counts as
    // inside. The slash added to the root keeps "/clips" from matching "/clips2/a.mp4".
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !root.isEmpty() && canonicalPath.startsWith(root.endsWith('/') ? root : root + '/');
}

// A leftover part is deleted only when it is an absolute path of a regular file (not a link) inside the
// clip's export folder or the user's cache folder: the list is ","-joined, so a folder name with a comma
// splits into fragments that must not name some other file.
void eventClipDeleteTempFiles(const QString& joined, const QString& storageLocation)
{
    const QString cacheFolder = QString::fromStdString(vexor::platform::userCacheFolder());
    for (const QString& part : joined.split(QLatin1Char(','))) {
        if (part.isEmpty()) {
            continue;
        }
        const QFileInfo file(part);
        // exists() follows links, so a link with a missing target reports false. The second test
        // sends such a link on to the warning below, while a part that is simply gone is skipped
        // silently.
        if (!file.exists() && !file.isSymLink()) {
            continue;
        }
        const bool deletable = QDir::isAbsolutePath(part) && file.isFile() && !file.isSymLink() &&
                               (eventClipInsideFolder(file.canonicalFilePath(), storageLocation) ||
                                eventClipInsideFolder(file.canonicalFilePath(), cacheFolder));
        if (!deletable) {
            vms_common::logger::Logger::instance().warningf(
                "QEventClipConfigCtrl: temporary file '%s' is outside the clip's folders; left",
                part.toUtf8().constData());
            continue;
        }
        // A failed deletion is only logged; the loop goes on with the remaining parts and the clip
        // is still removed.
        if (!QFile::remove(part)) {
            vms_common::logger::Logger::instance().warningf("QEventClipConfigCtrl: cannot delete '%s'",
                                                            part.toUtf8().constData());
        }
    }
}

}  // namespace

QEventClipConfigCtrl::QEventClipConfigCtrl() : QBaseConfigCtrl(EventClipConfig(), EventClipStatus(std::string()))
{
}

QBaseConfigCtrl::Record QEventClipConfigCtrl::createConfig()
{
    return std::make_shared<EventClipConfig>();
}

QBaseConfigCtrl::Record QEventClipConfigCtrl::createStatus(const std::string& uid)
{
    return std::make_shared<EventClipStatus>(uid);
}

// Success writes nothing here. On failure "status" comes last because it is the write that
// signals: a view reading the row at that moment already finds the progress and the error code.
void QEventClipConfigCtrl::onBackendResult(const std::string& uid, int code)
{
    if (code == 0) {
        return;
    }
    const QString clip = QString::fromStdString(uid);
    setData(clip, "progress", 100, false, true);
    setData(clip, "errorcode", code, false, true);
    setData(clip, "status", kEventClipFailed, false, false);
}

void QEventClipConfigCtrl::download(const Record& clip)
{
    // The attached client may be of another kind or absent; the cast then gives null and the call
    // ends without a log line or a change to the clip.
    auto* backend = dynamic_cast<IClipConfigClient*>(client());
    if (backend == nullptr || !clip) {
        return;
    }
    const ConfigResult result = backend->downloadConfig(clip);
    if (result.code != 0) {
        const QString uid = QString::fromStdString(clip->uid.value);
        setData(uid, "progress", 100, false, true);
        setData(uid, "errorcode", result.code, false, true);
        setData(uid, "status", kEventClipFailed, false, true);
        // The first true is the value, the second picks the status model, and the false lets the
        // signal out. The three record writes before it are silent.
        setData(uid, "complete", true, true, false);
    }
    // Reached on success as well, so each attempt that got to the backend leaves a debug line.
    vms_common::logger::Logger::instance().debugf("%s: Download - %s", clip->typeName().c_str(),
                                                  vms_common::kova_core::event_clip::resultText(result.code).c_str());
}

void QEventClipConfigCtrl::remove(const QModelIndex& index, bool withChildren, bool fromBackend)
{
    // The paths are read before the base call because the record may no longer be found after it.
    // An index without a clip record skips the cleanup and goes straight to the base class.
    if (const auto clip = std::dynamic_pointer_cast<EventClipConfig>(find(index, false))) {
        eventClipDeleteTempFiles(QString::fromStdString(clip->tempFilePaths.value),
                                 QString::fromStdString(clip->storageLocation.value));
    }
    QBaseConfigCtrl::remove(index, withChildren, fromBackend);
}
