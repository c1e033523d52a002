#include "client/setup/camera/device_stream_detail_view.h"

#include "client/views/inputs/ip_address_edit.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/system/logger/logger_exception.h"

#include "ui_device_stream_detail_view.h"

#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace {

const char* const kStreamRtspAuto = "MulticastTypeRTSPAuto";
const char* const kStreamRtspManual = "MulticastTypeRTSPManual";
const char* const kStreamPassive = "MulticastTypePassive";
// The multicast port a stream gets when it has none of its own.
constexpr int kStreamDefaultMulticastPort = 2;
constexpr int kStreamGovMaximum = 4094;
constexpr int kStreamBitrateMaximum = 20480;

void streamWarning(const std::string& text)
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), QString::fromStdString(text), QMessageBox::Ok, nullptr,
                          Qt::FramelessWindowHint);
    box.exec();
}

// Fills a choice box with the texts and makes current the one equal to `current` (the first when none is).
void streamFillChoices(QComboBox* box, const kova::StringList& choices, const std::string& current)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const std::string& choice : choices.lines) {
        box->addItem(QString::fromStdString(choice));
    }
    const int index = box->findText(QString::fromStdString(current), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        box->setCurrentIndex(index);
    }
}

}  // namespace

DeviceStreamDetailView::DeviceStreamDetailView(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::DeviceStreamDetailView>())
{
    ui_->setupUi(this);
}

DeviceStreamDetailView::~DeviceStreamDetailView() = default;

void DeviceStreamDetailView::setChangedCallback(std::function<void()> callback)
{
    changed_ = std::move(callback);
}

void DeviceStreamDetailView::enableMulticastAddressCheck()
{
    ui_->edMulticastAddress->multicast = true;
}

void DeviceStreamDetailView::setResolutionLists(const std::vector<kova::StringList>& lists)
{
    resolutionLists_ = lists;
}

void DeviceStreamDetailView::setFramerateLists(const std::vector<kova::StringList>& lists)
{
    framerateLists_ = lists;
}

void DeviceStreamDetailView::setMultiStreamingSupported(bool supported)
{
    multiStreamingSupported_ = supported;
}

void DeviceStreamDetailView::setMulticastSupported(bool supported)
{
    multicastSupported_ = supported;
}

void DeviceStreamDetailView::setStreamProfileSupported(bool supported)
{
    streamProfileSupported_ = supported;
}

void DeviceStreamDetailView::setFramerateShown(bool shown)
{
    framerateShown_ = shown;
}

void DeviceStreamDetailView::setBandwidthShown(bool shown)
{
    bandwidthShown_ = shown;
}

void DeviceStreamDetailView::setPathShown(bool shown)
{
    pathShown_ = shown;
}

void DeviceStreamDetailView::setMulticastTypes(bool rtspAuto, bool rtspManual, bool passive)
{
    rtspAutoAllowed_ = rtspAuto;
    rtspManualAllowed_ = rtspManual;
    passiveAllowed_ = passive;
    updateMulticastTypeButtons();
}

void DeviceStreamDetailView::setStreams(const std::vector<StreamRecord>& streams, bool resetSelection, bool showAll)
{
    if (&streams != &streams_) {
        streams_ = streams;
    }
    ui_->cxMulticastEnabled->setChecked(false);
    clearMulticastFields();
    clearProfileFields();
    clearStreamInfoFields();

    const int count = static_cast<int>(streams_.size());
    const int listed = showAll ? count : std::max(count - 1, 0);
    const int previousRow = ui_->lvDeviceStreams->currentRow();
    {
        const QSignalBlocker blocker(ui_->lvDeviceStreams);
        ui_->lvDeviceStreams->clear();
        for (int i = 0; i < listed; ++i) {
            ui_->lvDeviceStreams->addItem(streamName(i));
        }
    }
    if (listed > 0) {
        int row = previousRow;
        if (resetSelection || previousRow == -1) {
            row = lastFlagged(StreamChoice::record);
            if (row == -1) {
                row = 0;
            }
        }
        // A row past the list (the recorded stream not listed) leaves the list without a current row.
        ui_->lvDeviceStreams->setCurrentRow(row);
    }
    fillChoice(StreamChoice::record, listed, resetSelection);
    fillChoice(StreamChoice::vca, listed, resetSelection);
    updateStates();
}

