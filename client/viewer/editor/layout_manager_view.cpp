/*
 * Connects the layout manager's form to its models and its controller. Model notifications enter
 * through update, which refills the layout list or passes the styles and messages to the device
 * settings. Operator actions enter through the slots, which mostly just run a callback; the
 * listener then reads the fields through the getters. Filling combo boxes and fields from code
 * does not emit the signals these slots handle, so a refill is not reported as an operator's
 * choice. The type code stored with each row of the type list links the list, the settings frames
 * and the getters.
 */
#include "client/viewer/editor/layout_manager_view.h"

#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/layouts/panel_kinds.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/media_engine/osd_style.h"
#include "common/model/osm/osm_model.h"

#include "ui_layout_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QStringList>

#include <initializer_list>

namespace {

namespace kct = vms_common::kova_core_types;

using OsdStyleModel = ryx::mvc::Model<vms_common::kova_core_client::osd::Style>;
using OsmStyleModel = ryx::mvc::Model<OSMModel>;

// Runs in the constructor's initialiser list, so the widgets exist by the time the settings groups
// receive the form.
std::unique_ptr<Ui_foLayoutManager> managerSetUpForm(QCustomWidget* manager)
{
    auto form = std::make_unique<Ui_foLayoutManager>();
    form->setupUi(manager);
    return form;
}

}  // namespace

TfoLayoutManagerView::TfoLayoutManagerView(QWidget* parent)
    : QCustomWidget(parent), ui_(managerSetUpForm(this)), layoutSettings_(*ui_), dewarp_(*ui_), device_(*ui_),
      videoFit_(*ui_), button_(*ui_), html_(*ui_),
      counter_(*ui_), settings_{&dewarp_, &device_, &videoFit_, &button_, &html_, &counter_}
{
    // Moves everything below the title bar into the scroll area; fitHeight has no effect unless
    // this created one.
    scrollPanels();
    setObjectName("foLayoutManager");
    // A plain widget paints a style sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    new DragEventFilter(ui_->laLayoutManagerTitleBar, this);
    // Until a layout is chosen its fields show nothing, not the form's sample values ("888", "800 x 600").
    layoutSettings_.clearLayoutFields();
}

// The models' owner unregisters the view before either goes: the layout controller destroys its layout model
// before the forms it holds, so the view must not reach the model here.
TfoLayoutManagerView::~TfoLayoutManagerView() = default;

void TfoLayoutManagerView::observe(LayoutModel& model)
{
    // Remembered for refillLists, which does nothing until this has been called. The other two
    // overloads keep no pointer, so their lists refill only through update.
    layoutModel_ = &model;
    model.addView(this);
}

void TfoLayoutManagerView::observe(OsdStyleModel& model)
{
    model.addView(this);
}

void TfoLayoutManagerView::observe(OsmStyleModel& model)
{
    model.addView(this);
}

// ---------------------------------------------------------------------------------------------------------
// Start

void TfoLayoutManagerView::offerPanelKinds(bool audioPanels, bool timelinePanel)
{
    // Both flags must be set before the type list is filled, since fillPanelTypes reads them to
    // decide which kinds to leave out.
    audioPanelsEnabled = audioPanels;
    timelinePanelEnabled = timelinePanel;
    fillPanelTypes();
    device_.setOsdControlsVisible(true);
    initForm();
}

void TfoLayoutManagerView::fillPanelTypes()
{
    ui_->cbPanelType->clear();
    // The timeline and the two audio kinds are offered by the client options.
    for (const PanelKind& kind : panelKinds()) {
        // A kind without an editor name is not offered at all. With both flags off, the timeline
        // and the two audio kinds are skipped too, so setPanelType finds no row for their codes.
        if (kind.editorName == nullptr || (kind.code == kct::Timeline && !timelinePanelEnabled) ||
            ((kind.code == kct::AudioLive || kind.code == kct::AudioPlayback) && !audioPanelsEnabled)) {
            continue;
        }
        // The code travels as item data, so lookups depend neither on the translated text nor on
        // the row number, which shifts when kinds are skipped.
        ui_->cbPanelType->addItem(QCoreApplication::translate("TfoLayoutManager", kind.editorName), kind.code);
    }
}

