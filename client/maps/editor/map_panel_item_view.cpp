/*
 * Carries mouse and keyboard action on the map scene into the bound controller's rows, and row
 * changes back into scene items. The scene's signals reach the slots with an item uid; a slot
 * looks the row up through itemCtrl() and then writes a member back or calls one of the owner's
 * callbacks. Placing an item adds a row, and the row's arrival in the proxy model draws it.
 * Selection runs both ways between the scene and the current uid, with signals blocked on the way
 * back to the scene.
 */
#include "client/maps/editor/map_panel_item_view.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/maps/scene/graphics_svg_item.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/text/text_conversions.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger_exception.h"
#include "ui_map_panel_item_view.h"

#include <QCursor>
#include <QDrag>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSizeF>
#include <QToolTip>

namespace {

// Registry kind of the map images, where a target's uid is turned into a name and checked for
// existence.
constexpr int kMapImageKind = 10;
// Registry kind of the devices, whose model supplies the text a dragged icon carries.
constexpr int kDeviceKind = 3;
// A new item covers this many view pixels, whatever the zoom.
constexpr double kNewItemPixels = 30.0;
// The "SubType" of a device icon among the map items.
constexpr int kDeviceIconSubType = 1;

}  // namespace

// A tool's name does three jobs: it is the button's icon name, the stem of the cursor picture and
// the value addItemAt chooses by. Renaming "iodevice" would therefore also change the icon type
// stored in new items; the button name serves just to find the widget in the form.
const std::vector<MapPanelItemView::Tool>& MapPanelItemView::tools()
{
    static const std::vector<Tool> list = {
        {"movetool", "pbMove"}, {"camera", "pbCamera"}, {"dome", "pbDome"},       {"intercom", "pbIntercom"},
        {"iodevice", "pbIO"},   {"status", "pbStatus"}, {"polygon", "pbPolygon"}, {"target", "pbTarget"},
    };
    return list;
}

// Ends with a slash because file names are appended directly: the tool "dome" gives
// ":/mapIcons/images/map icons/domeChecked.png".
const QString& MapPanelItemView::iconFolder()
{
    static const QString folder = QStringLiteral(":/mapIcons/images/map icons/");
    return folder;
}

MapPanelItemView::MapPanelItemView(QWidget* parent)
    : ClientMasterView(parent), ui(std::make_unique<Ui_MapPanelItemView>())
{
    ui->setupUi(this);
    // Both steps get their defaults here, so that an owner can replace them at any later time; an
    // emptied one is skipped where it would be called.
    runDrag = [](QDrag& drag, Qt::DropActions actions) { return drag.exec(actions); };
    showToolTip = [](const QString& text) { QToolTip::showText(QCursor::pos(), text); };
}

MapPanelItemView::~MapPanelItemView()
{
    // The buttons are the form's; the group lets go of them before they go. The scene's items go with the
    // graphics view after this object's members: their selection changes must not reach it any more.
    toolButtons.clear();
    disconnect(ui->graphicsView->scene(), nullptr, this, nullptr);
    disconnect(ui->graphicsView, nullptr, this, nullptr);
}

GraphicsMapView* MapPanelItemView::graphicsView() const
{
    return ui->graphicsView;
}

// Walks the proxy, not the source model, so that rows held back by the filter are not drawn.
// Nothing is removed from the scene here, and the number returned is the row count taken before
// the first item is added.
int MapPanelItemView::reloadItems()
{
    const int rows = proxyModel.rowCount();
    for (int row = 0; row < rows; ++row) {
        ui->graphicsView->addItem(proxyModel.index(row, 0), true);
    }
    return rows;
}

