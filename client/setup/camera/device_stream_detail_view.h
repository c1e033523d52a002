// The "Streaming" tab of the camera detail page: edits the up to three video streams of one camera (enabled,
// recorded and analysed stream, multicast delivery, profile and panel width, the stream parameters the camera
// offers). The view owns a copy of the stream records; the page fills it and reads the records back when the
// camera is applied. It never touches device parameters itself.
//
//   DeviceStreamDetailView view(parent);
//   view.setChangedCallback([&] { page.markEdited(); });
//   view.enableMulticastAddressCheck();
//   view.setMultiStreamingSupported(true);
//   view.setResolutionLists(camera.resolutionLists());
//   view.setStreams(records, /*resetSelection=*/true, /*showAll=*/streamCount == 3);
//   ...
//   records = view.streams();
//
// Every edit of a field is stored into the current record at once and then reported through the change
// callback. UI thread only.
#pragma once

#include "common/base/strings/string_list.h"
#include "common/model/devices/device_settings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class DeviceStreamDetailView;
}

class DeviceStreamDetailView : public QWidget {
    Q_OBJECT

public:
    using StreamRecord = vms_common::kova_core::TDeviceStreamInfo;

    // The form, with no records, no choice lists, every capability off and no change callback.
    explicit DeviceStreamDetailView(QWidget* parent = nullptr);
    ~DeviceStreamDetailView() override;

    // Called after every edit stored into a record, and after the record and VCA flags were synchronised.
    void setChangedCallback(std::function<void()> callback);
    // From now on the address check asks for a multicast group (first part 224 to 239).
    void enableMulticastAddressCheck();

    // The choices of the resolution and frame-rate boxes, one list per stream index.
    void setResolutionLists(const std::vector<kova::StringList>& lists);
    void setFramerateLists(const std::vector<kova::StringList>& lists);

    // Each stores one capability of the camera type and does nothing else; the page then calls
    // on_cxMulticastEnabled_stateChanged or refreshCurrentStream.
    void setMultiStreamingSupported(bool supported);
    void setMulticastSupported(bool supported);
    void setStreamProfileSupported(bool supported);
    void setFramerateShown(bool shown);
    void setBandwidthShown(bool shown);
    void setPathShown(bool shown);
    // The multicast types the camera type allows; updates the radio buttons.
    void setMulticastTypes(bool rtspAuto, bool rtspManual, bool passive);

    // Replaces the records and refills the form. Without showAll the last record is not listed.
    // resetSelection selects the last recorded stream instead of keeping the current row and choices.
    void setStreams(const std::vector<StreamRecord>& streams, bool resetSelection, bool showAll);
    // The records as edited.
    const std::vector<StreamRecord>& streams() const { return streams_; }

    // Checks or clears "Enable multi streaming" (its state slot runs, its click slot does not).
    void setDualStreaming(bool dual);
    bool isDualStreaming() const;

    // Brings the form and every record in line with the capabilities after the camera type changed; calls
    // no callback and shows nothing again (the page calls refreshCurrentStream next).
    void applyCapabilities();
    // Shows the record of the current row again.
    void refreshCurrentStream();

    // The multicast type the radio buttons and the allowed types give now.
    std::string currentMulticastType() const;

public slots:
    // Recomputes every enabled and visible state.
    void on_cxMulticastEnabled_stateChanged(int state);

private slots:
    void on_lvDeviceStreams_currentRowChanged(int row);
    void on_edMulticastAddress_textChanged(const QString& text);
    void on_edMulticastPort_valueChanged(int value);
    void on_cbDualStreaming_stateChanged(int state);
    void on_rbRTSPManual_clicked();
    void on_rbPassive_clicked();
    void on_rbRTSPAuto_clicked();
    void on_cbDualStreaming_clicked();
    void on_cxEnabled_clicked(bool checked);
    void on_cbCurrentStream_activated(int index);
    void on_cbVCAStream_activated(int index);
    void on_cxMulticastEnabled_clicked();
    void on_edStreamProfile_textEdited(const QString& text);
    void on_edMaximumPanelWidth_valueChanged(int value);
    void on_edMulticastPort_editingFinished();
    void on_cbResolution_activated(const QString& text);
    void on_sbBandwidth_valueChanged(const QString& text);
    void on_cbFramerate_activated(const QString& text);
    void on_edPath_textChanged(const QString& text);
    void on_sbGOV_valueChanged(const QString& text);
    void on_sbBitrate_valueChanged(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Which of the two stream choice boxes an operation works on.
    enum class StreamChoice { record, vca };

    void retranslate();
    QString streamName(int index) const;
    StreamRecord* currentRecord();
    void showRecord(int row);
    void storeCurrentStream();
    void synchroniseFlags();
    void updateStates();
    void updateMulticastTypeButtons();
    void clearMulticastFields();
    void clearProfileFields();
    void clearStreamInfoFields();
    void fillChoice(StreamChoice choice, int count, bool resetSelection);
    int lastFlagged(StreamChoice choice) const;
    void chooseStream(StreamChoice choice, int index);
    void setFramesEnabled(bool enabled);
    std::string normalisedMulticastType(const std::string& type) const;
    void changed();

    std::unique_ptr<Ui::DeviceStreamDetailView> ui_;
    std::vector<StreamRecord> streams_;
    std::vector<kova::StringList> resolutionLists_;
    std::vector<kova::StringList> framerateLists_;
    bool multiStreamingSupported_ = false;
    bool multicastSupported_ = false;
    bool streamProfileSupported_ = false;
    bool framerateShown_ = false;
    bool bandwidthShown_ = false;
    bool pathShown_ = false;
    bool rtspAutoAllowed_ = false;
    bool rtspManualAllowed_ = false;
    bool passiveAllowed_ = false;
    std::function<void()> changed_;
};
