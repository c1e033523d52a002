/*
 * Runs the analytics alarm search of one camera: the form supplies camera and time range, the
 * editor supplies the chosen rule set, and buildAndSendSearch packs them into one request to that
 * camera's server. The controller and the editor are tied by two callbacks set in setUp, while the
 * preview draws shapes that belong to the editor. That sharing fixes the order at both ends:
 * loadOptions hands the shapes over, and the destructor takes them back before the editor goes.
 * Matching signals come back through acceptsSignal, and prepareResult adds their extra columns.
 */
#include "client/search/search_vca_tab.h"

#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/drawing/bitmap_drawing.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger_check.h"

#include "ui_search_vca_form.h"

#include <QEvent>
#include <QLayout>

#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------------------
// TfoKovaSearchVca

TfoKovaSearchVca::TfoKovaSearchVca(QWidget* parent) : KovaSearchBasicViewWithVideo(parent), ui_(new Ui_foKovaSearchVca)
{
    // Has to come first: createPanel below puts the preview into paVideo's layout, which exists
    // only after this call.
    ui_->setupUi(this);
    name = kSearchViewVca;
    initDateTimeEdits();
    createPanel();
}

TfoKovaSearchVca::~TfoKovaSearchVca()
{
    // Frees only the struct of pointers; the widgets it names are children of the form and go with
    // it.
    delete ui_;
}

void TfoKovaSearchVca::createPanel()
{
    auto* vca = new TfoViewerPanelVca(nullptr);
    // The preview only shows the camera and its shapes: presses on its children and on the video do nothing.
    vca->selectOnChildClick = false;
    vca->mouseEnabled = false;
    // Adding it to the layout makes paVideo the parent, so the panel created without one is
    // deleted along with the form's children.
    ui_->paVideo->layout()->addWidget(vca);
    panel_ = vca;
}

QDateTimeEdit* TfoKovaSearchVca::startDateTimeEdit() const
{
    return ui_->dtStartDateTime;
}

QDateTimeEdit* TfoKovaSearchVca::endDateTimeEdit() const
{
    return ui_->dtEndDateTime;
}

QWidget* TfoKovaSearchVca::videoFrame() const
{
    return ui_->paVideo;
}

QComboBox* TfoKovaSearchVca::deviceComboBox() const
{
    return ui_->cbDeviceList;
}

QComboBox* TfoKovaSearchVca::locationComboBox() const
{
    return ui_->cbLocationList;
}

QWidget* TfoKovaSearchVca::ruleSetsFrame() const
{
    return ui_->wiRuleSets;
}

// Qt connects this slot by name inside setupUi, so renaming the combo box or the slot breaks the
// link without a compile error.
void TfoKovaSearchVca::on_cbLocationList_currentIndexChanged(int index)
{
    onLocationIndexChanged(index);
}

void TfoKovaSearchVca::on_cbDeviceList_currentIndexChanged(int index)
{
    onDeviceIndexChanged(index);
}

void TfoKovaSearchVca::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// CtrlSearchVca

namespace {

// The comparison is exact, so every other status, an empty one included, counts as video being
// there.
bool vcaSearchNoVideo(const std::string& status)
{
    return status == "ConnectionLost" || status == "ServerConnectionLost" || status == "NoVideo";
}

}  // namespace

CtrlSearchVca::CtrlSearchVca() : CtrlSearchVca(makeSearchVcaEditor())
{
}

CtrlSearchVca::CtrlSearchVca(std::unique_ptr<ISearchVcaEditor> editor)
    : form_(new TfoKovaSearchVca), editor_(std::move(editor))
{
    setUp();
}

void CtrlSearchVca::setUp()
{
    // With a null editor the setup ends here, without callbacks, rule-set list or connectView;
    // this is why the methods below test editor_ first.
    VEXOR_CHECK_OR_RETURN(editor_ != nullptr, );
    // Both callbacks are in place before init, so a change reported while the editor builds itself
    // already arrives. They capture this, and the destructor therefore clears them.
    editor_->onFineTune = [this] { fineTune(); };
    editor_->onChanged = [this] { onVcaChanged(); };
    editor_->init(form_->ruleSetsFrame());
    connectView();
}

CtrlSearchVca::~CtrlSearchVca()
{
    // form_ is a QPointer and turns null when the host's tab widget has already deleted the form.
    if (form_) {
        form_->clearCallbacks();
        if (auto* vca = dynamic_cast<TfoViewerPanelVca*>(form_->panel())) {
            // The shapes are the editor's, which goes now.
            vca->setVcaObjects(nullptr);
            vca->statusDisplay().onShownStatusChanged = nullptr;
        }
    }
    if (editor_) {
        editor_->onFineTune = nullptr;
        editor_->onChanged = nullptr;
    }
    // Reset by hand rather than left to member destruction, so that the editor goes before a form
    // deleted just below, whose frame holds its rule-set list.
    editor_.reset();
    // A form with a parent is deleted by that parent; deleting it here too would take it from
    // under the host.
    if (form_ && form_->parent() == nullptr) {
        delete form_.data();
    }
}

