#include "client/viewer/editor/layout_manager_view.h"

#include "client/widgets/dialogs/modal_runner.h"

#include "client/viewer/layouts/layout_model.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/base/files/file_functions.h"
#include "common/media_engine/osd_style.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/osm/osm_model.h"

#include "ui_layout_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using OsdStyleModel = ryx::mvc::Model<vms_common::kova_core_client::osd::Style>;
using OsmStyleModel = ryx::mvc::Model<OSMModel>;

struct ManagerPanelKind {
    const char* text;
    int code;
};

// The type list, in its order; the timeline and the two audio kinds are offered by the client options.
constexpr ManagerPanelKind kManagerPanelKinds[] = {
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "None"), 0},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Video"), 1},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Playback"), 2},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Events"), 3},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Target"), 4},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "EventLive"), 5},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "EventPlayback"), 6},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "EventHistory"), 18},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "ControlsLive"), 7},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "ControlsPlayback"), 8},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "ControlsLivePlayback"), 9},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "HTMLPanel"), 10},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Map"), 11},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Clock"), 19},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Button"), 20},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "DeviceList"), 24},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Dewarping"), 25},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "GeoMap"), 31},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Timeline"), 28},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "Counter"), 29},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "AudioLive"), 21},
    {QT_TRANSLATE_NOOP("TfoLayoutManager", "AudioPlayback"), 22},
};

bool managerCodeIn(int code, std::initializer_list<int> codes)
{
    for (int each : codes) {
        if (each == code) {
            return true;
        }
    }
    return false;
}

// A field's text as a base-10 number; 0 for text that is none.
int managerNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

uint32_t managerUnsigned(const QString& text)
{
    bool ok = false;
    const uint32_t value = text.trimmed().toUInt(&ok, 10);
    return ok ? value : 0;
}

// A kova::TDateTime day count of the time of day on the base day 1899-12-30 (seconds dropped).
double managerDayCount(const QTime& time)
{
    return (time.hour() * 60 + time.minute()) / 1440.0;
}

QTime managerTimeOfDay(double dayCount)
{
    double fraction = dayCount - std::floor(dayCount);
    // "hh:nn": whole minutes, as the stored time is shown.
    const int minutes = static_cast<int>(std::floor(fraction * 1440.0 + 1e-6)) % 1440;
    return QTime(minutes / 60, minutes % 60);
}

QString managerText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string managerUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString managerDefaultFolder(QWidget* parent, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
}

}  // namespace

TfoLayoutManagerView::TfoLayoutManagerView(QWidget* parent)
    : QCustomWidget(parent), ui_(std::make_unique<Ui_foLayoutManager>())
{
    chooseFolder = managerDefaultFolder;
    ui_->setupUi(this);
    scrollPanels();
    setObjectName("foLayoutManager");
    // A plain widget paints a style sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    new DragEventFilter(ui_->laLayoutManagerTitleBar, this);
    // Until a layout is chosen its fields show nothing, not the form's sample values ("888", "800 x 600").
    clearLayoutFields();
}

// The models' owner unregisters the view before either goes: the layout controller destroys its layout model
// before the forms it holds, so the view must not reach the model here.
TfoLayoutManagerView::~TfoLayoutManagerView() = default;

void TfoLayoutManagerView::observe(LayoutModel& model)
{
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
    audioPanelsEnabled = audioPanels;
    timelinePanelEnabled = timelinePanel;
    fillPanelTypes();
    setOsdControlsVisible(true);
    initForm();
}

void TfoLayoutManagerView::fillPanelTypes()
{
    ui_->cbPanelType->clear();
    for (const ManagerPanelKind& kind : kManagerPanelKinds) {
        if (kind.code == 28 && !timelinePanelEnabled) {
            continue;
        }
        if ((kind.code == 21 || kind.code == 22) && !audioPanelsEnabled) {
            continue;
        }
        ui_->cbPanelType->addItem(QCoreApplication::translate("TfoLayoutManager", kind.text), kind.code);
    }
}

void TfoLayoutManagerView::setOsdControlsVisible(bool visible)
{
    ui_->laOsdStyle->setVisible(visible);
    ui_->cbOsdStyle->setVisible(visible);
    ui_->btOsdStyles->setVisible(visible);
}

