// The device table of the edge servers page against the edge stand-in over TLS: the devices of the server
// the list makes current, the camera names filled from the site's camera list, the columns, and the PATCH
// each change sends (read back from the stand-in's collection).
#include "client/edge/admin/edge_devices_edit_view.h"
#include "client/views/generic/check_box_delegate.h"
#include "client/views/rest/rest_data_service.h"
#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_name_lookup.h"
#include "tests/common/event_wait.h"
#include "tests/edge/edge_admin_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_types::TDeviceNameLookup;

// The list keeps this order, so chooseServer(0) makes server 42 current and chooseServer(1) server
// 43. The ids are JSON strings, and the tests compare stored ids as strings too.
constexpr char kEdgeDevicesServers[] = R"([{"id":"42","name":"North","host":"10.0.0.5"},
                                           {"id":"43","name":"South","host":"10.0.0.6"}])";
// Sorted by name: a linked device without a text, one whose text stays, one linked to no known camera.
constexpr char kEdgeDevicesOf42[] = R"([
  {"id":"d1","name":"A door","cloudDeviceId":"5","cloudServerId":"42","cloudDevice":"","enabled":false},
  {"id":"d2","name":"B yard","cloudDeviceId":"5","cloudServerId":"42","cloudDevice":"Kept text","enabled":true},
  {"id":"d3","name":"C roof","cloudDeviceId":"9","cloudServerId":"42","cloudDevice":""},
  {"id":"d4","name":"D gate","cloudDeviceId":"6","cloudServerId":"42","cloudDevice":""}])";
// One device without any link fields. After the four of server 42, a row count of 1 shows that the
// rows were replaced and not added to.
constexpr char kEdgeDevicesOf43[] = R"([{"id":"e1","name":"Only one"}])";

