// The devices page frame against recording callbacks: its form's contract, what a tab click, the search
// box, the sort box and the Delete key report, how it follows the model's tab and a language change, and
// the tab buttons as they look under the client's style sheet.
#include "client/setup/devices/setup_devices_view.h"

#include "common/model/options/client_options.h"
#include "tests/common/test_support.h"
#include "tests/widgets/widgets_test_support.h"
#include "ui_setup_devices_view.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::VexorClientOptions;

// Every report of the page, in the order it came.
struct PageCalls {
    // Reports are kept as plain text, so comparing this one vector checks which report came, its
    // argument, their order and that nothing extra was sent.
    std::vector<std::string> calls;
};

// A new page is built for each test by make(), and the recording callbacks capture the fixture
// itself. They look up the page member when they run, so they read from whichever page is current
// at that moment.
class DevicesPageView : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override { make(false); }

    // Builds a page from scratch for one state of the option. The option is set before the page is
    // constructed and initialised, and the callbacks go in last, so nothing raised inside init()
    // lands in the record. A test may call it again to replace the page from SetUp(); the record
    // is not cleared by that.
    void make(bool onvifAudio)
    {
        options.setBool(ClientOption::EnableCommendSpeaker, onvifAudio);
        page = std::make_unique<TSetupDevicesView_>(nullptr, &options);
        page->init();
        ISetupDevicesPageView::Callbacks callbacks;
        callbacks.askSave = [this] {
            // The recorded word differs from the callback's name: a test that expects this
            // question has to look for "checkChanges".
            record.calls.push_back("checkChanges");
            return 0x4000;
        };
        callbacks.tabClicked = [this](int tab) { record.calls.push_back("tab " + std::to_string(tab)); };
        callbacks.deleteKey = [this] { record.calls.push_back("delete"); };
        // The text is read back from the page while the report is running, so the entry also
        // proves that getSearchText() is already up to date by then. The quotes make an emptied
        // box visible as "search ''".
        callbacks.searchChanged = [this] { record.calls.push_back("search '" + page->getSearchText() + "'"); };
        callbacks.sortChosen = [this] { record.calls.push_back("sort " + std::to_string(page->getSortKey())); };
        page->setCallbacks(std::move(callbacks));
    }

    template <typename T>
    T* child(const char* name) const
    {
        // The search goes through all descendants and needs both the type and the object name to
        // match; otherwise the result is null. Callers that use the pointer at once rely on the
        // form holding that widget.
        return page->findChild<T*>(QString::fromLatin1(name));
    }

    // The sort box's items as "text=key".
    std::vector<std::string> sortItems() const
    {
        std::vector<std::string> items;
        const QComboBox* box = child<QComboBox>("cbSort");
        for (int i = 0; i < box->count(); ++i) {
            // The key is stored with the item and is independent of its position. An item without
            // a key would read as 0, since toInt() on an empty variant gives 0.
            items.push_back(box->itemText(i).toStdString() + "=" +
                            std::to_string(box->itemData(i, Qt::UserRole).toInt()));
        }
        return items;
    }

    void showTab(int tab)
    {
        // Stands in for a notification from the model: the tab number goes into the model first,
        // because update() is what makes the page look at it.
        model.kind = tab;
        page->update(&model);
    }

    // Members are destroyed in reverse order, so the page goes first, while the options it was
    // given, the model and the record are still alive. Keep the page last.
    VexorClientOptions options;
    SetupDevicesModel model;
    PageCalls record;
    std::unique_ptr<TSetupDevicesView_> page;
};

// The order is the one shown in the box, not that of the keys: "Id" stands second but has key 3.
// Key 2 changes its label with the list: Brand here, Driver for cameras, Type for modules.
const std::vector<std::string> kInitialSort{"Name=0", "Id=3", "IP address=1", "Brand=2"};
const std::vector<std::string> kCameraSort{"Name=0", "Id=3", "IP address=1", "Driver=2"};
const std::vector<std::string> kModuleSort{"Name=0", "IP address=1", "Type=2"};

