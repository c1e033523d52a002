#include "client/setup/analytics/privacy/privacy_mask_ctrl.h"

#include "client/setup/analytics/privacy/privacy_mask_view.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/base/container_placement.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/devices/dome/dome_network.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/devices/device_settings.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/logger/logger.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <utility>

using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::VcaPoints;
using vms_common::kova_core::VcaShapeRecord;
using vms_common::network::HttpMessage;
using vms_common::network::HttpRequestPayload;

namespace {

constexpr const char* kPrivacyKind = "privacymask";

bool privacyCtrlInRange(const PelmarVcaModel& ruleSet, int32_t index)
{
    return index >= 0 && size_t(index) < ruleSet.privacyMasks.size();
}

}  // namespace

PrivacyMaskCtrl::PrivacyMaskCtrl() : view_(new PrivacyMaskView(nullptr))
{
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(kRetryIntervalMs);
    retryTimer_.callOnTimeout([this] { parseLastReply(); });
}

PrivacyMaskCtrl::~PrivacyMaskCtrl()
{
    retryTimer_.stop();
    if (view_) {
        view_->bindController(nullptr);
        if (view_->parent() == nullptr) {
            delete view_.data();
        }
    }
}

PelmarVcaModel* PrivacyMaskCtrl::current()
{
    return ruleSets_.currentItem();
}

PrivacyMaskView* PrivacyMaskCtrl::view() const
{
    return view_.data();
}

TfoViewerPanelVca* PrivacyMaskCtrl::panel() const
{
    return view_ ? view_->previewPanel() : nullptr;
}

std::shared_ptr<vms_common::dome::TDomeBase> PrivacyMaskCtrl::previewDome() const
{
    const TfoViewerPanelVca* preview = panel();
    if (preview == nullptr || !preview->viewer()) {
        return nullptr;
    }
    return preview->viewer()->dome();
}

void PrivacyMaskCtrl::changed()
{
    ruleSets_.notifyViews();
    if (onChanged) {
        onChanged();
    }
}

void PrivacyMaskCtrl::init(QWidget* container, bool flag)
{
    if (!view_) {
        return;
    }
    placeInContainer(view_, container);
    TfoViewerPanelVca* preview = view_->previewPanel();
    preview->mediaService = mediaService;
    if (onDeviceSet) {
        preview->onViewerAttached = [callback = onDeviceSet](TfoViewerPanelVideo::DeviceViewerPtr&) { callback(); };
    }
    if (onDeviceChanging) {
        preview->onViewerDetached = [callback = onDeviceChanging](TfoViewerPanelVideo::DeviceViewerPtr&) {
            callback();
        };
    }
    preview->onDeviceCleared = onDeviceCleared;
    preview->ptz().onPtzMove = [this](int x, int y, int zoom) {
        if (ptzMove) {
            ptzMove(x, y, zoom);
        }
    };
    view_->bindController(this);
    view_->init(flag);
}

void PrivacyMaskCtrl::setDevice(uint64_t serverId, int32_t deviceId, bool reloadNow)
{
    if (TfoViewerPanelVca* preview = panel()) {
        preview->setDeviceId(serverId, deviceId);
    }
    if (reloadNow) {
        reload(serverId, deviceId);
    }
}

void PrivacyMaskCtrl::reload(uint64_t serverId, int32_t deviceId)
{
    if (serverList != nullptr && serverId != 0 && deviceId != 0) {
        ruleSets_.items.clear();
        ruleSets_.current = -1;
        ruleSets_.notifyViews();
        settings_.reset();
        settings_.notifyViews();
        requestSettings(serverId, deviceId);
    }
    TfoViewerPanelVca* preview = panel();
    if (preview == nullptr || !preview->deviceViewer || preview->deviceViewer->settings == nullptr) {
        return;
    }
    const auto* type = preview->deviceViewer->settings->CameraType.get();
    const std::string text = type != nullptr ? type->getText() : std::string();
    const bool offered = text == "Hikvision" ||
                         (!text.empty() && std::find(cameraMaskingTypes.begin(), cameraMaskingTypes.end(), text) !=
                                               cameraMaskingTypes.end());
    view_->setCameraBasedAllowed(offered);
}

void PrivacyMaskCtrl::requestSettings(uint64_t serverId, int32_t deviceId)
{
    HttpRequestPayload payload = PrivacyMaskDocument::request(HttpMessage::Get, deviceId, "settings");
    if (serverList == nullptr) {
        return;
    }
    if (auto* server = serverList->FindById(serverId)) {
        CommandsOf(*server).SendHttpRequest(payload);
    }
}

