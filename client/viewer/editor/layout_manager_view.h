// The layout manager of setup mode: the floating panel (at most 305 pixels wide) that an administrator drags
// over a monitor window to create, rename and delete layouts, set a layout's resolution, grid and target
// mode, and add, place, retype, rename and configure the panels of the layout shown on that monitor. The
// chosen layout's settings (LayoutSettingsView) and the settings frames of the panel kinds
// (LayoutPanelSettingsView) are parts of their own on the same form, which the view owns and hands out; it
// keeps the layout list and the panel list, shows the frames of the selected kind and empties them with the
// panel fields.
//
// A passive view: the layout controller fills it through the setters, reads it through the getters and acts
// on the callbacks (each fired only when set); the view changes no layout or panel itself. It observes the
// layout model, the OSD style model and the on-screen-message model and refills its lists when they notify.
//
//   TfoLayoutManagerView manager;
//   manager.observe(controller.layoutModel);          // also osdStyles, osmStyles
//   controller.layoutManager = ...;                    // the controller calls offerPanelKinds in its init
//   manager.onNewPanel = [&] { ... };
//   manager.buttonSettings().onButtonTypeChanged = [&] { ... };
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/editor/layout_button_settings_view.h"
#include "client/viewer/editor/layout_counter_settings_view.h"
#include "client/viewer/editor/layout_device_settings_view.h"
#include "client/viewer/editor/layout_dewarp_settings_view.h"
#include "client/viewer/editor/layout_html_settings_view.h"
#include "client/viewer/editor/layout_settings_view.h"
#include "client/viewer/editor/layout_video_fit_settings_view.h"
#include "client/viewer/editor/map_item_font_style_dialog.h"
#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class LayoutModel;
class OSMModel;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QScrollArea;
class Ui_foLayoutManager;
namespace vms_common::kova_core_client::osd {
struct Style;
}

class TfoLayoutManagerView : public QCustomWidget, public GenericView, public TfoLayoutManager {
    Q_OBJECT

public:
    explicit TfoLayoutManagerView(QWidget* parent = nullptr);
    ~TfoLayoutManagerView() override;
    TfoLayoutManagerView(const TfoLayoutManagerView&) = delete;
    TfoLayoutManagerView& operator=(const TfoLayoutManagerView&) = delete;

    using QWidget::update;
    // A refill from the layout model, the OSD style model or the on-screen-message model; others are ignored.
    void update(const GenericModel* model) override;
    // Registers the view with the model; the owner removes it again before either goes. The layout model is
    // also the one refillLists reads.
    void observe(LayoutModel& model);
    void observe(ryx::mvc::Model<vms_common::kova_core_client::osd::Style>& model);
    void observe(ryx::mvc::Model<OSMModel>& model);

    // ---- The controller's start: the two panel-kind flags, then the type list, the OSD controls and the
    // form's initial state (offerPanelKinds runs these in this order).
    void fillPanelTypes();
    // The layout settings' and the settings groups' own start, the panel section hidden.
    void initForm();
    // The empty frame the map editor puts its widgets into.
    QWidget* mapSettingsContainer() override;
    MapItemFontDialog* mapItemFontDialog() override { return &mapItemFonts_; }

    // ---- TfoLayoutManager
    QWidget* widget() override { return this; }
    void offerPanelKinds(bool audioPanels, bool timelinePanel) override;
    int screenIndex() const override { return screenIndex_; }
    void setScreenIndex(int index) override { screenIndex_ = index; }
    void fitHeight(int height) override;
    std::string getSelectedLayoutName() const override;
    LayoutSettingsView& layoutSettings() override { return layoutSettings_; }
    bool isSetupMenusChecked() const override;
    void setSetupMenusChecked(bool checked) override;
    void setLayoutControlsEnabled(bool on) override;
    void clearAll() override;
    void refillLists() override;
    void setPanelControlsEnabled(bool on) override;
    void clearPanelFields() override;
    void setPosition(const QPoint& position) override;
    QPoint getPosition() const override;
    void setSize(const QSize& size) override;
    QSize getSize() const override;
    void setPanelName(const std::string& name) override;
    std::string getPanelName() const override;
    // Selects the row of that code (no current row when none has it) and shows the kind's settings frames.
    void setPanelType(int code) override;
    int getPanelType() const override;
    LayoutDeviceSettingsView& deviceSettings() override { return device_; }
    LayoutVideoFitSettingsView& videoFitSettings() override { return videoFit_; }
    LayoutDewarpSettingsView& dewarpSettings() override { return dewarp_; }
    LayoutButtonSettingsView& buttonSettings() override { return button_; }
    LayoutHtmlSettingsView& htmlSettings() override { return html_; }
    LayoutCounterSettingsView& counterSettings() override { return counter_; }

    Ui_foLayoutManager& form() { return *ui_; }

    // Offer the two audio panel kinds / the timeline panel kind in the type list.
    bool audioPanelsEnabled = false;
    bool timelinePanelEnabled = false;
    // "Manage Multi Layouts" clicked; installed by the multi-layout controller, which opens its editor.
    std::function<void()> onEditMultiLayouts;

public slots:
    void on_btNewLayout_clicked();
    void on_btEditLayout_clicked();
    void on_btDeleteLayout_clicked();
    void on_btOpenMultiLayoutEdit_clicked();
    void on_btNewPanel_clicked();
    void on_btDeletePanel_clicked();
    void on_laMultiLayouts_clicked();
    void on_laLayouts_clicked();
    void on_laPanels_clicked();
    void on_laPanelSettings_clicked();
    void on_cxSetupTabsVisible_clicked();
    void on_btEventHistorySettings_clicked();
    void on_cbLayouts_activated(int index);
    void on_cbPanelType_activated(int index);
    void on_edPanelName_editingFinished();
    void on_edLeft_editingFinished();
    void on_edTop_editingFinished();
    void on_edWidth_editingFinished();
    void on_edHeight_editingFinished();

protected:
    // Over another screen than screenIndex: onScreenChanged with that screen's number.
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Swallowed.
    void keyPressEvent(QKeyEvent* event) override;
    // On a language change: the texts again, and the type list refilled.
    void changeEvent(QEvent* event) override;

private:
    // Puts the form's panels below its title bar into a scroll area of their own.
    void scrollPanels();
    void updateLayouts(LayoutModel& model);
    // The panel section and the settings frames a panel of that type code shows.
    void updatePanelSettingsVisibility(int code);

    // Set up before the settings groups are made: they connect to its widgets.
    std::unique_ptr<Ui_foLayoutManager> ui_;
    LayoutSettingsView layoutSettings_;
    LayoutDewarpSettingsView dewarp_;
    LayoutDeviceSettingsView device_;
    LayoutVideoFitSettingsView videoFit_;
    LayoutButtonSettingsView button_;
    LayoutHtmlSettingsView html_;
    LayoutCounterSettingsView counter_;
    // Every settings group of its own, in the order of the form.
    const std::array<LayoutPanelSettingsView*, 6> settings_;
    QScrollArea* panelsScroll_ = nullptr;
    LayoutModel* layoutModel_ = nullptr;  // Not owned; the one refillLists reads.
    // The map item texts' own font editor: the map item detail hides its effects and styles.
    MapItemFontStyleDialog mapItemFonts_;
    int screenIndex_ = 0;
};