TEST_F(DevicesPageView, TheFormHoldsTheNamedWidgetsWithTheirTextsSizesAndTabOrder)
{
    EXPECT_EQ(page->objectName(), "foDevices");
    EXPECT_EQ(page->windowTitle(), "SetupDevicesView_");
    struct Button {
        const char* name;
        const char* toolTip;
        bool checked;
    };
    for (const Button& expected :
         {Button{"pbCameras", "Cameras", true}, Button{"pbIntercom", "Intercom systems", false},
          Button{"pbDevicesIO", "I/O devices", false}, Button{"pbOnvifAudio", "", false}}) {
        SCOPED_TRACE(expected.name);
        const QPushButton* button = child<QPushButton>(expected.name);
        // A missing button ends the test here, before the lines below dereference the pointer.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), expected.toolTip);
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_TRUE(button->isCheckable());
        EXPECT_EQ(button->isChecked(), expected.checked);
        // Equal minimum and maximum sizes pin the button at 40 by 31, whatever the layout offers.
        EXPECT_EQ(button->minimumSize(), QSize(40, 31));
        EXPECT_EQ(button->maximumSize(), QSize(40, 31));
        EXPECT_TRUE(button->styleSheet().contains("#222222"));
    }
    const auto* search = child<QCustomLineEdit>("edSearchBox");
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isClearButtonEnabled());
    EXPECT_EQ(search->placeholderText(), "Search");
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(child<QLabel>("label")->text(), "Sort by:");
    ASSERT_NE(child<QComboBox>("cbSort"), nullptr);
    EXPECT_EQ(child<QFrame>("paDeviceList")->minimumWidth(), 350);
    EXPECT_EQ(child<QFrame>("paDeviceList")->maximumWidth(), 350);
    EXPECT_EQ(child<QFrame>("paTabButtons")->maximumHeight(), 35);
    // The accessors must hand out the form's own widgets, so pointers are compared, not
    // properties.
    EXPECT_EQ(page->getListPanel(), child<QFrame>("paList"));
    EXPECT_EQ(page->getDetailPanel(), child<QCustomWidget>("paDetail"));
    // Narrower than the form's 650: the camera's pages scroll inside it, so the page fits a window at 200 %.
    EXPECT_EQ(page->getDetailPanel()->minimumWidth(), 400);
    EXPECT_EQ(sortItems(), kInitialSort);
    // The form's tab order: the buttons as they stand, then the search bar (the focus chain also holds
    // widgets that take no focus, such as the search box's clear button).
    const std::vector<std::string> order{"pbCameras",    "pbIntercom",  "pbDevicesIO",
                                         "pbOnvifAudio", "edSearchBox", "cbSort"};
    std::vector<std::string> chain;
    QWidget* first = child<QWidget>("pbCameras");
    QWidget* next = first;
    // The focus chain is a ring, so the walk ends after a full lap or once six listed names are
    // found. If a widget were missing, the lap still ends the loop and the comparison below fails.
    // The body has to run before the test because the walk starts on the first widget.
    do {
        const std::string name = next->objectName().toStdString();
        if (std::find(order.begin(), order.end(), name) != order.end()) {
            chain.push_back(name);
        }
        next = next->nextInFocusChain();
    } while (next != first && chain.size() < order.size());
    EXPECT_EQ(chain, order);
}

TEST_F(DevicesPageView, TheOnvifAudioButtonFollowsTheClientOption)
{
    // The page is not shown here, so isVisible() would be false for every child. isHidden() tells
    // whether the button itself is hidden.
    EXPECT_TRUE(child<QPushButton>("pbOnvifAudio")->isHidden());
    make(true);
    EXPECT_FALSE(child<QPushButton>("pbOnvifAudio")->isHidden());
}

