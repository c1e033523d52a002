/*
 * Adds a row of four source toggles on top of a video panel and keeps their checked states as the
 * panel's setting. Both constructors end in setUp(), which must create the form before other
 * methods reach the buttons through monitorButton(). Loading and setSourceEnabled() change the
 * buttons silently, while a user's click runs through a slot to sourcesChanged() and out through
 * onSettingsChanged.
 */
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/panel_ini_guard.h"

#include "ui_viewer_panel_target.h"

#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QIcon>
#include <QResizeEvent>

#include <exception>

TfoViewerPanelTarget::TfoViewerPanelTarget(QWidget* parent,
                                           std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService)
    : TfoViewerPanelVideo(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelTarget::TfoViewerPanelTarget(QWidget* parent) : TfoViewerPanelVideo(parent)
{
    setUp();
}

void TfoViewerPanelTarget::setUp()
{
    streamDisplayType = 1;
    targetUi = new Ui_foViewerPanelTarget();
    targetUi->setupUi(this);
    setObjectName(QStringLiteral("foViewerPanelVideo"));
    // One icon carries both pictures: Qt draws the On picture while a button is checked and the
    // Off picture otherwise, so no code has to swap them.
    QIcon monitorIcon;
    monitorIcon.addFile(QStringLiteral(":/images/monitor.png"), QSize(), QIcon::Normal, QIcon::Off);
    monitorIcon.addFile(QStringLiteral(":/images/monitor_green.png"), QSize(), QIcon::Normal, QIcon::On);
    for (int monitor = 1; monitor <= 4; ++monitor) {
        monitorButton(monitor)->setIcon(monitorIcon);
    }
    setIcon("target.png");
    allowsMultiple = false;
    setMinimumSize(200, 150);
    // The overlay is sized by hand here and again in resizeEvent(), so it covers the whole panel.
    targetUi->paMonitor->setGeometry(0, 0, width(), height());
    targetUi->paMonitor->setVisible(editMode);
}

TfoViewerPanelTarget::~TfoViewerPanelTarget()
{
    delete targetUi;
}

// Numbers outside 1 to 4 give null. The loops in this class stay within that range and use the
// result unchecked; callers that pass on a number from outside must test it.
QPushButton* TfoViewerPanelTarget::monitorButton(int monitor) const
{
    switch (monitor) {
    case 1:
        return targetUi->imMonitor1;
    case 2:
        return targetUi->imMonitor2;
    case 3:
        return targetUi->imMonitor3;
    case 4:
        return targetUi->imMonitor4;
    default:
        return nullptr;
    }
}

void TfoViewerPanelTarget::setEditMode(bool on)
{
    TfoViewerPanelVideo::setEditMode(on);
    targetUi->paMonitor->setVisible(on);
    // Raised each time editing starts, so the toggles lie above the panel's other children and can
    // be clicked.
    if (on) {
        targetUi->paMonitor->raise();
    }
}

void TfoViewerPanelTarget::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanelVideo::loadFromIni(ini, section, index);
    panelGuardedIni(PanelIniLogLevel::Error, "loadFromIni", [&] {
        for (int monitor = 1; monitor <= 4; ++monitor) {
            // setChecked() does not emit clicked, so loading a layout is not reported as a change
            // of settings.
            monitorButton(monitor)->setChecked(
                ini.readBool(section, panelKey(index, "Monitor" + std::to_string(monitor)), true));
        }
    });
}

void TfoViewerPanelTarget::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanelVideo::saveToIni(ini, section, index);
    panelGuardedIni(PanelIniLogLevel::Error, "saveToIni", [&] {
        for (int monitor = 1; monitor <= 4; ++monitor) {
            ini.writeBool(section, panelKey(index, "Monitor" + std::to_string(monitor)),
                          monitorButton(monitor)->isChecked());
        }
    });
}

void TfoViewerPanelTarget::setMonitorCount(int count)
{
    // With a count of 2, buttons 1 and 2 show and 3 and 4 hide. Hidden buttons keep their checked
    // state and are still saved.
    for (int monitor = 1; monitor <= 4; ++monitor) {
        monitorButton(monitor)->setVisible(count >= monitor);
    }
}

bool TfoViewerPanelTarget::isSourceEnabled(int monitor) const
{
    const QPushButton* button = monitorButton(monitor);
    return button != nullptr && button->isChecked();
}

void TfoViewerPanelTarget::setSourceEnabled(int monitor, bool on)
{
    if (QPushButton* button = monitorButton(monitor)) {
        button->setChecked(on);
    }
}

void TfoViewerPanelTarget::sourcesChanged()
{
    if (onSettingsChanged) {
        onSettingsChanged(this);
    }
}

// No connect call names these four slots: Qt's generated setupUi() connects them by their names,
// so a renamed slot or button would stop reacting.
void TfoViewerPanelTarget::on_imMonitor1_clicked()
{
    sourcesChanged();
}

void TfoViewerPanelTarget::on_imMonitor2_clicked()
{
    sourcesChanged();
}

void TfoViewerPanelTarget::on_imMonitor3_clicked()
{
    sourcesChanged();
}

void TfoViewerPanelTarget::on_imMonitor4_clicked()
{
    sourcesChanged();
}

void TfoViewerPanelTarget::resizeEvent(QResizeEvent* event)
{
    if (targetUi != nullptr) {
        targetUi->paMonitor->setGeometry(0, 0, event->size().width(), event->size().height());
    }
    TfoViewerPanelVideo::resizeEvent(event);
}

void TfoViewerPanelTarget::changeEvent(QEvent* event)
{
    TfoViewerPanelVideo::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && targetUi != nullptr) {
        targetUi->laSelectMonitor->setToolTip(QString());
        targetUi->laSelectMonitor->setText(QCoreApplication::translate("foViewerPanelTarget", "Select target sources"));
    }
}
