// LayoutMonitorPlacement: which layout each monitor shows. The one way a monitor gets a layout (a layout is
// on at most one screen of this client, the decoder check may refuse, an audit line names the layout and the
// monitor), the layout's text sent on to a decoder or to another client's monitor, and the ways of choosing
// a layout for a monitor (by name, index, tag, a multi-layout's rows, the previous one).
//
//   LayoutMonitorPlacement placement(context, steps);
//   placement.showLayout(layout, monitor, true, true);   // checked against a decoder, monitor told
//   placement.selectLayout("Lobby");                      // on the selected (else the primary) monitor
//
// The layouts, the monitors and the owner's callbacks are the layout controller's members, read through the
// references of the context; reading the layouts and the timelines are its steps. UI thread only.
#pragma once

#include "client/viewer/layouts/layout_lists.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CameraSequences;
class ILayoutMonitorView;
class TLayout;
class TLayoutRemote;

namespace vms_common::kova_core_client {
class IMediaService;
class SourceUpdateGuard;
}  // namespace vms_common::kova_core_client

class LayoutMonitorPlacement {
public:
    // What the layout controller holds and the placement reads or changes (applyingCommand is set while a
    // command shows a layout).
    struct Context {
        const std::vector<ILayoutMonitorView*>& monitors;
        const LayoutList& layouts;
        const LayoutList& externalLayouts;
        const LayoutList& receivedLayouts;
        const std::unique_ptr<TLayoutRemote>& remoteLayout;
        TLayout*& lastLayout;
        bool& layoutsLoaded;
        bool& applyingCommand;
        const bool& editMode;
        const uint8_t& inputBlocked;
        const std::string& userName;
        const std::weak_ptr<vms_common::kova_core_client::IMediaService>& mediaService;
        CameraSequences& sequences;
        // The owner's callbacks (each may be empty).
        const std::function<void(const QString& text)>& showWarning;
        const std::function<void(TLayout* layout, ILayoutMonitorView* monitor, bool notify)>&
            onBeforeMonitorLayoutChange;
        const std::function<void(ILayoutMonitorView* monitor, bool byCommand)>& onMonitorLayoutChanged;
        const std::function<void(const std::string& name)>& onLayoutShown;
        const std::function<void(const std::string& layoutName)>& onLayoutChanged;
    };
    // The layout controller's own steps.
    struct Steps {
        std::function<void()> ensureLayoutsLoaded;
        std::function<void()> syncTimelines;
        std::function<ILayoutMonitorView*()> selectedMonitor;
        std::function<ILayoutMonitorView*()> primaryMonitor;
    };

    LayoutMonitorPlacement(Context context, Steps steps);

    // The one way a monitor gets a layout (or none): a layout is on at most one screen of this client, the
    // decoder check may refuse, and an audit line names the layout and the monitor. Showing the layout a
    // screen already shows does nothing. A decoder is sent the layout's decoder text (command 0x200C0002);
    // another client's monitor the layout's ini section, enciphered with the site key set (command
    // 0x400300F7 with the monitor's name; without a site key "no site key" is logged and nothing is sent).
    void showLayout(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify);
    // Gives the monitor its layout without the rules of showLayout.
    void setMonitorLayout(TLayout* layout, ILayoutMonitorView* monitor, bool notify);
    // Takes a screen's layout away: its sequences stop, its selection goes, it becomes invisible.
    void detachMonitorLayout(ILayoutMonitorView* monitor);
    // The layout whose panel selection is kept; the selection of the one before goes, unless a command
    // applies the change or the client option "KeepPanelSelection" is on.
    void setLastLayout(TLayout* layout);
    // The named layout (exactly; of the layouts text, else of the external layouts) on the selected monitor,
    // or on the primary one when none is selected and active; false when there is no such monitor or layout.
    bool selectLayout(const std::string& name);
    // index -1: the selected monitor. The monitor's active flag, or false when nothing was shown.
    bool showLayoutAt(TLayout* layout, bool checkDecoder, int monitorIndex);
    // Layout number index (modulo their number) on the selected monitor; nothing in edit mode, while
    // input is blocked or for a negative index.
    void showLayoutByIndex(int index);
    // The layout at that index of the layouts text's layouts, or of the external layouts.
    bool showListLayout(int layoutIndex, int monitorIndex);
    bool showExternalLayout(int layoutIndex, int monitorIndex);
    // A layout of the layouts text, found by its exact name, on the given monitor.
    void showNamedLayoutOn(ILayoutMonitorView* monitor, const std::string& name);
    // The monitor with that identifier (in use) shows the layout with that tag text (of the layouts text,
    // else of the external layouts); a monitor the remote layout is bound to keeps it as pending instead.
    void showLayoutOnNamedMonitor(const std::string& monitorIdentifier, const QString& layoutTag, bool checkDecoder);
    // The monitor with that tag (in use) shows the layout with that tag text, checked against a decoder.
    void showLayoutOnTaggedMonitor(const QString& monitorTag, const QString& layoutTag);
    // Layout names, one per monitor in monitor order (a multi-layout's views).
    void applyMultiLayout(const std::vector<std::string>& layoutNames);
    // Rows of a multi-layout configuration: each a monitor identifier and a layout tag text; a row with
    // either empty is left out.
    void applyMultiLayoutRows(const std::vector<std::pair<std::string, QString>>& rows);
    // The selected monitor's previous layout again when it still exists, else nothing on it.
    void showPreviousLayout();
    void clearAllMonitors();
    // Sends a decoder monitor its layout's text and reports the change.
    void sendLayoutToDecoder(ILayoutMonitorView* monitor);
    // Selects the monitor with an audit line naming its tag.
    void selectMonitor(ILayoutMonitorView* monitor);
    // The media service's source-update guard, held while what the monitors show changes; empty without a
    // media service.
    std::shared_ptr<vms_common::kova_core_client::SourceUpdateGuard> acquireSourceUpdateGuard();
    // The selected monitor keeps its layout as the one it returns to.
    void setOriginalLayout();

private:
    // The layout goes into the screen's window area and shows its panels; with notify the monitor's own
    // layout-changed reaction runs.
    void attachToScreen(ILayoutMonitorView* monitor, bool notify);
    // The layout's ini section, enciphered, to the other client (command 0x400300F7).
    void sendToRemoteClient(ILayoutMonitorView* monitor);
    // Asks another client's monitor for the layout it shows (command 0x400300FE).
    void requestActiveLayout(ILayoutMonitorView* monitor);
    // The layout with that tag text on the monitor, when the monitor is in use.
    void showTaggedLayoutOn(ILayoutMonitorView* monitor, const QString& layoutTag, bool checkDecoder);
    // A layout of the layouts text, then of the external layouts, with that tag text.
    TLayout* findLayoutByTag(const QString& tagText) const;
    // False after telling the operator: a decoder needs a layout with a live panel.
    bool decoderAccepts(TLayout* layout, ILayoutMonitorView* monitor);

    Context context_;
    Steps steps_;
};
