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
// UI thread only; every REST call blocks it for at most the client's socket time-out.
#pragma once

#include "client/monitors/decoders/decoder_main_view.h"
#include "client/monitors/decoders/decoder_models.h"
#include "client/monitors/decoders/decoder_rest_client.h"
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
    // The grid of n x n to the decoder, then what the decoder reports.
    void setLayout(int dimension);
    // The camera's stream address to that viewport, then what the decoder reports.
    void setViewPort(int index, const std::string& name, const std::string& streamUri);

    LayoutView* view = nullptr;  // Not owned.
    LayoutModel model;
    RestClient* client = nullptr;  // Not owned.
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
    decoder::RestClient& restClient() { return client_; }
    decoder::DecoderCtrl& decoders() { return decoders_; }
    decoder::LayoutCtrl& layout() { return layout_; }
    decoder::DeviceCtrl& devices() { return devices_; }

private:
    decoder::DecoderCtrl decoders_;
    decoder::LayoutCtrl layout_;
    decoder::RestClient client_;
    decoder::DeviceCtrl devices_;
    // Declared last so that it goes first: the models it observes outlive it.
    std::unique_ptr<DecoderMainView> view_;
};
