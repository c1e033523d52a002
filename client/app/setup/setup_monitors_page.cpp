#include "client/app/setup/setup_monitors_page.h"

#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/monitors_model.h"

#include <QWidget>

#include <utility>

SetupMonitorsPage::SetupMonitorsPage(MonitorsCtrl& monitors) : monitors_(monitors)
{
}

SetupMonitorsPage::~SetupMonitorsPage() = default;

QWidget* SetupMonitorsPage::pageWidget()
{
    return monitors_.pageWidget();
}

void SetupMonitorsPage::showPage(bool show)
{
    if (QWidget* page = monitors_.pageWidget()) {
        page->setVisible(show);
    }
}

void SetupMonitorsPage::setPageReadOnly(bool readOnly)
{
    if (QWidget* page = monitors_.pageWidget()) {
        page->setEnabled(!readOnly);
    }
}

void SetupMonitorsPage::setPageEnabled(bool enabled)
{
    if (QWidget* page = monitors_.pageWidget()) {
        page->setEnabled(enabled);
    }
}

bool SetupMonitorsPage::isChanged() const
{
    return monitors_.isModified();
}

void SetupMonitorsPage::setChangeCallback(ChangeCallback callback)
{
    monitors_.onSettingsChanged = std::move(callback);
}

void SetupMonitorsPage::revert()
{
    monitors_.reload();
}

void SetupMonitorsPage::applyEdits()
{
    // The machine's own screens are kept in its local file, not in the user server's text: their edits
    // (a renamed local monitor) are written there, which also clears the changed mark.
    monitors_.saveLocalMonitors();
}

std::string SetupMonitorsPage::monitorsText()
{
    return monitors_.userMonitorsText();
}

void SetupMonitorsPage::notifyViews()
{
    monitors_.model().notifyViews(MonitorsModel::kSelectionChanged);
}

std::string SetupMonitorsPage::localMonitorsText()
{
    return monitors_.locals().file().localMonitorsText();
}

int SetupMonitorsPage::monitorCount()
{
    return monitors_.model().getMonitorCount();
}

bool SetupMonitorsPage::hasMarkedEntry()
{
    return monitors_.model().getSelectedMonitor() != nullptr;
}

void SetupMonitorsPage::addMonitor()
{
    monitors_.addMonitor();
}

void SetupMonitorsPage::deleteMonitor()
{
    monitors_.deleteSelectedMonitor();
}

void SetupMonitorsPage::editMonitor()
{
    monitors_.editSelectedMonitor();
}

void SetupMonitorsPage::findDecoders()
{
    monitors_.findDecoders();
}

void SetupMonitorsPage::findRemoteMonitors()
{
    monitors_.findClients();
}