void MapPanelItemView::init()
{
    installEventFilter(this);
    initToolButtons();
    GraphicsMapView* view = ui->graphicsView;
    connect(view, &GraphicsMapView::mouseEntered, this, &MapPanelItemView::mouseEnteredGraphicsView);
    connect(view, &GraphicsMapView::mouseLeaved, this, &MapPanelItemView::mouseLeavedGraphicsView);
    connect(view, &GraphicsMapView::mousePressed, this, &MapPanelItemView::mousePressedGraphicsView);
    // qOverload picks the form of the signal that carries the item's uid; the slots look the item
    // or row up by it and hold no item pointer. These are plain connections, so a second init()
    // would make each slot run twice per signal.
    connect(view, qOverload<const QString&>(&GraphicsMapView::iconHoverEntered), this,
            &MapPanelItemView::iconHoverEntered);
    connect(view, qOverload<const QString&>(&GraphicsMapView::targetHoverEntered), this,
            &MapPanelItemView::targetHoverEntered);
    connect(view, qOverload<const QString&>(&GraphicsMapView::iconDoubleClicked), this,
            &MapPanelItemView::iconDoubleClicked);
    connect(view, qOverload<const QString&>(&GraphicsMapView::targetDoubleClicked), this,
            &MapPanelItemView::targetDoubleClicked);
    connect(view, qOverload<const QString&>(&GraphicsMapView::polygonDoubleClicked), this,
            &MapPanelItemView::polygonDoubleClicked);
    connect(view, qOverload<const QString&>(&GraphicsMapView::handleItemDragged), this,
            &MapPanelItemView::handleItemDragged);
    connect(view, qOverload<const QString&, qreal>(&GraphicsMapView::handleItemRotated), this,
            &MapPanelItemView::handleItemRotated);
    connect(view, qOverload<const QString&, const QPolygonF&>(&GraphicsMapView::handleItemMoved), this,
            &MapPanelItemView::handleItemMoved);
    // selectionChanged belongs to the scene and has no argument, which is why the slot asks the
    // view for the selected uid.
    connect(view->scene(), &QGraphicsScene::selectionChanged, this, &MapPanelItemView::itemSelectionChanged);
}

void MapPanelItemView::initToolButtons()
{
    // Emptying the group first lets the method run again without entering a button twice.
    toolButtons.clear();
    for (const Tool& tool : tools()) {
        auto* button = findChild<QCustomMultiCheckButton*>(QString::fromLatin1(tool.button));
        // A tool whose button the form lacks is left out, and the others still work.
        if (button == nullptr) {
            continue;
        }
        const bool moveTool = QLatin1String(tool.button) == QLatin1String("pbMove");
        toolButtons.addButton(button, QString::fromLatin1(tool.name), !moveTool, false, false);
    }
    toolButtons.setIconFolder(iconFolder());
    toolButtons.setIconExtension(QStringLiteral(".png"));
    toolButtons.setButtonState(QStringLiteral("pbMove"), 1);
    restoreOverrideCursors();
}

// The cursor goes back together with the tool: the pointer may still be over the view, and without
// this the placing cursor would stay until it leaves.
void MapPanelItemView::selectMoveTool()
{
    toolButtons.setButtonState(QStringLiteral("pbMove"), 1);
    restoreOverrideCursors();
}

// The object name tells the move tool apart, while the icon name is what gets returned: with pbIO
// checked the result is "iodevice", with pbMove or no button it is empty.
QString MapPanelItemView::placingTool() const
{
    const QString button = toolButtons.checkedObjectName();
    if (button.isEmpty() || button == QLatin1String("pbMove")) {
        return QString();
    }
    return toolButtons.checkedIconName();
}

// The cast is made anew at each call, so a controller bound later is picked up at once. A null or
// differently typed controller gives null, which callers have to test.
QBaseConfigCtrl* MapPanelItemView::itemCtrl() const
{
    return dynamic_cast<QBaseConfigCtrl*>(configCtrl);
}

void MapPanelItemView::setModel(QAbstractItemModel* model)
{
    setSourceModel(qobject_cast<AbstractBaseModel*>(model));
}

// Answers from the scene's selection, not from the current uid: a uid that has no selected scene
// item counts as no current item.
bool MapPanelItemView::hasCurrentItem() const
{
    return ui->graphicsView->selectedItem() != nullptr;
}

// Hands out the whole itemsControls widget, the one showEvent hides outside setup mode, and not a
// single button.
QWidget* MapPanelItemView::addButton() const
{
    return ui->itemsControls;
}

QWidget* MapPanelItemView::copyButton() const
{
    return ui->copy;
}

QWidget* MapPanelItemView::removeButton() const
{
    return ui->remove;
}

void MapPanelItemView::on_remove_clicked()
{
    ClientMasterView::on_remove_clicked();
}

void MapPanelItemView::on_copy_clicked()
{
    ClientMasterView::on_copy_clicked();
}