void DeviceStreamDetailView::setDualStreaming(bool dual)
{
    ui_->cbDualStreaming->setChecked(dual);
}

bool DeviceStreamDetailView::isDualStreaming() const
{
    return ui_->cbDualStreaming->isChecked();
}

void DeviceStreamDetailView::applyCapabilities()
{
    if (!multicastSupported_) {
        ui_->cxMulticastEnabled->setChecked(false);
        clearMulticastFields();
    }
    if (!multiStreamingSupported_) {
        clearProfileFields();
        ui_->cbDualStreaming->setChecked(false);
    }
    for (StreamRecord& record : streams_) {
        if (!multicastSupported_) {
            record.record = false;
            record.multicastEnabled = false;
            record.multicastType = kStreamPassive;
            record.multicastPort = kStreamDefaultMulticastPort;
            record.multicastAddress.clear();
        }
        if (!multiStreamingSupported_) {
            record.streamProfile.clear();
            record.maximumPanelWidth = 0;
        }
        record.multicastType = normalisedMulticastType(record.multicastType);
        if (record.multicastType == kStreamRtspAuto) {
            record.multicastPort = kStreamDefaultMulticastPort;
            record.multicastAddress.clear();
        }
    }
}

void DeviceStreamDetailView::refreshCurrentStream()
{
    on_lvDeviceStreams_currentRowChanged(ui_->lvDeviceStreams->currentRow());
}

std::string DeviceStreamDetailView::currentMulticastType() const
{
    const int allowed = int(rtspAutoAllowed_) + int(rtspManualAllowed_) + int(passiveAllowed_);
    if (allowed == 1) {
        return rtspAutoAllowed_ ? kStreamRtspAuto : (rtspManualAllowed_ ? kStreamRtspManual : kStreamPassive);
    }
    if (allowed == 0) {
        return kStreamPassive;
    }
    if (ui_->rbRTSPAuto->isChecked()) {
        return kStreamRtspAuto;
    }
    if (ui_->rbRTSPManual->isChecked()) {
        return kStreamRtspManual;
    }
    if (ui_->rbPassive->isChecked()) {
        return kStreamPassive;
    }
    return {};
}

void DeviceStreamDetailView::on_cxMulticastEnabled_stateChanged(int)
{
    updateStates();
}

void DeviceStreamDetailView::on_lvDeviceStreams_currentRowChanged(int row)
{
    showRecord(row);
    updateStates();
}

void DeviceStreamDetailView::on_edMulticastAddress_textChanged(const QString&)
{
    IpAddressEdit* edit = ui_->edMulticastAddress;
    const bool empty = edit->isEmpty();
    const bool complete = edit->isComplete();
    const bool valid = edit->isValid();
    // While typing an address is judged only once every part is filled.
    const bool normal = edit->hasFocus() ? (!complete || valid || empty) : (empty || (complete && valid));
    if (normal) {
        edit->setStyleSheet(QString());
    } else {
        edit->setTextColor(QColor(0xFF, 0x00, 0x00));
    }
    storeCurrentStream();
}

void DeviceStreamDetailView::on_edMulticastPort_valueChanged(int)
{
    updateStates();
}

void DeviceStreamDetailView::on_cbDualStreaming_stateChanged(int state)
{
    if (state == Qt::Unchecked) {
        if (ui_->cbCurrentStream->count() > 0) {
            ui_->cbCurrentStream->setCurrentIndex(0);
        }
        if (ui_->cbVCAStream->count() > 0) {
            ui_->cbVCAStream->setCurrentIndex(0);
        }
    }
    updateStates();
}