class EdgeDevicesEditView_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        collections_ = std::make_unique<edge_test::EdgeCollections>();
        ASSERT_TRUE(collections_->ok());
        // The collections must be in place before the reload below, which fetches the servers from
        // them.
        ASSERT_TRUE(standin().setCollection("/edge/servers", kEdgeDevicesServers));
        ASSERT_TRUE(standin().setCollection("/edge/servers/42/devices", kEdgeDevicesOf42));
        ASSERT_TRUE(standin().setCollection("/edge/servers/43/devices", kEdgeDevicesOf43));
        {
            // The list is shared between threads, so it is filled under its write lock. The inner
            // block ends the lock's scope before the service and the view start working.
            kova::TWriteLocker writer(*cameras_.lock);
            // The fields are camera id, server id, name and location. A device with cloudDeviceId
            // 5 and cloudServerId 42 therefore resolves to "Cam (Hall)", and the second entry,
            // with no location, to plain "Bare".
            cameras_.Add(new TDeviceNameLookup{5, 42, "Cam", "Hall"});
            cameras_.Add(new TDeviceNameLookup{6, 42, "Bare", ""});
        }
        // The callback is empty because the row count is checked right below without waiting: the
        // test relies on the reload having filled the model when it returns.
        DataService("edgeservers").reload({}, {}, [](int, const std::string&) {});
        servers_ = DataService("edgeservers").model();
        ASSERT_NE(servers_, nullptr);
        ASSERT_EQ(servers_->rowCount(), 2);
        // This has to come before list_.selectionModel() is handed on: setModel gives a Qt view a
        // new selection model, so one taken earlier would not be the one chooseServer drives.
        list_.setModel(servers_);
        devices_ = std::make_unique<edge_recording::EdgeDevicesEditView>();
        // The view receives a pointer to the fixture's own list through this, so it must not
        // outlive the fixture.
        devices_->setDeviceListSource([this] { return &cameras_; });
        devices_->setModel(servers_);
        devices_->setSelectionModel(list_.selectionModel());
        devices_->init();
        devices_->resize(800, 400);
        devices_->show();
        // The tests click at cell positions and read painted pixels, and both need a window that
        // is really shown and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(devices_.get()));
    }
    void TearDown() override
    {
        devices_.reset();
        collections_.reset();
    }

    vexor::test::EdgeStandin& standin() { return collections_->standin(); }
    // Found by object name, so renaming the table in the view makes this null and breaks every
    // helper built on it.
    QTableView* table() { return devices_->findChild<QTableView*>(QStringLiteral("tvEdgeDevices")); }
    // Asked of the table each time and not cached, so it stays right if the view gives its table
    // another model when the server changes.
    QAbstractItemModel* model() { return table()->model(); }
    // Matches the header's EditRole, which holds the field name such as "cloudDevice". An unknown
    // name gives -1, and an index built with that column is invalid and reads as empty text.
    int column(const char* name)
    {
        for (int c = 0; c < model()->columnCount(); ++c) {
            if (model()->headerData(c, Qt::Horizontal, Qt::EditRole).toString() == QLatin1String(name)) {
                return c;
            }
        }
        return -1;
    }
    // Reads the value through EditRole as text, so ids compare as strings such as "5".
    std::string cell(int row, const char* name)
    {
        return model()->index(row, column(name)).data(Qt::EditRole).toString().toStdString();
    }
    // The list itself is never shown. Changing the current index of its selection model is enough,
    // since the view was given that same selection model.
    void chooseServer(int row)
    {
        list_.selectionModel()->setCurrentIndex(servers_->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    // The device records the stand-in holds for server 42, by id.
    nlohmann::json storedDevice(const std::string& id)
    {
        // The parsed value is itself the loop's range, so it lives until the loop ends. An unknown
        // id gives a JSON null, whose fields also read as null, so a comparison with an expected
        // value fails instead of throwing.
        for (const auto& device : nlohmann::json::parse(standin().collection("/edge/servers/42/devices"))) {
            if (device.value("id", "") == id) {
                return device;
            }
        }
        return nullptr;
    }
    // Chooses the editor's entry of that text in the row's camera cell, as a person would.
    void choose(int row, const QString& text)
    {
        // Runs the delegate's own sequence (create, fill, pick, commit) without the view's editing
        // machinery, so the commit has happened when this returns. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        const QModelIndex index = model()->index(row, column("cloudDevice"));
        table()->setCurrentIndex(index);
        auto* delegate = qobject_cast<edge_recording::DeviceLocationComboBoxDelegate*>(
            table()->itemDelegateForColumn(column("cloudDevice")));
        ASSERT_NE(delegate, nullptr);
        QStyleOptionViewItem option;
        option.rect = table()->visualRect(index);
        std::unique_ptr<QWidget> editor(delegate->createEditor(table()->viewport(), option, index));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        ASSERT_NE(combo, nullptr);
        delegate->setEditorData(combo, index);
        // Closes the list if filling the editor has opened it, so that no popup stays over the
        // window while the entry is picked.
        combo->hidePopup();
        // findText matches the whole text with its case by default and gives -1 for no match, so
        // "Cam" would not find "Cam (Hall)".
        const int item = combo->findText(text);
        ASSERT_GE(item, 0) << text.toStdString();
        combo->setCurrentIndex(item);
        delegate->setModelData(combo, model(), index);
    }

    // Opens the row's camera cell as a person does (a double click) and waits for its list to show.
    QComboBox* openCameraCell(int row)
    {
        // visualRect is in viewport coordinates, and the viewport is also the widget that receives
        // the double click. The caller must check for null and for a visible list, because the
        // wait below gives up after 100 turns.
        const QRect cell = table()->visualRect(model()->index(row, column("cloudDevice")));
        widgets_test::doubleClick(table()->viewport(), cell.center());
        QComboBox* combo = cellEditor();
        for (int turn = 0; turn < 100 && combo != nullptr && !combo->view()->isVisible(); ++turn) {
            vexor::test::handleEventsOrSleep(50);
        }
        return combo;
    }
    // The camera cell's open editor (a closed one waits hidden for its deletion), or null.
    QComboBox* cellEditor()
    {
        // The editors are children of the viewport and are recognised by their object name, which
        // has to match the one the delegate sets.
        for (auto* combo : table()->viewport()->findChildren<QComboBox*>(QStringLiteral("ComboBoxDelegate"))) {
            if (combo->isVisible()) {
                return combo;
            }
        }
        return nullptr;
    }

    edge_test::EdgeAdminPoster poster_;
    std::unique_ptr<edge_test::EdgeCollections> collections_;
    kova::TSharedSafeTypedList<TDeviceNameLookup*> cameras_{true};
    // Not owned: the data service hands out this model.
    QAbstractItemModel* servers_ = nullptr;
    QListView list_;
    std::unique_ptr<edge_recording::EdgeDevicesEditView> devices_;
};

}  // namespace