// The reported number does not follow the button order in the form: pbIntercom comes second there
// but reports 2, while pbDevicesIO comes third and reports 1.
struct TabClick {
    const char* button;
    int tab;
};

class DevicesPageTabClick : public DevicesPageView, public ::testing::WithParamInterface<TabClick> {};

TEST_P(DevicesPageTabClick, ClearsTheSearchFirstThenReportsTheTabAndLeavesTheCheckToTheModel)
{
    // Starting on the intercom tab leaves one button checked and three unchecked, so the cases
    // cover a toggle in both directions.
    showTab(SetupDevicesModel::Intercoms);
    child<QCustomLineEdit>("edSearchBox")->setText("hall");
    // Filling the box has already recorded "search 'hall'"; it is dropped so that only the click's
    // own reports are compared.
    record.calls.clear();
    QPushButton* button = child<QPushButton>(GetParam().button);
    const bool checkedBefore = button->isChecked();
    // click() needs an enabled button, not a visible one, so the case of pbOnvifAudio works
    // although the option is off and the button hidden.
    button->click();
    EXPECT_EQ(record.calls, (std::vector<std::string>{"search ''", "tab " + std::to_string(GetParam().tab)}));
    // The click toggles the button; the model's next notification sets every button afresh.
    EXPECT_NE(button->isChecked(), checkedBefore);
    record.calls.clear();
    button->click();
    EXPECT_EQ(record.calls, (std::vector<std::string>{"tab " + std::to_string(GetParam().tab)}))
        << "an empty search box reports no search";
}

INSTANTIATE_TEST_SUITE_P(Buttons, DevicesPageTabClick,
                         ::testing::Values(TabClick{"pbCameras", 0}, TabClick{"pbDevicesIO", 1},
                                           TabClick{"pbIntercom", 2}, TabClick{"pbOnvifAudio", 3}));

struct TabShown {
    int tab;
    const char* checked;
    std::vector<std::string> sort;
    bool searchShown;
};

class DevicesPageFollowsTheModel : public DevicesPageView, public ::testing::WithParamInterface<TabShown> {};

TEST_P(DevicesPageFollowsTheModel, ChecksOneButtonAndOffersTheTabsSortItemsWithoutASortReport)
{
    // Without this the visibility check of paSearch below would be false on every tab, as a child
    // is visible only when its window is.
    page->show();
    showTab(GetParam().tab);
    for (const char* name : {"pbCameras", "pbDevicesIO", "pbIntercom", "pbOnvifAudio"}) {
        // Wrapping one side in std::string compares the characters; two const char pointers would
        // compare addresses.
        EXPECT_EQ(child<QPushButton>(name)->isChecked(), std::string(name) == GetParam().checked) << name;
    }
    EXPECT_EQ(sortItems(), GetParam().sort);
    EXPECT_EQ(child<QComboBox>("cbSort")->currentIndex(), 0);
    EXPECT_EQ(child<QWidget>("paSearch")->isVisible(), GetParam().searchShown);
    // Refilling the box moves its current item, yet this must not look like a user's choice. The
    // record covers show() and update() together.
    EXPECT_TRUE(record.calls.empty());
}

// Tab 3 with its button hidden (the option is off) still checks it and offers the camera items.
INSTANTIATE_TEST_SUITE_P(Tabs, DevicesPageFollowsTheModel,
                         ::testing::Values(TabShown{0, "pbCameras", kCameraSort, false},
                                           TabShown{1, "pbDevicesIO", kModuleSort, true},
                                           TabShown{2, "pbIntercom", kModuleSort, true},
                                           TabShown{3, "pbOnvifAudio", kCameraSort, false}));