void CtrlSearchVca::loadOptions()
{
    CtrlSearchBasic::loadOptions();
    auto* vca = form_ ? dynamic_cast<TfoViewerPanelVca*>(form_->panel()) : nullptr;
    if (vca == nullptr || !editor_) {
        return;
    }
    vca->setVcaObjects(editor_->objects());
    vca->setEditable(false);
    if (const std::shared_ptr<IBitmapDrawing>& drawing = vca->drawing()) {
        drawing->setEditable(false);
    }
    // The preview's status is what switches the editor's video flag: "NoVideo" passes false to
    // setVideoAvailable, any text outside the three passes true.
    vca->statusDisplay().onShownStatusChanged = [this](const std::string& status) { onPreviewStatus(status); };
}

bool CtrlSearchVca::buildAndSendSearch()
{
    Device* device = form_ ? form_->selectedDevice() : nullptr;
    if (device == nullptr || !editor_) {
        return false;
    }
    const int32_t deviceId = device->id->getInteger();
    const std::pair<kova::TDateTime, kova::TDateTime> range = form_->dateTimeRange();
    // The two fields may be filled in either order: with 14:00 as start and 09:00 as end, earlier
    // becomes 09:00 and later 14:00.
    const double earlier = (range.second < range.first ? range.second : range.first).value();
    const double later = (range.second < range.first ? range.first : range.second).value();
    setSearchedSpan(range.first, range.second);
    // The file name with its terminating zero byte; one zero byte when no rule set is chosen.
    const std::string ruleSet = editor_->selectedRuleSetFileName();
    Packet packet(kVcaSearchCommand);
    packet.addField(kVcaSearchDeviceField, &deviceId, sizeof deviceId, vms_common::network::NVKind::Field);
    // Both times carry the same field id, so only their order in the packet tells them apart: the
    // earlier one goes first.
    packet.addField(kVcaSearchTimeField, &earlier, sizeof earlier, vms_common::network::NVKind::Field);
    packet.addField(kVcaSearchTimeField, &later, sizeof later, vms_common::network::NVKind::Field);
    // The size counts the zero byte: a name of 9 characters is sent as 10 bytes.
    packet.addField(kVcaSearchRuleSetField, ruleSet.c_str(), static_cast<int32_t>(ruleSet.size() + 1),
                    vms_common::network::NVKind::Field);
    return send(device->serverId, &packet);
}

void CtrlSearchVca::setServerList(ServerList* servers)
{
    CtrlSearchBasic::setServerList(servers);
    if (editor_) {
        editor_->setServerList(servers);
    }
}

CtrlSearchVca::DeviceList* CtrlSearchVca::deviceList()
{
    ServerList* servers = serverList();
    return servers != nullptr ? servers->GetVcaDeviceSettings() : nullptr;
}

void CtrlSearchVca::refreshPanel()
{
    CtrlSearchBasic::refreshPanel();
    if (editor_) {
        editor_->refreshPanel();
    }
}

bool CtrlSearchVca::acceptsSignal(const Signal& signal)
{
    return signal.text == "PelmarVCA";
}

void CtrlSearchVca::prepareResult(Signal& record)
{
    // The base's texts go first because display texts are appended in column order.
    CtrlSearchBasic::prepareResult(record);
    std::string area;
    std::string lifetime;
    const bool hasArea = record.getValue("area", area);
    const bool hasLifetime = record.getValue("objectlifetime", lifetime);
    // An area of 120 with life time 35 appends "120" and "35"; a life time alone appends an empty
    // text and "35"; with neither, nothing is appended.
    if (hasArea) {
        int value = 0;
        record.getInteger("area", value);
        record.addDisplayText(std::to_string(value));
    } else if (hasLifetime) {
        // Keeps the life time in its own column.
        record.addDisplayText(std::string());
    }
    if (hasLifetime) {
        record.addDisplayText(lifetime);
    }
}

void CtrlSearchVca::setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService)
{
    // The base gets a copy and the editor the moved original, so this order matters: after the
    // move the pointer is empty.
    CtrlSearchBasic::setMediaService(mediaService);
    if (editor_) {
        editor_->setMediaService(std::move(mediaService));
    }
}

std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> CtrlSearchVca::showDevice(Device* device)
{
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer = CtrlSearchBasic::showDevice(device);
    // With no camera or a hidden form the editor is left as it was, and no configuration is
    // loaded.
    if (device != nullptr && form_ && form_->isVisible() && editor_) {
        editor_->setDevice(device->serverId, device->id->getInteger(), true);
    }
    return viewer;
}

void CtrlSearchVca::onViewHidden()
{
    stopVideo();
}

bool CtrlSearchVca::handleReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply)
{
    return editor_ ? editor_->handleReply(serverId, reply) : false;
}

void CtrlSearchVca::onPreviewStatus(const std::string& status)
{
    if (editor_) {
        editor_->setVideoAvailable(!vcaSearchNoVideo(status));
    }
}

void CtrlSearchVca::fineTune()
{
    if (!editor_) {
        return;
    }
    // Blocks until the dialog closes; meanwhile onVcaChanged keeps running and enables Save on the
    // first change.
    if (editor_->runDialog()) {
        editor_->saveRuleSets();
    } else {
        editor_->reloadDevice();
    }
}

void CtrlSearchVca::onVcaChanged()
{
    // Changes reported while the dialog is closed are ignored here.
    if (editor_ && editor_->dialogVisible()) {
        editor_->setSaveEnabled(true);
    }
}
