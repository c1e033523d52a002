#include "client/mainwindow/bar/monitor_bar_view.h"

#include "client/mainwindow/clips/total_clip_progress_view.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/buttons/multi_check_button.h"
#include "client/widgets/controls/custom_frame.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/helpers/place_log.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/rights/user_profile.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>

#include <type_traits>
#include <utility>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

namespace {

const QString kTopMenuIcons = QStringLiteral(":/TopMenu/images/TopMenu/");

// Export step codes: 1 and 7 start an export (7: one whose status dialog cannot be opened); the others
// name a step, shown as "<text> (<number>/<total>) ".
const char* exportStepText(int step)
{
    switch (step) {
    case 2:
        return QT_TRANSLATE_NOOP("Export", "Setup Location");
    case 3:
        return QT_TRANSLATE_NOOP("Export", "Exporting Player");
    case 4:
        return QT_TRANSLATE_NOOP("Export", "Copy data to temp location");
    case 5:
        return QT_TRANSLATE_NOOP("Export", "Copy data to location");
    case 6:
        return QT_TRANSLATE_NOOP("Export", "Cleaning up");
    case 8:
        return QT_TRANSLATE_NOOP("Export", "Copy data");
    case 9:
        return QT_TRANSLATE_NOOP("Export", "Compressing data");
    case 10:
        return QT_TRANSLATE_NOOP("Export", "Creating pdf");
    default:
        return nullptr;
    }
}

constexpr int kExportStarted = 1;
constexpr int kExportStartedNotClickable = 7;

bool startsExport(int first)
{
    return first == kExportStarted || first == kExportStartedNotClickable;
}

// Runs an installed callback; an exception it throws is logged and stays here (the callers are slots and
// event handlers). Returns the callback's answer, or false when it threw.
template <typename Callback, typename... Args>
bool barCallback(const char* what, const Callback& callback, Args&&... args)
{
    bool answer = false;
    vms_common::logger::guardedCall(what, [&] {
        if constexpr (std::is_same_v<decltype(callback(std::forward<Args>(args)...)), bool>) {
            answer = callback(std::forward<Args>(args)...);
        } else {
            callback(std::forward<Args>(args)...);
            answer = true;
        }
    });
    return answer;
}

}  // namespace

MonitorBarView::MonitorBarView(QWidget* parent)
    : QCustomWidget(parent), ui(std::make_unique<Ui_MonitorBarView>()),
      modeGroup(std::make_unique<QCustomMultiCheckButtonGroup>())
{
    ui->setupUi(this);
    ui->statusStackedWidget->setCurrentWidget(ui->pageEmpty);
    // The clock reads the time from the first paint on, not the form's sample texts; the session's tick keeps
    // it going.
    setDateTime(kova::TDateTime::now());
    logPlaceWhenPainted(ui->laVideoWall, "Monitor bar video wall entry");
    connect(ui->paExportStatus, &QCustomFrame::pressed, this, &MonitorBarView::exportStatusClicked);
    connect(ui->paClipStatus, &TotalClipProgressView::showClipView, this, &MonitorBarView::setClipProgressVisible);
}

MonitorBarView::~MonitorBarView()
{
    hide();
    modeGroup->clear();
}

void MonitorBarView::init()
{
    resetButtons();
    updateLogos();
    resetPages();
    ui->laMic->hide();
    exitChoice.onLogout = [this] {
        if (onLogout && barCallback("onLogout", onLogout)) {
            resetButtons();
            updateLogos();
            resetPages();
            ui->laMic->hide();
        }
    };
    exitChoice.onClose = [this] {
        if (onCloseApplication) {
            barCallback("onCloseApplication", onCloseApplication);
        }
    };
    setMonitorSelectors(iconView, dropDown);
    updateExitToolTip();
}

void MonitorBarView::updateExitToolTip()
{
    // The button says what it opens: in the client the popup with Logout (and Close when the user may close
    // the program), in the player the end of the program.
    const char* text = "Close application";
    if (ClientEnvironment::instance().clientMode != 0) {
        text = closeOffered ? "Logout or close application" : "Logout";
    }
    ui->btLogin->setToolTip(QCoreApplication::translate("MonitorBarView", text));
    ui->btLogin->setAccessibleName(ui->btLogin->toolTip());
}

