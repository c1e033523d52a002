// MapPanelItemView: the map item editor of one map panel. It shows the map items (kind 11) whose parent is
// the map image the panel shows, drawn on its GraphicsMapView above the image, and in setup mode offers a
// tool bar that places device icons, polygons and targets, copies and deletes the selected item; moves and
// turns made with the mouse are written at once into the map item controller's model, which is the only
// copy of the items.
//
//   MapPanelItemView editor;
//   editor.filterByParent = true;
//   editor.setConfigCtrl(configCtrlOfKind(11));
//   editor.targetRequested = [&](const QString& mapUid) { images.setCurrentUid(mapUid); };
//   editor.panelName = panelTag;
//   editor.init();
//   editor.setParentUid(mapUid);
//   editor.graphicsView()->setBackgroundImage(picture);
//   editor.reloadItems();
//
// The tool state lives in the button group: the first press on a placing tool arms it for one item
// ("Checked"), a second press for any number ("MultiChecked"); Escape or a placed single item brings the
// move tool back. Outside setup mode the tool bar is hidden, while hovering, double-clicks and drags of
// device icons still work. UI thread only; the callbacks run synchronously inside the slots.
#pragma once

#include "client/views/generic/client_master_view.h"
#include "client/widgets/buttons/multi_check_button.h"

#include <QPolygonF>
#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GraphicsMapView;
class QBaseConfigCtrl;
class QDrag;
class QEvent;
class QGraphicsItem;
class QKeyEvent;
class QMouseEvent;
class QShowEvent;
class Ui_MapPanelItemView;

class MapPanelItemView : public ClientMasterView {
    Q_OBJECT

public:
    // What the owner knows of an item's device when it is asked for the item's tool tip: a drag starts
    // only for a device the operator may see (or when nothing is known), whatever language the text is in.
    enum class DeviceState { Unknown, Found, NoDevice, NoAccess };
    struct ToolTip {
        QString text;
        DeviceState state = DeviceState::Unknown;
    };

    // The placing tools in group order: tool name (icon name and created kind) and button object name.
    struct Tool {
        const char* name;
        const char* button;
    };
    static const std::vector<Tool>& tools();
    static const QString& iconFolder();

    explicit MapPanelItemView(QWidget* parent = nullptr);
    ~MapPanelItemView() override;

    GraphicsMapView* graphicsView() const;
    // Adds every row of the view to the scene (legacy outlines converted); returns the number of rows.
    int reloadItems();
    // Installs the event filter, the tools (the move tool active) and the scene's connections. Once, after
    // the callbacks are set.
    void init() override;

    void setModel(QAbstractItemModel* model) override;
    bool hasCurrentItem() const override;
    QWidget* addButton() const override;
    QWidget* copyButton() const override;
    QWidget* removeButton() const override;

    // The name of the map panel that shows the editor; polygons ask for the macro "<panelName>.<name>".
    QString panelName;

    // Set by the owner; an empty one is skipped.
    std::function<void(bool itemSelected)> selectedChanged;
    std::function<void(std::uint64_t serverId, int deviceId)> deviceOpenRequested;
    std::function<void(const QString& targetMapUid)> targetRequested;
    // Returns the macro uid to store in the polygon (also when empty).
    std::function<QString(const std::string& macroName, const QString& macroUid)> polygonMacroRequested;
    std::function<ToolTip(const QString& itemUid)> itemToolTipRequested;
    std::function<void(const QString& itemUid, const QString& deviceUid)> deviceUidChanged;
    std::function<void(QMouseEvent* event)> graphicsViewPressed;

    // Seams of the modal steps, so that tests run them without nested event loops: the drag of a device
    // icon with its supported actions (QDrag::exec by default) and the tool tip at the cursor (QToolTip by
    // default; an empty text hides it).
    std::function<Qt::DropAction(QDrag& drag, Qt::DropActions actions)> runDrag;
    std::function<void(const QString& text)> showToolTip;

public slots:
    void on_remove_clicked() override;
    void on_copy_clicked() override;
    void itemSelectionChanged();
    void iconHoverEntered(const QString& uid);
    void targetHoverEntered(const QString& uid);
    void iconDoubleClicked(const QString& uid);
    void targetDoubleClicked(const QString& uid);
    void polygonDoubleClicked(const QString& uid);
    void handleItemDragged(const QString& uid);
    void handleItemRotated(const QString& uid, double angle);
    void handleItemMoved(const QString& uid, const QPolygonF& polygon);
    void mouseEnteredGraphicsView(QEvent* event);
    void mouseLeavedGraphicsView(QEvent* event);
    void mousePressedGraphicsView(QMouseEvent* event);

protected slots:
    void handleRowsInserted(const QModelIndex& parent, int start, int end) override;
    void handleRowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void cellChanged(const QModelIndex& index) override;
    void currentUidChanged(const QString& previous, const QString& current) override;

private:
    void initToolButtons();
    void selectMoveTool();
    // The active tool's name when it places items; empty for the move tool or no tool.
    QString placingTool() const;
    void addItemAt(const QPointF& scenePoint, const QString& toolName);
    // The bound controller as the map item controller's base; null without one.
    QBaseConfigCtrl* itemCtrl() const;
    // Shows the item's tip and gives the item that text, so the tip stays while the pointer rests on it.
    void showItemTip(QGraphicsItem& item, const QString& text);

    std::unique_ptr<Ui_MapPanelItemView> ui;
    QCustomMultiCheckButtonGroup toolButtons;
};