TEST_F(DevicesPageView, AnUnknownTabEmptiesTheSortAndKeepsTheSearchBarAnotherModelChangesNothing)
{
    page->show();
    showTab(SetupDevicesModel::Intercoms);
    showTab(7);
    EXPECT_TRUE(sortItems().empty());
    // An empty box gives the same key as the "Name" item, 0.
    EXPECT_EQ(page->getSortKey(), 0);
    EXPECT_TRUE(child<QWidget>("paSearch")->isVisible());
    for (const char* name : {"pbCameras", "pbDevicesIO", "pbIntercom", "pbOnvifAudio"}) {
        EXPECT_FALSE(child<QPushButton>(name)->isChecked()) << name;
    }

    showTab(SetupDevicesModel::IoDevices);
    // A model of another type must leave the page as the I/O tab set it, which the two checks
    // below compare.
    SetupPosModel other;
    page->update(&other);
    EXPECT_TRUE(child<QPushButton>("pbDevicesIO")->isChecked());
    EXPECT_EQ(sortItems(), kModuleSort);
}

TEST_F(DevicesPageView, ChoosingASortItemReportsItsKeyOnce)
{
    page->show();
    showTab(SetupDevicesModel::Intercoms);
    QComboBox* box = child<QComboBox>("cbSort");
    box->setFocus();
    // The box starts on index 0. The first Down reaches "IP address" with key 1, the second "Type"
    // with key 2, one report each.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"sort 1", "sort 2"}));
}

TEST_F(DevicesPageView, TypingReportsEachChangeAndAPressAsksOnceToSettleEdits)
{
    page->show();
    showTab(SetupDevicesModel::IoDevices);
    auto* search = child<QCustomLineEdit>("edSearchBox");
    // Each key stroke reports the whole text so far, not the added letter.
    QTest::keyClicks(search, "ab");
    EXPECT_EQ(record.calls, (std::vector<std::string>{"search 'a'", "search 'ab'"}));
    record.calls.clear();
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"checkChanges"}));
}

struct DeleteCase {
    Qt::Key key;
    bool readOnly;
    bool reported;
};

class DevicesPageDeleteKey : public DevicesPageView, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DevicesPageDeleteKey, ReachesTheControllerOnlyWhenWritable)
{
    page->setReadOnly(GetParam().readOnly);
    // The key is sent straight to the page, not to a child with focus. The A key is the control
    // case: writable, yet nothing is reported.
    QTest::keyClick(page.get(), GetParam().key);
    EXPECT_EQ(record.calls, GetParam().reported ? std::vector<std::string>{"delete"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Keys, DevicesPageDeleteKey,
                         ::testing::Values(DeleteCase{Qt::Key_Delete, false, true},
                                           DeleteCase{Qt::Key_Backspace, false, true},
                                           DeleteCase{Qt::Key_Delete, true, false},
                                           DeleteCase{Qt::Key_Backspace, true, false},
                                           DeleteCase{Qt::Key_A, false, false}));

TEST_F(DevicesPageView, DeleteInTheSearchBoxEditsTheTextAndNeverReachesThePage)
{
    page->show();
    showTab(SetupDevicesModel::Intercoms);
    auto* search = child<QCustomLineEdit>("edSearchBox");
    search->setText("hall");
    // setText() leaves the cursor at the end, where Delete has nothing to remove. From position 0
    // it takes the "h", leaving "all".
    search->setCursorPosition(0);
    record.calls.clear();
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), "all");
    // Qt passes a key event that a widget does not accept on to its parent, so a "delete" entry
    // here would mean the box had let the key through.
    EXPECT_EQ(record.calls, (std::vector<std::string>{"search 'all'"}));
}

TEST_F(DevicesPageView, ALanguageChangeOffersTheInitialSortItemsUntilTheNextNotification)
{
    showTab(SetupDevicesModel::Intercoms);
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers before it returns, so the event may live on the stack and the result
    // can be checked at once.
    QApplication::sendEvent(page.get(), &change);
    EXPECT_EQ(sortItems(), kInitialSort);
    EXPECT_TRUE(child<QPushButton>("pbIntercom")->isChecked());
    page->update(&model);
    EXPECT_EQ(sortItems(), kModuleSort);
}