void MonitorBarView::resetButtons()
{
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->btLive, ui->btInvestigate, ui->btSettings, ui->btLogin,
                                                           ui->laVideoWall, ui->frSeperator1}) {
        widget->hide();
    }
    modeGroup->clear();
    modeGroup->addButton(ui->btLive, QStringLiteral("Live"), false, false, true);
    modeGroup->addButton(ui->btInvestigate, QStringLiteral("Tools"), false, false, true);
    modeGroup->addButton(ui->btSettings, QStringLiteral("Settings"), false, false, true);
    modeGroup->setIconExtension(QStringLiteral(".svg"));
    modeGroup->setIconFolder(kTopMenuIcons);
    ui->btLogin->iconName = QStringLiteral("Exit");
    ui->btLogin->iconFolder = kTopMenuIcons;
    ui->btLogin->iconExtension = QStringLiteral(".svg");
    ui->btLogin->allowMultiCheck = false;
    ui->btLogin->hoverPreview = true;
    ui->btLogin->resetOnMouseFocusOut = true;
    setStyleProperty(ui->laVideoWall, "state", QStringLiteral("idle"));
}

void MonitorBarView::resetPages()
{
    const bool clientMode = ClientEnvironment::instance().clientMode != 0;
    ui->stackedWidget->setCurrentWidget(clientMode ? ui->stClient : ui->stPlayer);
    ui->monitorStackedWidget->setCurrentWidget(ui->Horizontaal);
    ui->monitorStackedWidget->hide();
}

void MonitorBarView::updateLogos()
{
    ui->imKovaLogo->show();
    ui->imOemLogo->hide();
    ClientEnvironment& environment = ClientEnvironment::instance();
    if (!environment.options.getBool(ClientOption::HideApplicationLogo)) {
        return;
    }
    const QDir folder(QString::fromStdString(environment.directories.settingsDirectory) + QStringLiteral("/Logo/"));
    // Names match as on Windows: without regard to case.
    QDir matches(folder.path(), QStringLiteral("Oem_logo_client.*"), QDir::Name | QDir::IgnoreCase,
                 QDir::Files | QDir::Readable);
    for (const QString& name : matches.entryList()) {
        if (loadOemLogo(matches.filePath(name))) {
            ui->imKovaLogo->hide();
            ui->imOemLogo->show();
            return;
        }
    }
}

bool MonitorBarView::loadOemLogo(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        return false;
    }
    bool loaded = false;
    try {
        const QPixmap picture(path);
        if (!picture.isNull()) {
            ui->imOemLogo->setPixmap(picture);
            loaded = true;
        }
    } catch (...) {
        vms_common::logger::logCaughtException("loadOemLogo", vms_common::logger::ExceptionLogLevel::Critical);
    }
    return loaded;
}

void MonitorBarView::setUserProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    ui->btLive->setVisible(profile.live);
    ui->btInvestigate->setVisible(profile.tools());
    ui->btSettings->setVisible(profile.setup);
    ui->btLogin->show();
    ui->frSeperator1->show();
    exitChoice.setCloseVisible(profile.close);
    closeOffered = profile.close;
    updateExitToolTip();
    for (const auto& [key, value] : vms_common::kova_core_client::menuRights(profile)) {
        rights[key] = value;
    }
}

void MonitorBarView::applyStartMode(const vms_common::kova_core_client::UserProfile& profile)
{
    if (mode != ModeNone) {
        return;
    }
    if (profile.live) {
        modeGroup->setButtonState(ui->btLive->objectName(), 1);
        on_btLive_clicked();
    } else if (profile.setup) {
        modeGroup->setButtonState(ui->btSettings->objectName(), 1);
        on_btSettings_clicked();
    }
}

void MonitorBarView::setPrimary(bool value)
{
    primary = value;
    ui->monitorStackedWidget->setVisible(value);
}

void MonitorBarView::switchedToViewerMode()
{
    ui->monitorStackedWidget->show();
    ui->laVideoWall->setVisible(videoWall);
}

void MonitorBarView::on_btLive_clicked()
{
    if (onModeSelected && barCallback("onModeSelected", onModeSelected, int(ModeLive))) {
        switchedToViewerMode();
    }
}

void MonitorBarView::on_btInvestigate_clicked()
{
    if (onModeSelected && barCallback("onModeSelected", onModeSelected, int(ModeTools))) {
        switchedToViewerMode();
    }
}

void MonitorBarView::on_btSettings_clicked()
{
    if (onSettingsPressed) {
        barCallback("onSettingsPressed", onSettingsPressed);
    }
    if (mode == ModeSetup || !onModeSelected) {
        return;
    }
    if (barCallback("onModeSelected", onModeSelected, int(ModeSetup))) {
        ui->monitorStackedWidget->hide();
        ui->laVideoWall->hide();
    }
}

void MonitorBarView::restoreModeButton()
{
    QString checked;
    switch (mode) {
    case ModeLive:
        checked = ui->btLive->objectName();
        break;
    case ModeSetup:
        checked = ui->btSettings->objectName();
        break;
    case ModeTools:
        checked = ui->btInvestigate->objectName();
        break;
    default:
        break;
    }
    modeGroup->setButtonState(checked, 1);
}