void DeviceStreamDetailView::on_rbRTSPManual_clicked()
{
    updateStates();
    storeCurrentStream();
}

void DeviceStreamDetailView::on_rbPassive_clicked()
{
    updateStates();
    storeCurrentStream();
}

void DeviceStreamDetailView::on_rbRTSPAuto_clicked()
{
    updateStates();
    const StreamRecord* record = currentRecord();
    if (record != nullptr && record->multicastType != kStreamRtspAuto) {
        clearMulticastFields();
        storeCurrentStream();
    }
}

void DeviceStreamDetailView::on_cbDualStreaming_clicked()
{
    storeCurrentStream();
    synchroniseFlags();
}

void DeviceStreamDetailView::on_cxEnabled_clicked(bool checked)
{
    const int row = ui_->lvDeviceStreams->currentRow();
    if (checked) {
        setFramesEnabled(true);
    } else if (row == ui_->cbCurrentStream->currentIndex() || row == ui_->cbVCAStream->currentIndex()) {
        ui_->cxEnabled->setChecked(true);
        const char* use = row == ui_->cbCurrentStream->currentIndex() ? "Recording" : "VCA";
        streamWarning(std::string("Unable to disable stream, ") + use + " is active for this stream");
    } else {
        setFramesEnabled(false);
    }
    storeCurrentStream();
}

void DeviceStreamDetailView::on_cbCurrentStream_activated(int index)
{
    chooseStream(StreamChoice::record, index);
}

void DeviceStreamDetailView::on_cbVCAStream_activated(int index)
{
    chooseStream(StreamChoice::vca, index);
}

void DeviceStreamDetailView::on_cxMulticastEnabled_clicked()
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_edStreamProfile_textEdited(const QString&)
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_edMaximumPanelWidth_valueChanged(int)
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_edMulticastPort_editingFinished()
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_cbResolution_activated(const QString&)
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_sbBandwidth_valueChanged(const QString&)
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_cbFramerate_activated(const QString&)
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_edPath_textChanged(const QString&)
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_sbGOV_valueChanged(const QString&)
{
    storeCurrentStream();
}

void DeviceStreamDetailView::on_sbBitrate_valueChanged(const QString&)
{
    storeCurrentStream();
}

void DeviceStreamDetailView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void DeviceStreamDetailView::retranslate()
{
    ui_->retranslateUi(this);
    for (int i = 0; i < ui_->lvDeviceStreams->count(); ++i) {
        ui_->lvDeviceStreams->item(i)->setText(streamName(i));
    }
    for (QComboBox* box : {ui_->cbCurrentStream, ui_->cbVCAStream}) {
        for (int i = 0; i < box->count(); ++i) {
            box->setItemText(i, streamName(i));
        }
    }
    if (ui_->lvDeviceStreams->currentRow() == 0) {
        const QSignalBlocker blocker(ui_->edStreamProfile);
        ui_->edStreamProfile->setText(tr("Default"));
    }
}

QString DeviceStreamDetailView::streamName(int index) const
{
    return QStringLiteral("%1 %2").arg(tr("Stream")).arg(index + 1);
}

DeviceStreamDetailView::StreamRecord* DeviceStreamDetailView::currentRecord()
{
    const int row = ui_->lvDeviceStreams->currentRow();
    if (row < 0 || row >= static_cast<int>(streams_.size())) {
        return nullptr;
    }
    return &streams_[static_cast<size_t>(row)];
}