TEST_F(DevicesPageView, WithoutCallbacksClicksAndKeysReachNobody)
{
    // This page replaces the one from SetUp() and never gets setCallbacks(), so each action below
    // runs into an unset callback.
    page = std::make_unique<TSetupDevicesView_>(nullptr, &options);
    page->init();
    page->show();
    child<QCustomLineEdit>("edSearchBox")->setText("x");
    child<QPushButton>("pbIntercom")->click();
    QTest::keyClick(page.get(), Qt::Key_Delete);
    QTest::mouseClick(child<QCustomLineEdit>("edSearchBox"), Qt::LeftButton);
    // The tab click still clears the "x" although nobody listens.
    EXPECT_TRUE(child<QCustomLineEdit>("edSearchBox")->text().isEmpty());
}

// Where a person looks: the frame on the intercom tab under the program's style sheet, the checked tab
// button dark with its highlighted picture, the others in the normal grey.
TEST_F(DevicesPageView, TheCheckedTabButtonLooksPressedUnderTheStyleSheet)
{
    QFile css(QString::fromStdString(vexor::test::dataDir() + "/../../resources/kova.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    // The sheet applies to the whole application and is set before the page is built; the last
    // line of the test takes it off again so that later tests do not inherit it.
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    // With the option on, pbOnvifAudio is shown too and its pixels can be sampled.
    make(true);
    showTab(SetupDevicesModel::Intercoms);
    page->resize(1308, 708);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    const QImage shot = page->grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(shot, "devices_page_frame", "setup").empty());
    const auto colourIn = [&](const char* name, QPoint offset) {
        const QWidget* button = child<QWidget>(name);
        // Widget positions are in logical units, the image in device pixels. At a ratio of 2, an
        // offset of (4, 15) lands (8, 30) image pixels from the button's corner.
        return shot.pixelColor(button->mapTo(page.get(), offset) * shot.devicePixelRatio());
    };
    // Inside the borders, beside the centred picture.
    EXPECT_EQ(colourIn("pbIntercom", QPoint(4, 15)), QColor("#222222"));
    for (const char* name : {"pbCameras", "pbDevicesIO", "pbOnvifAudio"}) {
        EXPECT_EQ(colourIn(name, QPoint(8, 15)), QColor("#393939")) << name;
    }
    // The checked button shows the highlighted picture, the unchecked ones the plain one.
    // (pixels of the picture's colour in the button, and those of them off its centred square: a picture
    // repeated over the button shows there).
    const auto highlighted = [&](const char* name) {
        const QWidget* button = child<QWidget>(name);
        const qreal ratio = shot.devicePixelRatio();
        const QRect area(button->mapTo(page.get(), QPoint(0, 0)) * ratio, button->size() * ratio);
        // At a ratio of 1, a 26 pixel square centred in the 40 pixel wide button leaves 7 pixels
        // free on the left and right.
        QRect centre(0, 0, int(26 * ratio), int(26 * ratio));
        centre.moveCenter(area.center());
        std::pair<int, int> count{0, 0};
        // bottom() and right() of a QRect name the last pixel inside it, hence the inclusive
        // comparisons.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Matches strong yellow only: the greys #222222 and #393939 fail on red and green,
                // white fails on blue.
                if (c.red() > 150 && c.green() > 150 && c.blue() < 90) {
                    // The conditional yields one of the two counters itself, so the increment
                    // changes the pair: first for inside the square, second for outside.
                    ++(centre.contains(x, y) ? count.first : count.second);
                }
            }
        }
        return count;
    };
    EXPECT_GT(highlighted("pbIntercom").first, 20);
    EXPECT_EQ(highlighted("pbIntercom").second, 0);
    EXPECT_EQ(highlighted("pbDevicesIO").first, 0);
    qApp->setStyleSheet(QString());
}

}  // namespace