void TfoLayoutManagerView::initForm()
{
    layoutSettings_.init();
    for (LayoutPanelSettingsView* each : settings_) {
        each->init();
    }
    // Filling again adds no duplicates, because fillPanelTypes empties the list first.
    fillPanelTypes();
    ui_->laPanelSettings->hide();
    ui_->paPanelSettings->hide();
}

QWidget* TfoLayoutManagerView::mapSettingsContainer()
{
    return ui_->paMap;
}

// ---------------------------------------------------------------------------------------------------------
// The models

void TfoLayoutManagerView::update(const GenericModel* model)
{
    if (model == nullptr) {
        return;
    }
    // The model's dynamic type selects the refill; a model of another type falls through all three
    // casts and changes nothing.
    if (const auto* layouts = dynamic_cast<const LayoutModel*>(model)) {
        // The model's lookups are not const; the view only reads it.
        updateLayouts(const_cast<LayoutModel&>(*layouts));
        return;
    }
    if (const auto* styles = dynamic_cast<const OsdStyleModel*>(model)) {
        device_.showOsdStyles(*styles);
        return;
    }
    if (const auto* osms = dynamic_cast<const OsmStyleModel*>(model)) {
        device_.showOsms(*osms);
    }
}

void TfoLayoutManagerView::updateLayouts(LayoutModel& model)
{
    // Neither clear nor setCurrentIndex emits activated, so rebuilding the list does not run
    // onLayoutSelected or onLayoutDeselected.
    ui_->cbLayouts->clear();
    if (model.layouts.empty()) {
        // Without layouts, whatever needs a layout or a panel is switched off. Of these, the name
        // row and the layout controls come back below once layouts exist, but paControls and
        // btDeletePanel wait for setPanelControlsEnabled.
        for (QWidget* each : std::initializer_list<QWidget*>{ui_->paLyoutNames, ui_->btEditLayout, ui_->btDeleteLayout,
                                                             ui_->paLayoutControls, ui_->btNewPanel, ui_->btDeletePanel,
                                                             ui_->paControls}) {
            each->setEnabled(false);
        }
        ui_->paPanelSettings->hide();
        ui_->laPanelSettings->hide();
        layoutSettings_.clearLayoutFields();
        clearPanelFields();
        return;
    }
    ui_->paLyoutNames->setEnabled(true);
    // One insertion for the whole list: a thousand layouts refill at once.
    QStringList rows;
    rows.reserve(static_cast<int>(model.layouts.size()) + 1);
    // Row 0 is a blank entry meaning that no layout is chosen, which is why one extra row is
    // reserved.
    rows.append(QString());
    for (const LayoutInfo& layout : model.layouts) {
        rows.append(layoutManagerText(layout.name));
    }
    ui_->cbLayouts->addItems(rows);
    // The blank row shifts the model's indexes by one: index 2 is row 3, and -1 gives the blank
    // row.
    ui_->cbLayouts->setCurrentIndex(model.selectedIndex + 1);
    const LayoutInfo* selected = model.getSelectedLayout();
    // With no layout selected, only the controls are disabled; the fields are emptied by clearAll,
    // not here.
    if (selected == nullptr) {
        setLayoutControlsEnabled(false);
        return;
    }
    setLayoutControlsEnabled(true);
    layoutSettings_.show(*selected, model.getResolution(selected->resolutionIndex));
}