void MapPanelItemView::itemSelectionChanged()
{
    vms_common::logger::guardedCall("MapPanelItemView::itemSelectionChanged", [this] {
        const QString uid = ui->graphicsView->selectedItemUid();
        setCurrentUid(uid);
        // Operating, the click that chose a camera's icon says at once which camera it is and how it is, as
        // hovering does after a while.
        QBaseConfigCtrl* ctrl = itemCtrl();
        if (!vms_common::kova_core_client::ClientEnvironment::instance().setupMode && ctrl != nullptr &&
            ctrl->data(uid, "SubType", false).toInt() == kDeviceIconSubType) {
            iconHoverEntered(uid);
        }
    });
}

void MapPanelItemView::currentUidChanged(const QString& previous, const QString& current)
{
    GraphicsMapView* view = ui->graphicsView;
    // After a click the scene already has this uid selected and nothing is done. The scene has to
    // follow when the uid was changed from elsewhere.
    if (view->selectedItemUid() != currentUid()) {
        // The scene follows without reporting back, so the change is not made a second time.
        const QSignalBlocker viewBlocker(view);
        const QSignalBlocker sceneBlocker(view->scene());
        view->selectItem(currentUid());
    }
    // Comes after the scene has followed, because hasCurrentItem() reads the scene's selection;
    // called earlier it would report the previous item. The blockers have ended with their block
    // by then, so the callback runs with signals on.
    if (selectedChanged) {
        selectedChanged(hasCurrentItem());
    }
    ClientMasterView::currentUidChanged(previous, current);
}

void MapPanelItemView::handleRowsInserted(const QModelIndex& /*parent*/, int start, int end)
{
    // The bounds are inclusive proxy rows: start 4 and end 6 add three items. This is also how an
    // item placed by addItemAt gets into the scene.
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = proxyModel.index(row, 0);
        if (index.isValid()) {
            ui->graphicsView->addItem(index, false);
        }
    }
    updateActions();
}

// Runs before the rows go, while their indexes can still be read to find the scene items.
// Afterwards the same row numbers would belong to other items or to none.
void MapPanelItemView::handleRowsAboutToBeRemoved(const QModelIndex& /*parent*/, int start, int end)
{
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = proxyModel.index(row, 0);
        if (index.isValid()) {
            ui->graphicsView->removeItem(index);
        }
    }
}

void MapPanelItemView::cellChanged(const QModelIndex& index)
{
    // Just a change of the device is passed on; edits of other columns, such as the "Points" and
    // "Angle" written by the mouse handlers, end here.
    if (!index.isValid() || index.column() != columnIndex(&proxyModel, std::string("DeviceUid"))) {
        return;
    }
    QBaseConfigCtrl* ctrl = itemCtrl();
    if (ctrl == nullptr || !deviceUidChanged) {
        return;
    }
    deviceUidChanged(ctrl->data(index, "Uid", false).toString(), ctrl->data(index, "DeviceUid", false).toString());
}

void MapPanelItemView::mousePressedGraphicsView(QMouseEvent* event)
{
    vms_common::logger::guardedCall("MapPanelItemView::mousePressedGraphicsView", [this, event] {
        const QString tool = placingTool();
        if (!tool.isEmpty()) {
            GraphicsMapView* view = ui->graphicsView;
            const QPointF scenePoint = view->mapToScene(event->pos());
            const QRectF area = view->sceneRect();
            if (scenePoint.x() < area.width() && scenePoint.y() < area.height()) {
                addItemAt(scenePoint, tool);
                // State 1 is the tool armed for one item, so the move tool comes back and the next
                // press places nothing. In the other armed state the tool stays for further
                // presses.
                if (toolButtons.checkedState() == 1) {
                    selectMoveTool();
                }
            }
        }
        // The owner hears of each press, whether or not an item was placed by it.
        if (graphicsViewPressed) {
            graphicsViewPressed(event);
        }
    });
}

void MapPanelItemView::addItemAt(const QPointF& scenePoint, const QString& toolName)
{
    // Adding needs the map item controller itself, not just its base; with another controller
    // bound the press adds nothing.
    auto* items = dynamic_cast<QMapItemConfigCtrl*>(configCtrl);
    if (items == nullptr) {
        return;
    }
    const QPolygonF square = ui->graphicsView->makeRegion(scenePoint, QSizeF(kNewItemPixels, kNewItemPixels), false);
    const QString points = polygonToText(square);
    if (toolName == QLatin1String("polygon")) {
        items->addPolygon(parentUid(), points);
    } else if (toolName == QLatin1String("target")) {
        items->addTarget(parentUid(), points);
    } else {
        // Any tool other than the two above becomes an icon whose type is the tool's name, for
        // example "camera" or "status". The scene is not touched here; handleRowsInserted draws
        // the new row.
        items->addIcon(parentUid(), toolName, points);
    }
}

