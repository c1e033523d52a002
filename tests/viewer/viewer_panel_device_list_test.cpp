// The device list panel: searching and the location menu (ASCII folding), refilling when it comes into
// view, clicks and double clicks, and its picture with the client's style sheet.
#include "client/viewer/panels/device_list_box.h"
#include "client/viewer/panels/viewer_panel_device_list.h"

#include "ui_viewer_panel_device_list.h"

#include "client/views/devices/device_list_models.h"
#include "common/base/ini/ini_file.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace layouts_test;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace device_list_panel_test {

// Drives the panel through real Qt events and compares the rows its model then shows. The fixture
// supplies the fill callback, which counts its runs and rebuilds the list from a vector of
// cameras; a test that alters the vector sees the change at the next fill. Fills happen when the
// list comes into view, so tests show the panel before they read rows or click on them. Typing,
// menu actions and mouse clicks then go in through the widgets, and the results come back as row
// texts, selected devices or requested actions.
struct ListedCamera {
    uint64_t serverId;
    int32_t id;
    std::string name;
    std::string location;
    std::string address;
    std::string type;
};

// Builds the record on the heap, and the callers pass it straight to the list's add() without
// keeping the pointer. The record's fields are objects that it creates itself, so they are filled
// through their setters and not replaced.
TDeviceSettings* makeListedCamera(const ListedCamera& camera)
{
    auto* record = new TDeviceSettings();
    record->serverId = camera.serverId;
    record->id->setValue(camera.id);
    record->CameraName->setText(camera.name);
    // The uid is derived from the id, so camera 2 has "uid-2"; the drag test relies on that form.
    record->CameraUid->setText("uid-" + std::to_string(camera.id));
    record->LocationName->setText(camera.location);
    record->CameraAddress->setText(camera.address);
    record->CameraType->setText(camera.type);
    return record;
}

const std::vector<ListedCamera>& siteCameras()
{
    // The data is picked so that one search hits different fields: "ent" is in the name Entrance
    // and in Hall's location Central. The accented name is split into two literals because a hex
    // escape takes in every hex digit after it, and the "c" of "cluse" would be read as part of
    // \x89.
    static const std::vector<ListedCamera> cameras = {
        {7, 1, "Entrance", "Lobby", "10.0.0.1", "Axis"},
        {7, 2, "Hall", "Central", "10.0.0.2", "Bosch"},
        {9, 3, "Yard", "Outside", "192.168.4.20", "Hikvision"},
        {9, 4,
         "\xC3\x89"
         "cluse",
         "Canal", "10.0.0.4", "Axis"},  // "Écluse"
    };
    return cameras;
}

class DeviceListPanelTest : public ::testing::Test, public WithApp {
protected:
    DeviceListPanelTest()
    {
        panel = std::make_unique<TfoViewerPanelDeviceList>();
        panel->resize(300, 400);
        // Set before the first show(), which triggers a fill. The lambda reads the fixture's
        // vector at each run, not a copy, so tests can add or remove cameras between two fills.
        panel->onFillDeviceList = [this](TDeviceSettingsList* list) {
            ++fills;
            // Emptied first, since the same list is filled again each time the panel comes into
            // view and the rows would otherwise pile up.
            list->clear();
            for (const ListedCamera& camera : cameras) {
                list->add(makeListedCamera(camera));
            }
        };
    }

    // Reads the display text from the model, so the result reflects the current filter. A row
    // matched by something other than its name has that text in brackets, as in "Hall (Central)".
    QStringList rows() const
    {
        QStringList texts;
        const DeviceListPanelModel& model = panel->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            texts << model.index(row, 0).data().toString();
        }
        return texts;
    }

    QLineEdit& searchBox() const { return *panel->form()->edSearchBox; }
    QListView& list() const { return *panel->listBox().listView(); }

    // Typed as the keyboard would, one character at a time (QTest's key clicks know ASCII only).
    void typeIntoSearchBox(const QString& text)
    {
        for (const QChar c : text) {
            // The key code is 0 and the character travels as the event's text, which is what a
            // line edit inserts. sendEvent() delivers at once and needs no keyboard focus, so the
            // rows can be compared right after the call.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&searchBox(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&searchBox(), &release);
        }
    }

    // The row's centre in the list's viewport, for mouse clicks.
    QPoint rowCentre(const QString& text) const
    {
        const DeviceListPanelModel& model = panel->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, 0).data().toString() == text) {
                return list().visualRect(model.index(row, 0)).center();
            }
        }
        // A missing row is a non-fatal failure: the test is marked as failed, but it goes on with
        // the point (0, 0).
        ADD_FAILURE() << "no row " << text.toStdString();
        return {};
    }

    // A copy of the shared list, so a test may change it without affecting the others.
    std::vector<ListedCamera> cameras = siteCameras();
    int fills = 0;
    // Declared last and so destroyed first: the fill callback uses the two members above, which
    // must outlive the panel.
    std::unique_ptr<TfoViewerPanelDeviceList> panel;
};