TEST_F(EdgeDevicesEditView_peer, TheCurrentServersDevicesLoadWithTheirCameraNames)
{
    // SetUp chooses no server, so the view must be empty and disabled until a current index
    // arrives.
    EXPECT_EQ(model()->rowCount(), 0) << "no server chosen yet";
    EXPECT_FALSE(devices_->isEnabled());
    chooseServer(0);
    EXPECT_TRUE(devices_->isEnabled());
    ASSERT_EQ(model()->rowCount(), 4);
    // Choosing sets the current index and the selection in one call, and that must still cause
    // only one load.
    EXPECT_EQ(standin().requests("GET", "/edge/servers/42/devices").size(), 1u);
    // The text of d1 is empty, so it is built from ids 5 and 42 as name plus location in brackets.
    // The text of d2 is not empty and wins over the same ids, and the 9 of d3 matches no camera,
    // so its cell stays empty.
    EXPECT_EQ(cell(0, "cloudDevice"), "Cam (Hall)") << "camera 5 of server 42";
    EXPECT_EQ(cell(1, "cloudDevice"), "Kept text");
    EXPECT_EQ(cell(2, "cloudDevice"), "") << "no such camera";
    EXPECT_EQ(cell(3, "cloudDevice"), "Bare") << "a camera without a location";
    // The filled names are written into cells that otherwise send a PATCH when edited, so filling
    // has to be kept apart from editing.
    EXPECT_TRUE(standin().requests("PATCH", "/edge/servers/").empty()) << "filling names sends nothing";

    chooseServer(1);
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(cell(0, "name"), "Only one");
    EXPECT_EQ(standin().requests("GET", "/edge/servers/43/devices").size(), 1u);
}