void TfoLayoutManagerView::initForm()
{
    fontEditor_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    fillPanelTypes();
    ui_->tbGridSize->setEnabled(false);
    ui_->tbGridSize->setValue(2);
    ui_->laGridSizeValue->setText("20");
    ui_->cxContinuous->setChecked(true);
    ui_->teCounterStartTime->setEnabled(false);
    ui_->teCounterEndTime->setEnabled(false);
    ui_->laPanelSettings->hide();
    ui_->paPanelSettings->hide();
    ui_->paFile->hide();
    connectSignals();
}

void TfoLayoutManagerView::connectSignals()
{
    // Once, however often the controller starts the view.
    if (signalsConnected_) {
        return;
    }
    signalsConnected_ = true;
    connect(ui_->tbResolutions, &QCustomSlider::clicked, this, &TfoLayoutManagerView::setResolutions);
    connect(ui_->tbGridSize, &QCustomSlider::clicked, this, &TfoLayoutManagerView::setGridSize);
    connect(ui_->teCounterStartTime, &QTimeEdit::timeChanged, this,
            [this] { counterDatabaseConfigChanged(QString()); });
    connect(ui_->teCounterEndTime, &QTimeEdit::timeChanged, this, [this] { counterDatabaseConfigChanged(QString()); });
    connect(ui_->sbCounterOffset, &QSpinBox::textChanged, this, &TfoLayoutManagerView::counterDatabaseConfigChanged);
}

QWidget* TfoLayoutManagerView::getMapSettingsContainer()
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
    if (const auto* layouts = dynamic_cast<const LayoutModel*>(model)) {
        // The model's lookups are not const; the view only reads it.
        updateLayouts(const_cast<LayoutModel&>(*layouts));
        return;
    }
    if (const auto* styles = dynamic_cast<const OsdStyleModel*>(model)) {
        const QSignalBlocker blocker(ui_->cbOsdStyle);
        ui_->cbOsdStyle->clear();
        for (const auto& style : styles->items) {
            ui_->cbOsdStyle->addItem(managerText(style.name), static_cast<int>(style.id));
        }
        if (styles->current >= 0 && styles->current < static_cast<int>(styles->items.size())) {
            setOsdStyle(styles->items[static_cast<size_t>(styles->current)].id);
        }
        return;
    }
    if (const auto* osms = dynamic_cast<const OsmStyleModel*>(model)) {
        const QSignalBlocker blocker(ui_->cbOSM);
        ui_->cbOSM->clear();
        ui_->cbOSM->addItem("-", QString());
        for (const OSMModel& style : osms->items) {
            ui_->cbOSM->addItem(managerText(style.name), managerText(style.id));
        }
        if (osms->current >= 0 && osms->current < static_cast<int>(osms->items.size())) {
            setOsm(osms->items[static_cast<size_t>(osms->current)].id);
        }
    }
}

void TfoLayoutManagerView::updateLayouts(LayoutModel& model)
{
    ui_->cbLayouts->clear();
    if (model.layouts.empty()) {
        for (QWidget* each : std::initializer_list<QWidget*>{ui_->paLyoutNames, ui_->btEditLayout, ui_->btDeleteLayout,
                                                             ui_->paLayoutControls, ui_->btNewPanel, ui_->btDeletePanel,
                                                             ui_->paControls}) {
            each->setEnabled(false);
        }
        ui_->paPanelSettings->hide();
        ui_->laPanelSettings->hide();
        clearLayoutFields();
        clearPanelFields();
        return;
    }
    ui_->paLyoutNames->setEnabled(true);
    // One insertion for the whole list: a thousand layouts refill at once.
    QStringList rows;
    rows.reserve(static_cast<int>(model.layouts.size()) + 1);
    rows.append(QString());
    for (const LayoutInfo& layout : model.layouts) {
        rows.append(managerText(layout.name));
    }
    ui_->cbLayouts->addItems(rows);
    ui_->cbLayouts->setCurrentIndex(model.selectedIndex + 1);
    const LayoutInfo* selected = model.getSelectedLayout();
    if (selected == nullptr) {
        setLayoutControlsEnabled(false);
        return;
    }
    setLayoutControlsEnabled(true);
    ui_->laLayoutIdValue->setText(managerText(selected->id));
    ui_->cxFullResolution->setChecked(selected->fixedResolution);
    {
        const QSignalBlocker blocker(ui_->tbResolutions);
        ui_->tbResolutions->setValue(selected->resolutionIndex);
    }
    if (const Resolution* resolution = model.getResolution(selected->resolutionIndex)) {
        ui_->laResolution->setText(QString::asprintf("%d x %d", resolution->width, resolution->height));
    }
    ui_->cxShowGridButton->setChecked(selected->snapToGrid);
    ui_->laGridSizeValue->setText(QString::number(selected->gridSize));
    ui_->tbGridSize->setValue(selected->gridSize / 10);
    ui_->tbGridSize->setEnabled(selected->snapToGrid);
    ui_->cxHasTargetMode->setChecked(selected->hasTargetMode);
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
    return managerUtf8(ui_->cbLayouts->currentText());
}

