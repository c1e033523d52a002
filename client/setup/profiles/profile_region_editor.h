// A quadrilateral over a camera's picture in a frame of the profiles page's form (the licence-plate
// perspective, the colour-detection region): placed over its frame once, shown in the stored corner order,
// reset to its default shape, enabled with its analysis. The view leaves its frame before the form's
// widgets go. UI thread only.
#pragma once

#include "client/setup/camera/plavik_perspective_view.h"
#include "client/views/setup/profile_models.h"

class QWidget;

class ProfileRegionEditor {
public:
    ProfileRegionEditor() = default;
    ~ProfileRegionEditor();
    ProfileRegionEditor(const ProfileRegionEditor&) = delete;
    ProfileRegionEditor& operator=(const ProfileRegionEditor&) = delete;

    PlavikPerspectiveView& view() { return view_; }
    // Over the whole frame, once.
    void place(QWidget* frame);
    void show(const ProfileQuadrilateral& corners);
    // The default shape, a tenth in from each side.
    void resetShape();
    void setEditable(bool editable);

private:
    PlavikPerspectiveView view_;
};
