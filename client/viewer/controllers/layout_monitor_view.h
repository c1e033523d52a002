// What the layout controller needs of a monitor that shows layouts: its kind, its flags, the layout it
// shows and, for a screen of this client, the window area the layout goes into. The monitors implement it;
// the full monitor interface of the layout container replaces it once that lands.
//
// UI thread only.
#pragma once

#include <string>

class QScrollArea;
class QWidget;
class TLayout;

namespace vms_common::network {
class TNVPacket;
}

class ILayoutMonitorView {
public:
    // 0 a screen of this client, 1 a decoder, 2 a monitor of another client, 3 a decoder without layouts.
    static constexpr int kLocalScreen = 0;
    static constexpr int kDecoder = 1;
    static constexpr int kRemoteClient = 2;
    static constexpr int kUnsupportedDecoder = 3;

    virtual ~ILayoutMonitorView() = default;
    virtual int kind() const = 0;
    virtual bool isActive() const = 0;
    virtual bool isSelected() const = 0;
    virtual bool isPrimary() const = 0;
    // Makes this the selected monitor (the monitor list clears the others' flag).
    virtual void select() = 0;
    // Written as "monitorId" into the audit lines.
    virtual std::string name() const = 0;
    // Identifies the monitor to the client that shows it.
    virtual std::string tag() const = 0;
    // To the decoder or the other client behind the monitor (kinds 1 and 2).
    virtual void send(const vms_common::network::TNVPacket& packet) = 0;
    // Not owned; null when the monitor shows none.
    virtual TLayout* layout() const = 0;
    virtual void setLayout(TLayout* layout) = 0;
    // The window's layout area and its scroll area; null for a monitor without a view.
    virtual QWidget* layoutContainer() const = 0;
    virtual QScrollArea* layoutScrollArea() const = 0;
    // The monitor's window; null when it has none.
    virtual QWidget* window() const = 0;
};