void PrivacyMaskCtrl::clearPreview()
{
    retryTimer_.stop();
    if (TfoViewerPanelVca* preview = panel()) {
        preview->deactivate();
    }
}

bool PrivacyMaskCtrl::previewCamera(uint64_t& serverId, int32_t& deviceId) const
{
    TfoViewerPanelVca* preview = panel();
    if (preview == nullptr || !preview->deviceViewer || preview->deviceViewer->settings == nullptr) {
        return false;
    }
    const auto* settings = preview->deviceViewer->settings;
    serverId = settings->serverId;
    deviceId = settings->id != nullptr ? settings->id->getValue() : 0;
    return true;
}

bool PrivacyMaskCtrl::previewPicture(int32_t& right, int32_t& bottom) const
{
    TfoViewerPanelVca* preview = panel();
    if (preview == nullptr || !preview->deviceViewer) {
        return false;
    }
    auto& contexts = preview->deviceViewer->displayContexts();
    kova::TReadLocker listReader(*contexts.lock);
    vms_common::kova_core_client::TDisplayContextItem* item = contexts.find(preview->getWinIdHandle());
    if (item == nullptr) {
        return false;
    }
    kova::TWriteLocker itemWriter(*item->lock);
    if (item->pictureLeft == 0 && item->pictureTop == 0 && item->pictureRight == 0 && item->pictureBottom == 0) {
        right = 0;
        bottom = 0;
        return true;
    }
    right = item->pictureRight;
    bottom = item->pictureBottom;
    return true;
}

bool PrivacyMaskCtrl::send(const HttpRequestPayload& payload)
{
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    if (serverList == nullptr || !previewCamera(serverId, deviceId)) {
        return false;
    }
    auto* server = serverList->FindById(serverId);
    if (server == nullptr) {
        return false;
    }
    CommandsOf(*server).SendHttpRequest(payload);
    return true;
}

bool PrivacyMaskCtrl::handleReply(const HttpRequestPayload& reply)
{
    retryTimer_.stop();
    lastReply_ = reply;
    retryCount_ = 0;
    return parseLastReply();
}

bool PrivacyMaskCtrl::parseLastReply()
{
    HttpRequestPayload& reply = lastReply_;
    reply.setReadIndex(2);
    const unsigned replyDevice = kova::strToUIntDef(reply.nextPathSegment(), 0);
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    if (!previewCamera(serverId, deviceId) || static_cast<unsigned>(deviceId) != replyDevice) {
        return true;
    }
    const PelmarVcaModel* before = current();
    const bool kept = before != nullptr;
    const PelmarVcaModel copy = kept ? *before : PelmarVcaModel();
    ruleSets_.items.clear();
    ruleSets_.current = -1;

    const std::string kind = reply.nextPathSegment();
    const std::string object = reply.nextPathSegment();
    const std::string operation = reply.nextPathSegment();
    if (kind == kPrivacyKind && object == "object" && (operation == "settings" || operation == "enable")) {
        int32_t right = 0;
        int32_t bottom = 0;
        if (!previewPicture(right, bottom)) {
            return false;
        }
        if (right == 0 && bottom == 0) {
            if (retryCount_ < kMaxRetries) {
                ++retryCount_;
                retryTimer_.start();
            }
            return false;
        }
        geometry_.pictureRight = right;
        geometry_.pictureBottom = bottom;
        PelmarVcaModel regions;
        const bool hasList = PrivacyMaskDocument::read(reply.getBody(), settings_, geometry_, maxRegionCount_, regions);
        settings_.notifyViews();
        if (hasList) {
            if (view_) {
                view_->maxRegionCount = maxRegionCount_;
            }
            ruleSets_.items.push_back(std::move(regions));
        }
    }

    auto selectRegion = [this](PelmarVcaModel& ruleSet, int32_t index) {
        ruleSet.setSelection(index, kPrivacyKind);
        if (!ruleSet.privacyMasks.empty()) {
            VcaShapeRecord region = ruleSet.privacyMasks[size_t(index)];
            region.selected = true;
            ruleSet.setPrivacyMask(index, region);
            sendSelect();
        }
    };
    if (kept) {
        ruleSets_.current = ruleSets_.indexOfName(copy.name);
        if (PelmarVcaModel* ruleSet = current()) {
            selectRegion(*ruleSet, privacyCtrlInRange(*ruleSet, copy.selectedIndex) ? copy.selectedIndex : 0);
        }
    } else if (!ruleSets_.items.empty()) {
        ruleSets_.current = 0;
        selectRegion(ruleSets_.items[0], 0);
    }
    ruleSets_.notifyViews();
    return true;
}