void DeviceStreamDetailView::showRecord(int row)
{
    if (row < 0 || row >= static_cast<int>(streams_.size())) {
        return;
    }
    const StreamRecord record = streams_[static_cast<size_t>(row)];
    const bool first = row == 0;
    ui_->cxMulticastEnabled->setChecked(false);
    clearMulticastFields();
    clearProfileFields();
    clearStreamInfoFields();

    ui_->cxMulticastEnabled->setChecked(record.multicastEnabled);
    {
        const QSignalBlocker blocker(ui_->edMulticastAddress);
        ui_->edMulticastAddress->setText(QString::fromStdString(record.multicastAddress));
    }
    // The first stream cannot be disabled.
    ui_->frGeneral->setVisible(!first);
    ui_->cxEnabled->setChecked(record.enabled);

    const auto index = static_cast<size_t>(row);
    const bool hasResolutions = index < resolutionLists_.size() && resolutionLists_[index].count() > 0;
    ui_->frResolution->setVisible(hasResolutions);
    if (hasResolutions) {
        streamFillChoices(ui_->cbResolution, resolutionLists_[index], record.resolution);
    }
    ui_->frFramerate->setVisible(framerateShown_);
    // The choices are filled also while hidden, so that storing another field keeps the stream's frame rate.
    if (index < framerateLists_.size()) {
        streamFillChoices(ui_->cbFramerate, framerateLists_[index], record.framerate);
    }
    ui_->frPath->setVisible(pathShown_);
    {
        // Also while hidden, so that storing another field keeps the stream's path.
        const QSignalBlocker blocker(ui_->edPath);
        ui_->edPath->setText(QString::fromStdString(record.path));
    }
    ui_->frBandwidth->setVisible(bandwidthShown_);
    {
        const QSignalBlocker blocker(ui_->sbBandwidth);
        ui_->sbBandwidth->setMinimum(record.bandwidthMin);
        ui_->sbBandwidth->setMaximum(record.bandwidthMax);
        ui_->sbBandwidth->setValue(record.bandwidth);
    }
    ui_->frGOV->setVisible(record.gov > 0);
    {
        const QSignalBlocker blocker(ui_->sbGOV);
        ui_->sbGOV->setMinimum(record.govMin < 1 ? 1 : record.govMin);
        ui_->sbGOV->setMaximum(record.govMax < 1 ? kStreamGovMaximum : record.govMax);
        ui_->sbGOV->setValue(record.gov);
    }
    ui_->frBitrate->setVisible(record.bitrate > 0);
    {
        const QSignalBlocker blocker(ui_->sbBitrate);
        ui_->sbBitrate->setMinimum(record.bitrateMin < 1 ? 1 : record.bitrateMin);
        ui_->sbBitrate->setMaximum(record.bitrateMax < 1 ? kStreamBitrateMaximum : record.bitrateMax);
        ui_->sbBitrate->setValue(record.bitrate);
    }
    {
        const QSignalBlocker blocker(ui_->edStreamProfile);
        ui_->edStreamProfile->setText(first ? tr("Default") : QString::fromStdString(record.streamProfile));
    }
    if (record.multicastType == kStreamRtspAuto) {
        ui_->rbRTSPAuto->setChecked(true);
    } else if (record.multicastType == kStreamRtspManual) {
        ui_->rbRTSPManual->setChecked(true);
    } else if (record.multicastType == kStreamPassive) {
        ui_->rbPassive->setChecked(true);
    }
    // Not blocked: the port's change recomputes the states.
    ui_->edMulticastPort->setValue(record.multicastPort);
    {
        const QSignalBlocker blocker(ui_->edMaximumPanelWidth);
        ui_->edMaximumPanelWidth->setValue(record.maximumPanelWidth);
    }
    setFramesEnabled(record.enabled);
}

