// The settings of the layout chosen in the layout manager, on the manager's form: its id, resolution (a
// slider over the layout model's resolutions, with the chosen size beside it), whether it is shown in full
// resolution, its grid (shown or not, its size in steps of 10 pixels) and whether it allows target mode.
// A click in the resolution slider's groove sets the rounded value; any change of it is reported. Its widgets
// are connected to it in code when it is made; the sliders' clicks by init, with the manager's initForm.
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_editor_forms.h"

#include <QObject>

struct LayoutInfo;
struct Resolution;
class Ui_foLayoutManager;

class LayoutSettingsView : public QObject, public TfoLayoutSettings {
public:
    // The form is the manager's, set up, and outlives the settings.
    explicit LayoutSettingsView(Ui_foLayoutManager& form);

    // The grid slider off at 20 pixels; the sliders' clicks connected, once however often it runs.
    void init();
    // The layout's values; the size beside the slider only where the resolution is known. The resolution
    // is not reported.
    void show(const LayoutInfo& layout, const Resolution* resolution);

    int getResolutionIndex() const override;
    void setResolutionMaximum(int maximum) override;
    int getGridSize() const override;
    bool isShowGrid() const override;
    bool isFullResolution() const override;
    bool hasTargetMode() const override;
    // No id, the first resolution, a 20-pixel grid not shown, target mode allowed; nothing is reported.
    void clearLayoutFields() override;

private:
    void resolutionClicked(double value);
    void gridClicked(double value);
    void gridMoved();
    void showGridClicked();

    Ui_foLayoutManager& form_;
    bool slidersConnected_ = false;
};
