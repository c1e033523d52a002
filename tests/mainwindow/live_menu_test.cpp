// The live menu and its popup resource list.
#include "client/mainwindow/menu/live_menu_view.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/views/generic/client_list_view.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/rights/user_profile.h"
#include "mainwindow_test_support.h"
#include "tests/common/test_support.h"
#include "tests/fakes/model_config_ctrl.h"

#include <QCursor>
#include <QImage>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::UserProfile;

namespace {

// The menu's showItem signals, recorded (its kind is a std::string, which QSignalSpy cannot hold).
struct ShownItems {
    explicit ShownItems(LiveMenuView* menu)
    {
        QObject::connect(menu, &LiveMenuView::showItem, [this](const std::string& kind, const QString& id, bool flag) {
            items.push_back({kind, id.toStdString(), flag});
        });
    }
    struct Item {
        std::string kind;
        std::string id;
        bool flag;
    };
    std::vector<Item> items;
};

class LiveMenuTest : public ::testing::Test, public mainwindow_test::WithApp {
protected:
    LiveMenuTest() : registry({{1, &layouts}, {3, &cameras}, {5, &groups}, {8, &multiLayouts}})
    {
        layouts.append("L1", "Lobby");
        layouts.append("L2", "Parking");
        layouts.append("L3", "Hidden special")->subType.value = 2;
        cameras.append("C1", "Gate");
        cameras.append("C2", "Hall");
        cameras.append("C3", "Yard");
        window.resize(400, 600);
        menu = new LiveMenuView(&window);
        menu->resize(50, 500);
        window.show();
        menu->setMenu(1);
    }

    ~LiveMenuTest() override
    {
        ClientEnvironment::instance().options.setBool(ClientOption::EnableEdgeRecordingView, false);
    }

    // The uids the popup list shows, in its order.
    std::vector<std::string> listedUids()
    {
        std::vector<std::string> uids;
        QAbstractItemModel* model = menu->resourceList().resourceList()->model();
        const int column = columnIndex(model, QStringLiteral("Uid"));
        for (int row = 0; row < model->rowCount(); ++row) {
            uids.push_back(model->index(row, column).data().toString().toStdString());
        }
        return uids;
    }

    bool listVisible() { return menu->resourceList().isVisible(); }

    std::vector<QCustomMultiCheckButton*> toolButtons()
    {
        return {menu->form()->pbSearch,        menu->form()->pbFaceMatch,    menu->form()->pbDatabase,
                menu->form()->pbEdgeRequest,   menu->form()->pbSystemEvents, menu->form()->pbVideoTagging,
                menu->form()->pbEdgeRecordings};
    }

    vexor::fakes::ModelConfigCtrl layouts{0, "layout"};
    vexor::fakes::ModelConfigCtrl cameras{3, "Device"};
    vexor::fakes::ModelConfigCtrl groups{0, "devicegroup"};
    vexor::fakes::ModelConfigCtrl multiLayouts{0, "multilayout"};
    vexor::fakes::ConfigRegistryScope registry;
    QWidget window;
    LiveMenuView* menu = nullptr;  // Owned by the window.
};

TEST_F(LiveMenuTest, TheDatabaseTagIsPythonsNameBasedUuidInBase64)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const std::string expected = mainwindow_test::programOutput(
        python, {"-c", "import uuid,base64;print(base64.b64encode(uuid.uuid5(uuid.UUID(int=0),'Database').bytes)"
                       ".decode(),end='')"});
    ASSERT_EQ(expected.size(), 24u);
    EXPECT_EQ(expected.substr(22), "==");
    EXPECT_EQ(menu->form()->pbDatabase->dragUid.toStdString(), expected);

    ShownItems shown(menu);
    menu->form()->pbDatabase->click();
    ASSERT_EQ(shown.items.size(), 1u);
    EXPECT_EQ(shown.items[0].kind, "layout");
    EXPECT_EQ(shown.items[0].id, expected);
    EXPECT_FALSE(shown.items[0].flag);
    EXPECT_EQ(menu->form()->pbDatabase->dragType, QStringLiteral("layout"));
    EXPECT_EQ(menu->form()->pbDatabase->dragName, QStringLiteral("Database"));
    EXPECT_EQ(menu->form()->pbDatabase->dragCode, 2);
}

