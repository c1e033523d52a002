// The base of every panel a layout places on a monitor (video, event, map, clock, button, audio, controls,
// timeline...): a widget placed by geometry with a name, a panel number and a 16-byte identity tag; its
// keys in the layouts ini ("Panel.<position>.<key>"); the edit-mode frame with icon, device caption and size
// grip; selection shown through the style sheet's "border" property; dragging, resizing and keyboard nudges
// through the layout's positioning rules; and scaling of its geometry while the layout is shown at another
// resolution. The layout learns what happens to the panel through the callbacks below; each is optional.
//
//   auto* panel = new SomePanelKind(container);
//   panel->canSelect = [&] { return layout.editMode(); };
//   panel->onSelected = [&](TfoViewerPanel* p) { layout.setSelectedPanel(p); };
//   panel->loadFromIni(ini, "Lobby", 3);             // keys "Panel.3.Name", "Panel.3.tag", ...
//
// In edit mode a left press selects the panel and starts a move, or a resize when it lies in the
// bottom-right 9 x 9 pixels; Ctrl with an arrow moves, Shift with an arrow resizes; Delete asks the layout to
// delete the panel. Outside edit mode a click selects the panel on release.
//
// UI thread only.
#pragma once

#include "client/viewer/panels/positioning_handler.h"
#include "client/widgets/base/custom_widget.h"

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class IMouseEvents;
class LayoutScaler;
class QFrame;
class QLabel;
class Ui_foViewerPanel;
class Ui_foViewerPanelSettings;

namespace kova {
class TIniFile;
}

// How a layout shown on another client's monitor hears the pointer actions of its panels.
class IRelayMouseEvents {
public:
    virtual ~IRelayMouseEvents() = default;
    virtual void relayMouseDown(const std::string& panelName, int x, int y) = 0;
    virtual void relayMouseMove(const std::string& panelName, int x, int y) = 0;
    virtual void relayMouseUp(const std::string& panelName, int x, int y) = 0;
    virtual void relayDoubleClick(const std::string& panelName, int x, int y) = 0;
    virtual void relayWheel(const std::string& panelName, int delta, int x, int y) = 0;
};

// The edges of other panels near a proposed rectangle, as the layout computes them (0: that edge does not
// snap).
using PanelSnapEdges = SnapEdges;

class TfoViewerPanel : public QCustomWidget {
    Q_OBJECT

public:
    using Tag = std::array<uint8_t, 16>;

    // Generates the tag from the system's random source (throws when that source fails) and builds the
    // edit frame, hidden, with the "false" border.
    explicit TfoViewerPanel(QWidget* parent = nullptr);
    ~TfoViewerPanel() override;
    TfoViewerPanel(const TfoViewerPanel&) = delete;
    TfoViewerPanel& operator=(const TfoViewerPanel&) = delete;

    // ---- Virtual operations of every panel kind
    virtual void deactivate() override {}
    // Empties onSelected, onSettingsChanged and onGeometryChanged.
    virtual void clearCallbacks();
    // Reads the "tag" key only; kinds that keep state in memory restore it by tag.
    virtual void loadTag(const kova::TIniFile& ini, const std::string& section, int index);
    // Reads "Name", "Id", "tag" and the geometry keys; clears the scaled state. Never throws: a failure is
    // logged and the keys read before it keep their effect.
    virtual void loadFromIni(kova::TIniFile& ini, const std::string& section, int index);
    // Writes "Left", "Top", "Width", "Height" (the unscaled geometry while scaled), "Type", "Name", "Id",
    // "tag". Never throws.
    virtual void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const;
    // The kind's display type code; 0 for the bare base.
    virtual int getPanelType() const { return 0; }
    // copyPlacement, then the name and the panel number.
    virtual void assignFrom(const TfoViewerPanel& other);
    virtual void setName(const std::string& value) { name = value; }
    // Shows the edit frame while on.
    virtual void setEditMode(bool on);
    // Whether the last placement through the positioning rules changed the panel.
    virtual bool getGridPosition() const { return placementChanged; }

    // ---- Selection and look
    void setSelected(bool on);
    // The "border" style property ("true"/"false"); when the layout lets the panel be selected, the size
    // grip shows with the "true" border.
    void setBorder(bool on);
    void setDeviceCaption(const std::string& text);
    std::string deviceCaption() const;
    // Shows ":/panels/images/panel icons/<fileName>" in the edit frame (nothing when there is no such image).
    void setIcon(const std::string& fileName);

    // ---- Identity
    // The tag as standard base64 with padding: 24 characters.
    QString getTagText() const;
    // Takes the stored tag only when it decodes to exactly 16 bytes; otherwise keeps the present one (false).
    bool setTagText(const std::string& text);

    // ---- Geometry
    void loadGeometry(const kova::TIniFile& ini, const std::string& section, int index);
    // Shows the geometry scaled by the scaler, remembering the unscaled one for saving.
    void scaleGeometry(const LayoutScaler& scaler);
    // Back to the stored geometry when scaled.
    void restoreUnscaledGeometry(const kova::TIniFile& ini, const std::string& section, int index);
    // Edit mode, selection, grid settings, size, position and device caption of the other panel.
    void copyPlacement(const TfoViewerPanel& other);

    PanelPositioningHandler positioning;
    IMouseEvents* mouseEvents = nullptr;  // Not owned.
    IRelayMouseEvents* relayMouseEvents = nullptr;  // Not owned.
    Tag tag{};
    int32_t id = 0;
    std::string layoutId;
    bool alwaysSelectable = false;
    bool resizing = false;
    bool selected = false;
    bool editMode = false;
    bool placementChanged = false;
    bool storedSelected = false;
    bool pressed = false;
    bool allowsMultiple = false;
    // The layout leaves the panel where it is when it raises its panels (a map under the others).
    bool skipRaise = false;
    // A click on one of the panel's children selects the panel (off for kinds whose children take the mouse).
    bool selectOnChildClick = true;
    std::string name;

    std::function<void()> onResized;
    std::function<void()> onDeleteRequested;
    std::function<bool()> canSelect;
    std::function<void(TfoViewerPanel*)> onSettingsChanged;
    std::function<void()> onGeometryChanged;
    std::function<void(TfoViewerPanel*)> onSelected;
    std::function<void(int)> onDragMove;
    std::function<void()> onDragEnd;
    std::function<PanelSnapEdges(QRect)> snapRect;

    QPoint pressPoint;
    QRect unscaledGeometry;  // left, top, width, height as stored in the ini
    bool scaled = false;

public slots:
    // For views inside the panel that swallow the mouse: runs the panel's press handling when the panel is
    // not selected yet, then emits mouseDown.
    virtual void mousePressed(QMouseEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Alignment to other panels is on whenever grid snapping is off.
    bool alignsToPanels() const { return !positioning.snapToGrid; }

    Ui_foViewerPanel* panelUi = nullptr;  // Owned.

private:
    void watchChild(QObject* child, bool add);
    // The edit-mode frame, built when edit mode first shows it: a live panel never shows it, and its seven
    // widgets are most of a panel's own building. It lies beneath the panel's other widgets and gets the
    // caption, icon and size grip given before.
    QFrame& settingsFrame();
    // The icon of iconFile_ into the edit-mode frame.
    void showIcon();

    Ui_foViewerPanelSettings* settingsUi_ = nullptr;  // Owned; null until settingsFrame.
    QFrame* settingsFrame_ = nullptr;  // Child of the panel.
    QString deviceCaption_;
    std::optional<std::string> iconFile_;
    bool sizeGripShown_ = false;
};
