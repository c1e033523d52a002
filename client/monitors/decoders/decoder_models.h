// The lists of the decoder control screen: the decoders that can be steered, the viewports of the chosen
// decoder's first monitor, and the cameras that can be dropped onto a viewport; and the moves of the layout
// between a decoder and the viewports' model. Each list notifies its views when it changes.
//
//   decoder::LayoutModel layout;
//   decoder::syncLayoutModel(client, layout);   // dimension 2: four viewports with the decoder's addresses
//   layout.setLayout(3);
//   decoder::pushLayoutKind(client, layout);    // kind 33 to monitor 0
//
// UI thread only; the moves block it for the REST calls they make.
#pragma once

#include "client/views/devices/decoder_device.h"
#include "common/base/models/generic_model.h"

#include <cstdint>
#include <string>
#include <vector>

struct Decoder {
    std::string name;
    // The decoder monitor's address: the REST client's host.
    std::string address;
};

// The decoders; `current` is the chosen one (-1: none).
class DecoderModel : public ryx::mvc::Model<Decoder> {
public:
    // The first decoder of the query's address, else (no address) of its name; an empty query finds none.
    // The current index becomes the position found or -1; notifies.
    void find(const Decoder& query);
    // No current decoder (or one past the end) and a list that is not empty: the first; notifies.
    void fixCurrent();
};

namespace decoder {

struct ViewPort {
    // The camera last dropped on it; empty after every synchronisation.
    std::string name;
    std::string connectionUri;
    // 0 to n * n - 1, row by row.
    int32_t index = 0;
};

class LayoutModel : public ryx::mvc::Model<ViewPort> {
public:
    // n * n empty viewports for a positive n, none otherwise; notifies.
    void setLayout(int32_t dimension);
    // The first viewport of the index takes name and address; no notification.
    void setViewPort(int32_t index, const std::string& name, const std::string& connectionUri);

    // -1 until synchronised and when the decoder did not answer; 0 for a layout kind the client does not
    // know; else 1, 2 or 3.
    int32_t dimension = -1;
};

using DeviceModel = ryx::mvc::Model<Device>;

class RestClient;

// The dimension of a decoder's layout kind: 11 is 1, 22 is 2, 33 is 3, anything else 0.
int32_t dimensionOfLayoutKind(int32_t kind);
// The layout kind written for a dimension; 0 for none of 1, 2, 3.
int32_t layoutKindOfDimension(int32_t dimension);

// The model's dimension as the layout kind of monitor 0; nothing for a dimension without a kind.
void pushLayoutKind(RestClient& client, const LayoutModel& layout);
// The connection address of the model's viewport at that position to viewport i of monitor 0; nothing for
// a position the model does not hold.
void pushViewPort(RestClient& client, const LayoutModel& layout, size_t position);
// What the decoder reports of its monitor 0: its layout's dimension and the address of each viewport.
struct LayoutReport {
    // The monitors request got a reply body.
    bool answered = false;
    // As LayoutModel::dimension: -1 when the decoder did not answer.
    int32_t dimension = -1;
    std::vector<std::string> connectionUris;
};

// The monitors, then the viewports of each, as the decoder reports them (REST calls: a thread that may wait
// for the decoder).
LayoutReport readLayoutReport(RestClient& client);
// The report into the model: its dimension, and each viewport's address (empty where none was reported);
// notifies. UI thread.
void applyLayoutReport(LayoutModel& layout, const LayoutReport& report);
// The two in one: the decoder's monitor 0 into the model.
void syncLayoutModel(RestClient& client, LayoutModel& layout);

}  // namespace decoder
