// Bookmarks and video tags of the export controller: the marks go to the recording servers as macro
// actions through the callbacks the client macro action handler installs.
#include "client/export/bookmark/bookmark_dialog.h"
#include "client/export/controller/export_controller.h"
#include "client/export/tags/add_video_tag_dialog.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/datetime/date_time.h"

#include <QCoreApplication>

#include <string>

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;

namespace {

// The lookup uses the "QObject" context, so a text passed here is translated only if the catalogue
// holds it under that context; otherwise Qt returns the English source.
QString tagTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Display types whose panels show a camera's picture.
bool taggableDisplayType(int32_t type)
{
    return type == 1 || type == 2 || type == 5 || type == 6 || type == 25;
}

// The device type of each brand id from `from` up to the next row, as the servers file marks.
struct BrandTypeRow {
    int from;
    const char* text;
};
// Rows must stay sorted by `from`, because deviceTypeText keeps the last row whose start the id
// has reached. The last row is open-ended, so ids of 82 and above give "None".
constexpr BrandTypeRow kBrandTypes[] = {
    {0, "None"}, {1, "Camera"}, {50, "IO"}, {51, "Camera"}, {53, "None"}, {55, "IO"}, {56, "Camera"}, {82, "None"},
};

// The start of the last whole UTF-8 character that ends at or before `limit` bytes.
size_t utf8CutAt(const std::string& text, size_t limit)
{
    // A text that fits is kept whole, which also means text[limit] below is read only when that
    // byte exists.
    if (text.size() <= limit) {
        return text.size();
    }
    // For "aé" (bytes 61 C3 A9) and a limit of 2, text[2] is the continuation byte A9, so the cut
    // steps back to 1. There it meets the lead byte C3 and stops, leaving just "a".
    size_t cut = limit;
    // Back over continuation bytes: the cut falls before the character they belong to.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

}  // namespace

std::string CtrlExport::bookmarkValue(const std::string& name, const std::string& comment)
{
    // The name comes first, so a text that is too long loses the end of the comment before any of
    // the name. The limit counts UTF-8 bytes, not characters, and the dots are added after the
    // cut, on top of it.
    std::string text = name + ": " + comment;
    if (text.size() > bookmarkValueLimit) {
        text = text.substr(0, utf8CutAt(text, bookmarkValueLimit)) + "...";
    }
    return text;
}

const char* CtrlExport::deviceTypeText(int brandId)
{
    // Starting from the first row makes a negative id "None" too. Id 52 passes the rows 0, 1, 50
    // and 51 and ends as "Camera"; id 54 also passes 53 and ends as "None".
    const char* text = kBrandTypes[0].text;
    for (const BrandTypeRow& row : kBrandTypes) {
        if (brandId >= row.from) {
            text = row.text;
        }
    }
    return text;
}

// Fills in the fields that bookmarks and video tags share. The viewer must have its settings, as
// they are read without a test; a missing camera type or location within them just counts as empty
// text.
void CtrlExport::setDeviceParameters(kc::TAction& action, const kcc::TDeviceViewer& viewer) const
{
    action.setServerId(viewer.serverId);
    action.setDeviceId(viewer.deviceId());
    const std::string brand = viewer.settings->CameraType != nullptr ? viewer.settings->CameraType->getText() : "";
    action.setString("kovadevicetype", deviceTypeText(kc::getCameraBrandId(brand)));
    action.setString("devicelocation",
                     viewer.settings->LocationName != nullptr ? viewer.settings->LocationName->getText() : "");
}

// Runs the whole bookmark flow in one call: pictures are requested, the dialog runs, and only a
// saved dialog leads to an audit entry and a stored bookmark. The local shared pointer keeps the
// viewer alive while the dialog is open.
void CtrlExport::addBookmark()
{
    const std::shared_ptr<kcc::TDeviceViewer> viewer = usableSelectedViewer();
    if (!viewer) {
        if (showWarningText) {
            showWarningText(tagTr("No device or panel selected"));
        }
        return;
    }
    TfoBookmarkDlg& dialog = bookmarkDialog();
    // The dialog is reused between runs, so the previous entries are cleared before the new time
    // is set.
    dialog.clear();
    reports_.takeSelectedPanelView();
    // No check box here: the operator's right alone lifts the masks of the bookmark's picture.
    reports_.requestPictures(&reports_.pictures(), viewer->serverId, viewer->deviceId(),
                             kova::TDateTime(viewer->lastImageTime()), 2, 1, userSettings_->liftPrivacyMask);

    setDialogOpen(true);
    dialog.setDateTime(kova::TDateTime(reports_.imageTime()));
    // Without an installed runner the dialog counts as not saved, so nothing is audited or stored.
    const bool saved = runBookmarkDialog ? runBookmarkDialog() : false;
    if (saved) {
        audit(kova::format("%s;AddBookmark;Operator;Live;DeviceName=%s,DateTime=%s",
                           kova::auditField(operatorName_).c_str(),
                           kova::auditField(viewer->settings->getDisplayName()).c_str(),
                           kova::TDateTime(reports_.imageTime()).utcToLocal().dateTimeString().c_str()));
        // The dialog holds its time as local time, while storeBookmark expects UTC; without the
        // conversion the mark would be off by the local time offset.
        const kova::TDateTime moment = dialog.bookmarkTime.localToUtc();
        storeBookmark(*viewer, dialog.getOperatorName(), dialog.getComment(), moment);
        reports_.releasePictures(false);
    }
    setDialogOpen(false);
}

// Also called by createVideoTag for the two ends of a range. `utc` becomes the time of the action
// itself, not one of its text parameters.
void CtrlExport::storeBookmark(const kcc::TDeviceViewer& viewer, const std::string& name, const std::string& comment,
                               const kova::TDateTime& utc)
{
    kc::TAction action("StoreBookmark", true);
    setDeviceParameters(action, viewer);
    action.setString("value", bookmarkValue(name, comment));
    action.setTime(utc);
    // With no callback installed the action is dropped without a message. The action is a local
    // object, so a callback must not hold a reference to it after returning.
    if (bookmarkCallback) {
        bookmarkCallback(action);
    }
}

void CtrlExport::createVideoTag(ExportVideoData* request)
{
    if (request == nullptr) {
        return;
    }
    const std::shared_ptr<kcc::TDeviceViewer> viewer = lockSelectedViewer();
    if (!viewer) {
        if (showWarningText) {
            showWarningText(tagTr("No device or panel selected"));
        }
        return;
    }
    // Both times are copied out here, and the request is not read again after these two lines.
    const kova::TDateTime markerStart = request->markerStart;
    const kova::TDateTime markerEnd = request->markerEnd;
    // Without a storage export there is nothing to compare with, and the range goes on unchecked.
    if (storageExport_ != nullptr) {
        const kcc::DeviceRecordingInfo recorded =
            storageExport_->getDeviceRecordingInfo(viewer->serverId, viewer->deviceId());
        // The range must lie within the recordings. With recordings from 10:00 to 12:00, 10:30 to
        // 11:30 passes, while 11:00 to 12:30 and 09:50 to 10:30 are refused. A last time of zero
        // skips the test of the end, but the start is still compared.
        if ((recorded.last.value() > 0 && recorded.last < markerEnd) || markerStart < recorded.first) {
            if (showWarningText) {
                showWarningText(tagTr("No recordings in requested time range"));
            }
            return;
        }
    }
    // A panel that has had no picture yet, or whose type shows no camera, ends the call without a
    // message. All early returns come before setDialogOpen(true), so the open state is never left
    // set.
    if (viewer->lastImageTime() <= 0 || !taggableDisplayType(viewer->displayType())) {
        return;
    }
    TfoAddVideotagDlg& dialog = videoTagDialog();
    dialog.clear();
    setDialogOpen(true);
    dialog.setStartDateTime(markerStart);
    dialog.setEndDateTime(markerEnd);
    dialog.setCameraName(viewer->settings->getDisplayName());
    dialog.setServerName(storageExport_ != nullptr ? storageExport_->getServerDescription(viewer->serverId) : "");
    const int result = runVideoTagDialog ? runVideoTagDialog() : 0;
    // Any result other than 1, including the 0 used when no runner is installed, counts as
    // cancelled.
    if (result == 1) {
        audit(kova::format(
            "%s;VideotagExport;Operator;Live;DeviceName=%s;StartDateTime=%s;EndDateTime=%s",
            kova::auditField(operatorName_).c_str(), kova::auditField(viewer->settings->getDisplayName()).c_str(),
            markerStart.utcToLocal().dateTimeString().c_str(), markerEnd.utcToLocal().dateTimeString().c_str()));
        const std::string title = dialog.getTitle();
        const kova::TDateTime start = dialog.getStartDateTime();
        const kova::TDateTime end = dialog.getEndDateTime();
        // The two bookmarks carry the operator as their name, so operator "op1" with the title
        // "Gate" gives the values "op1: start:Gate" and "op1: end:Gate".
        if (dialog.includeBookmarks()) {
            storeBookmark(*viewer, operatorName_, "start:" + title, start);
            storeBookmark(*viewer, operatorName_, "end:" + title, end);
        }
        tagVideoRange(*viewer, start.dateTimeString(), end.dateTimeString(), title, dialog.getComment());
    }
    setDialogOpen(false);
}

// Unlike a bookmark, the range travels as two text parameters, already formatted by the caller,
// and the action's own time is not set here.
void CtrlExport::tagVideoRange(const kcc::TDeviceViewer& viewer, const std::string& start, const std::string& end,
                               const std::string& title, const std::string& comment)
{
    kc::TAction action("TagVideoRange", true);
    setDeviceParameters(action, viewer);
    action.setString("start", start);
    action.setString("end", end);
    action.setString("title", title);
    action.setString("comment", comment);
    if (videoTagCallback) {
        videoTagCallback(action);
    }
}