bool PrivacyMaskCtrl::writeSettings()
{
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    auto& log = vms_common::logger::Logger::instance();
    if (!previewCamera(serverId, deviceId) || !previewPicture(right, bottom)) {
        log.warningf("PrivacyMaskCtrl: the preview shows no camera; the privacy masks stay pending");
        return false;
    }
    geometry_.pictureRight = right;
    geometry_.pictureBottom = bottom;
    const PrivacyMaskDocument::Written document =
        PrivacyMaskDocument::write(settings_, ruleSets_.items, geometry_, maxRegionCount_);
    if (!document.ok) {
        log.warningf("PrivacyMaskCtrl: the privacy masks of camera %d stay pending: %s", deviceId,
                     document.error.c_str());
        return false;
    }
    HttpRequestPayload payload = PrivacyMaskDocument::request(HttpMessage::Put, deviceId, "settings");
    payload.setBody(document.text, "text/xml");
    if (!send(payload)) {
        log.errorf("PrivacyMaskCtrl: no session to server %llu; the privacy masks of camera %d stay pending",
                   static_cast<unsigned long long>(serverId), deviceId);
        return false;
    }
    // Only now is the change on its way: the marks go.
    for (PelmarVcaModel& ruleSet : ruleSets_.items) {
        for (size_t i = 0; i < ruleSet.privacyMasks.size(); ++i) {
            VcaShapeRecord region = ruleSet.privacyMasks[i];
            region.status.clear();
            ruleSet.setPrivacyMask(int32_t(i), region);
        }
    }
    return true;
}

void PrivacyMaskCtrl::discardChangeMarks()
{
    for (PelmarVcaModel& ruleSet : ruleSets_.items) {
        if (ruleSet.ruleSetType != kPrivacyKind) {
            continue;
        }
        for (size_t i = 0; i < ruleSet.privacyMasks.size(); ++i) {
            VcaShapeRecord region = ruleSet.privacyMasks[i];
            region.status.clear();
            ruleSet.setPrivacyMask(int32_t(i), region);
        }
    }
}

void PrivacyMaskCtrl::sendSelect()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || !privacyCtrlInRange(*ruleSet, ruleSet->selectedIndex)) {
        return;
    }
    const VcaShapeRecord& region = ruleSet->privacyMasks[size_t(ruleSet->selectedIndex)];
    if (region.status == "added") {
        return;
    }
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    if (!previewCamera(serverId, deviceId)) {
        return;
    }
    HttpRequestPayload payload = PrivacyMaskDocument::request(HttpMessage::Get, deviceId, "select");
    payload.setBody(PrivacyMaskDocument::writeSelect(region.id), "text/xml");
    send(payload);
}

bool PrivacyMaskCtrl::addObject()
{
    clearMarks();
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->ruleSetType != kPrivacyKind ||
        int64_t(ruleSet->privacyMasks.size()) >= int64_t(maxRegionCount_)) {
        return false;
    }
    if (!ruleSet->setPrivacyMaskCount(uint32_t(ruleSet->privacyMasks.size() + 1), true)) {
        return false;
    }
    ruleSet->setSelection(int32_t(ruleSet->privacyMasks.size()) - 1, kPrivacyKind);
    ruleSets_.notifyViews();
    writeSettings();
    return true;
}

bool PrivacyMaskCtrl::removeSelectedObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->ruleSetType != kPrivacyKind || ruleSet->privacyMasks.empty() ||
        !privacyCtrlInRange(*ruleSet, ruleSet->selectedIndex)) {
        return false;
    }
    int32_t index = ruleSet->selectedIndex;
    VcaShapeRecord region = ruleSet->privacyMasks[size_t(index)];
    region.status = "removed";
    if (!ruleSet->setPrivacyMask(index, region)) {
        return false;
    }
    writeSettings();
    ruleSet = current();
    ruleSet->removePrivacyMask(index);
    if (!ruleSet->privacyMasks.empty()) {
        clearMarks();
        if (index > 0) {
            --index;
        }
        VcaShapeRecord next = ruleSet->privacyMasks[size_t(index)];
        next.selected = true;
        ruleSet->setPrivacyMask(index, next);
        ruleSet->setSelection(index, kPrivacyKind);
        sendSelect();
    }
    if (settings_.privacyMaskType == "server") {
        writeSettings();
    }
    ruleSets_.notifyViews();
    return true;
}