TEST_F(DeviceListPanelTest, PanelFacts)
{
    EXPECT_EQ(panel->getPanelType(), 24);
    EXPECT_EQ(panel->positioning.minimumSize, QSize(200, 200));
    EXPECT_TRUE(panel->allowsMultiple);
    EXPECT_TRUE(panel->selectOnChildClick);
    EXPECT_EQ(panel->form()->paHeader->minimumHeight(), 35);
    EXPECT_EQ(panel->form()->paHeader->maximumHeight(), 50);
    EXPECT_EQ(searchBox().placeholderText(), QStringLiteral("Search"));
    EXPECT_TRUE(searchBox().isClearButtonEnabled());
    EXPECT_EQ(list().dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_EQ(list().selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Compares addresses: the view has to show the very model that the tests read through
    // panel->model().
    EXPECT_EQ(list().model(), &panel->model());

    // Only the base keys are stored: the list and its filters are not.
    kova::TIniFile ini(nullptr, false);
    panel->saveToIni(ini, "L", 2);
    std::vector<std::string> keys = ini.getKeys("L");
    // Sorted so that the comparison does not depend on the order in which the ini returns its
    // keys. The sort goes by character code, which puts the lower-case "tag" after "Width".
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Panel.2.Height", "Panel.2.Id", "Panel.2.Left", "Panel.2.Name",
                                              "Panel.2.Top", "Panel.2.Type", "Panel.2.Width", "Panel.2.tag"}));
    EXPECT_EQ(ini.readString("L", "Panel.2.Type", ""), "24");
}

TEST_F(DeviceListPanelTest, TypingFiltersWithAsciiFoldingOnly)
{
    panel->show();
    // One show gives exactly one fill. Both checks are fatal, because the cases below assume the
    // four site cameras.
    ASSERT_EQ(fills, 1);
    ASSERT_EQ(rows().size(), 4);
    struct Case {
        QString typed;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"ent", {"Entrance", "Hall (Central)"}},
        {"ENT", {"Entrance", "Hall (Central)"}},
        {"eNt", {"Entrance", "Hall (Central)"}},
        {"192.168", {"Yard (192.168.4.20)"}},
        {"axis",
         {"Entrance (Axis)", QString::fromUtf8("\xC3\x89"
                                               "cluse (Axis)")}},
        {"lobby", {"Entrance (Lobby)"}},
        // Non-ASCII letters are compared as they are: a capital E with acute finds only itself.
        {QString::fromUtf8("\xC3\x89"
                           "CLUSE"),
         {QString::fromUtf8("\xC3\x89"
                            "cluse")}},
        {QString::fromUtf8("\xC3\xA9"
                           "cluse"),
         {}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        // The box keeps its text from one case to the next, so it is emptied before the new text
        // is typed.
        searchBox().clear();
        typeIntoSearchBox(c.typed);
        EXPECT_EQ(rows(), c.shown) << c.typed.toStdString();
    }
    // Emptied through the box, the list shows every device by name alone.
    searchBox().selectAll();
    // Deletes with a key press, to take the path of a user's edit and not that of a call from
    // code.
    QTest::keyClick(&searchBox(), Qt::Key_Backspace);
    EXPECT_EQ(rows(), (QStringList{"Entrance", "Hall", "Yard",
                                   QString::fromUtf8("\xC3\x89"
                                                     "cluse")}));
}