TEST_F(LiveMenuTest, ToolButtonsShowTheirLayoutsAndSystemEvents)
{
    ShownItems shown(menu);
    const std::vector<std::pair<QPushButton*, std::string>> buttons = {
        {menu->form()->pbSearch, "Vexor Search"},
        {menu->form()->pbFaceMatch, "Vexor Match"},
        {menu->form()->pbEdgeRequest, "Edge Request"},
        {menu->form()->pbVideoTagging, "Video Tags"},
        {menu->form()->pbEdgeRecordings, "Edge Recordings"},
    };
    for (const auto& [button, title] : buttons) {
        button->click();
        ASSERT_FALSE(shown.items.empty());
        EXPECT_EQ(shown.items.back().kind, "layout");
        EXPECT_EQ(shown.items.back().id, layoutNameTag(title)) << title;
    }
    QTest::mousePress(menu->form()->pbSystemEvents, Qt::LeftButton);
    EXPECT_EQ(shown.items.back().kind, "System Events");
    EXPECT_TRUE(shown.items.back().id.empty());
}

TEST_F(LiveMenuTest, LayoutsTwiceClosesTheListLayoutsThenDevicesKeepsItOpen)
{
    QTest::mousePress(menu->form()->pbLayouts, Qt::LeftButton);
    EXPECT_TRUE(listVisible());
    EXPECT_EQ(menu->currentKind(), "layout");
    // Sub-type 2 layouts are never listed; the rest sorted by name.
    EXPECT_EQ(listedUids(), (std::vector<std::string>{"L1", "L2"}));
    QTest::mousePress(menu->form()->pbLayouts, Qt::LeftButton);
    EXPECT_FALSE(listVisible());

    QTest::mousePress(menu->form()->pbLayouts, Qt::LeftButton);
    QTest::mousePress(menu->form()->pbDevices, Qt::LeftButton);
    EXPECT_TRUE(listVisible());
    EXPECT_EQ(menu->currentKind(), "Device");
    EXPECT_EQ(listedUids(), (std::vector<std::string>{"C1", "C2", "C3"}));
    // The list hangs to the right of the column.
    EXPECT_EQ(menu->resourceList().pos(), menu->mapToGlobal(QPoint(menu->width(), 0)));
}

TEST_F(LiveMenuTest, APickedCameraIsShownAndClosesTheList)
{
    ShownItems shown(menu);
    QTest::mousePress(menu->form()->pbDevices, Qt::LeftButton);
    ASSERT_TRUE(listVisible());
    menu->resourceList().resourceList()->setCurrentUid(QStringLiteral("C2"));
    ASSERT_EQ(shown.items.size(), 1u);
    EXPECT_EQ(shown.items[0].kind, "Device");
    EXPECT_EQ(shown.items[0].id, "C2");
    EXPECT_FALSE(shown.items[0].flag);
    EXPECT_FALSE(listVisible());
    EXPECT_FALSE(menu->picked());
}

TEST_F(LiveMenuTest, ACameraDragHidesAndReopensTheListALayoutDragLeavesItHidden)
{
    ClientListView* list = menu->resourceList().resourceList();
    QTest::mousePress(menu->form()->pbDevices, Qt::LeftButton);
    emit list->dragStarted();
    EXPECT_FALSE(listVisible());
    emit list->dragFinished();
    EXPECT_TRUE(listVisible());

    QTest::mousePress(menu->form()->pbLayouts, Qt::LeftButton);
    ASSERT_TRUE(listVisible());
    emit list->dragStarted();
    EXPECT_FALSE(listVisible());
    emit list->dragFinished();
    EXPECT_FALSE(listVisible());
}