bool PrivacyMaskCtrl::updateSelectedObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->privacyMasks.empty() || ruleSet->selectedKind != kPrivacyKind ||
        !privacyCtrlInRange(*ruleSet, ruleSet->selectedIndex) || !view_) {
        return false;
    }
    VcaShapeRecord region = ruleSet->privacyMasks[size_t(ruleSet->selectedIndex)];
    view_->readRegion(region);
    if (!ruleSet->setPrivacyMask(ruleSet->selectedIndex, region)) {
        return false;
    }
    changed();
    return true;
}

bool PrivacyMaskCtrl::setObjectPoints(const std::string& kind, int32_t index, const VcaPoints& points)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || kind != kPrivacyKind || !privacyCtrlInRange(*ruleSet, index) || points.size() < 4) {
        return false;
    }
    VcaShapeRecord region = ruleSet->privacyMasks[size_t(index)];
    region.points = points;
    if (region.status != "added") {
        region.status = "changed";
    }
    if (!ruleSet->setPrivacyMask(index, region)) {
        return false;
    }
    changed();
    return true;
}

bool PrivacyMaskCtrl::duplicateSelectedObject()
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->selectedKind != kPrivacyKind ||
        !privacyCtrlInRange(*ruleSet, ruleSet->selectedIndex) ||
        int64_t(ruleSet->privacyMasks.size()) >= int64_t(maxRegionCount_)) {
        return false;
    }
    VcaShapeRecord copy = ruleSet->privacyMasks[size_t(ruleSet->selectedIndex)];
    copy.name += " copy";
    copy.id = ruleSet->nextPrivacyMaskId();
    vms_common::kova_core::shiftVcaPoints(copy.points, 1);
    if (!ruleSet->addPrivacyMask(copy)) {
        return false;
    }
    changed();
    return true;
}

void PrivacyMaskCtrl::selectObject(const std::string& kind, int32_t index)
{
    PelmarVcaModel* ruleSet = current();
    if (ruleSet == nullptr || ruleSet->privacyMasks.empty() || !privacyCtrlInRange(*ruleSet, index)) {
        return;
    }
    if (!ruleSet->setSelection(index, kind)) {
        return;
    }
    if (onSelecting) {
        onSelecting();
    }
    ruleSet = current();
    if (ruleSet == nullptr || !privacyCtrlInRange(*ruleSet, index)) {
        return;
    }
    VcaShapeRecord region = ruleSet->privacyMasks[size_t(index)];
    region.selected = true;
    ruleSet->setPrivacyMask(index, region);
    sendSelect();
    ruleSets_.notifyViews();
}

void PrivacyMaskCtrl::sendObjectText(const std::string& text)
{
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    if (!previewCamera(serverId, deviceId)) {
        return;
    }
    HttpRequestPayload payload = PrivacyMaskDocument::request(HttpMessage::Put, deviceId, "enable");
    payload.setBody(text, "text");
    send(payload);
}

bool PrivacyMaskCtrl::setRuleSetType(const std::string& /*kind*/)
{
    return true;
}

void PrivacyMaskCtrl::applyViewSettings()
{
    if (ruleSets_.items.empty()) {
        PelmarVcaModel ruleSet;
        ruleSet.name = "default";
        ruleSet.ruleSetType = kPrivacyKind;
        ruleSets_.add(ruleSet);
        ruleSets_.notifyViews();
    }
    if (view_) {
        view_->readSettings(settings_);
    }
    settings_.notifyViews();
    if (onChanged) {
        onChanged();
    }
}

void PrivacyMaskCtrl::clearMarks()
{
    clearRegionMarks();
}

bool PrivacyMaskCtrl::clearRegionMarks()
{
    for (PelmarVcaModel& ruleSet : ruleSets_.items) {
        if (ruleSet.ruleSetType != kPrivacyKind) {
            continue;
        }
        for (size_t i = 0; i < ruleSet.privacyMasks.size(); ++i) {
            if (ruleSet.privacyMasks[i].selected) {
                VcaShapeRecord region = ruleSet.privacyMasks[i];
                region.selected = false;
                ruleSet.setPrivacyMask(int32_t(i), region);
            }
        }
    }
    PelmarVcaModel* ruleSet = current();
    return ruleSet != nullptr && ruleSet->clearSelection();
}
