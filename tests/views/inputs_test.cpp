// The small input widgets of the forms: the key-press filter, the draggable list and tree (what their drags
// carry), the IPv4 address edit, the generated-password dialog, and the device list rows on screen.
#include "client/views/inputs/device_list_box_item.h"
#include "client/views/inputs/draggable_widgets.h"
#include "client/views/inputs/generate_password_view.h"
#include "client/views/inputs/ip_address_edit.h"
#include "client/views/inputs/key_press_events.h"
#include "client/widgets/base/drag_exec.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/views/views_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDrag>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A list view that counts the key events it handles itself.
class InputsKeyCountingList : public QListView {
public:
    // A key that an event filter consumes does not reach these handlers, so the counts tell
    // consumed keys from those passed on.
    int presses = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        QListView::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        ++releases;
        QListView::keyReleaseEvent(event);
    }
};

void inputsSendKey(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   bool autoRepeat = false)
{
    // sendEvent() delivers at once, through the installed event filters, and does not take
    // ownership, so the event can live on the stack.
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(widget, &event);
}

// Mouse events as the window system delivers them to an item view: on its viewport.
void inputsMouse(QAbstractItemView& view, QEvent::Type type, QPoint position, Qt::MouseButton button,
                 Qt::MouseButtons buttons)
{
    // The position is in viewport coordinates, the same that visualItemRect() and itemAt() use, so
    // the tests can pass those results straight on.
    QWidget* viewport = view.viewport();
    QMouseEvent event(type, position, viewport->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Stands in for the platform's drag loop and keeps what each drag carried.
class InputsDrags {
public:
    InputsDrags()
    {
        // QDrag::exec() would wait in the platform's drag loop for a real pointer. The runner
        // takes its place, notes the content and reports a finished copy.
        widgets::setDragRunner([this](QDrag& drag, Qt::DropActions, Qt::DropAction) {
            const QMimeData* mime = drag.mimeData();
            Seen seen;
            seen.text = mime->text();
            seen.hasText = mime->hasText();
            // Copies the data out while the drag still exists, because the mime data belongs to
            // it. Of the formats other than plain text the last one is kept; the drags in these
            // tests are checked for one.
            for (const QString& format : mime->formats()) {
                if (format != QLatin1String("text/plain")) {
                    seen.format = format;
                    seen.bytes = mime->data(format);
                }
            }
            drags.push_back(seen);
            return Qt::CopyAction;
        });
        // The distance is a setting of the whole application, so the old value is kept and put
        // back by the destructor. With 5, a drag starts at the same movement on each platform.
        previousDistance_ = QApplication::startDragDistance();
        QApplication::setStartDragDistance(5);
    }
    ~InputsDrags()
    {
        // The runner captures this object, so it has to be taken out before the object is gone.
        widgets::setDragRunner(nullptr);
        QApplication::setStartDragDistance(previousDistance_);
    }
    struct Seen {
        QString text;
        // Tells a drag with an empty text from a drag with no text at all.
        bool hasText = false;
        QString format;
        QByteArray bytes;
    };
    std::vector<Seen> drags;

private:
    int previousDistance_ = 10;
};

class InputsTest : public ::testing::Test, protected views_test::WithApp {};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Key-press dispatch

TEST_F(InputsTest, KeyPressEventsRunTheirHandlersAndKeepTheKeys)
{
    InputsKeyCountingList list;
    KeyPressEvents keys;
    std::vector<int> handled;
    keys.handlers[Qt::Key_Return] = [&](int key) { handled.push_back(key); };
    // The list passes its events to the filter first. Qt forgets a filter that is destroyed, so
    // the order in which the two locals go does not matter.
    list.installEventFilter(&keys);

    inputsSendKey(&list, QEvent::KeyPress, Qt::Key_Return);
    EXPECT_EQ(handled, std::vector<int>{Qt::Key_Return});
    EXPECT_EQ(list.presses, 0) << "the list does not see a handled key";
    inputsSendKey(&list, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(list.releases, 1) << "releases pass";

    // Qt has separate codes for Return and the keypad's Enter, so a form that wants both has to
    // register a handler for each.
    inputsSendKey(&list, QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(list.presses, 1) << "the keypad's Enter is another key";
    inputsSendKey(&list, QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(handled.size(), 2u) << "modifiers are not looked at";
    inputsSendKey(&list, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, true);
    inputsSendKey(&list, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, true);
    // One plain press, one with Shift and two repeats make four; the list's own count stays at 1,
    // from the keypad's Enter.
    EXPECT_EQ(handled.size(), 4u) << "each repeated press runs the handler";
    EXPECT_EQ(list.presses, 1);
}

// A handler or callback that throws is stopped in the event handler that ran it (logged), and the event it
// answered still counts as handled.
TEST_F(InputsTest, ThrowingHandlersStayInsideTheirEventHandlers)
{
    vexor::test::ScopedLogCapture log;
    InputsKeyCountingList keyList;
    KeyPressEvents keys;
    // Qt does not support exceptions passing through its event delivery, so the filter has to
    // catch this one itself.
    keys.handlers[Qt::Key_Return] = [](int) { throw std::runtime_error("key handler broke"); };
    keyList.installEventFilter(&keys);
    inputsSendKey(&keyList, QEvent::KeyPress, Qt::Key_Return);
    // The handler failed, but the key still counts as handled, so the list does not act on it as
    // well.
    EXPECT_EQ(keyList.presses, 0);
    EXPECT_TRUE(log->contains("error", "failed with exception: key handler broke"));

    DraggableListWidget list;
    list.resize(200, 200);
    list.show();
    list.emptyAreaDoubleClick = true;
    // The list has no items, so any position in it is empty space and the double click below
    // reaches this callback.
    list.emptyAreaCallback = [] { throw std::runtime_error("empty area broke"); };
    QSignalSpy doubleClicked(&list, &QAbstractItemView::doubleClicked);
    inputsMouse(list, QEvent::MouseButtonDblClick, QPoint(100, 180), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(log->contains("error", "failed with exception: empty area broke"));
    EXPECT_EQ(doubleClicked.count(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Draggable list

TEST_F(InputsTest, ListDragCarriesTheSelectedItemsData)
{
    InputsDrags drags;
    DraggableListWidget list;
    list.mimeType = "text/x-ryx-users";
    // A press on a selected item keeps the selection, so that it can be dragged.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setDragDropMode(QAbstractItemView::DragOnly);
    for (const char* data : {"a;b", "c"}) {
        // Giving the list as parent both appends the item and hands it over to the list. The data
        // in Qt::UserRole is what the drag carries.
        auto* item = new QListWidgetItem(QString::fromLatin1(data), &list);
        item->setData(Qt::UserRole, QString::fromLatin1(data));
    }
    list.resize(200, 200);
    list.show();
    list.item(0)->setSelected(true);
    list.item(1)->setSelected(true);
    // Taken after show(), when the list has its final size.
    const QPoint at = list.visualItemRect(list.item(0)).center();

    inputsMouse(list, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    inputsMouse(list, QEvent::MouseMove, at + QPoint(3, 1), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(drags.drags.empty()) << "4 pixels are below the distance of 5";
    inputsMouse(list, QEvent::MouseMove, at + QPoint(3, 2), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(drags.drags.size(), 1u) << "3 right and 2 down count 5";
    EXPECT_EQ(drags.drags[0].format, QStringLiteral("text/x-ryx-users"));
    // The items are joined with ";", so a ";" inside an item has to be escaped to keep the borders
    // clear: "a;b" becomes "a%3Bb", and with "c" the bytes are "a%3Bb;c".
    EXPECT_EQ(drags.drags[0].bytes, QByteArray("a%3Bb;c"));

    // Without the left button, or while dragging is off, moves stop at the list.
    list.setMouseTracking(true);
    // Item views send entered() for moves over an item while mouse tracking is on, so a count of
    // zero shows that the move was not passed on to the base class.
    QSignalSpy entered(&list, &QAbstractItemView::entered);
    inputsMouse(list, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(entered.count(), 0);
    // In this mode the list accepts drops but starts no drags. The move of 20 is far above the
    // distance of 5, and the number of drags still stays at 1.
    list.setDragDropMode(QAbstractItemView::DropOnly);
    inputsMouse(list, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    inputsMouse(list, QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(drags.drags.size(), 1u);

    // A press on empty space leaves the moves to the list's rubber band.
    list.setDragDropMode(QAbstractItemView::DragOnly);
    const QPoint empty(100, 180);
    // Makes sure that the spot is empty; otherwise the press below would begin a normal item drag.
    ASSERT_EQ(list.itemAt(empty), nullptr);
    inputsMouse(list, QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
    inputsMouse(list, QEvent::MouseMove, empty - QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(drags.drags.size(), 1u);
    // Ends the press, so that the list is not left in the middle of a selection.
    inputsMouse(list, QEvent::MouseButtonRelease, empty - QPoint(0, 40), Qt::LeftButton, Qt::NoButton);
}

TEST_F(InputsTest, DeviceListDragNamesTheCurrentRowsDevice)
{
    InputsDrags drags;
    DraggableListWidget list;
    list.mimeType = kDraggableDeviceMimeType;
    list.setDragDropMode(QAbstractItemView::DragOnly);
    const auto camera = views_test::camera(12, 5, "Gate north", "uid-5");
    auto* withDevice = new TfrDeviceListBoxItem;
    // The row gets a raw pointer; the local camera keeps the device alive while the drags read it.
    withDevice->deviceSettings = camera.get();
    withDevice->setDeviceName(camera->getDisplayName());
    auto* withoutDevice = new TfrDeviceListBoxItem;
    for (TfrDeviceListBoxItem* row : {withDevice, withoutDevice}) {
        auto* item = new QListWidgetItem(&list);
        // An item does not take its size from the widget placed on it, so without the hint the row
        // would have the default height. setItemWidget() then hands the widget over to the list.
        item->setSizeHint(row->sizeHint());
        list.setItemWidget(item, row);
    }
    list.resize(300, 200);
    list.show();
    // Lets the list lay out its rows, so that visualItemRect() gives their real places.
    QApplication::processEvents();
    // The object name differs from the class name. A style sheet that selects the row by #name has
    // to use this spelling.
    EXPECT_EQ(withDevice->objectName(), QStringLiteral("ufrDeviceListBoxItem"));
    EXPECT_EQ(withDevice->deviceName(), QStringLiteral("Gate north"));

    for (int row = 0; row < 2; ++row) {
        // The row widgets cover the items, but the helper sends the events directly to the
        // viewport, so the list sees them.
        const QPoint at = list.visualItemRect(list.item(row)).center();
        list.setCurrentRow(row);
        inputsMouse(list, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        inputsMouse(list, QEvent::MouseMove, at + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
        inputsMouse(list, QEvent::MouseButtonRelease, at + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
    }
    ASSERT_EQ(drags.drags.size(), 2u);
    // The order is name, 5, 12, while the camera was created with 12 before 5. Unlike the tree's
    // text, this one has no leading kind.
    EXPECT_EQ(drags.drags[0].text, QStringLiteral("Gate north;5;12"));
    EXPECT_TRUE(drags.drags[1].hasText);
    // Such a row still starts a drag, so whoever receives the drop has to handle an empty text.
    EXPECT_EQ(drags.drags[1].text, QString()) << "a row without a device drags an empty text";
}

TEST_F(InputsTest, DoubleClickOnEmptySpace)
{
    DraggableListWidget list;
    new QListWidgetItem(QStringLiteral("one"), &list);
    list.resize(200, 200);
    list.show();
    int calls = 0;
    list.emptyAreaCallback = [&] { ++calls; };
    QSignalSpy doubleClicked(&list, &QAbstractItemView::doubleClicked);
    const QPoint empty(100, 180);
    const QPoint onItem = list.visualItemRect(list.item(0)).center();
    // The callback is already set, so what holds it back here is the flag alone.
    inputsMouse(list, QEvent::MouseButtonDblClick, empty, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(calls, 0) << "the flag is off";
    list.emptyAreaDoubleClick = true;
    inputsMouse(list, QEvent::MouseButtonDblClick, empty, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    // QAbstractItemView sends doubleClicked() just for the item that was pressed before, so a
    // press and a release have to come first, as they do with a real mouse.
    inputsMouse(list, QEvent::MouseButtonPress, onItem, Qt::LeftButton, Qt::LeftButton);
    inputsMouse(list, QEvent::MouseButtonRelease, onItem, Qt::LeftButton, Qt::NoButton);
    inputsMouse(list, QEvent::MouseButtonDblClick, onItem, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(doubleClicked.count(), 1) << "on an item the list's own handling runs";
}

// ---------------------------------------------------------------------------------------------------------
// Draggable tree

namespace {

QTreeWidgetItem* inputsDevice(QTreeWidgetItem* group, const char* name, int deviceId, qulonglong serverId)
{
    auto* item = new QTreeWidgetItem(group, {QString::fromLatin1(name), QString(), QString()});
    // Qt::UserRole means something different in each column: the kind in column 0, the device id
    // in column 1 and the server id in column 2. The drag's text is built from these values and
    // the item's name.
    item->setData(0, Qt::UserRole, QStringLiteral("Device"));
    item->setData(1, Qt::UserRole, deviceId);
    item->setData(2, Qt::UserRole, serverId);
    return item;
}

}  // namespace

TEST_F(InputsTest, TreeDragDescribesTheSelectedDevices)
{
    InputsDrags drags;
    DraggableTreeWidget tree;
    tree.mimeType = kDraggableDeviceMimeType;
    tree.setColumnCount(3);
    tree.setSelectionMode(QAbstractItemView::MultiSelection);
    auto* group = new QTreeWidgetItem(&tree, {QStringLiteral("Entrance")});
    group->setData(0, Qt::UserRole, QStringLiteral("Group"));
    QTreeWidgetItem* gate = inputsDevice(group, "Gate", 5, 12);
    QTreeWidgetItem* door = inputsDevice(group, "Door", 6, 12);
    // This top-level item has no kind set, unlike the group above; it is here to hold the
    // sequence.
    auto* tours = new QTreeWidgetItem(&tree, {QStringLiteral("Tours")});
    auto* sequence = new QTreeWidgetItem(tours, {QStringLiteral("Night")});
    sequence->setData(0, Qt::UserRole, QStringLiteral("Camera sequence"));
    sequence->setData(1, Qt::UserRole, 7);
    // Children of a collapsed item have no visible rectangle, so the positions used for the mouse
    // events need an expanded tree.
    tree.expandAll();
    tree.resize(300, 300);
    tree.show();
    QApplication::processEvents();

    const auto dragFrom = [&](QTreeWidgetItem* item) {
        const QPoint at = tree.visualItemRect(item).center();
        inputsMouse(tree, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // Six to the right is above the distance of 5 that InputsDrags sets, so one move is enough
        // to start the drag.
        inputsMouse(tree, QEvent::MouseMove, at + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
        inputsMouse(tree, QEvent::MouseButtonRelease, at + QPoint(6, 0), Qt::LeftButton, Qt::NoButton);
    };
    tree.clearSelection();
    // NoUpdate makes the item current without touching the selection, so current and selected are
    // set separately.
    tree.setCurrentItem(gate, 0, QItemSelectionModel::NoUpdate);
    gate->setSelected(true);
    dragFrom(gate);
    ASSERT_EQ(drags.drags.size(), 1u);
    // The ids travel in the plain text; the custom format below carries just the name.
    EXPECT_EQ(drags.drags[0].text, QStringLiteral("Device;Gate;5;12"));
    EXPECT_EQ(drags.drags[0].format, QStringLiteral("text/x-ryx-device"));
    EXPECT_EQ(drags.drags[0].bytes, QByteArray("Gate"));

    door->setSelected(true);
    sequence->setSelected(true);
    dragFrom(door);
    ASSERT_EQ(drags.drags.size(), 2u);
    // A device takes four fields and a sequence three, since it has no server id: 4 + 4 + 3 = 11
    // fields. A reader has to look at the kind to know where the next entry starts.
    EXPECT_EQ(drags.drags[1].text, QStringLiteral("Device;Gate;5;12;Device;Door;6;12;Camera sequence;Night;7"));

    // A selected group writes all its devices; a selected device in it comes once more.
    tree.clearSelection();
    door->setSelected(true);
    // The group adds Gate and Door, and Door's own selection adds it again, so the text has three
    // entries. Door was selected first and still comes last, so the text does not follow the order
    // of selection.
    group->setSelected(true);
    dragFrom(group);
    ASSERT_EQ(drags.drags.size(), 3u);
    EXPECT_EQ(drags.drags[2].text, QStringLiteral("Device;Gate;5;12;Device;Door;6;12;Device;Door;6;12"));

    tree.leavesOnly = true;
    tree.clearSelection();
    // The same gesture started a drag of the group above, so it is the flag that stops it here;
    // the count stays at 3.
    dragFrom(group);
    EXPECT_EQ(drags.drags.size(), 3u) << "a group is not dragged while only leaves are";
}

// ---------------------------------------------------------------------------------------------------------
// IPv4 address edit

TEST_F(InputsTest, IpAddressEditTable)
{
    struct Case {
        const char* typed;
        bool multicast;
        bool empty;
        bool complete;
        bool valid;
        const char* address;
    };
    const Case cases[] = {
        {"", false, true, false, false, ""},
        {"192.168.1.20", false, false, true, true, "192.168.1.20"},
        {"192.168.1.", false, false, false, false, "192.168.1."},
        {"300.1.1.1", false, false, true, false, "300.1.1.1"},
        {"10.300.1.1", false, false, true, false, "10.300.1.1"},
        {"0.0.0.0", false, false, true, false, "0.0.0.0"},
        {"255.255.255.255", false, false, true, false, "255.255.255.255"},
        {"010.001.002.003", false, false, true, true, "010.001.002.003"},
        {"239.1.1.1", true, false, true, true, "239.1.1.1"},
        {"192.168.1.1", true, false, true, false, "192.168.1.1"},
        {"192.168.1.1", false, false, true, true, "192.168.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new edit for each case, so that no text or cursor position carries over to the next
        // one.
        IpAddressEdit edit;
        edit.multicast = c.multicast;
        // Typed key by key, so the text goes through the input mask as a user's typing does,
        // including the dots that lead to the next number.
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.isEmpty(), c.empty);
        EXPECT_EQ(edit.isComplete(), c.complete);
        EXPECT_EQ(edit.isValid(), c.valid);
        EXPECT_EQ(edit.address(), QString::fromLatin1(c.address));
    }
    IpAddressEdit letters;
    // The dot is accepted as a step between the numbers, but with no digit entered the field still
    // counts as empty.
    QTest::keyClicks(&letters, QStringLiteral("ab.cd"));
    EXPECT_TRUE(letters.isEmpty()) << "the mask takes digits only";
}

// ---------------------------------------------------------------------------------------------------------
// Generated password

TEST_F(InputsTest, GeneratedPasswordIsCopiedToTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    GeneratePasswordView view;
    EXPECT_TRUE(view.windowFlags() & Qt::FramelessWindowHint);
    auto* password = view.findChild<QLineEdit*>(QStringLiteral("edPassword"));
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->isReadOnly());
    EXPECT_EQ(password->placeholderText(), QStringLiteral("No password"));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("laTitleBar"))->text(), QStringLiteral("Generate password"));
    auto* copy = view.findChild<QPushButton*>(QStringLiteral("pbCopy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->icon().isNull()) << "the copy image is one of the library's resources";

    // Puts a known text on the clipboard, so that the empty text below can come from nothing but
    // the copy button.
    clipboard->setText(QStringLiteral("before"));
    copy->click();
    EXPECT_EQ(clipboard->text(), QString()) << "no password: an empty text";
    // Has a semicolon and a space in it, to show that the password reaches the clipboard
    // unchanged.
    view.setPassword(QStringLiteral("Xy7;pQ 9"));
    copy->click();
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), QStringLiteral("Xy7;pQ 9"));

    // The dialog has to be visible first, or the check that OK hides it would hold without any
    // click.
    view.show();
    auto* buttons = view.findChild<QDialogButtonBox*>(QStringLiteral("pbOk"));
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_FALSE(view.isVisible());
}

// ---------------------------------------------------------------------------------------------------------
// Device list rows on screen

TEST_F(InputsTest, DeviceRowsShowTheirRowColours)
{
    QCustomListWidget list;
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    std::vector<TfrDeviceListBoxItem*> rows;
    for (const char* name : {"Gate north", "Gate south", "Lobby", "Yard"}) {
        auto* row = new TfrDeviceListBoxItem;
        // Four rows, so that both alternating backgrounds are seen and row 2 can be selected with
        // a plain row on each side.
        row->setDeviceName(name);
        list.addItemWidget(row);
        rows.push_back(row);
    }
    list.resize(320, 200);
    // Away from the pointer's place, so that no row is drawn as hovered.
    list.move(600, 500);
    list.show();
    list.setCurrentRow(2);
    QApplication::processEvents();
    // Selecting the list's row has to reach the row widget as well, since its colours are what the
    // image is checked for.
    ASSERT_TRUE(rows[2]->selected());

    // Converted to a format without transparency, so that the pixels compare equal to opaque
    // colours.
    const QImage shot = list.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string saved = views_test::saveScreenshot(shot, "device_list_rows");
    ASSERT_FALSE(saved.empty());
    const qreal ratio = shot.devicePixelRatio();
    // A pixel of a row, right of its text: x and y in the row's own coordinates.
    const auto pixel = [&](int row, int x, int y) {
        // Moves the point from the row to the list, then scales it to image pixels and aims at the
        // middle of the scaled pixel: x = 10 gives 21 at a ratio of 2 and 10 at a ratio of 1.
        const QPoint at = rows[static_cast<size_t>(row)]->mapTo(&list, QPoint(x, y));
        return shot.pixelColor(int(at.x() * ratio + ratio / 2), int(at.y() * ratio + ratio / 2));
    };
    const int right = rows[0]->width() - 6;
    const int middle = rows[0]->height() / 2;
    // Rows 0 and 2 share one background and rows 1 and 3 the other, 48 and 52. Row 2 is selected
    // and shows 39 instead.
    EXPECT_EQ(pixel(0, right, middle), QColor(48, 48, 48)) << saved;
    EXPECT_EQ(pixel(1, right, middle), QColor(52, 52, 52)) << saved;
    EXPECT_EQ(pixel(2, right, middle), QColor(39, 39, 39)) << saved;
    EXPECT_EQ(pixel(3, right, middle), QColor(52, 52, 52)) << saved;
    EXPECT_EQ(pixel(2, right, 0), QColor(194, 205, 35)) << "the selected row's top border; " << saved;
    EXPECT_EQ(pixel(2, right, rows[2]->height() - 1), QColor(194, 205, 35)) << saved;
    // A row that is not selected has a lighter line at its top and a darker one at its bottom,
    // while the selected row has the same colour at both edges.
    EXPECT_EQ(pixel(0, right, 0), QColor(68, 68, 68)) << saved;
    EXPECT_EQ(pixel(0, right, rows[0]->height() - 1), QColor(34, 34, 34)) << saved;
}