TEST_F(DeviceListPanelTest, LocationMenuFiltersByLocationUntilTheBoxIsEdited)
{
    // The two extra cameras are traps: a location that reads "All locations" and an empty one.
    // Neither may appear among the menu entries, which come sorted.
    cameras.push_back({9, 5, "Gate", "All locations", "10.0.0.5", "Axis"});
    cameras.push_back({9, 6, "Roof", "", "10.0.0.6", "Axis"});
    panel->show();
    // The caller owns the menu that buildLocationMenu() returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(panel->buildLocationMenu());
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << action->text();
    }
    EXPECT_EQ(entries, (QStringList{"Canal", "Central", "Lobby", "Outside"}));

    // A search is active before the location is chosen, so the choice has to replace it: Yard
    // disappears although "yard" was typed.
    typeIntoSearchBox("yard");
    // Index 1 is "Central" in the sorted entries checked above.
    menu->actions()[1]->trigger();
    EXPECT_EQ(searchBox().text(), QStringLiteral("Central"));
    // With a chosen location the bracketed text is in lower case; a typed search, as after the
    // edit below, shows it as stored.
    EXPECT_EQ(rows(), (QStringList{"Hall (central)"}));

    // An edit drops the location and searches the edited text.
    QTest::keyClick(&searchBox(), Qt::Key_Backspace);
    EXPECT_EQ(searchBox().text(), QStringLiteral("Centra"));
    EXPECT_EQ(rows(), (QStringList{"Hall (Central)"}));
}

TEST_F(DeviceListPanelTest, ThePinButtonRunsTheMenuAtTheCursor)
{
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // The menu runs modally: a timer inside its loop picks "Lobby" once it is up (or gives up after 15 s).
    int ticks = 0;
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        // Null until the menu is up, so the early ticks do nothing but count. Only ticks without a
        // menu are counted.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu != nullptr) {
            for (QAction* action : menu->actions()) {
                if (action->text() == QLatin1String("Lobby")) {
                    action->trigger();
                }
            }
            // trigger() does not close the menu, so it is closed here; otherwise its loop would
            // keep running and the click below would not return.
            menu->close();
        } else if (++ticks > 1500) {
            picker.stop();
        }
    });
    // Started before the click, since the click does not return until the menu is gone and the
    // timer could not be started from behind it.
    picker.start(10);
    QTest::mouseClick(panel->form()->imDropDown, Qt::LeftButton);
    picker.stop();
    EXPECT_EQ(searchBox().text(), QStringLiteral("Lobby"));
    EXPECT_EQ(rows(), (QStringList{"Entrance (lobby)"}));
    EXPECT_TRUE(panel->findChildren<QMenu*>().isEmpty()) << "a closed menu is not kept";
}

TEST_F(DeviceListPanelTest, ComingIntoViewRefillsAndClearsBothFiltersAndTheBox)
{
    panel->show();
    ASSERT_EQ(fills, 1);
    typeIntoSearchBox("hall");
    ASSERT_EQ(rows(), (QStringList{"Hall"}));
    panel->hide();

    // Added while the panel is hidden. The camera shows up only if the next show really refills
    // the list, and a leftover "hall" filter would hide it.
    cameras.push_back({11, 8, "Dock", "Harbour", "10.0.0.8", "Axis"});
    panel->show();
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(searchBox().text(), QString());
    EXPECT_EQ(rows().size(), 5);
    EXPECT_TRUE(rows().contains(QStringLiteral("Dock")));

    // The same after a location was chosen.
    std::unique_ptr<QMenu> menu(panel->buildLocationMenu());
    // Entry 0 is "Canal", the first location in sorted order, which leaves the one camera there.
    menu->actions()[0]->trigger();
    ASSERT_EQ(rows(), (QStringList{QString::fromUtf8("\xC3\x89"
                                                     "cluse (canal)")}));
    panel->hide();
    // Removes the camera added above, so the third fill has to go from five rows back to four.
    cameras.pop_back();
    panel->show();
    EXPECT_EQ(fills, 3);
    EXPECT_EQ(searchBox().text(), QString());
    EXPECT_EQ(rows().size(), 4);
}

