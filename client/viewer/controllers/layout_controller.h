// TCtrlLayout: the controller of the viewer's layouts. This part holds the layouts read from the operator's
// layouts text (which the user server stores), the layouts other controllers hand in, the two playback
// controllers and the camera sequences, and turns the layouts back into text for saving.
//
//   std::array<TCtrlPlayback, 2> playbacks;
//   TCtrlLayout layouts(playbacks);
//   layouts.setLayoutsText(userServerText);     // one ini section per layout, sorted by name
//   std::string text;
//   layouts.layoutsText(text);                  // what the owner stores on the user server
//
// A section that cannot be read as a layout is kept as it came and written back unchanged, so that saving
// never drops what this client could not read; the sections after it still load.
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout_lists.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kova {
class TIniFile;
}

class TCtrlLayout {
public:
    explicit TCtrlLayout(std::array<TCtrlPlayback, 2>& playbacks);
    virtual ~TCtrlLayout();
    TCtrlLayout(const TCtrlLayout&) = delete;
    TCtrlLayout& operator=(const TCtrlLayout&) = delete;

    // Reads every section of the layouts ini, sorted by name afterwards. Never throws: a section whose
    // layout cannot be made is kept as text (see keptSections).
    void loadLayouts();
    void ensureLayoutsLoaded();
    // The layouts ini takes the text as its whole content and the layouts are read again.
    void setLayoutsText(const std::string& text);
    // Every layout (its panels loaded first when they never were) in list order, then the kept sections
    // as they came; clears layoutsChanged.
    void layoutsText(std::string& out);
    // Stops the camera sequences and deletes the layouts of the layouts ini and the received ones.
    void clearLayouts();
    // The playback controller 0 or 1; null for any other index.
    TCtrlPlayback* getPlayback(int index);
    // The controller that serves a layout of that name ("Video Tags": the second).
    TCtrlPlayback& playbackForLayout(const std::string& layoutName);
    // Not owned; the owner wired it with the layout events before.
    void addExternalLayout(TLayout* layout);

    // The names of the sections kept as text, in file order.
    std::vector<std::string> keptSectionNames() const;

    // The layouts of the layouts ini; owned.
    LayoutList layouts{true};
    // Layouts restored from restore files or received from another client; owned.
    LayoutList receivedLayouts{true};
    // Layouts of other controllers; not owned.
    LayoutList externalLayouts{false};
    std::shared_ptr<kova::TIniFile> layoutsIni;
    CameraSequences sequences;
    bool layoutsLoaded = false;
    bool layoutsChanged = false;

protected:
    // A new layout for the section of that name, read from the layouts ini; may throw.
    virtual TLayout* createLayout(const std::string& name);

private:
    using KeptSection = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

    // The section's keys and values in key order.
    KeptSection keepSection(const std::string& name) const;

    std::array<TCtrlPlayback, 2>& playbacks_;
    // Sections that did not load, as they came, in file order.
    std::vector<KeptSection> kept_;
};