void MonitorBarView::setVideoWallVisible(bool visible)
{
    videoWall = visible;
    ui->laVideoWall->setVisible(visible && mode != ModeSetup);
}

void MonitorBarView::on_laVideoWall_clicked()
{
    if (onVideoWallClicked) {
        barCallback("onVideoWallClicked", onVideoWallClicked);
    }
}

void MonitorBarView::setMicrophoneStatus(bool active, const std::string& toolTip)
{
    ui->laMic->setVisible(active);
    ui->laMic->setToolTip(QString::fromStdString(toolTip));
}

void MonitorBarView::setDateTime(const kova::TDateTime& time)
{
    ui->laDate->setText(QString::fromStdString(time.toString(2)));
    ui->laTime->setText(QString::fromStdString(time.toString(3)));
}

// ---- Status area

void MonitorBarView::refreshStatusPage()
{
    QWidget* current = ui->statusStackedWidget->currentWidget();
    if (current == ui->pageExport || current == ui->pageClip) {
        return;
    }
    if (alarm_ && ClientEnvironment::instance().options.getBool(ClientOption::ShowAlarmStatus)) {
        ui->btAlarm->setEnabled(true);
        ui->statusStackedWidget->setCurrentWidget(ui->pageStatus);
    } else {
        ui->statusStackedWidget->setCurrentWidget(ui->pageEmpty);
    }
}

void MonitorBarView::setAlarm(const vms_common::kova_core_client::SignalViewer* alarm)
{
    alarm_.reset();
    if (alarm != nullptr) {
        alarm_ = std::make_unique<vms_common::kova_core_client::SignalViewer>(*alarm);
    }
    refreshStatusPage();
}

void MonitorBarView::on_btAlarm_clicked()
{
    if (alarm_ && onAlarmClicked) {
        barCallback("onAlarmClicked", onAlarmClicked, alarm_.get());
    }
}

void MonitorBarView::setClipProgressVisible(bool value)
{
    if (!primary) {
        return;
    }
    if (value) {
        ui->statusStackedWidget->setCurrentWidget(ui->pageClip);
    } else {
        ui->statusStackedWidget->setCurrentWidget(ui->pageEmpty);
        refreshStatusPage();
    }
}

void MonitorBarView::showExportPage(bool clickable)
{
    exportClickable = clickable;
    ui->statusStackedWidget->setCurrentWidget(ui->pageExport);
    ui->laExportStatusValue->setText(QString());
    ui->pbExportProgress->setValue(0);
}

void MonitorBarView::hideExportPage()
{
    ui->statusStackedWidget->setCurrentWidget(ui->pageEmpty);
    refreshStatusPage();
}

void MonitorBarView::exportStatusClicked()
{
    if (onExportStatusClicked && ui->paExportStatus->isVisible() && exportClickable) {
        barCallback("onExportStatusClicked", onExportStatusClicked);
    }
}

void MonitorBarView::setExportStep(int step, int number)
{
    if (step == kExportStarted || step == kExportStartedNotClickable) {
        showExportPage(step == kExportStarted);
        return;
    }
    const char* text = exportStepText(step);
    if (text == nullptr) {
        return;
    }
    ui->laExportStatusValue->setText(
        QStringLiteral("%1 (%2/%3) ").arg(QCoreApplication::translate("Export", text)).arg(number).arg(exportTotal));
}

void MonitorBarView::exportProgress(int first, int code, int second)
{
    switch (code) {
    case 17:
        setExportStep(first, second);
        break;
    case 18:
        // A backup or restore announces itself with its start alone: its page opens here.
        if (startsExport(first) && ui->statusStackedWidget->currentWidget() != ui->pageExport) {
            showExportPage(first == kExportStarted);
        }
        ui->pbExportProgress->setRange(0, second);
        ui->pbExportProgress->setValue(0);
        if (startsExport(first)) {
            exportTotal = second;
        }
        break;
    case 19:
        ui->pbExportProgress->setValue(second);
        if (first == kExportStarted) {
            hideExportPage();
        }
        break;
    case 20:
        ui->pbExportProgress->setValue(second);
        break;
    case 21:
    case 22:
        ui->pbExportProgress->setValue(second);
        if (startsExport(first)) {
            hideExportPage();
        }
        break;
    default:
        break;
    }
}

// ---- Monitor selector

QWidget* MonitorBarView::playerPage() const
{
    return ui->stPlayer;
}