TEST_F(EdgeDevicesEditView_peer, OnlyFourColumnsShowInTheirOrderAndWidths)
{
    chooseServer(0);
    QHeaderView* header = table()->horizontalHeader();
    std::vector<std::string> shown;
    // Walks the visual positions and maps each to its logical column, because the order on screen
    // may differ from the order in the model. Hidden columns are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            shown.push_back(model()->headerData(logical, Qt::Horizontal, Qt::EditRole).toString().toStdString());
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"enabled", "name", "cloudDevice", "autoSync"}));
    // Two widths show that the columns follow a resize and are not sized just once.
    for (const int width : {700, 1000}) {
        devices_->resize(width, 400);
        // Lets the layout and resize events run before the viewport's width is read.
        QApplication::processEvents();
        // The shares are of the viewport and not of the window, and each is cut to whole pixels. A
        // viewport of 698 gives 27, 321, 321 and 27, which is 696, so a few pixels can stay free
        // at the right.
        const int w = table()->viewport()->width();
        EXPECT_EQ(header->sectionSize(column("enabled")), static_cast<int>(w * 0.04));
        EXPECT_EQ(header->sectionSize(column("name")), static_cast<int>(w * 0.46));
        EXPECT_EQ(header->sectionSize(column("cloudDevice")), static_cast<int>(w * 0.46));
        EXPECT_EQ(header->sectionSize(column("autoSync")), static_cast<int>(w * 0.04));
    }
    // Once painted, the check box columns and the camera column are editable, the others not.
    table()->viewport()->repaint();
    EXPECT_TRUE(model()->index(0, column("enabled")).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(model()->index(0, column("cloudDevice")).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(model()->index(0, column("name")).flags() & Qt::ItemIsEditable);
}

TEST_F(EdgeDevicesEditView_peer, OneChoiceSendsOnePatchAndSelectDeviceUnlinks)
{
    chooseServer(0);
    // Row 2 is d3, linked to the unknown camera 9, so all three link fields take part: the text,
    // the device id and the server id.
    choose(2, QStringLiteral("Cam (Hall)"));
    auto patches = standin().requests("PATCH", "/edge/servers/42/devices/");
    ASSERT_EQ(patches.size(), 1u) << "the three cells of one choice go in one request";
    EXPECT_EQ(patches[0].path, "/edge/servers/42/devices/d3");
    EXPECT_EQ(storedDevice("d3")["cloudDevice"], "Cam (Hall)");
    EXPECT_EQ(storedDevice("d3")["cloudDeviceId"], "5");
    EXPECT_EQ(storedDevice("d3")["cloudServerId"], "42");

    // This entry stands for no camera. It clears the text and both ids to empty strings, while the
    // fields themselves stay in the record.
    choose(1, QStringLiteral("Select Device"));
    patches = standin().requests("PATCH", "/edge/servers/42/devices/");
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(storedDevice("d2")["cloudDevice"], "");
    EXPECT_EQ(storedDevice("d2")["cloudDeviceId"], "");
    EXPECT_EQ(storedDevice("d2")["cloudServerId"], "");
}

TEST_F(EdgeDevicesEditView_peer, AClickOnTheBoxTogglesItAndSendsTheRow)
{
    chooseServer(0);
    // The check box column becomes editable once it has been painted, so the table is painted
    // before it is clicked.
    table()->viewport()->repaint();
    const QModelIndex enabled = model()->index(0, column("enabled"));
    table()->setCurrentIndex(enabled);
    // The column takes 4 percent of the viewport, at most 32 pixels in this window. An offset of
    // 12 falls on the box and 30 lies to its right.
    const QRect cell = table()->visualRect(enabled);
    // Beside the box nothing toggles.
    widgets_test::press(table()->viewport(), QPoint(cell.left() + 30, cell.center().y()));
    widgets_test::release(table()->viewport(), QPoint(cell.left() + 30, cell.center().y()));
    EXPECT_EQ(enabled.data(Qt::EditRole).toBool(), false);
    widgets_test::press(table()->viewport(), QPoint(cell.left() + 12, cell.center().y()));
    widgets_test::release(table()->viewport(), QPoint(cell.left() + 12, cell.center().y()));
    EXPECT_EQ(enabled.data(Qt::EditRole).toBool(), true);
    const auto patches = standin().requests("PATCH", "/edge/servers/42/devices/");
    // The count covers both clicks, so it also shows that the one beside the box sent nothing.
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].path, "/edge/servers/42/devices/d1");
    // Compared with a JSON boolean, so a stored text "true" would fail.
    EXPECT_EQ(storedDevice("d1")["enabled"], true);
}

