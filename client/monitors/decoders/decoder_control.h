// The control of the hardware decoders in live mode: the operator picks a decoder, sets the layout of its
// first monitor (1, 4 or 9 viewports) and drops cameras onto its viewports, which gives the decoder those
// cameras' stream addresses. The decoders are the monitors of the decoder kind (3); the cameras are the
// devices of the connected servers that have a stream address.
//
//   PelmarDecoderControl control;
//   control.init();
//   control.setDecoders(monitors.monitors());
//   control.setDevices(deviceNames);
//   control.showIn(primaryWindow);       // over the primary monitor's window
//   control.selectDecoder("Hall");       // reads the decoder's layout
//
// UI thread only. The REST calls run on the control's worker thread (decoder_worker.h): the UI never waits
// for a decoder. While they run the view says it waits for the decoder and its layout buttons are off; a
// decoder that did not answer is said so, and its grid is emptied.
#pragma once

#include "client/monitors/decoders/decoder_main_view.h"
#include "client/monitors/decoders/decoder_models.h"
#include "client/monitors/decoders/decoder_rest_client.h"
#include "client/monitors/decoders/decoder_worker.h"
#include "common/base/lists/typed_list.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class BasicLayoutPanelView;
class ILayoutMonitorView;

namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}

namespace decoder {

using DeviceNames = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;

class DecoderCtrl {
public:
    void attachView() { model.addView(comboBox); }
    // The first decoder of that name (the current one from now on); none when there is none.
    std::optional<Decoder> findByName(const std::string& name) { return findDecoder({name, std::string()}); }
    // The first decoder of the query's address, else of its name.
    std::optional<Decoder> findDecoder(const Decoder& query);
    // The monitors of the decoder kind, in list order; the first is current.
    void setDecoders(const std::vector<ILayoutMonitorView*>& monitors);

    DecoderComboBox* comboBox = nullptr;  // Not owned.
    DecoderModel model;
};

class LayoutCtrl {
public:
    // The view's drops go to setViewPort; the view shows the model.
    void init();
    // The grid of n x n at once, and to the decoder; then what the decoder reports.
    void setLayout(int dimension);
    // The camera's stream address to that viewport, then what the decoder reports.
    void setViewPort(int index, const std::string& name, const std::string& streamUri);
    // What the decoder reports, read anew.
    void refresh();
    // On the UI thread with each report the decoder gave (answered or not).
    std::function<void(const LayoutReport& report)> onReport;

    LayoutView* view = nullptr;  // Not owned.
    LayoutModel model;
    RestWorker* worker = nullptr;  // Not owned.

private:
    void submit(RestWorker::Job job);
};

class DeviceCtrl {
public:
    void attachView() { model.addView(list); }
    // The devices with a stream address, in list order; notifies.
    void setDevices(const DeviceNames& names);

    DeviceModel model;
    DeviceListWidget* list = nullptr;  // Not owned.
};

}  // namespace decoder

class PelmarDecoderControl {
public:
    // The view is made hidden, without a parent.
    PelmarDecoderControl();
    ~PelmarDecoderControl();
    PelmarDecoderControl(const PelmarDecoderControl&) = delete;
    PelmarDecoderControl& operator=(const PelmarDecoderControl&) = delete;

    // Connects the view with the three controllers.
    void init();
    // The decoder of that address, or without one the first of that name: the REST client's host (a new
    // login) and its layout read; none: no change.
    void selectDecoder(const std::string& name, const std::string& address = std::string());
    // Over the window's layout area below its monitor bar, the window's size; null hides the view and takes
    // it out of its window.
    void showIn(BasicLayoutPanelView* window);
    void setDecoders(const std::vector<ILayoutMonitorView*>& monitors) { decoders_.setDecoders(monitors); }
    void setDevices(const decoder::DeviceNames& names) { devices_.setDevices(names); }

    DecoderMainView* view() const { return view_.get(); }
    // Set up before the first request (port, credentials); the worker's thread uses it from then on.
    decoder::RestClient& restClient() { return worker_.client(); }
    // The address of the decoder steered now ("" before the first choice).
    const std::string& decoderHost() const { return host_; }
    // REST calls submitted whose answer has not come back.
    int pendingRequests() const { return worker_.pending(); }
    decoder::DecoderCtrl& decoders() { return decoders_; }
    decoder::LayoutCtrl& layout() { return layout_; }
    decoder::DeviceCtrl& devices() { return devices_; }

private:
    void showReport(const decoder::LayoutReport& report);
    void showBusy(bool busy);

    decoder::DecoderCtrl decoders_;
    decoder::LayoutCtrl layout_;
    decoder::DeviceCtrl devices_;
    std::string host_;
    // Before the view, after the models: it goes after the view and before the models its reports reach.
    decoder::RestWorker worker_;
    // Declared last so that it goes first: the models it observes outlive it.
    std::unique_ptr<DecoderMainView> view_;
};