void DeviceStreamDetailView::storeCurrentStream()
{
    StreamRecord* record = currentRecord();
    if (record == nullptr) {
        return;
    }
    record->streamProfile = ui_->edStreamProfile->text().toStdString();
    record->enabled = ui_->cxEnabled->isChecked();
    record->multicastEnabled = ui_->cxMulticastEnabled->isChecked();
    record->multicastAddress = ui_->edMulticastAddress->address().toStdString();
    record->multicastPort = static_cast<uint16_t>(ui_->edMulticastPort->value());
    record->maximumPanelWidth = ui_->edMaximumPanelWidth->value();
    record->multicastType = currentMulticastType();
    // A stream without choices, or without a GOV or bit rate of its own, keeps what it has: the boxes then
    // hold no value of the stream's and would overwrite it.
    if (ui_->cbResolution->currentIndex() >= 0) {
        record->resolution = ui_->cbResolution->currentText().toStdString();
    }
    record->bandwidth = ui_->sbBandwidth->value();
    if (ui_->cbFramerate->currentIndex() >= 0) {
        record->framerate = ui_->cbFramerate->currentText().toStdString();
    }
    if (record->gov > 0) {
        record->gov = ui_->sbGOV->value();
    }
    if (record->bitrate > 0) {
        record->bitrate = ui_->sbBitrate->value();
    }
    record->path = ui_->edPath->text().toStdString();
    changed();
}

void DeviceStreamDetailView::synchroniseFlags()
{
    const int recorded = ui_->cbCurrentStream->currentIndex();
    const int analysed = ui_->cbVCAStream->currentIndex();
    for (size_t i = 0; i < streams_.size(); ++i) {
        streams_[i].record = static_cast<int>(i) == recorded;
        streams_[i].isVcaStream = static_cast<int>(i) == analysed;
    }
    changed();
}

void DeviceStreamDetailView::updateStates()
{
    ui_->frStreamInfo->setVisible(bandwidthShown_ || framerateShown_ || pathShown_);
    setEnabled(!streams_.empty());
    if (streams_.empty()) {
        return;
    }
    const bool dual = ui_->cbDualStreaming->isChecked();
    const bool first = ui_->lvDeviceStreams->currentRow() == 0;
    const bool ms = multiStreamingSupported_;
    const bool mc = multicastSupported_;
    ui_->cbDualStreaming->setEnabled(ms);
    ui_->frMulticast->setVisible(mc);
    ui_->cbCurrentStream->setEnabled(ms && dual);
    ui_->cbVCAStream->setEnabled(ms && dual);
    ui_->laStreamProfile->setEnabled(ms && streamProfileSupported_ && (dual || first));
    ui_->edStreamProfile->setEnabled(ms && streamProfileSupported_ && dual && !first);
    ui_->laMaximumPanelWidth->setEnabled(ms && dual && !first);
    ui_->edMaximumPanelWidth->setEnabled(ms && dual && !first);
    ui_->cxMulticastEnabled->setEnabled(mc && (dual || first));
    const bool multicastEditable = mc && (dual || first) && ui_->cxMulticastEnabled->isChecked();
    ui_->frMulticastType->setEnabled(multicastEditable);
    ui_->frMulticastAddress->setEnabled(multicastEditable);
    ui_->frMulticastPort->setEnabled(multicastEditable);
    const bool manualAddress = currentMulticastType() != kStreamRtspAuto;
    ui_->edMulticastAddress->setEnabled(manualAddress);
    ui_->edMulticastPort->setEnabled(manualAddress);
    ui_->laPath->setEnabled(pathShown_ && (dual || first));
    ui_->edPath->setEnabled(pathShown_ && (dual || first));
}

void DeviceStreamDetailView::updateMulticastTypeButtons()
{
    const int allowed = int(rtspAutoAllowed_) + int(rtspManualAllowed_) + int(passiveAllowed_);
    const bool choice = allowed >= 2;
    ui_->frMulticastType->setVisible(choice);
    ui_->rbRTSPAuto->setVisible(choice && rtspAutoAllowed_);
    ui_->rbRTSPManual->setVisible(choice && rtspManualAllowed_);
    ui_->rbPassive->setVisible(choice && passiveAllowed_);
}

void DeviceStreamDetailView::clearMulticastFields()
{
    {
        const QSignalBlocker blocker(ui_->edMulticastAddress);
        ui_->edMulticastAddress->clear();
        ui_->edMulticastAddress->setStyleSheet(QString());
    }
    const QSignalBlocker blocker(ui_->edMulticastPort);
    ui_->edMulticastPort->setValue(kStreamDefaultMulticastPort);
}