// The cursor is set on entering the view, not when the button is pressed, and
// mouseLeavedGraphicsView takes it back. With the move tool the name is empty and the normal
// cursor stays.
void MapPanelItemView::mouseEnteredGraphicsView(QEvent* /*event*/)
{
    const QString tool = placingTool();
    if (!tool.isEmpty()) {
        pushOverrideCursor(iconFolder() + tool + QStringLiteral("Checked.png"));
    }
}

void MapPanelItemView::mouseLeavedGraphicsView(QEvent* /*event*/)
{
    restoreOverrideCursors();
}

void MapPanelItemView::keyPressEvent(QKeyEvent* event)
{
    // Escape ends here and does not reach the base class. Delete does so when an item is selected;
    // without a selection it is passed on like any other key.
    if (event->key() == Qt::Key_Escape) {
        selectMoveTool();
        return;
    }
    if (event->key() == Qt::Key_Delete && ui->graphicsView->selectedItem() != nullptr) {
        on_remove_clicked();
        return;
    }
    ClientMasterView::keyPressEvent(event);
}

// The empty body replaces the base handling. As Qt delivers mouse events accepted, a move also
// stops here instead of going up to the parent widget.
void MapPanelItemView::mouseMoveEvent(QMouseEvent* /*event*/)
{
}

void MapPanelItemView::showEvent(QShowEvent* /*event*/)
{
    // The mode is read at each show, so a switch made while the view is visible takes effect the
    // next time it is shown.
    const bool setupMode = vms_common::kova_core_client::ClientEnvironment::instance().setupMode;
    ui->itemsControls->setVisible(setupMode);
    if (setupMode) {
        refreshFilter();
    }
}

void MapPanelItemView::changeEvent(QEvent* event)
{
    // Renews the form's own texts. Texts made with tr() at the moment of use, like the tip of an
    // unset target, need nothing here.
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}

void MapPanelItemView::iconHoverEntered(const QString& uid)
{
    // The lookup may give nothing or an item of another class; the cast turns both into null.
    // itemSelectionChanged calls this too, so it must not assume that the pointer is hovering.
    auto* item = dynamic_cast<GraphicsSvgItem*>(ui->graphicsView->itemByUid(uid));
    if (itemCtrl() == nullptr || item == nullptr) {
        return;
    }
    const QString text = itemToolTipRequested ? itemToolTipRequested(uid).text : QString();
    showItemTip(*item, text);
}

void MapPanelItemView::showItemTip(QGraphicsItem& item, const QString& text)
{
    // A pointer resting on the view brings the scene's own tip request about a second in, which hides the
    // tip shown unless the item under the pointer has one: the item keeps the text it was shown with.
    item.setToolTip(text);
    if (showToolTip) {
        showToolTip(text);
    }
}

void MapPanelItemView::targetHoverEntered(const QString& uid)
{
    QBaseConfigCtrl* ctrl = itemCtrl();
    auto* item = dynamic_cast<GraphicsSvgItem*>(ui->graphicsView->itemByUid(uid));
    if (ctrl == nullptr || item == nullptr) {
        return;
    }
    const QString targetUid = ctrl->data(uid, "TargetUid", false).toString();
    // The name stays empty when the map image controller is not registered; an empty text hides
    // the tip under the default showToolTip.
    QString name;
    if (targetUid.isEmpty()) {
        name = tr("No target selected");
    } else if (QBaseConfigCtrl* images = ConfigCtrlRegistry::instance().controller(kMapImageKind)) {
        name = images->data(targetUid, "Name", false).toString();
    }
    showItemTip(*item, name);
}

