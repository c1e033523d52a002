// The VCA tab of the search layout: the recorded analytics alarms of one camera in a time range for one of
// the camera's rule sets, asked of the camera's own recording server (command 0x40030123); the server's
// "PelmarVCA" signals are the results, with the alarm's size and object life time as two more columns.
// Because the rule sets live on the camera, the tab holds the analytics rule-set editor: the camera's rule
// sets are listed on the form, and "Edit rule set" fine-tunes them in a modal dialog whose Save writes them
// back to the camera and whose Cancel reloads them.
//
//   CtrlSearchVca tab;                          // the client's editor; tests pass their own
//   tab.setServerList(&servers);                // cameras with "VcaActive", by display name
//   tab.loadOptions();                          // the preview draws the editor's shapes, read-only
//   tab.buildAndSendSearch();                   // device, range, the chosen rule set's file name
//   tab.handleReply(serverId, reply);           // the editor's HTTP replies, from the layout
//
// UI thread, except acceptsSignal (see CtrlSearchBasic).
#pragma once

#include "client/search/search_basic_view.h"
#include "client/search/search_tab.h"
#include "client/search/search_vca_editor.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class Ui_foKovaSearchVca;

inline constexpr uint32_t kVcaSearchCommand = 0x40030123;
inline constexpr uint32_t kVcaSearchDeviceField = 0x00110003;
inline constexpr uint32_t kVcaSearchTimeField = 0x40110004;
inline constexpr uint32_t kVcaSearchRuleSetField = 0x4011000F;

class TfoKovaSearchVca : public KovaSearchBasicViewWithVideo {
    Q_OBJECT

public:
    explicit TfoKovaSearchVca(QWidget* parent = nullptr);
    ~TfoKovaSearchVca() override;

    // The analytics panel (no media service until the tab hands one), in paVideo.
    void createPanel() override;
    QDateTimeEdit* startDateTimeEdit() const override;
    QDateTimeEdit* endDateTimeEdit() const override;
    QWidget* videoFrame() const override;
    QComboBox* deviceComboBox() const override;
    QComboBox* locationComboBox() const override;
    // Holds the editor's rule-set list.
    QWidget* ruleSetsFrame() const;

    Ui_foKovaSearchVca* widgets() const { return ui_; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cbLocationList_currentIndexChanged(int index);
    void on_cbDeviceList_currentIndexChanged(int index);

private:
    Ui_foKovaSearchVca* ui_;  // Owned.
};

class CtrlSearchVca : public CtrlSearchBasic {
public:
    // With the client's rule-set editor.
    CtrlSearchVca();
    // With this editor (not null).
    explicit CtrlSearchVca(std::unique_ptr<ISearchVcaEditor> editor);
    // The preview lets go of the editor's shapes, then the editor goes. The view stays with the host form's
    // tab widget; one never placed there goes with the tab.
    ~CtrlSearchVca() override;

    KovaSearchBasicView* view() override { return form_; }
    TfoKovaSearchVca* form() const { return form_; }
    ISearchVcaEditor& editor() { return *editor_; }

    // The base's, then the preview draws the editor's shapes read-only and follows the video status.
    void loadOptions() override;
    // Device, range and rule set to the camera's server; the sender's result. False, sending nothing, without
    // a camera or a sender.
    bool buildAndSendSearch() override;
    // The base's, then the editor sends through the list.
    void setServerList(ServerList* servers) override;
    // The server list's cameras with "VcaActive" (copies, sorted by display name); null without a list.
    DeviceList* deviceList() override;
    int typeMask() override { return 36; }
    // The preview's refresh, then the editor's.
    void refreshPanel() override;
    // Names exactly "PelmarVCA".
    bool acceptsSignal(const Signal& signal) override;
    // The base's texts, then "area" (a decimal integer, 0 when it is none) and "objectlifetime".
    void prepareResult(Signal& record) override;
    void setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService) override;
    // The base's, then, with a camera while the form is shown, the editor shows it and loads its rule sets.
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> showDevice(Device* device) override;
    // The preview drops its camera.
    void onViewHidden() override;

    // A recording server's HTTP reply for the editor; whether the editor took it.
    bool handleReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply);
    // The preview's status text: "ConnectionLost", "ServerConnectionLost" and "NoVideo" mean no video.
    void onPreviewStatus(const std::string& status);
    // The rule-set list's "Edit rule set": Save writes the rule sets to the camera, Cancel reloads them.
    void fineTune();
    // A change in the editor: Save becomes possible while the dialog is open.
    void onVcaChanged();

private:
    void setUp();

    QPointer<TfoKovaSearchVca> form_;
    std::unique_ptr<ISearchVcaEditor> editor_;
};