void DeviceStreamDetailView::clearProfileFields()
{
    {
        const QSignalBlocker blocker(ui_->edStreamProfile);
        ui_->edStreamProfile->clear();
    }
    const QSignalBlocker blocker(ui_->edMaximumPanelWidth);
    ui_->edMaximumPanelWidth->clear();
}

void DeviceStreamDetailView::clearStreamInfoFields()
{
    const QSignalBlocker resolution(ui_->cbResolution);
    const QSignalBlocker framerate(ui_->cbFramerate);
    const QSignalBlocker bandwidth(ui_->sbBandwidth);
    const QSignalBlocker gov(ui_->sbGOV);
    const QSignalBlocker bitrate(ui_->sbBitrate);
    const QSignalBlocker path(ui_->edPath);
    ui_->cbResolution->clear();
    ui_->cbFramerate->clear();
    ui_->sbBandwidth->clear();
    ui_->sbGOV->clear();
    ui_->sbBitrate->clear();
    ui_->edPath->clear();
}

void DeviceStreamDetailView::fillChoice(StreamChoice choice, int count, bool resetSelection)
{
    QComboBox* box = choice == StreamChoice::record ? ui_->cbCurrentStream : ui_->cbVCAStream;
    const QSignalBlocker blocker(box);
    const int previous = box->currentIndex();
    box->clear();
    for (int i = 0; i < count; ++i) {
        box->addItem(streamName(i));
    }
    int index = previous;
    if (resetSelection || previous == -1) {
        index = lastFlagged(choice);
        if (index == -1 && count > 0) {
            index = 0;
        }
    }
    box->setCurrentIndex(index < count ? index : -1);
}

int DeviceStreamDetailView::lastFlagged(StreamChoice choice) const
{
    for (int i = static_cast<int>(streams_.size()) - 1; i >= 0; --i) {
        const StreamRecord& record = streams_[static_cast<size_t>(i)];
        if (choice == StreamChoice::record ? record.record : record.isVcaStream) {
            return i;
        }
    }
    return -1;
}

void DeviceStreamDetailView::chooseStream(StreamChoice choice, int index)
{
    if (index >= 0 && index < static_cast<int>(streams_.size()) && !streams_[static_cast<size_t>(index)].enabled) {
        const char* use = choice == StreamChoice::record ? "record" : "VCA";
        streamWarning(std::string("Unable to set ") + use + " stream, Please enable stream " +
                      std::to_string(index + 1) + " first");
        QComboBox* box = choice == StreamChoice::record ? ui_->cbCurrentStream : ui_->cbVCAStream;
        const QSignalBlocker blocker(box);
        const int last = lastFlagged(choice);
        box->setCurrentIndex(last < box->count() ? last : -1);
    }
    synchroniseFlags();
}

void DeviceStreamDetailView::setFramesEnabled(bool enabled)
{
    ui_->frDualStreamSettings->setEnabled(enabled);
    ui_->frMulticast->setEnabled(enabled);
    ui_->frStreamInfo->setEnabled(enabled);
}

std::string DeviceStreamDetailView::normalisedMulticastType(const std::string& type) const
{
    if ((type == kStreamRtspAuto && rtspAutoAllowed_) || (type == kStreamRtspManual && rtspManualAllowed_) ||
        (type == kStreamPassive && passiveAllowed_)) {
        return type;
    }
    if (rtspAutoAllowed_) {
        return kStreamRtspAuto;
    }
    if (rtspManualAllowed_) {
        return kStreamRtspManual;
    }
    return kStreamPassive;
}

void DeviceStreamDetailView::changed()
{
    if (changed_) {
        vms_common::logger::guardedCall("Stream settings change callback", [this] { changed_(); });
    }
}