TEST_F(LiveMenuTest, LiveAgainHidesTheMenuAndTheHiddenStateKeepsItHidden)
{
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->form()->stackedWidget->currentWidget(), menu->form()->liveMenu);
    QTest::mousePress(menu->form()->pbLayouts, Qt::LeftButton);
    menu->setMenu(1);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(listVisible());
    menu->setMenu(1);
    EXPECT_TRUE(menu->isVisible());

    menu->setMenuHidden(true);
    EXPECT_FALSE(menu->isVisible());
    menu->setMenu(1);
    EXPECT_FALSE(menu->isVisible());
    menu->setMenuHidden(false);
    menu->setMenu(3);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->form()->stackedWidget->currentWidget(), menu->form()->investigateMenu);
    menu->setMenu(2);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(LiveMenuTest, EdgeRecordingsNeedsTheOptionAndTheFeature)
{
    const UserProfile profile("[TreeviewLayouts]\nA=1\n", "", 0, false, {"Edge Recordings", "Database"});
    menu->setMenu(3);
    menu->setUserProfile(profile);
    EXPECT_FALSE(menu->form()->pbEdgeRecordings->isVisible());
    EXPECT_TRUE(menu->form()->pbDatabase->isVisible());
    EXPECT_FALSE(menu->form()->pbSearch->isVisible());
    ClientEnvironment::instance().options.setBool(ClientOption::EnableEdgeRecordingView, true);
    menu->setUserProfile(profile);
    EXPECT_TRUE(menu->form()->pbEdgeRecordings->isVisible());
    menu->setMenu(1);
    EXPECT_TRUE(menu->form()->pbLayouts->isVisible());
    EXPECT_FALSE(menu->form()->pbDevices->isVisible());
}

TEST(LiveMenuResourceListTest, TheSplitterHandleStopsAtTheScreenEdge)
{
    EXPECT_EQ(LiveMenuResourceList::draggedWidth(700, 100, 1920), 600);
    EXPECT_EQ(LiveMenuResourceList::draggedWidth(2500, 100, 1920), 1820);
    mainwindow_test::app();
    LiveMenuResourceList list;
    QSignalSpy left(&list, &LiveMenuResourceList::hasLeftEvent);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&list, &leave);
    QCoreApplication::sendEvent(&list, &leave);
    EXPECT_EQ(left.count(), 2);
    EXPECT_GE(list.resourceList()->minimumWidth(), 250);
    EXPECT_EQ(list.form()->frGradient->maximumWidth(), 13);
}

// Where the pointer is when the popup list reports a leave, relative to the column's top left corner.
struct LeaveCase {
    const char* where;
    QPoint fromMenuCorner;
    bool closesALayoutList;
};

void PrintTo(const LeaveCase& leave, std::ostream* out)
{
    *out << leave.where;
}

class LiveMenuLeaveTest : public LiveMenuTest, public ::testing::WithParamInterface<LeaveCase> {
protected:
    QPoint pointer() { return menu->mapToGlobal(QPoint(0, 0)) + GetParam().fromMenuCorner; }

    // Reports a leave of the popup list with the pointer at the case's place.
    void leaveList()
    {
        QCursor::setPos(pointer());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&menu->resourceList(), &leave);
    }

    // Picks the row and reports a leave while the pick is pending: between the pick and the clearing of the
    // list's current row, which the view announces by moving its current index.
    void leaveWhilePicking(const QString& uid)
    {
        ClientListView* list = menu->resourceList().resourceList();
        const QMetaObject::Connection hook = QObject::connect(
            list->selectionModel(), &QItemSelectionModel::currentChanged, [this](const QModelIndex& now) {
                if (!now.isValid() && menu->picked()) {
                    leaveList();
                    leftWhilePicked = true;
                    closedByLeave = !listVisible();
                    pickedAfterLeave = menu->picked();
                }
            });
        list->setCurrentUid(uid);
        QObject::disconnect(hook);
    }

    bool leftWhilePicked = false;
    bool closedByLeave = false;
    bool pickedAfterLeave = false;
};

TEST_P(LiveMenuLeaveTest, WithoutAPendingPickALeaveNeverClosesTheList)
{
    for (QPushButton* button :
         {static_cast<QPushButton*>(menu->form()->pbLayouts), static_cast<QPushButton*>(menu->form()->pbDevices)}) {
        QTest::mousePress(button, Qt::LeftButton);
        ASSERT_TRUE(listVisible());
        ASSERT_FALSE(menu->picked());
        leaveList();
        EXPECT_TRUE(listVisible()) << button->objectName().toStdString();
    }
}