void TfoLayoutManagerView::refillLists()
{
    if (layoutModel_ != nullptr) {
        updateLayouts(*layoutModel_);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The layout section

std::string TfoLayoutManagerView::getSelectedLayoutName() const
{
    // The blank row gives an empty string.
    return layoutManagerUtf8(ui_->cbLayouts->currentText());
}

bool TfoLayoutManagerView::isSetupMenusChecked() const
{
    return ui_->cxSetupTabsVisible->isChecked();
}

void TfoLayoutManagerView::setSetupMenusChecked(bool checked)
{
    ui_->cxSetupTabsVisible->setChecked(checked);
}

void TfoLayoutManagerView::setLayoutControlsEnabled(bool on)
{
    ui_->paLayoutControls->setEnabled(on);
    ui_->btEditLayout->setEnabled(on);
    ui_->btDeleteLayout->setEnabled(on);
    ui_->btNewPanel->setEnabled(on);
}

void TfoLayoutManagerView::clearAll()
{
    layoutSettings_.clearLayoutFields();
    clearPanelFields();
}

// ---------------------------------------------------------------------------------------------------------
// The panel section

void TfoLayoutManagerView::setPanelControlsEnabled(bool on)
{
    ui_->paControls->setEnabled(on);
    ui_->btDeletePanel->setEnabled(on);
    // This shows the section whatever the panel's kind is. A later setPanelType narrows it to
    // kinds that have a settings section, so the order of the two calls matters.
    ui_->paPanelSettings->setVisible(on);
    ui_->laPanelSettings->setVisible(on);
}

void TfoLayoutManagerView::clearPanelFields()
{
    for (QLineEdit* each :
         std::initializer_list<QLineEdit*>{ui_->edTop, ui_->edLeft, ui_->edWidth, ui_->edHeight, ui_->edPanelName}) {
        // Clearing a line edit emits no editingFinished, so emptying the fields reports no new
        // name or geometry.
        each->clear();
    }
    for (LayoutPanelSettingsView* each : settings_) {
        each->clear();
    }
    setPanelType(0);
}

void TfoLayoutManagerView::setPosition(const QPoint& position)
{
    ui_->edLeft->setText(QString::number(position.x()));
    ui_->edTop->setText(QString::number(position.y()));
}

QPoint TfoLayoutManagerView::getPosition() const
{
    // Empty or non-numeric text counts as 0, so cleared fields give the point (0, 0).
    return QPoint(layoutManagerNumber(ui_->edLeft->text()), layoutManagerNumber(ui_->edTop->text()));
}

void TfoLayoutManagerView::setSize(const QSize& size)
{
    ui_->edWidth->setText(QString::number(size.width()));
    ui_->edHeight->setText(QString::number(size.height()));
}

QSize TfoLayoutManagerView::getSize() const
{
    return QSize(layoutManagerNumber(ui_->edWidth->text()), layoutManagerNumber(ui_->edHeight->text()));
}

void TfoLayoutManagerView::setPanelName(const std::string& name)
{
    ui_->edPanelName->setText(layoutManagerText(name));
}

std::string TfoLayoutManagerView::getPanelName() const
{
    return layoutManagerUtf8(ui_->edPanelName->text());
}

void TfoLayoutManagerView::setPanelType(int code)
{
    // findData returns -1 for a code that is not offered, which leaves no current row, and
    // getPanelType then returns 0 instead of that code. The frames still follow the code passed
    // in. No activated signal is emitted, so onPanelTypeChanged does not run.
    ui_->cbPanelType->setCurrentIndex(ui_->cbPanelType->findData(code));
    updatePanelSettingsVisibility(code);
}

int TfoLayoutManagerView::getPanelType() const
{
    return ui_->cbPanelType->currentIndex() < 0 ? 0 : ui_->cbPanelType->currentData().toInt();
}

void TfoLayoutManagerView::updatePanelSettingsVisibility(int code)
{
    const bool section = panelKindOf(code).settingsSection;
    ui_->paPanelSettings->setVisible(section);
    ui_->laPanelSettings->setVisible(section);
    for (LayoutPanelSettingsView* each : settings_) {
        // Each group is asked separately, so one frame can serve several kinds, and frames of the
        // previous kind are hidden in the same pass.
        each->frame().setVisible(each->servesKind(code));
    }
    // These two frames belong to no settings group, so the loop above does not reach them.
    ui_->paEventHistorySettings->setVisible(code == kct::EventHistory);
    ui_->paMap->setVisible(code == kct::Map);
}

// ---------------------------------------------------------------------------------------------------------
// Slots

void TfoLayoutManagerView::on_btNewLayout_clicked()
{
    // No connect call here names these slots. They follow Qt's on_object_signal pattern for
    // connection by name, so a slot and its widget must be renamed together.
    layoutManagerFire(onNewLayout);
}

void TfoLayoutManagerView::on_btEditLayout_clicked()
{
    layoutManagerFire(onEditLayout);
}

void TfoLayoutManagerView::on_btDeleteLayout_clicked()
{
    // This callback takes a bool, so layoutManagerFire, which accepts only callbacks without
    // arguments, cannot run it.
    if (onDeleteLayout) {
        onDeleteLayout(false);
    }
}

void TfoLayoutManagerView::on_btOpenMultiLayoutEdit_clicked()
{
    layoutManagerFire(onEditMultiLayouts);
}

void TfoLayoutManagerView::on_btNewPanel_clicked()
{
    layoutManagerFire(onNewPanel);
}

void TfoLayoutManagerView::on_btDeletePanel_clicked()
{
    layoutManagerFire(onDeletePanel);
}

void TfoLayoutManagerView::on_laMultiLayouts_clicked()
{
    // isHidden reports the widget's own hidden flag, whereas isVisible is also false when a parent
    // is hidden, so the toggle works on this section's own state.
    ui_->paMultiLayouts->setVisible(ui_->paMultiLayouts->isHidden());
}

void TfoLayoutManagerView::on_laLayouts_clicked()
{
    ui_->paLayouts->setVisible(ui_->paLayouts->isHidden());
}

void TfoLayoutManagerView::on_laPanels_clicked()
{
    ui_->paPanels->setVisible(ui_->paPanels->isHidden());
}

void TfoLayoutManagerView::on_laPanelSettings_clicked()
{
    ui_->paPanelSettings->setVisible(ui_->paPanelSettings->isHidden());
}

void TfoLayoutManagerView::on_cxSetupTabsVisible_clicked()
{
    layoutManagerFire(onSetupMenusToggled);
}

void TfoLayoutManagerView::on_btEventHistorySettings_clicked()
{
    layoutManagerFire(onEventHistorySettings);
}

void TfoLayoutManagerView::on_cbLayouts_activated(int /*index*/)
{
    // Rows above 0 are layouts and row 0 is the blank one. The signal also arrives when the
    // operator picks the current row again, so the callback can run without a change.
    if (ui_->cbLayouts->currentIndex() > 0 && onLayoutSelected) {
        onLayoutSelected();
    } else {
        layoutManagerFire(onLayoutDeselected);
    }
}

void TfoLayoutManagerView::on_cbPanelType_activated(int /*index*/)
{
    // Only reports the choice; the settings frames switch when setPanelType is called.
    layoutManagerFire(onPanelTypeChanged);
}

void TfoLayoutManagerView::on_edPanelName_editingFinished()
{
    layoutManagerFire(onPanelNameChanged);
}

void TfoLayoutManagerView::on_edLeft_editingFinished()
{
    // A negative coordinate is emptied before the callback runs: "-5" becomes an empty field,
    // which getPosition reads as 0. All four geometry fields share this callback, so a listener
    // has to read both position and size to learn what changed.
    if (layoutManagerNumber(ui_->edLeft->text()) < 0) {
        ui_->edLeft->clear();
    }
    layoutManagerFire(onPanelGeometryChanged);
}

void TfoLayoutManagerView::on_edTop_editingFinished()
{
    if (layoutManagerNumber(ui_->edTop->text()) < 0) {
        ui_->edTop->clear();
    }
    layoutManagerFire(onPanelGeometryChanged);
}

void TfoLayoutManagerView::on_edWidth_editingFinished()
{
    layoutManagerFire(onPanelGeometryChanged);
}

void TfoLayoutManagerView::on_edHeight_editingFinished()
{
    layoutManagerFire(onPanelGeometryChanged);
}

// ---------------------------------------------------------------------------------------------------------
// Events

void TfoLayoutManagerView::keyPressEvent(QKeyEvent* event)
{
    // Accepting the event stops Qt from passing the key on to the parent widget.
    event->accept();
}

void TfoLayoutManagerView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        // The rows were added in code with translated names, so they are rebuilt in the new
        // language. The rebuild drops the current row, and the first one is then selected.
        fillPanelTypes();
        ui_->cbPanelType->setCurrentIndex(0);
    }
    QCustomWidget::changeEvent(event);
}