int TfoLayoutManagerView::getResolutionIndex() const
{
    return ui_->tbResolutions->value();
}

void TfoLayoutManagerView::setResolutionMaximum(int maximum)
{
    ui_->tbResolutions->setMaximum(maximum);
}

int TfoLayoutManagerView::getGridSize() const
{
    return ui_->tbGridSize->value() * 10;
}

bool TfoLayoutManagerView::isShowGrid() const
{
    return ui_->cxShowGridButton->isChecked();
}

bool TfoLayoutManagerView::isFullResolution() const
{
    return ui_->cxFullResolution->isChecked();
}

bool TfoLayoutManagerView::hasTargetMode() const
{
    return ui_->cxHasTargetMode->isChecked();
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

void TfoLayoutManagerView::clearLayoutFields()
{
    {
        const QSignalBlocker blocker(ui_->tbResolutions);
        ui_->tbResolutions->setValue(0);
    }
    ui_->tbGridSize->setValue(2);
    ui_->cxFullResolution->setChecked(false);
    ui_->cxShowGridButton->setChecked(false);
    ui_->cxHasTargetMode->setChecked(true);
    ui_->laLayoutIdValue->clear();
    ui_->laResolution->setText("0 x 0");
    ui_->laGridSizeValue->setText("20");
}

void TfoLayoutManagerView::clearAll()
{
    clearLayoutFields();
    clearPanelFields();
}

// ---------------------------------------------------------------------------------------------------------
// The panel section

void TfoLayoutManagerView::setPanelControlsEnabled(bool on)
{
    ui_->paControls->setEnabled(on);
    ui_->btDeletePanel->setEnabled(on);
    ui_->paPanelSettings->setVisible(on);
    ui_->laPanelSettings->setVisible(on);
}

void TfoLayoutManagerView::clearPanelFields()
{
    for (QLineEdit* each : std::initializer_list<QLineEdit*>{ui_->edTop, ui_->edLeft, ui_->edWidth, ui_->edHeight,
                                                             ui_->edPanelName, ui_->edHTMLUrl, ui_->edButtonCaption}) {
        each->clear();
    }
    ui_->laHTMLFolder->setText(QCoreApplication::translate("foLayoutManager", "HTML Folder"));
    fillLocations();
    fillDevices();
    ui_->cbDevices->setCurrentIndex(-1);
    ui_->cbLocations->setCurrentIndex(0);
    ui_->cbButtonType->setCurrentIndex(0);
    ui_->cbButtonAlignment->setCurrentIndex(0);
    ui_->cbDewarpType->setCurrentIndex(0);
    ui_->cxDewarpVisualization->setChecked(false);
    buttonFont_ = QFont();
    buttonFont_.setPointSize(12);
    buttonFontColour_ = QColor(0xCCCCCC);
    ui_->rbHTMLFile->setChecked(true);
    ui_->cbVideoFit->setCurrentIndex(0);
    ui_->paURL->hide();
    ui_->paFile->show();
    ui_->paHTMLFile->show();
    setPanelType(0);
}

void TfoLayoutManagerView::setPosition(const QPoint& position)
{
    ui_->edLeft->setText(QString::number(position.x()));
    ui_->edTop->setText(QString::number(position.y()));
}

QPoint TfoLayoutManagerView::getPosition() const
{
    return QPoint(managerNumber(ui_->edLeft->text()), managerNumber(ui_->edTop->text()));
}

void TfoLayoutManagerView::setSize(const QSize& size)
{
    ui_->edWidth->setText(QString::number(size.width()));
    ui_->edHeight->setText(QString::number(size.height()));
}

QSize TfoLayoutManagerView::getSize() const
{
    return QSize(managerNumber(ui_->edWidth->text()), managerNumber(ui_->edHeight->text()));
}

void TfoLayoutManagerView::setPanelName(const std::string& name)
{
    ui_->edPanelName->setText(managerText(name));
}

std::string TfoLayoutManagerView::getPanelName() const
{
    return managerUtf8(ui_->edPanelName->text());
}

void TfoLayoutManagerView::setPanelType(int code)
{
    ui_->cbPanelType->setCurrentIndex(ui_->cbPanelType->findData(code));
    updatePanelSettingsVisibility(code);
}

int TfoLayoutManagerView::getPanelType() const
{
    return ui_->cbPanelType->currentIndex() < 0 ? 0 : ui_->cbPanelType->currentData().toInt();
}

void TfoLayoutManagerView::updatePanelSettingsVisibility(int code)
{
    const bool section = !managerCodeIn(code, {0, 3, 7, 8, 9, 19, 24, 28, 31});
    ui_->paPanelSettings->setVisible(section);
    ui_->laPanelSettings->setVisible(section);
    ui_->paDeviceControls->setVisible(managerCodeIn(code, {1, 2, 21, 22, 25}));
    ui_->paFitToPanel->setVisible(managerCodeIn(code, {1, 2, 4, 5, 6, 25}));
    ui_->paDewarping->setVisible(code == 25);
    ui_->paUserButton->setVisible(code == 20);
    ui_->paFolderBrowser->setVisible(code == 10);
    ui_->paEventHistorySettings->setVisible(code == 18);
    ui_->paCounter->setVisible(code == 29);
    ui_->paMap->setVisible(code == 11);
}

// ---------------------------------------------------------------------------------------------------------
// Devices

void TfoLayoutManagerView::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    devices_ = devices;
    fillLocations();
    fillDevices();
}