TEST_F(EdgeDevicesEditView_peer, TheBoxesShowTheirValues)
{
    chooseServer(0);
    table()->viewport()->repaint();
    const QImage picture = widgets_test::grabWindowPixels(*devices_);
    widgets_test::saveScreenshot(picture, "edge_devices_table", "edge");
    // The picture may have more pixels than the widget has units: on a screen with a ratio of 2, a
    // widget 800 wide gives a picture 1600 wide and a scale of 2.
    const qreal scale = static_cast<qreal>(picture.width()) / devices_->width();
    // The box area of a row's "enabled" cell, in the picture's pixels.
    const auto box = [&](int row) {
        QRect cell = table()->visualRect(model()->index(row, column("enabled")));
        // visualRect counts from the viewport's corner but the picture from the view's, so the
        // cell is shifted by the viewport's position in the view.
        cell.translate(table()->viewport()->mapTo(devices_.get(), QPoint(0, 0)));
        // Only the box's strip is compared, taken from the delegate's own constants, so the area
        // follows the drawing if they change.
        const QRect area(cell.left() + CheckBoxDelegate::kBoxInset, cell.top(), CheckBoxDelegate::kBoxWidth,
                         cell.height());
        return picture.copy(QRect((area.topLeft() * scale), area.size() * scale));
    };
    // Mean grey difference per pixel, from 0 for equal pictures to 255. The second picture is read
    // at the first one's coordinates, so both need the same size, as cuts from one column with
    // equal row heights have.
    const auto difference = [](const QImage& a, const QImage& b) {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            }
        }
        return sum / (a.width() * a.height());
    };
    // Rows 0 and 2 are off, row 1 is on.
    EXPECT_LT(difference(box(0), box(2)), 1.0);
    EXPECT_GT(difference(box(0), box(1)), 4.0) << "a checked box looks different";
    // Two blank cells would also be equal to each other, so the comparison of the off boxes proves
    // little alone. This measures the mean distance from white to show that something is drawn
    // there.
    double ink = 0;
    const QImage off = box(0);
    for (int y = 0; y < off.height(); ++y) {
        for (int x = 0; x < off.width(); ++x) {
            ink += 255 - qGray(off.pixel(x, y));
        }
    }
    EXPECT_GT(ink / (off.width() * off.height()), 5.0) << "an unchecked box is drawn too";
}

// Row 1 is linked by its ids to camera 5 while its cell shows a text of its own: the editor finds the camera by
// the ids, and leaving it without a choice (Escape, a click elsewhere) keeps the link as stored.
TEST_F(EdgeDevicesEditView_peer, LeavingTheCameraEditorWithoutAChoiceKeepsTheLink)
{
    chooseServer(0);
    table()->viewport()->repaint();
    const nlohmann::json before = storedDevice("d2");
    enum class Leave { Escape, ClickElsewhere };
    // Both ways run one after the other on the same row, so the second also shows that the cell
    // can be opened again after the first.
    for (const Leave leave : {Leave::Escape, Leave::ClickElsewhere}) {
        QComboBox* combo = openCameraCell(1);
        ASSERT_NE(combo, nullptr) << "a double click opens the editor";
        EXPECT_TRUE(combo->view()->isVisible()) << "and its list";
        // The editor shows another text than the cell's "Kept text". A commit on closing would
        // thus be noticed, as it would replace the stored text.
        EXPECT_EQ(combo->currentText().toStdString(), "Cam (Hall)") << "the camera of the row's ids";
        // With the list open, Escape or the click could close just the list. Closing it first
        // makes them act on the editor itself.
        combo->hidePopup();
        if (leave == Leave::Escape) {
            widgets_test::key(combo->lineEdit(), true, Qt::Key_Escape);
            widgets_test::key(combo->lineEdit(), false, Qt::Key_Escape);
        } else {
            // The name column is not editable, so the click neither opens another editor nor
            // toggles a box that would send a PATCH of its own.
            const QRect other = table()->visualRect(model()->index(3, column("name")));
            widgets_test::press(table()->viewport(), other.center());
            widgets_test::release(table()->viewport(), other.center());
        }
        for (int turn = 0; turn < 100 && cellEditor() != nullptr; ++turn) {
            vexor::test::handleEventsOrSleep(50);
        }
        EXPECT_EQ(cellEditor(), nullptr);
        EXPECT_TRUE(standin().requests("PATCH", "/edge/servers/42/devices/").empty());
        EXPECT_EQ(storedDevice("d2"), before);
        EXPECT_EQ(cell(1, "cloudDevice"), "Kept text");
        EXPECT_EQ(cell(1, "cloudDeviceId"), "5");
    }
}

