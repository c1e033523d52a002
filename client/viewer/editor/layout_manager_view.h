// The layout manager of setup mode: the floating panel (at most 305 pixels wide) that an administrator drags
// over a monitor window to create, rename and delete layouts, set a layout's resolution, grid and target
// mode, and add, place, retype, rename and configure the panels of the layout shown on that monitor. Each
// panel kind has its settings frame in the same panel.
//
// A passive view: the layout controller fills it through the setters, reads it through the getters and acts
// on the callbacks (each fired only when set); the view changes no layout or panel itself. It observes the
// layout model, the OSD style model and the on-screen-message model and refills its lists when they notify.
//
//   TfoLayoutManagerView manager;
//   manager.observe(controller.layoutModel);          // also osdStyles, osmStyles
//   controller.layoutManager = ...;                    // the controller calls offerPanelKinds in its init
//   manager.onNewPanel = [&] { ... };
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/editor/font_style_view.h"
#include "client/viewer/editor/map_item_font_style_dialog.h"
#include "client/viewer/panels/counter_configure_dialog.h"
#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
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
    void setOsdControlsVisible(bool visible);
    void initForm();
    // The empty frame the map editor puts its widgets into.
    QWidget* getMapSettingsContainer();
    QWidget* mapSettingsContainer() override { return getMapSettingsContainer(); }
    MapItemFontDialog* mapItemFontDialog() override { return &mapItemFonts_; }

    // ---- TfoLayoutManager
    QWidget* widget() override { return this; }
    void offerPanelKinds(bool audioPanels, bool timelinePanel) override;
    int screenIndex() const override { return screenIndex_; }
    void setScreenIndex(int index) override { screenIndex_ = index; }
    void fitHeight(int height) override;
    std::string getSelectedLayoutName() const override;
    int getResolutionIndex() const override;
    void setResolutionMaximum(int maximum) override;
    int getGridSize() const override;
    bool isShowGrid() const override;
    bool isFullResolution() const override;
    bool hasTargetMode() const override;
    bool isSetupMenusChecked() const override;
    void setSetupMenusChecked(bool checked) override;
    void setLayoutControlsEnabled(bool on) override;
    void clearLayoutFields() override;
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
    void updatePanelSettingsVisibility(int code);
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override;
    void fillLocations();
    void fillDevices();
    void setDevice(uint64_t serverId, int deviceId) override;
    uint64_t getServerId() const override;
    int getDeviceId() const override;
    void setOsdStyle(int id) override;
    int getOsdStyle() const override;
    void setOsm(const std::string& id) override;
    std::string getOsm() const override;
    void setVideoFit(int mode) override;
    int getVideoFit() const override;
    void setDewarpType(const std::string& type) override;
    std::string getDewarpType() const override;
    void setDewarpVisualization(bool on) override;
    bool isDewarpVisualization() const override;
    void setButtonType(int type) override;
    int getButtonType() const override;
    // The panel's alignment code (0 left, 1 right, 2 centre), shown in the order Left, Center, Right.
    void setButtonAlignment(int code);
    int getButtonAlignment() const;
    void setButtonAlignmentIndex(int index) override;
    int getButtonAlignmentIndex() const override;
    void setButtonCaption(const std::string& caption) override;
    std::string getButtonCaption() const override;
    void setButtonSubCaption(const QString& caption) override;
    QString getButtonSubCaption() const override;
    void setButtonFont(const QFont& font) override;
    QFont buttonFont() const override { return buttonFont_; }
    // An invalid colour becomes RGB 160, 160, 160 with alpha 0.
    void setButtonFontColour(const QColor& colour) override;
    QColor buttonFontColour() const override { return buttonFontColour_; }
    void setHtmlFolder(const std::string& folder) override;
    std::string getHtmlFolder() const override;
    void setHtmlUrl(const std::string& url) override;
    std::string getHtmlUrl() const override;
    void setReloadTimeout(int seconds) override;
    uint32_t getReloadTimeout() const override;
    void setReloadActive(bool on) override;
    bool isReloadActive() const override;
    // Shown without sending anything back.
    void setCounterSettings(const CounterConfigInfo& settings) override;

    Ui_foLayoutManager& form() { return *ui_; }
    FontStyleView& fontEditor() { return fontEditor_; }
    CounterConfigureDialog& counterDialog() { return counterDialog_; }

    // Offer the two audio panel kinds / the timeline panel kind in the type list.
    bool audioPanelsEnabled = false;
    bool timelinePanelEnabled = false;
    // The folder chooser of the HTML source; by default Qt's directory dialog starting in the given folder.
    // An empty answer means cancelled.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;
    // "Manage Multi Layouts" clicked; installed by the multi-layout controller, which opens its editor.
    std::function<void()> onEditMultiLayouts;

public slots:
    void setResolutions(double value);
    void setGridSize(double value);
    void on_edReloadTimeout_textEdited(const QString& text);
    void counterDatabaseConfigChanged(const QString& unused);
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
    void on_cxFullResolution_clicked();
    void on_cxShowGridButton_clicked();
    void on_cxHasTargetMode_clicked();
    void on_cbVideoFit_activated(int index);
    void on_btEventHistorySettings_clicked();
    void on_btFont_clicked();
    void on_rbHTMLFile_clicked();
    void on_rbHTMLUrl_clicked();
    void on_btBrowseDir_clicked();
    void on_cxReloadActive_clicked();
    void on_tbGridSize_activated(int value);
    void on_tbResolutions_valueChanged(int value);
    void on_cbLayouts_activated(int index);
    void on_cbLocations_activated(int index);
    void on_cbPanelType_activated(int index);
    void on_cbDevices_activated(int index);
    void on_cbButtonType_activated(int index);
    void on_cbButtonAlignment_activated(int index);
    void on_cbDewarpType_activated(int index);
    void on_cxDewarpVisualization_clicked();
    void on_btOsdStyles_clicked();
    void on_cbOsdStyle_activated(int index);
    void on_btOSM_clicked();
    void on_cbOSM_activated(int index);
    void on_edPanelName_editingFinished();
    void on_edLeft_editingFinished();
    void on_edTop_editingFinished();
    void on_edWidth_editingFinished();
    void on_edHeight_editingFinished();
    void on_edButtonCaption_editingFinished();
    void on_edButtonSubCaption_editingFinished();
    void on_edHTMLUrl_editingFinished();
    void on_pbMacro_clicked();
    void on_sbRefreshRate_editingFinished();
    void on_pbConfigureCounter_clicked();
    void on_cxContinuous_clicked(bool checked);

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
    void connectSignals();
    void updateButtonControls();
    void updateHtmlSourceRows();
    void refreshFontSample();
    // Fires the callback when it is set.
    static void fire(const std::function<void()>& callback);

    std::unique_ptr<Ui_foLayoutManager> ui_;
    QScrollArea* panelsScroll_ = nullptr;
    vms_common::kova_core_client::TDeviceSettingsList* devices_ = nullptr;  // Not owned.
    LayoutModel* layoutModel_ = nullptr;  // Not owned; the one refillLists reads.
    FontStyleView fontEditor_;
    // The map item texts' own font editor: the map item detail hides its effects and styles.
    MapItemFontStyleDialog mapItemFonts_;
    QFont buttonFont_;
    QColor buttonFontColour_;
    CounterConfigureDialog counterDialog_;
    int screenIndex_ = 0;
    bool signalsConnected_ = false;
};
