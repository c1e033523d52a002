// The motion tab of the search layout: recorded motion of one camera inside an area that the operator paints
// on the camera's live picture, a grid of 40 x 30 cells. The search asks the camera's own recording server
// (command 0x400300E5) for motion in those cells and the time range; the server's "Motion" signals are the
// results.
//
//   CtrlSearchMotion tab;
//   tab.setServerList(&servers);          // cameras of the location box, the first one shown
//   ...the operator drags over the preview: tab.mask().mask holds the cells
//   tab.buildAndSendSearch();             // to the camera's server; false without a camera or a sender
//
// The painted cells go into the overlay list of the preview's display context, which the engine draws over
// every frame. They are the tab's: before the preview shows another camera, and when the tab goes, they are
// taken out of that list again, under its lock, so no engine thread draws a cell that is gone.
//
// UI thread, except acceptsSignal (see CtrlSearchBasic).
#pragma once

#include "client/search/search_basic_view.h"
#include "client/search/search_bitmap_mask.h"
#include "client/search/search_tab.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class Ui_foKovaSearchMotion;

inline constexpr uint32_t kMotionSearchCommand = 0x400300E5;
inline constexpr uint32_t kMotionSearchDeviceField = 0x110003;
inline constexpr uint32_t kMotionSearchTimeField = 0x40010002;
inline constexpr uint32_t kMotionSearchCellsField = 0x40030006;
inline constexpr int32_t kMotionSearchColumns = 40;
inline constexpr int32_t kMotionSearchRows = 30;

class TfoKovaSearchMotion : public KovaSearchBasicViewWithVideo {
    Q_OBJECT

public:
    explicit TfoKovaSearchMotion(QWidget* parent = nullptr);
    ~TfoKovaSearchMotion() override;

    QDateTimeEdit* startDateTimeEdit() const override;
    QDateTimeEdit* endDateTimeEdit() const override;
    QWidget* videoFrame() const override;
    QComboBox* deviceComboBox() const override;
    QComboBox* locationComboBox() const override;

    Ui_foKovaSearchMotion* widgets() const { return ui_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_foKovaSearchMotion* ui_;  // Owned.
};

class CtrlSearchMotion : public CtrlSearchBasic {
public:
    CtrlSearchMotion();
    // Takes the cells out of the display context that holds them, then lets the mask go. The view stays with
    // the host form's tab widget; one never placed there goes with the tab.
    ~CtrlSearchMotion() override;

    KovaSearchBasicView* view() override { return form_; }
    TfoKovaSearchMotion* form() const { return form_; }
    // Names exactly "Motion".
    bool acceptsSignal(const Signal& signal) override;
    // The base's, then attachMask.
    void refreshPanel() override;
    // The cells leave the old camera's picture, then the base's.
    void onDeviceChanged() override;
    // The camera's id, the earlier and the later time and the 1200 cells to the camera's server; the
    // sender's result. False, sending nothing, without a camera or a sender.
    bool buildAndSendSearch() override;

    // While the view is shown: the mask takes the preview's mouse and the picture's size and angle, and its
    // cells go into the preview's display context.
    void attachMask();
    // The cells into the overlay list of the viewer's context for the preview window (the list emptied
    // first); nothing when the viewer has no such context.
    void showMaskOnVideo(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer);
    // A press while the mask did not know the picture's size: attaches it again.
    void onMaskClicked(void* unused);

    TCtrlBitmapMask& mask() { return mask_; }

private:
    // Runs `change` with the overlay list of the context holding the cells locked for writing (also when no
    // context holds them any more: then nothing else reads them).
    void withCellsLocked(const std::function<void()>& change);
    // The cells out of the context they were put into, when it still exists.
    void detachCells();

    QPointer<TfoKovaSearchMotion> form_;
    TCtrlBitmapMask mask_{kMotionSearchColumns, kMotionSearchRows};
    // The viewer and window whose context holds the cells; empty when none does.
    std::weak_ptr<vms_common::kova_core_client::TDeviceViewer> cellsViewer_;
    uintptr_t cellsWindow_ = 0;
};