void MonitorBarView::setMonitorSelectors(MonitorSelectorWidget* strip, MonitorDropDownSelector* button)
{
    iconView = strip;
    dropDown = button;
    const auto forwardLayout = [this](const QString& monitor, const QString& layout) {
        if (onLayoutDropped) {
            barCallback("onLayoutDropped", onLayoutDropped, monitor, layout);
        }
    };
    const auto forwardMultiLayout = [this](const QString& name) {
        if (onMultiLayoutDropped) {
            barCallback("onMultiLayoutDropped", onMultiLayoutDropped, name);
        }
    };
    if (iconView != nullptr) {
        if (iconView->widget()->parentWidget() != ui->Horizontaal) {
            ui->horizontalLayout_11->addWidget(iconView->widget());
        }
        iconView->setDropForwarders(forwardLayout, forwardMultiLayout);
    }
    if (dropDown != nullptr) {
        if (dropDown->widget()->parentWidget() != ui->DropDown) {
            ui->horizontalLayout_10->addWidget(dropDown->widget());
        }
        dropDown->setDropForwarders(forwardLayout, forwardMultiLayout);
    }
}

void MonitorBarView::update(const GenericModel* /*model*/)
{
}

void MonitorBarView::update(const GenericModel* model, int code)
{
    const auto* monitors = dynamic_cast<const MonitorsModelState*>(model);
    if (monitors == nullptr || code < 1 || code > 4) {
        return;
    }
    const bool selected = monitors->hasSelectedMonitor();
    if ((code == 1 || code == 2) && selected && dropDown != nullptr) {
        dropDown->showMonitorNumber(monitors->selectedMonitorNumber());
    }
    ui->monitorStackedWidget->setCurrentWidget(monitors->selectableMonitorCount() < 5 ? ui->Horizontaal : ui->DropDown);
    if (selected && dropDown != nullptr) {
        setStyleProperty(dropDown->widget(), "state",
                         monitors->selectedMonitorIsRemote() ? QStringLiteral("remote") : QStringLiteral("idle"));
    }
}

// ---- Logos, exit and window dragging

TfoKovaAbout& MonitorBarView::aboutPopup()
{
    if (!about) {
        about = std::make_unique<TfoKovaAbout>();
        about->prepare();
    }
    return *about;
}

void MonitorBarView::showAbout()
{
    TfoKovaAbout& page = aboutPopup();
    const QPoint corner(ui->tbMainMenu->width() - page.width(), ui->tbMainMenu->height() + 1);
    page.move(ui->tbMainMenu->mapToGlobal(corner));
    page.menuRights = rights;
    if (onLogout) {
        page.logoutFunction = [logout = onLogout] { (void)logout(); };
    } else {
        page.logoutFunction = nullptr;
    }
    page.show();
}

void MonitorBarView::on_imKovaLogo_clicked()
{
    showAbout();
}

void MonitorBarView::on_imOemLogo_clicked()
{
    showAbout();
}

void MonitorBarView::on_imKovaLogo_doubleClicked(QMouseEvent* /*event*/)
{
    logoDoubleClicked();
}

void MonitorBarView::on_imOemLogo_doubleClicked(QMouseEvent* /*event*/)
{
    logoDoubleClicked();
}

void MonitorBarView::logoDoubleClicked()
{
    if (onLogoDoubleClicked) {
        barCallback("onLogoDoubleClicked", onLogoDoubleClicked);
    }
    ui->paClipStatus->placePopup();
}

void MonitorBarView::on_btLogin_clicked()
{
    ui->btLogin->setState(1);
    if (ClientEnvironment::instance().clientMode != 0) {
        exitChoice.move(ui->btLogin->mapToGlobal(QPoint(0, ui->btLogin->height() + 1)));
        exitChoice.show();
    } else if (onCloseApplication) {
        barCallback("onCloseApplication", onCloseApplication);
    }
}

void MonitorBarView::mousePressEvent(QMouseEvent* event)
{
    pressX = event->pos().x();
    pressY = event->pos().y();
    dragging = ui->tbMainMenu->geometry().contains(event->pos());
    if (dragging) {
        grabMouse();
    }
    QCustomWidget::mousePressEvent(event);
}

void MonitorBarView::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging) {
        releaseMouse();
        dragging = false;
    }
    QCustomWidget::mouseReleaseEvent(event);
}

void MonitorBarView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton && onBarDragged) {
        barCallback("onBarDragged", onBarDragged, event->globalPos().x() - pressX, event->globalPos().y() - pressY);
        ui->paClipStatus->placePopup();
    }
    QCustomWidget::mouseMoveEvent(event);
}

void MonitorBarView::hideEvent(QHideEvent* event)
{
    ui->paClipStatus->setPopupVisible(false);
    QCustomWidget::hideEvent(event);
}

void MonitorBarView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateExitToolTip();
    }
    QCustomWidget::changeEvent(event);
}