void TfoLayoutManagerView::fillLocations()
{
    ui_->cbLocations->clear();
    if (devices_ != nullptr) {
        for (const std::string& name : devices_->getLocations().lines) {
            ui_->cbLocations->addItem(name == "All locations"
                                          ? QCoreApplication::translate("TfoLayoutManager", "All locations")
                                          : managerText(name));
        }
    }
    ui_->cbLocations->setCurrentIndex(0);
}

void TfoLayoutManagerView::fillDevices()
{
    if (devices_ == nullptr) {
        return;
    }
    const int location = std::max(0, ui_->cbLocations->currentIndex());
    ui_->cbDevices->clear();
    for (const std::string& name : devices_->getFilteredNames(location, 0).lines) {
        ui_->cbDevices->addItem(managerText(name));
    }
    ui_->cbDevices->setCurrentIndex(0);
}

void TfoLayoutManagerView::setDevice(uint64_t serverId, int deviceId)
{
    fillLocations();
    if (devices_ == nullptr) {
        return;
    }
    for (int32_t index = 0; index < devices_->count(); ++index) {
        const vms_common::kova_core::TDeviceSettings* device = devices_->get(index);
        if (device != nullptr && device->serverId == serverId && device->id->getValue() == deviceId) {
            ui_->cbDevices->setCurrentIndex(index);
            return;
        }
    }
}

uint64_t TfoLayoutManagerView::getServerId() const
{
    if (devices_ == nullptr || ui_->cbDevices->currentIndex() < 0) {
        return 0;
    }
    const auto* device =
        devices_->filteredItem(ui_->cbDevices->currentIndex(), std::max(0, ui_->cbLocations->currentIndex()), 0);
    return device != nullptr ? device->serverId : 0;
}

