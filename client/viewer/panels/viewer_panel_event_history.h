// The event history panel (display type 18) shows the picture of a recent event. Several of them in one
// layout form a chain: the newest picture goes to the head of the chain (link id 0) and the pictures shown
// before move one panel further at each new event. Each panel chooses the cameras and event types it takes
// (EventHistorySettings). The panels are passive: the event list controller feeds the chain.
//
//   auto* second = new TfoViewerPanelEventHistory(container);
//   second->linkTo(*first);                       // id first + 1, linked to the first
//   second->setImage(viewer);                     // the picture of an event; an empty viewer blanks it
//
// TfoViewerPanelImage, the base, shows one still picture or a message ("No Image") instead. UI thread only.
#pragma once

#include "client/viewer/event_history_settings.h"
#include "client/viewer/panels/viewer_panel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class TDatabaseImageViewer;
class Ui_foViewerPanelImage;

class TfoViewerPanelImage : public TfoViewerPanel {
    Q_OBJECT

public:
    explicit TfoViewerPanelImage(QWidget* parent = nullptr);
    ~TfoViewerPanelImage() override;

    // Hides the message; the held viewer's picture leaves the panel and the new one (when not empty) comes
    // in and is shown again.
    void setImage(std::shared_ptr<TDatabaseImageViewer> viewer);
    const std::shared_ptr<TDatabaseImageViewer>& image() const { return viewer_; }
    // Shows the text instead of a picture.
    virtual void showMessage(const std::string& text);
    virtual QLabel* messageLabel() const;

protected:
    void changeEvent(QEvent* event) override;

    Ui_foViewerPanelImage* imageUi = nullptr;  // Owned.

private:
    std::shared_ptr<TDatabaseImageViewer> viewer_;
};

class TfoViewerPanelEventHistory : public TfoViewerPanelImage {
    Q_OBJECT

public:
    explicit TfoViewerPanelEventHistory(QWidget* parent = nullptr);
    ~TfoViewerPanelEventHistory() override;

    // The base's keys, then the five "EventHistory..." keys.
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;
    int getPanelType() const override { return 18; }

    // The id, both id lists and the enabled events of the record; the link id and the last event time stay.
    void setSettings(const EventHistorySettings& record);
    // Copies the other's settings, then takes its id plus 1 and links to it.
    void linkTo(const TfoViewerPanelEventHistory& other);

    EventHistorySettings settings;
};

// One new event with a picture handed along a layout's history chain: for each panel (by index into the
// list), which picture it shows next, 0 for the new event's picture or the index + 1 of the panel whose
// previous picture it takes; -1 where the panel keeps its picture. Heads (link id 0) that accept the event
// and have not taken this event time take the new picture; a picture handed on from the panel with id a
// goes to the panels linked to a that accept the event. Each id is handled once, so a ring of links ends,
// and a ring without a head gets nothing. The heads' last event time is set.
std::vector<int> passEventPicture(std::vector<EventHistorySettings*>& panels, uint64_t serverId, int deviceId,
                                  const std::string& eventName, const kova::TDateTime& eventTime);