TEST_F(DeviceListPanelTest, AFillThatFailsHalfWayShowsWhatItAdded)
{
    panel->onFillDeviceList = [](TDeviceSettingsList* list) {
        list->clear();
        list->add(makeListedCamera({3, 30, "Gate", "North", "10.0.0.30", "Axis"}));
        // Thrown after one device has been added. The panel has to catch it, because an exception
        // leaving show() would fail the test, and has to show the one row.
        throw std::runtime_error("server list changed during the copy");
    };
    panel->show();
    EXPECT_EQ(rows(), QStringList{"Gate"});
    // Filtering must still work on the partly filled list.
    typeIntoSearchBox("gat");
    EXPECT_EQ(rows(), QStringList{"Gate"});
}

TEST_F(DeviceListPanelTest, EditModeHidesTheListAndShowingDoesNotRefill)
{
    // Edit mode is on before the first show, so neither this show nor the second one may call the
    // fill callback.
    panel->setEditMode(true);
    panel->show();
    EXPECT_EQ(fills, 0);
    EXPECT_FALSE(panel->form()->paViewerPanelDeviceList->isVisible());
    panel->hide();
    panel->show();
    EXPECT_EQ(fills, 0);

    // Leaving edit mode brings the list into view, refilled.
    panel->setEditMode(false);
    // Leaving edit mode counts as coming into view, though the panel itself was on screen already:
    // the list appears and is filled once.
    EXPECT_TRUE(panel->form()->paViewerPanelDeviceList->isVisible());
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(rows().size(), 4);
}

TEST_F(DeviceListPanelTest, AClickSelectsTheDeviceAndADoubleClickAsksForALiveTargetAction)
{
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    std::vector<std::pair<uint64_t, int>> selected;
    std::vector<TfoViewerPanelDeviceList::TargetActionInfo> actions;

    // Without handlers nothing happens.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre("Yard"));
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre("Yard"));

    // Both lambdas refer to local vectors, while the panel belongs to the fixture and lives
    // longer, so no click may follow once the test body has ended.
    panel->onDeviceSelected = [&](uint64_t server, int device) { selected.emplace_back(server, device); };
    panel->onDeviceActivated = [&](TfoViewerPanelDeviceList::TargetActionInfo& action) { actions.push_back(action); };
    // Filtering makes Yard the first row, although it is the third camera in the list. The click
    // has to give the device behind the filtered row, server 9 and id 3, not the one at that
    // position in the full list.
    typeIntoSearchBox("yard");
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre("Yard"));
    ASSERT_EQ(selected.size(), 1U);
    EXPECT_EQ(selected[0], (std::pair<uint64_t, int>{9, 3}));

    QTest::mouseDClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre("Yard"));
    // The number of selections is not checked here, since a double click may report some as well.
    ASSERT_EQ(actions.size(), 1U);
    const TfoViewerPanelDeviceList::TargetActionInfo& action = actions[0];
    EXPECT_EQ(action.panelType, 24);
    EXPECT_EQ(action.serverId, 9U);
    EXPECT_EQ(action.deviceId, 3);
    EXPECT_EQ(action.streamDisplayType, 1);
    EXPECT_EQ(action.osdStyleId, 0);
    EXPECT_EQ(action.osmId, "");
    EXPECT_EQ(action.panelId, 0);
    EXPECT_EQ(action.fitMode, 0);
    EXPECT_EQ(action.layoutTag, (std::array<uint8_t, 16>{}));

    // A click below the last row reaches no device.
    const size_t before = selected.size();
    // Three pixels above the viewport's bottom edge: with the filter leaving one row, that point
    // lies in the empty area below it.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, list().viewport()->height() - 3));
    EXPECT_EQ(selected.size(), before);
}

