// The intercom tab of the search layout: the conversations between two stations of an intercom that a
// recording server integrates (the Commend and Zenitel plug-ins). The search asks the chosen server's
// management server (command 0x4003010C) for the conversations of the time range only; the tab keeps those
// between the two chosen stations, in either order, and shows their value as "Conversation started: A and B"
// or "Conversation ended: A and B".
//
//   CtrlSearchIntercom tab;
//   tab.setServers(servers);         // server box -> intercom box -> station boxes
//   tab.buildAndSendSearch();        // the sender's result; false without a sender
//
// The station boxes are read on the delivering threads through a copy of their texts, kept under a mutex and
// renewed on the UI thread whenever either box changes.
#pragma once

#include "client/search/search_basic_view.h"
#include "client/search/search_tab.h"

#include <QPointer>

#include <array>
#include <mutex>
#include <string>

class QComboBox;
class Ui_foKovaSearchIntercom;

// The conversation signal names the tab takes.
inline constexpr std::array<const char*, 4> kIntercomSignalNames = {
    "plugin.commendintercom.ConversationStarted", "plugin.commendintercom.ConversationEnded",
    "plugin.zenitelintercom.ConversationStarted", "plugin.zenitelintercom.ConversationEnded"};

// The two station numbers a conversation's value names, each as its plain decimal text ("007" gives "7");
// empty when the value has none. The value is read as: a number, two characters, a number ("12, 34"); the
// second is empty when the first number is followed by fewer than two characters. Never reads past the
// value.
struct IntercomConversationStations {
    std::string first;
    std::string second;
};
IntercomConversationStations splitConversationValue(const std::string& value);

class TfoKovaSearchIntercom : public KovaSearchBasicViewWithServer {
    Q_OBJECT

public:
    explicit TfoKovaSearchIntercom(QWidget* parent = nullptr);
    ~TfoKovaSearchIntercom() override;

    QDateTimeEdit* startDateTimeEdit() const override;
    QDateTimeEdit* endDateTimeEdit() const override;
    QComboBox* serverComboBox() const override;

    // "Select station", then the chosen intercom's call numbers sorted; the first item current.
    void fillStationBox(QComboBox* box);
    // The station boxes' current texts; any thread.
    std::string stationText1() const;
    std::string stationText2() const;

    Ui_foKovaSearchIntercom* widgets() const { return ui_; }

private slots:
    void on_cbKovaServerList_currentIndexChanged(int index);
    void on_cbIntercomServerList_currentIndexChanged(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void copyStationTexts();

    Ui_foKovaSearchIntercom* ui_;  // Owned.
    mutable std::mutex stationsMutex_;
    std::string station1_;  // Guarded by stationsMutex_.
    std::string station2_;  // Guarded by stationsMutex_.
};

class CtrlSearchIntercom : public CtrlSearchBasic {
public:
    CtrlSearchIntercom();
    // The view stays with the host form's tab widget; one never placed there goes with the tab.
    ~CtrlSearchIntercom() override;

    KovaSearchBasicView* view() override { return form_; }
    TfoKovaSearchIntercom* form() const { return form_; }
    // One of the four conversation names.
    bool acceptsSignal(const Signal& signal) override;
    // The conversation's two stations are the chosen ones, in either order (see the .cpp).
    bool matchesFilter(const Signal& signal) override;
    // The base's texts, the shown value naming both stations.
    void prepareResult(Signal& record) override;
    bool buildAndSendSearch() override;

private:
    QPointer<TfoKovaSearchIntercom> form_;
};
