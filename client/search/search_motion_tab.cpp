/*
 * Runs the motion search of one camera: the operator marks cells over the camera's picture, and
 * the search request carries them with the device and the time range. The form supplies the
 * widgets; the controller ties its mask to the video panel's viewer and draws the cells through
 * the overlay list of that viewer's display context. It remembers the viewer weakly, along with
 * the window, so that the cells can later be changed or taken out exactly where they were put.
 * Code that touches the overlay list takes the context list's read lock first and the overlay's
 * write lock second; keep that order in new code.
 */
#include "client/search/search_motion_tab.h"

#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"

#include "ui_search_motion_form.h"

#include <QComboBox>
#include <QEvent>
#include <QtGlobal>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------------------------------------
// TfoKovaSearchMotion

TfoKovaSearchMotion::TfoKovaSearchMotion(QWidget* parent)
    : KovaSearchBasicViewWithVideo(parent), ui_(new Ui_foKovaSearchMotion)
{
    // Fills ui_ with the widgets that the getters below hand out, so it has to come before
    // anything that uses them. The boxes are connected last, so index changes during the set-up do
    // not reach the handlers.
    ui_->setupUi(this);
    name = kSearchViewMotion;
    initDateTimeEdits();
    createPanel();
    connect(ui_->cbLocationList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onLocationIndexChanged(index); });
    connect(ui_->cbDeviceList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onDeviceIndexChanged(index); });
}

TfoKovaSearchMotion::~TfoKovaSearchMotion()
{
    // The boxes go after this body; nothing they say then may reach the form, which is gone by then.
    disconnect(ui_->cbLocationList, nullptr, this, nullptr);
    disconnect(ui_->cbDeviceList, nullptr, this, nullptr);
    // Frees only the struct of pointers; the widgets are children of the form and go with
    // QWidget's destructor.
    delete ui_;
}

QDateTimeEdit* TfoKovaSearchMotion::startDateTimeEdit() const
{
    return ui_->dtStartDateTime;
}

QDateTimeEdit* TfoKovaSearchMotion::endDateTimeEdit() const
{
    return ui_->dtEndDateTime;
}

QWidget* TfoKovaSearchMotion::videoFrame() const
{
    return ui_->paVideo;
}

QComboBox* TfoKovaSearchMotion::deviceComboBox() const
{
    return ui_->cbDeviceList;
}

QComboBox* TfoKovaSearchMotion::locationComboBox() const
{
    return ui_->cbLocationList;
}

void TfoKovaSearchMotion::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// CtrlSearchMotion

CtrlSearchMotion::CtrlSearchMotion() : form_(new TfoKovaSearchMotion)
{
    mask_.onInactivePress = [this](TCtrlBitmapMask& /*mask*/) { onMaskClicked(nullptr); };
    mask_.guardCells = [this](const std::function<void()>& change) { withCellsLocked(change); };
    connectView();
}

CtrlSearchMotion::~CtrlSearchMotion()
{
    // The cells leave the overlay list while the mask still exists, since the list does not own
    // them and would keep dangling pointers. The guard is cleared next, so letting go of the panel
    // no longer calls back into this object.
    detachCells();
    mask_.guardCells = nullptr;
    mask_.setPanel(nullptr);
    if (form_) {
        form_->clearCallbacks();
        // A form that was placed in a parent widget is deleted by that parent; only one without a
        // parent is deleted here.
        if (form_->parent() == nullptr) {
            delete form_.data();
        }
    }
}

bool CtrlSearchMotion::acceptsSignal(const Signal& signal)
{
    return signal.text == "Motion";
}

void CtrlSearchMotion::refreshPanel()
{
    CtrlSearchBasic::refreshPanel();
    attachMask();
}

void CtrlSearchMotion::onDeviceChanged()
{
    // Done before the base class reacts, while the remembered viewer and window still name the old
    // camera's overlay.
    detachCells();
    CtrlSearchBasic::onDeviceChanged();
}

// Runs on a panel refresh and again when an inactive mask is pressed, so an attempt that came too
// early (form hidden, no viewer yet) is made up for by the next press. A missing angle setting
// counts as 0.
void CtrlSearchMotion::attachMask()
{
    if (!form_ || !form_->isVisible()) {
        return;
    }
    auto* video = dynamic_cast<TfoViewerPanelVideo*>(panel());
    if (video == nullptr) {
        return;
    }
    const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer = video->viewer();
    if (!viewer) {
        return;
    }
    mask_.setPanel(video);
    const int32_t angle = viewer->settings != nullptr && viewer->settings->CameraAngle != nullptr
                              ? viewer->settings->CameraAngle->getInteger()
                              : 0;
    mask_.setPicture(viewer->videoWidth(), viewer->videoHeight(), angle);
    showMaskOnVideo(viewer);
}