// What a choice cannot commit leaves the stored value: a typed text that names no camera, the same camera
// again, and a link to a camera the site's list lacks (row 2, camera 9) left as it is or typed as a part of a name.
TEST_F(EdgeDevicesEditView_peer, AnEditThatNamesNoOtherEntryWritesNothing)
{
    chooseServer(0);
    table()->viewport()->repaint();
    auto* delegate = qobject_cast<edge_recording::DeviceLocationComboBoxDelegate*>(
        table()->itemDelegateForColumn(column("cloudDevice")));
    ASSERT_NE(delegate, nullptr);
    struct Case {
        int row;
        QString typed;  // empty: the field as the editor filled it
        const char* id;
    };
    // In turn: a text that matches nothing, the camera the row already has, an unknown camera left
    // alone, and "Cam", which is only the start of the entry "Cam (Hall)" and must not be
    // completed into a choice.
    for (const Case& c : {Case{0, QStringLiteral("Nobody here"), "d1"}, Case{0, QString(), "d1"},
                          Case{2, QString(), "d3"}, Case{2, QStringLiteral("Cam"), "d3"}}) {
        // Taken anew for each case, and the whole record is compared, so a change to any field is
        // noticed.
        const nlohmann::json before = storedDevice(c.id);
        const QModelIndex index = model()->index(c.row, column("cloudDevice"));
        QStyleOptionViewItem option;
        option.rect = table()->visualRect(index);
        std::unique_ptr<QWidget> editor(delegate->createEditor(table()->viewport(), option, index));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        ASSERT_NE(combo, nullptr);
        delegate->setEditorData(combo, index);
        // With no entry current, the unknown link is not mistaken for "Select Device", whose
        // commit would clear the ids.
        if (c.row == 2) {
            EXPECT_EQ(combo->currentIndex(), -1) << "camera 9 is no entry";
        }
        if (!c.typed.isEmpty()) {
            combo->setEditText(c.typed);
        }
        delegate->setModelData(combo, model(), index);
        EXPECT_TRUE(standin().requests("PATCH", "/edge/servers/42/devices/").empty()) << c.typed.toStdString();
        EXPECT_EQ(storedDevice(c.id), before) << c.typed.toStdString();
    }
    // A typed text that is an entry's whole text is that entry's choice.
    const QModelIndex index = model()->index(2, column("cloudDevice"));
    // No rectangle is set this time: only the editor's data matters here, not its place.
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(delegate->createEditor(table()->viewport(), option, index));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    delegate->setEditorData(combo, index);
    combo->setEditText(QStringLiteral("Bare"));
    delegate->setModelData(combo, model(), index);
    // The count of 1 includes the four cases above, so it confirms again that they sent nothing.
    ASSERT_EQ(standin().requests("PATCH", "/edge/servers/42/devices/").size(), 1u);
    EXPECT_EQ(storedDevice("d3")["cloudDeviceId"], "6");
}

// A click on a box of a row that is not current sends that row, not the current one (nor none).
TEST_F(EdgeDevicesEditView_peer, ATickOfAutoSyncSendsItsOwnRow)
{
    chooseServer(0);
    table()->viewport()->repaint();
    // With no current row, the row to send can only come from the clicked index.
    table()->setCurrentIndex(QModelIndex());
    const QModelIndex autoSync = model()->index(3, column("autoSync"));
    const QRect cell = table()->visualRect(autoSync);
    // A hidden cell has an invalid rectangle, and the clicks computed from it would miss the row.
    ASSERT_TRUE(cell.isValid());
    widgets_test::press(table()->viewport(), QPoint(cell.left() + 12, cell.center().y()));
    widgets_test::release(table()->viewport(), QPoint(cell.left() + 12, cell.center().y()));
    // The record of d4 has no autoSync field, which counts as off, so one click turns it on.
    EXPECT_EQ(autoSync.data(Qt::EditRole).toBool(), true);
    const auto patches = standin().requests("PATCH", "/edge/servers/42/devices/");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].path, "/edge/servers/42/devices/d4");
    EXPECT_EQ(storedDevice("d4")["autoSync"], true);
}