void MapPanelItemView::iconDoubleClicked(const QString& uid)
{
    QBaseConfigCtrl* ctrl = itemCtrl();
    if (ctrl == nullptr) {
        return;
    }
    const int deviceId = ctrl->data(uid, "DeviceId", false).toInt();
    // The server id is read as text and parsed to 64 unsigned bits, since toInt(), as used for the
    // device id, could not hold a large one.
    const std::uint64_t serverId = kova::strToUInt64(ctrl->data(uid, "ServerId", false).toString().toStdString());
    if (deviceOpenRequested) {
        deviceOpenRequested(serverId, deviceId);
    }
}

void MapPanelItemView::targetDoubleClicked(const QString& uid)
{
    QBaseConfigCtrl* ctrl = itemCtrl();
    if (ctrl == nullptr) {
        return;
    }
    const QString targetUid = ctrl->data(uid, "TargetUid", false).toString();
    if (targetUid.isEmpty()) {
        return;
    }
    // The target's map may have been deleted since it was chosen, so its uid has to be found among
    // the images before the owner is asked to switch to it.
    QBaseConfigCtrl* images = ConfigCtrlRegistry::instance().controller(kMapImageKind);
    if (images == nullptr || !images->index(targetUid, "Uid", false).isValid()) {
        return;
    }
    if (targetRequested) {
        targetRequested(targetUid);
    }
}

void MapPanelItemView::polygonDoubleClicked(const QString& uid)
{
    QBaseConfigCtrl* ctrl = itemCtrl();
    // Without a callback the stored macro stays as it is; past this point whatever comes back
    // overwrites it.
    if (ctrl == nullptr || !polygonMacroRequested) {
        return;
    }
    const QString name = ctrl->data(uid, "Name", false).toString();
    const QString macroUid = ctrl->data(uid, "MacroUid", false).toString();
    // The two-argument arg() fills both places in one pass, so a panel name that itself contains
    // "%2" is left intact. Panel "Hall" and polygon "Gate" give "Hall.Gate".
    const std::string macroName = QStringLiteral("%1.%2").arg(panelName, name).toUtf8().toStdString();
    const QString chosen = polygonMacroRequested(macroName, macroUid);
    ctrl->setData(uid, "MacroUid", chosen, false, false);
}

void MapPanelItemView::handleItemDragged(const QString& uid)
{
    QBaseConfigCtrl* ctrl = itemCtrl();
    if (ctrl == nullptr) {
        return;
    }
    // Without a callback the state is Unknown, which lets the drag go ahead with an empty label.
    const ToolTip tip = itemToolTipRequested ? itemToolTipRequested(uid) : ToolTip();
    // Decided on the owner's answer, not on its text, which is translated in a context of its own.
    if (tip.state == DeviceState::NoDevice || tip.state == DeviceState::NoAccess) {
        return;
    }
    QModelIndex deviceIndex;
    const QString deviceUid = ctrl->data(uid, "DeviceUid", false).toString();
    if (QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(kDeviceKind)) {
        deviceIndex = devices->index(deviceUid, "Uid", false);
    }
    auto label = std::make_unique<QLabel>(tip.text);
    auto* mime = new QMimeData;
    // A device that cannot be found leaves the mime data empty, yet the drag still runs.
    // mimeData() returns a new object that the caller owns, so it is held in a unique_ptr and its
    // text is copied out.
    if (deviceIndex.isValid() && deviceIndex.model() != nullptr) {
        const std::unique_ptr<QMimeData> deviceMime(deviceIndex.model()->mimeData({deviceIndex}));
        if (deviceMime) {
            mime->setText(deviceMime->text());
        }
    }
    // The drag belongs to its source, the label, which goes once the drag has ended.
    auto* drag = new QDrag(label.get());
    drag->setMimeData(mime);
    if (runDrag) {
        // The label, the drag and its mime data exist until this method returns; a replacement for
        // runDrag must finish with them during the call.
        runDrag(*drag, Qt::MoveAction);
    }
}

void MapPanelItemView::handleItemRotated(const QString& uid, double angle)
{
    if (QBaseConfigCtrl* ctrl = itemCtrl()) {
        ctrl->setData(uid, "Angle", angle, false, false);
    }
}

void MapPanelItemView::handleItemMoved(const QString& uid, const QPolygonF& polygon)
{
    if (QBaseConfigCtrl* ctrl = itemCtrl()) {
        // Uses the same text form as addItemAt, so moved and newly placed items store their
        // outlines alike.
        ctrl->setData(uid, "Points", polygonToText(polygon), false, false);
    }
}