void CtrlSearchMotion::showMaskOnVideo(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)
{
    auto* video = dynamic_cast<TfoViewerPanelVideo*>(panel());
    if (!viewer || video == nullptr || video->getWinIdHandle() == nullptr) {
        return;
    }
    const auto window = static_cast<uintptr_t>(video->getWinIdHandle()->window());
    // A new viewer or window means the cells still hang on the old one. They are removed before
    // the locks below are taken, because detachCells takes the same kind itself, on the same list
    // when only the window changed.
    if (cellsViewer_.lock() != viewer || cellsWindow_ != window) {
        detachCells();
    }
    vms_common::kova_core_client::TDisplayContextList& contexts = viewer->displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    vms_common::kova_core_client::TDisplayContextItem* context = contexts.find(video->getWinIdHandle());
    if (context == nullptr) {
        return;
    }
    kova::TWriteLocker writer(*context->overlayObjects.lock);
    // The list never owns what it holds, so emptying it deletes nothing.
    context->overlayObjects.Clear();
    // As the list was just emptied, attaching twice to one window does not double the cells; other
    // objects in that list are dropped too.
    mask_.addCells(context->overlayObjects);
    // Remembered only once the cells are really in the list; after an early return above, the next
    // attempt starts afresh.
    cellsViewer_ = viewer;
    cellsWindow_ = window;
}

void CtrlSearchMotion::onMaskClicked(void* /*unused*/)
{
    attachMask();
}

// Runs the change exactly once: under the overlay's write lock while the cells have a display
// context, otherwise without a lock, as no overlay list is then found to hold them. The change
// must not call detachCells or showMaskOnVideo, which would ask for the same locks again.
void CtrlSearchMotion::withCellsLocked(const std::function<void()>& change)
{
    if (const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer = cellsViewer_.lock()) {
        vms_common::kova_core_client::TDisplayContextList& contexts = viewer->displayContexts();
        kova::TReadLocker reader(*contexts.lock);
        const WinIdHandle handle(static_cast<WId>(cellsWindow_));
        if (vms_common::kova_core_client::TDisplayContextItem* context = contexts.find(&handle)) {
            kova::TWriteLocker writer(*context->overlayObjects.lock);
            change();
            return;
        }
    }
    change();
}

void CtrlSearchMotion::detachCells()
{
    const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer = cellsViewer_.lock();
    // Forgotten first, so the cells count as unattached even when the context is no longer found;
    // the local pointer keeps the viewer alive until the removal is done.
    cellsViewer_.reset();
    if (!viewer) {
        return;
    }
    vms_common::kova_core_client::TDisplayContextList& contexts = viewer->displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    const WinIdHandle handle(static_cast<WId>(cellsWindow_));
    if (vms_common::kova_core_client::TDisplayContextItem* context = contexts.find(&handle)) {
        kova::TWriteLocker writer(*context->overlayObjects.lock);
        mask_.removeCells(context->overlayObjects);
    }
}

bool CtrlSearchMotion::buildAndSendSearch()
{
    Device* device = form_ ? form_->selectedDevice() : nullptr;
    if (device == nullptr) {
        return false;
    }
    // An area without a cell finds nothing: the operator is told how to mark one instead.
    const std::vector<uint8_t>& cells = mask_.mask;
    // An empty mask is refused as well, since none_of is true for an empty range.
    if (std::none_of(cells.begin(), cells.end(), [](uint8_t cell) { return cell != 0; })) {
        warnNotSent(QT_TRANSLATE_NOOP(
            "QObject", "Warning: No area is marked for this search. Drag over the camera's picture to mark it."));
        return false;
    }
    const int32_t deviceId = device->id->getInteger();
    const kova::TDateTime start = startDateTime();
    const kova::TDateTime end = endDateTime();
    // The range may be entered backwards: start 10:20 and end 10:10 give earlier 10:10 and later
    // 10:20.
    const double earlier = (end < start ? end : start).value();
    const double later = (end < start ? start : end).value();
    // Set before sending, so that a quick result is measured against this search's span and not
    // the previous one's. The refusals above leave the old span untouched.
    setSearchedSpan(start, end);
    Packet packet(kMotionSearchCommand);
    packet.addField(kMotionSearchDeviceField, &deviceId, sizeof deviceId, vms_common::network::NVKind::Field);
    // Both times share one field code, so only their order tells them apart: the earlier goes
    // first.
    packet.addField(kMotionSearchTimeField, &earlier, sizeof earlier, vms_common::network::NVKind::Field);
    packet.addField(kMotionSearchTimeField, &later, sizeof later, vms_common::network::NVKind::Field);
    packet.addField(kMotionSearchCellsField, cells.data(), static_cast<int32_t>(cells.size()),
                    vms_common::network::NVKind::Field);
    return send(device->serverId, &packet);
}
