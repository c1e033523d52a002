#include "client/viewer/panels/viewer_panel_event_history.h"

#include "ui_viewer_panel_image.h"

#include "client/widgets/pictures/database_image_viewer.h"

#include <QEvent>
#include <QLabel>

#include <set>

TfoViewerPanelImage::TfoViewerPanelImage(QWidget* parent) : TfoViewerPanel(parent), imageUi(new Ui_foViewerPanelImage())
{
    imageUi->setupUi(this);
    setObjectName(QStringLiteral("foViewerPanelImage"));
    imageUi->laMessage->hide();
}

TfoViewerPanelImage::~TfoViewerPanelImage()
{
    if (viewer_) {
        viewer_->setParentWidget(nullptr);
    }
    delete imageUi;
    imageUi = nullptr;
}

void TfoViewerPanelImage::setImage(std::shared_ptr<TDatabaseImageViewer> viewer)
{
    imageUi->laMessage->hide();
    if (viewer_) {
        viewer_->setParentWidget(nullptr);
    }
    viewer_ = std::move(viewer);
    if (viewer_) {
        viewer_->setParentWidget(this);
        viewer_->setImage(viewer_.get());
    }
}

void TfoViewerPanelImage::showMessage(const std::string& text)
{
    imageUi->laMessage->setText(QString::fromStdString(text));
    imageUi->laMessage->show();
}

QLabel* TfoViewerPanelImage::messageLabel() const
{
    return imageUi->laMessage;
}

void TfoViewerPanelImage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        imageUi->laMessage->setText(QCoreApplication::translate("foViewerPanelImage", "No Image"));
    }
    TfoViewerPanel::changeEvent(event);
}

TfoViewerPanelEventHistory::TfoViewerPanelEventHistory(QWidget* parent) : TfoViewerPanelImage(parent)
{
    setIcon("eventhistory.png");
    allowsMultiple = true;
}

TfoViewerPanelEventHistory::~TfoViewerPanelEventHistory() = default;

void TfoViewerPanelEventHistory::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanelImage::loadFromIni(ini, section, index);
    settings.readFromIni(ini, section, index);
}

void TfoViewerPanelEventHistory::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanelImage::saveToIni(ini, section, index);
    settings.writeToIni(ini, section, index);
}

void TfoViewerPanelEventHistory::setSettings(const EventHistorySettings& record)
{
    settings.historyId = record.historyId;
    settings.serverIds = record.serverIds;
    settings.deviceIds = record.deviceIds;
    settings.enabledEvents = record.enabledEvents;
}

void TfoViewerPanelEventHistory::linkTo(const TfoViewerPanelEventHistory& other)
{
    setSettings(other.settings);
    settings.historyId = other.settings.historyId + 1;
    settings.linkId = other.settings.historyId;
}

std::vector<int> passEventPicture(std::vector<EventHistorySettings*>& panels, uint64_t serverId, int deviceId,
                                  const std::string& eventName, const kova::TDateTime& eventTime)
{
    std::vector<int> sources(panels.size(), -1);
    std::set<int> handled;
    // Pictures handed on: (id of the panel that gave it up, index of that panel).
    std::vector<std::pair<int, size_t>> handedOn;
    for (size_t index = 0; index < panels.size(); ++index) {
        EventHistorySettings& panel = *panels[index];
        if (panel.linkId != 0 || !panel.isEventEnabled(deviceId, serverId, eventName) ||
            panel.newestEventTime.value() == eventTime.value()) {
            continue;
        }
        panel.newestEventTime = eventTime;
        sources[index] = 0;
        if (handled.insert(panel.historyId).second) {
            handedOn.emplace_back(panel.historyId, index);
        }
    }
    while (!handedOn.empty()) {
        const auto [fromId, fromIndex] = handedOn.back();
        handedOn.pop_back();
        for (size_t index = 0; index < panels.size(); ++index) {
            EventHistorySettings& panel = *panels[index];
            if (panel.linkId != fromId || !panel.isEventEnabled(deviceId, serverId, eventName) ||
                sources[index] != -1) {
                continue;
            }
            sources[index] = static_cast<int>(fromIndex) + 1;
            if (handled.insert(panel.historyId).second) {
                handedOn.emplace_back(panel.historyId, index);
            }
        }
    }
    return sources;
}