TEST_P(LiveMenuLeaveTest, APendingPickClosesALayoutListOnlyWhenThePointerLeftBelowAndBeside)
{
    QTest::mousePress(menu->form()->pbLayouts, Qt::LeftButton);
    ASSERT_TRUE(listVisible());
    leaveWhilePicking(QStringLiteral("L1"));
    ASSERT_TRUE(leftWhilePicked);
    EXPECT_EQ(closedByLeave, GetParam().closesALayoutList);
    EXPECT_EQ(pickedAfterLeave, !GetParam().closesALayoutList);

    // A camera list stays, wherever the pointer went.
    QTest::mousePress(menu->form()->pbDevices, Qt::LeftButton);
    ASSERT_TRUE(listVisible());
    leftWhilePicked = false;
    leaveWhilePicking(QStringLiteral("C2"));
    ASSERT_TRUE(leftWhilePicked);
    EXPECT_FALSE(closedByLeave);
    EXPECT_TRUE(pickedAfterLeave);
}

// The column is 50 wide and 500 high; the list hangs at its right, level with its top.
INSTANTIATE_TEST_SUITE_P(PointerPlaces, LiveMenuLeaveTest,
                         ::testing::Values(LeaveCase{"OverTheMenu", QPoint(25, 250), false},
                                           LeaveCase{"OnTheMenusLowerEdge", QPoint(49, 499), false},
                                           LeaveCase{"LevelWithTheListsTop", QPoint(150, 0), false},
                                           LeaveCase{"BelowTheListsTopBesideTheMenu", QPoint(150, 100), true},
                                           LeaveCase{"BelowTheMenu", QPoint(25, 520), true}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.where; });

TEST_F(LiveMenuTest, ScreenshotOfTheOpenMenu)
{
    QTest::mousePress(menu->form()->pbDevices, Qt::LeftButton);
    ASSERT_TRUE(listVisible());
    const QImage column = mainwindow_test::grab(*menu);
    const QImage popup = mainwindow_test::grab(menu->resourceList());
    mainwindow_test::saveScreenshot(column, "live_menu_column");
    mainwindow_test::saveScreenshot(popup, "live_menu_list");
    // The column's background below its buttons; the list's gradient strip runs from #303030 to #202020.
    const QColor menuBackground(0x2c, 0x2c, 0x2c);
    EXPECT_EQ(mainwindow_test::colorAt(column, QPoint(25, menu->height() - 5)), menuBackground);
    const int listHeight = menu->resourceList().height();
    EXPECT_EQ(mainwindow_test::colorAt(popup, QPoint(6, 0)), QColor(0x30, 0x30, 0x30));
    EXPECT_EQ(mainwindow_test::colorAt(popup, QPoint(6, listHeight - 1)), QColor(0x20, 0x20, 0x20));

    // Each resource button draws its icon: the pressed one in the accent, the others plain.
    const std::vector<QCustomMultiCheckButton*> resourceButtons = {
        menu->form()->pbMultiLayout, menu->form()->pbLayouts, menu->form()->pbDeviceSequense, menu->form()->pbDevices};
    for (QCustomMultiCheckButton* button : resourceButtons) {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        EXPECT_TRUE(mainwindow_test::showsIcon(column, *menu, *button,
                                               button == menu->form()->pbDevices ? mainwindow_test::kIconChecked
                                                                                 : mainwindow_test::kIconPlain));
    }

    // The Tools page: every shown button draws its plain icon.
    menu->setMenu(LiveMenuView::MenuTools);
    const QImage tools = mainwindow_test::grab(*menu);
    mainwindow_test::saveScreenshot(tools, "live_menu_tools");
    int shownTools = 0;
    for (QCustomMultiCheckButton* button : toolButtons()) {
        if (button->isVisible()) {
            ++shownTools;
            EXPECT_TRUE(mainwindow_test::showsIcon(tools, *menu, *button, mainwindow_test::kIconPlain));
        }
    }
    EXPECT_GE(shownTools, 6);
}

TEST_F(LiveMenuTest, EveryStateIconTheButtonsLookUpIsAPicture)
{
    std::vector<QCustomMultiCheckButton*> buttons = toolButtons();
    buttons.insert(buttons.end(), {menu->form()->pbMultiLayout, menu->form()->pbLayouts, menu->form()->pbDeviceSequense,
                                   menu->form()->pbDevices});
    for (QCustomMultiCheckButton* button : buttons) {
        ASSERT_FALSE(button->iconFolder.isEmpty()) << button->objectName().toStdString();
        for (const QString& file : mainwindow_test::stateIconFiles(*button)) {
            EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
        }
    }
}

}  // namespace
