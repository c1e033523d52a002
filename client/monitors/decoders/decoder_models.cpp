#include "client/monitors/decoders/decoder_models.h"

#include "client/monitors/decoders/decoder_rest_client.h"

#include <vector>

void DecoderModel::find(const Decoder& query)
{
    current = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        const bool match = !query.address.empty() ? items[i].address == query.address
                                                  : !query.name.empty() && items[i].name == query.name;
        if (match) {
            current = static_cast<int>(i);
            break;
        }
    }
    notifyViews();
}

void DecoderModel::fixCurrent()
{
    if ((current < 0 || static_cast<size_t>(current) >= items.size()) && !items.empty()) {
        current = 0;
    }
    notifyViews();
}

namespace decoder {

void LayoutModel::setLayout(int32_t n)
{
    dimension = n;
    items.clear();
    current = -1;
    if (n > 0) {
        for (int32_t i = 0; i < n * n; ++i) {
            ViewPort port;
            port.index = i;
            items.push_back(port);
        }
    }
    notifyViews();
}

void LayoutModel::setViewPort(int32_t index, const std::string& name, const std::string& connectionUri)
{
    for (ViewPort& port : items) {
        if (port.index == index) {
            port.name = name;
            port.connectionUri = connectionUri;
            return;
        }
    }
}

int32_t dimensionOfLayoutKind(int32_t kind)
{
    switch (kind) {
    case 11:
        return 1;
    case 22:
        return 2;
    case 33:
        return 3;
    default:
        return 0;
    }
}

int32_t layoutKindOfDimension(int32_t dimension)
{
    return dimension >= 1 && dimension <= 3 ? dimension * 11 : 0;
}

void pushLayoutKind(RestClient& client, const LayoutModel& layout)
{
    const int32_t kind = layoutKindOfDimension(layout.dimension);
    if (kind != 0) {
        client.setLayoutKind(0, kind);
    }
}

void pushViewPort(RestClient& client, const LayoutModel& layout, size_t position)
{
    if (position < layout.items.size()) {
        client.setViewPortUri(0, static_cast<int>(position), layout.items[position].connectionUri);
    }
}

LayoutReport readLayoutReport(RestClient& client)
{
    LayoutReport report;
    client.refreshMonitors();
    report.answered = client.monitorsAnswered();
    report.dimension = report.answered ? dimensionOfLayoutKind(client.monitor(0).layoutKind) : -1;
    client.refreshViewPorts();
    for (const RestViewPort& port : client.viewPorts(0)) {
        report.connectionUris.push_back(port.connectionUri);
    }
    return report;
}

void applyLayoutReport(LayoutModel& layout, const LayoutReport& report)
{
    layout.setLayout(report.dimension);
    for (size_t i = 0; i < layout.items.size(); ++i) {
        layout.items[i].connectionUri = i < report.connectionUris.size() ? report.connectionUris[i] : std::string();
    }
    layout.notifyViews();
}

void syncLayoutModel(RestClient& client, LayoutModel& layout)
{
    applyLayoutReport(layout, readLayoutReport(client));
}

}  // namespace decoder