TEST_F(DeviceListPanelTest, ALanguageChangeKeepsWhatWasTyped)
{
    panel->show();
    typeIntoSearchBox("ent");
    // Sent directly to the panel, as Qt does when the translation changes. Setting the texts again
    // must not touch what is in the box, since the filter is still using it.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(panel.get(), &change);
    EXPECT_EQ(searchBox().text(), QStringLiteral("ent")) << "the list is still filtered by it";
    EXPECT_EQ(searchBox().placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(searchBox().toolTip(), QStringLiteral("Enter your search query to filter the list on location, device "
                                                    "name, ip-address or device type."));
    EXPECT_EQ(rows(), (QStringList{"Entrance", "Hall (Central)"}));
}

TEST_F(DeviceListPanelTest, ADraggedRowCarriesTheDeviceNotItsHint)
{
    panel->show();
    // Found by location, so the row reads "Hall (Central)". The dragged text must hold the bare
    // name "Hall" together with its uid.
    typeIntoSearchBox("central");
    ASSERT_EQ(rows(), (QStringList{"Hall (Central)"}));
    // mimeData() hands a new object to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QMimeData> data(panel->model().mimeData({panel->model().index(0, 0)}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("Device;uid-2;Hall;0"));
    EXPECT_TRUE(panel->model().flags(panel->model().index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
}

TEST_F(DeviceListPanelTest, DestroyedWhileShownWithAFilterSet)
{
    // The box (a child of the form's frame) outlives the model by a moment: it must not read it then.
    panel->show();
    typeIntoSearchBox("a");
    // Gives the view a current row as well, so the panel is torn down with a filter and a
    // selection in place.
    list().setCurrentIndex(panel->model().index(0, 0));
    // The destruction is the test itself: it passes if nothing crashes on the way, and there is no
    // value to compare afterwards.
    panel.reset();
    SUCCEED();
}

// The picture: the dark header, the list's alternating rows with the client's style sheet, a selected row in
// the accent colour. Run at device-pixel ratio 1 and 2.
TEST_F(DeviceListPanelTest, Screenshot)
{
    panel->setStyleSheet(panels_test::styleSheetText());
    panel->resize(320, 360);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    list().setCurrentIndex(panel->model().index(0, 0));
    QImage image;
    // visualRect() gives viewport coordinates, while the picture is of the whole panel. The origin
    // below is the viewport's corner within the panel and is added to each position.
    const QRect row0 = list().visualRect(panel->model().index(0, 0));
    const QRect row1 = list().visualRect(panel->model().index(1, 0));
    const QPoint origin = list().viewport()->mapTo(panel.get(), QPoint(0, 0));
    const auto accentIn = [&](const QImage& pixels, const QRect& row) {
        // Leaves out the pixels next to the row's edges, so that a neighbouring row's colour
        // cannot count. For a 34-pixel row starting at 0, bottom() is 33 and y runs from 2 to 31.
        // The first 120 pixels from the left are searched, and one match is enough.
        for (int y = row.top() + 2; y < row.bottom() - 1; ++y) {
            for (int x = row.left(); x < row.left() + 120; ++x) {
                const QColor c = pixelAt(pixels, origin.x() + x, origin.y() + y);
                if (c.red() > 0x90 && c.green() > 0x9c && c.blue() < 0x50) {
                    return true;
                }
            }
        }
        return false;
    };
    // Takes a new picture on each try and handles events in between, until the selection is drawn
    // or 20 seconds have passed. The last picture stays in image and is the one that all later
    // checks use.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            image = panel->grab().toImage();
            return accentIn(image, row0);
        },
        20000));
    saveScreenshot(image, "device_list_panel");
    EXPECT_FALSE(accentIn(image, row1)) << "only the selected row is drawn in the accent colour";
    // The header shows the panel's own background beside the search picture.
    const QPoint header = panel->form()->paHeader->mapTo(panel.get(), QPoint(4, panel->form()->paHeader->height() / 2));
    EXPECT_EQ(pixelAt(image, header.x(), header.y()).name(), QStringLiteral("#2f2f2f"));
    EXPECT_GE(panel->form()->paHeader->height(), 35);
    EXPECT_LE(panel->form()->paHeader->height(), 50);
    // The second row, right of its text, in the alternate row colour; the row's text in light pixels.
    const QColor alternate = pixelAt(image, origin.x() + row1.right() - 4, origin.y() + row1.center().y());
    EXPECT_EQ(alternate.name(), QStringLiteral("#343434"));
    int light = 0;
    for (int y = row1.top(); y <= row1.bottom(); ++y) {
        for (int x = row1.left(); x < row1.left() + 80; ++x) {
            // The row colour #343434 has a lightness of 52, well below the limit of 144, so the
            // background adds nothing to the count and only light text pixels do.
            if (pixelAt(image, origin.x() + x, origin.y() + y).lightness() > 0x90) {
                ++light;
            }
        }
    }
    EXPECT_GT(light, 10) << "the second row's name is drawn";
    EXPECT_EQ(row1.height(), 34);
}

}  // namespace device_list_panel_test