int TfoLayoutManagerView::getDeviceId() const
{
    if (devices_ == nullptr || ui_->cbDevices->currentIndex() < 0) {
        return 0;
    }
    const auto* device =
        devices_->filteredItem(ui_->cbDevices->currentIndex(), std::max(0, ui_->cbLocations->currentIndex()), 0);
    return device != nullptr ? device->id->getValue() : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Styles, fit, dewarping

void TfoLayoutManagerView::setOsdStyle(int id)
{
    const int row = ui_->cbOsdStyle->findData(id);
    if (row >= 0) {
        ui_->cbOsdStyle->setCurrentIndex(row);
    }
}

int TfoLayoutManagerView::getOsdStyle() const
{
    return ui_->cbOsdStyle->currentData().toInt();
}

void TfoLayoutManagerView::setOsm(const std::string& id)
{
    ui_->cbOSM->setCurrentIndex(ui_->cbOSM->findData(managerText(id)));
}

std::string TfoLayoutManagerView::getOsm() const
{
    return ui_->cbOSM->currentIndex() < 0 ? std::string() : managerUtf8(ui_->cbOSM->currentData().toString());
}

void TfoLayoutManagerView::setVideoFit(int mode)
{
    ui_->cbVideoFit->setCurrentIndex(mode);
}

int TfoLayoutManagerView::getVideoFit() const
{
    return ui_->cbVideoFit->currentIndex();
}

void TfoLayoutManagerView::setDewarpType(const std::string& type)
{
    const int row = ui_->cbDewarpType->findText(managerText(type), Qt::MatchExactly);
    if (row >= 0) {
        ui_->cbDewarpType->setCurrentIndex(row);
    }
}

std::string TfoLayoutManagerView::getDewarpType() const
{
    return managerUtf8(ui_->cbDewarpType->currentText());
}

void TfoLayoutManagerView::setDewarpVisualization(bool on)
{
    ui_->cxDewarpVisualization->setChecked(on);
}

bool TfoLayoutManagerView::isDewarpVisualization() const
{
    return ui_->cxDewarpVisualization->isChecked();
}

// ---------------------------------------------------------------------------------------------------------
// The user button

void TfoLayoutManagerView::setButtonType(int type)
{
    ui_->cbButtonType->setCurrentIndex(type);
    updateButtonControls();
}

int TfoLayoutManagerView::getButtonType() const
{
    return ui_->cbButtonType->currentIndex();
}

void TfoLayoutManagerView::setButtonAlignment(int code)
{
    // Rows Left, Center, Right stand for the codes 0, 2, 1.
    setButtonAlignmentIndex(code == 2 ? 1 : code == 1 ? 2 : 0);
}

int TfoLayoutManagerView::getButtonAlignment() const
{
    const int row = getButtonAlignmentIndex();
    return row == 1 ? 2 : row == 2 ? 1 : 0;
}

void TfoLayoutManagerView::setButtonAlignmentIndex(int index)
{
    ui_->cbButtonAlignment->setCurrentIndex(index >= 0 && index <= 2 ? index : 0);
}

int TfoLayoutManagerView::getButtonAlignmentIndex() const
{
    return ui_->cbButtonAlignment->currentIndex();
}

void TfoLayoutManagerView::setButtonCaption(const std::string& caption)
{
    ui_->edButtonCaption->setText(managerText(caption));
}

std::string TfoLayoutManagerView::getButtonCaption() const
{
    return managerUtf8(ui_->edButtonCaption->text());
}

void TfoLayoutManagerView::setButtonSubCaption(const QString& caption)
{
    ui_->edButtonSubCaption->setText(caption);
}

QString TfoLayoutManagerView::getButtonSubCaption() const
{
    return ui_->edButtonSubCaption->text();
}

void TfoLayoutManagerView::setButtonFont(const QFont& font)
{
    buttonFont_ = font;
    // The sample is the editor's style: it shows the selected panel's font, not the previous panel's.
    fontEditor_.setFont(font);
    refreshFontSample();
}

void TfoLayoutManagerView::setButtonFontColour(const QColor& colour)
{
    const QColor shown = colour.isValid() ? colour : QColor(160, 160, 160, 0);
    fontEditor_.setColor(shown);
    buttonFontColour_ = shown;
    refreshFontSample();
}

void TfoLayoutManagerView::updateButtonControls()
{
    const int type = ui_->cbButtonType->currentIndex();
    ui_->laButtonAlignment->setEnabled(type != 1);
    ui_->cbButtonAlignment->setEnabled(type != 1);
    for (QWidget* each : std::initializer_list<QWidget*>{ui_->laButtonFont, ui_->laFont, ui_->btFont,
                                                         ui_->laButtonMacro, ui_->pbMacro}) {
        each->setEnabled(type != 2);
    }
    ui_->laButtonSubCaption->setEnabled(type == 2);
    ui_->edButtonSubCaption->setEnabled(type == 2);
}

void TfoLayoutManagerView::refreshFontSample()
{
    ui_->laFont->setStyleSheet(fontEditor_.fontCss());
}

// ---------------------------------------------------------------------------------------------------------
// The HTML source

void TfoLayoutManagerView::setHtmlFolder(const std::string& folder)
{
    ui_->laHTMLFolder->setText(managerText(folder));
    if (!folder.empty() && !ui_->rbHTMLFile->isChecked()) {
        ui_->rbHTMLFile->setChecked(true);
    }
    updateHtmlSourceRows();
}

std::string TfoLayoutManagerView::getHtmlFolder() const
{
    return managerUtf8(ui_->laHTMLFolder->text());
}

void TfoLayoutManagerView::setHtmlUrl(const std::string& url)
{
    ui_->edHTMLUrl->setText(managerText(url));
    if (!url.empty() && !ui_->rbHTMLUrl->isChecked()) {
        ui_->rbHTMLUrl->setChecked(true);
    }
    updateHtmlSourceRows();
}

std::string TfoLayoutManagerView::getHtmlUrl() const
{
    return managerUtf8(ui_->edHTMLUrl->text());
}

void TfoLayoutManagerView::setReloadTimeout(int seconds)
{
    ui_->edReloadTimeout->setText(QString::number(seconds));
}

uint32_t TfoLayoutManagerView::getReloadTimeout() const
{
    return managerUnsigned(ui_->edReloadTimeout->text());
}

void TfoLayoutManagerView::setReloadActive(bool on)
{
    ui_->cxReloadActive->setChecked(on);
}

bool TfoLayoutManagerView::isReloadActive() const
{
    return ui_->cxReloadActive->isChecked();
}

void TfoLayoutManagerView::updateHtmlSourceRows()
{
    ui_->paFile->setVisible(ui_->rbHTMLFile->isChecked());
    ui_->paURL->setVisible(ui_->rbHTMLUrl->isChecked());
}

// ---------------------------------------------------------------------------------------------------------
// The counter

void TfoLayoutManagerView::setCounterSettings(const CounterConfigInfo& settings)
{
    const QSignalBlocker refresh(ui_->sbRefreshRate);
    const QSignalBlocker offset(ui_->sbCounterOffset);
    const QSignalBlocker start(ui_->teCounterStartTime);
    const QSignalBlocker end(ui_->teCounterEndTime);
    const QSignalBlocker continuous(ui_->cxContinuous);
    ui_->sbRefreshRate->setValue(settings.refreshRate);
    ui_->sbCounterOffset->setValue(settings.offset);
    ui_->cxContinuous->setChecked(settings.continuous);
    ui_->teCounterStartTime->setEnabled(!settings.continuous);
    ui_->teCounterEndTime->setEnabled(!settings.continuous);
    ui_->teCounterStartTime->setTime(managerTimeOfDay(settings.startTime));
    counterDialog_.setConfigInfo(settings);
    ui_->teCounterEndTime->setTime(managerTimeOfDay(settings.endTime));
}

void TfoLayoutManagerView::counterDatabaseConfigChanged(const QString& /*unused*/)
{
    if (!onCounterSettingsChanged) {
        return;
    }
    CounterConfigInfo info = counterDialog_.configInfo();
    info.kind = 0;
    info.refreshRate = ui_->sbRefreshRate->value();
    info.offset = ui_->sbCounterOffset->value();
    info.continuous = ui_->cxContinuous->isChecked();
    info.startTime = managerDayCount(ui_->teCounterStartTime->time());
    info.endTime = managerDayCount(ui_->teCounterEndTime->time());
    onCounterSettingsChanged(info);
}

// ---------------------------------------------------------------------------------------------------------
// Slots

void TfoLayoutManagerView::fire(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

void TfoLayoutManagerView::setResolutions(double value)
{
    {
        const QSignalBlocker blocker(ui_->tbResolutions);
        ui_->tbResolutions->setValue(static_cast<int>(std::lround(value)));
    }
    fire(onResolutionChanged);
}

void TfoLayoutManagerView::setGridSize(double value)
{
    ui_->tbGridSize->setValue(static_cast<int>(std::lround(value)));
    ui_->laGridSizeValue->setText(QString::number(ui_->tbGridSize->value() * 10));
    fire(onGridSizeChanged);
}

void TfoLayoutManagerView::on_tbGridSize_activated(int /*value*/)
{
    ui_->laGridSizeValue->setText(QString::number(ui_->tbGridSize->value() * 10));
    fire(onGridSizeChanged);
}

void TfoLayoutManagerView::on_tbResolutions_valueChanged(int /*value*/)
{
    fire(onResolutionChanged);
}

void TfoLayoutManagerView::on_edReloadTimeout_textEdited(const QString& text)
{
    if (managerUnsigned(text) == 0) {
        ui_->edReloadTimeout->setText("1");
    }
    fire(onReloadTimeoutChanged);
}

void TfoLayoutManagerView::on_btNewLayout_clicked()
{
    fire(onNewLayout);
}

void TfoLayoutManagerView::on_btEditLayout_clicked()
{
    fire(onEditLayout);
}

void TfoLayoutManagerView::on_btDeleteLayout_clicked()
{
    if (onDeleteLayout) {
        onDeleteLayout(false);
    }
}

void TfoLayoutManagerView::on_btOpenMultiLayoutEdit_clicked()
{
    fire(onEditMultiLayouts);
}

void TfoLayoutManagerView::on_btNewPanel_clicked()
{
    fire(onNewPanel);
}

void TfoLayoutManagerView::on_btDeletePanel_clicked()
{
    fire(onDeletePanel);
}

void TfoLayoutManagerView::on_laMultiLayouts_clicked()
{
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
    fire(onSetupMenusToggled);
}

void TfoLayoutManagerView::on_cxFullResolution_clicked()
{
    fire(onFullResolutionChanged);
}

void TfoLayoutManagerView::on_cxShowGridButton_clicked()
{
    ui_->tbGridSize->setEnabled(ui_->cxShowGridButton->isChecked());
    fire(onShowGridChanged);
}

void TfoLayoutManagerView::on_cxHasTargetMode_clicked()
{
    fire(onTargetModeChanged);
}

void TfoLayoutManagerView::on_cbVideoFit_activated(int /*index*/)
{
    fire(onVideoFitChanged);
}

void TfoLayoutManagerView::on_btEventHistorySettings_clicked()
{
    fire(onEventHistorySettings);
}

void TfoLayoutManagerView::on_btFont_clicked()
{
    fontEditor_.setFont(buttonFont_);
    fontEditor_.setColor(buttonFontColour_);
    if (fontEditor_.execAccepted()) {
        buttonFont_ = fontEditor_.textFont;
        buttonFontColour_ = fontEditor_.textColor;
    }
    refreshFontSample();
    fire(onButtonFontChanged);
}

void TfoLayoutManagerView::on_rbHTMLFile_clicked()
{
    ui_->edHTMLUrl->clear();
    fire(onHtmlUrlChanged);
    updateHtmlSourceRows();
}

void TfoLayoutManagerView::on_rbHTMLUrl_clicked()
{
    ui_->laHTMLFolder->clear();
    fire(onHtmlFolderChanged);
    updateHtmlSourceRows();
}

void TfoLayoutManagerView::on_btBrowseDir_clicked()
{
    if (!chooseFolder) {
        return;
    }
    const QString folder = chooseFolder(this, managerText(kova::GetSpecialFolder(kova::SpecialFolderDocuments)));
    if (folder.isEmpty()) {
        return;
    }
    setHtmlFolder(managerUtf8(folder));
    fire(onHtmlFolderChanged);
}

void TfoLayoutManagerView::on_cxReloadActive_clicked()
{
    fire(onReloadActiveChanged);
}

void TfoLayoutManagerView::on_cbLayouts_activated(int /*index*/)
{
    if (ui_->cbLayouts->currentIndex() > 0 && onLayoutSelected) {
        onLayoutSelected();
    } else {
        fire(onLayoutDeselected);
    }
}

void TfoLayoutManagerView::on_cbLocations_activated(int /*index*/)
{
    fillDevices();
    fire(onDeviceChanged);
}

void TfoLayoutManagerView::on_cbPanelType_activated(int /*index*/)
{
    fire(onPanelTypeChanged);
}

void TfoLayoutManagerView::on_cbDevices_activated(int /*index*/)
{
    fire(onDeviceChanged);
}

void TfoLayoutManagerView::on_cbButtonType_activated(int /*index*/)
{
    updateButtonControls();
    fire(onButtonTypeChanged);
}

void TfoLayoutManagerView::on_cbButtonAlignment_activated(int /*index*/)
{
    fire(onButtonAlignmentChanged);
}

void TfoLayoutManagerView::on_cbDewarpType_activated(int /*index*/)
{
    fire(onDewarpTypeChanged);
}

void TfoLayoutManagerView::on_cxDewarpVisualization_clicked()
{
    fire(onDewarpVisualizationChanged);
}

void TfoLayoutManagerView::on_btOsdStyles_clicked()
{
    fire(onEditOsdStyles);
}

void TfoLayoutManagerView::on_cbOsdStyle_activated(int /*index*/)
{
    fire(onOsdStyleChanged);
}

void TfoLayoutManagerView::on_btOSM_clicked()
{
    fire(onEditOsm);
}

void TfoLayoutManagerView::on_cbOSM_activated(int /*index*/)
{
    fire(onOsmChanged);
}

void TfoLayoutManagerView::on_edPanelName_editingFinished()
{
    fire(onPanelNameChanged);
}

void TfoLayoutManagerView::on_edLeft_editingFinished()
{
    if (managerNumber(ui_->edLeft->text()) < 0) {
        ui_->edLeft->clear();
    }
    fire(onPanelGeometryChanged);
}

void TfoLayoutManagerView::on_edTop_editingFinished()
{
    if (managerNumber(ui_->edTop->text()) < 0) {
        ui_->edTop->clear();
    }
    fire(onPanelGeometryChanged);
}

void TfoLayoutManagerView::on_edWidth_editingFinished()
{
    fire(onPanelGeometryChanged);
}

void TfoLayoutManagerView::on_edHeight_editingFinished()
{
    fire(onPanelGeometryChanged);
}

void TfoLayoutManagerView::on_edButtonCaption_editingFinished()
{
    fire(onButtonCaptionChanged);
}

void TfoLayoutManagerView::on_edButtonSubCaption_editingFinished()
{
    fire(onButtonCaptionChanged);
}

void TfoLayoutManagerView::on_edHTMLUrl_editingFinished()
{
    fire(onHtmlUrlChanged);
}

void TfoLayoutManagerView::on_pbMacro_clicked()
{
    fire(onEditMacro);
}

void TfoLayoutManagerView::on_sbRefreshRate_editingFinished()
{
    counterDatabaseConfigChanged(QString());
}

void TfoLayoutManagerView::on_pbConfigureCounter_clicked()
{
    if (modal_dialogs::runModal(counterDialog_) == QDialog::Accepted) {
        counterDatabaseConfigChanged(QString());
    }
}

void TfoLayoutManagerView::on_cxContinuous_clicked(bool checked)
{
    ui_->teCounterStartTime->setEnabled(!checked);
    ui_->teCounterEndTime->setEnabled(!checked);
    counterDatabaseConfigChanged(QString());
}

// ---------------------------------------------------------------------------------------------------------
// Events

void TfoLayoutManagerView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void TfoLayoutManagerView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        fillPanelTypes();
        ui_->cbPanelType->setCurrentIndex(0);
    }
    QCustomWidget::changeEvent(event);
}
