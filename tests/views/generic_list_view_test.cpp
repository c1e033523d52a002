// The generic list view: search, selection by click and key, the filter and sort pop-ups, and the live
// status of the devices it shows.
#include "client/views/generic/client_list_view.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/views/filter_item_delegate.h"
#include "client/widgets/views/resource_list_view.h"
#include "common/link_records/status/status_list.h"
#include "tests/common/client_style_sheet.h"
#include "tests/fakes/model_config_ctrl.h"
#include "tests/views/views_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <set>
#include <string>

namespace {

using vexor::fakes::ModelConfigCtrl;
using vms_common::kova_core_client::status::StatusList;

// The fixture hands this kind to its controller and the tests store statuses in StatusList::get()
// under the same kind; with two different kinds no stored status would reach a record.
constexpr int kListDevicesKind = 3;
// The longest a signal is waited for. QSignalSpy::wait() returns as soon as the signal arrives, so
// only a failing test spends the whole time.
constexpr int kListWaitMs = 5000;

// Bases are constructed before members, so what WithApp sets up is in place before view is built;
// a widget cannot be created before the QApplication. Tests fill the controller, set what must
// precede init(), call bind() and then read the widgets by name.
class ClientListViewTest : public ::testing::Test, public views_test::WithApp {
protected:
    // modelWatch takes the address of controller.model, so controller must stay declared before
    // it. It watches from the start, which covers the records that tests append before bind().
    explicit ClientListViewTest(int type = 0) : controller(type), modelWatch(&controller.model) {}

    // Called once per test, after the records are appended. The controller has to be set before
    // init(), and the second watch is made last because it needs the model the view has after
    // init().
    void bind()
    {
        view.setConfigCtrl(&controller);
        view.init();
        proxyWatch = std::make_unique<views_test::ModelWatch>(view.model());
    }

    // Searches all descendants by object name and type, and returns null when either does not
    // match. Most helpers and tests use the result unchecked, so renaming a widget in the form
    // crashes them instead of failing an expectation.
    template <typename Widget>
    Widget* child(const char* name)
    {
        return view.findChild<Widget*>(QString::fromLatin1(name));
    }
    QLineEdit* search() { return child<QLineEdit>("search"); }
    ryx::view::ListView* list() { return child<ryx::view::ListView>("clientList"); }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    QCustomWidget* popup(const char* name) { return child<QCustomWidget>(name); }
    // The list inside a pop-up is found by type alone, so a pop-up must hold just one QListView
    // for this to be unambiguous. The pop-up itself must exist.
    QListView* popupList(const char* name) { return popup(name)->findChild<QListView*>(); }

    // Reads the view's own model in row order, so the result shows filtering and sorting together.
    // Rows scrolled out of sight are included, unlike in visibleUids().
    QStringList shownUids()
    {
        QStringList uids;
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            uids.append(columnData(view.model()->index(row, 0), QStringLiteral("Uid")).toString());
        }
        return uids;
    }

    // The cast gives null for any model but a QStringListModel, so this can only be used once the
    // pop-up has been given its values.
    QStringList popupValues(const char* name)
    {
        return qobject_cast<QStringListModel*>(popupList(name)->model())->stringList();
    }

    // Members are destroyed in reverse order: view goes first, while the controller it points to
    // and that controller's model still exist. Keep view last.
    ModelConfigCtrl controller;
    views_test::ModelWatch modelWatch;
    // Empty until bind(); a test that never binds has no watch on the view's model.
    std::unique_ptr<views_test::ModelWatch> proxyWatch;
    ClientListView view;
};

// Runs without bind(): the widgets, their names and the hidden buttons have to be there from
// construction, before any controller is set.
TEST_F(ClientListViewTest, TheFormHasItsWidgetsWithTheFilterAndSortButtonsHidden)
{
    EXPECT_EQ(view.objectName(), QStringLiteral("ClientListView"));
    ASSERT_NE(search(), nullptr);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(search()->placeholderText(), QStringLiteral("Search..."));
    EXPECT_TRUE(search()->isClearButtonEnabled());
    EXPECT_EQ(button("pbFilter")->toolTip(), QStringLiteral("Location"));
    // The view is never shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the widget itself was hidden, which is what is meant.
    EXPECT_TRUE(button("pbFilter")->isHidden());
    EXPECT_TRUE(button("pbSort")->isHidden());
    EXPECT_TRUE(child<QWidget>("frSpacer")->isHidden());
    EXPECT_EQ(view.addButton(), button("btAdd"));
    EXPECT_EQ(view.removeButton(), button("btDelete"));
    EXPECT_EQ(view.copyButton(), button("btCopy"));
    EXPECT_EQ(view.buttonFrame()->objectName(), QStringLiteral("frButtons"));
    EXPECT_EQ(view.searchFrame()->objectName(), QStringLiteral("frListFilter"));
    EXPECT_EQ(list()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list()->selectionBehavior(), QAbstractItemView::SelectRows);
    // This is the object name QLineEdit gives its own clear action, so the lookup depends on Qt's
    // internals and finds nothing unless the clear button is enabled.
    auto* clear = search()->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->icon().isNull());
    // Qt::Popup includes the bit of Qt::Window, so the masked flags are compared with the whole
    // value; a mere non-zero test would also pass for an ordinary window.
    EXPECT_EQ(popup("filterListWidget")->windowFlags() & Qt::Popup, Qt::Popup);
    EXPECT_EQ(popup("sortListWidget")->parentWidget(), &view);

    // Each button appears as soon as it has something to offer, and the sort button goes again
    // when its last option does.
    view.setFilterColumn("LocationName");
    view.addSortOption("Name");
    EXPECT_FALSE(button("pbFilter")->isHidden());
    EXPECT_FALSE(button("pbSort")->isHidden());
    view.clearSortOptions();
    EXPECT_TRUE(button("pbSort")->isHidden());
}

// With the program's style sheet the list's search row shows one magnifier, its own icon beside the field:
// the field, named like the standalone search fields that draw a magnifier of their own, draws none.
TEST_F(ClientListViewTest, TheSearchRowShowsOneMagnifier)
{
    // Without the image in the resources the field would draw no magnifier whatever the style
    // sheet says, and the test would pass for the wrong reason.
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/images/search/search.png")));
    view.setStyleSheet(vexor::test::clientStyleSheet());
    view.resize(300, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QLineEdit* field = search();
    ASSERT_NE(field, nullptr);
    // Text, placeholder and the clear button, which shows only beside text, would all bring
    // colours of their own into the strip that is examined.
    field->clear();
    field->setPlaceholderText(QString());
    // No text cursor in the picture.
    field->clearFocus();
    // The grabbed picture is in device pixels while the limits below are in logical ones, hence
    // the ratio: at a ratio of 2 the columns 3 to 19 become 6 to 39.
    const QImage picture = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = picture.devicePixelRatio();
    // Inside the border, the field's first 20 columns: only its background when it draws no picture there.
    std::set<QRgb> colours;
    for (int y = static_cast<int>(3 * ratio); y < picture.height() - static_cast<int>(3 * ratio); ++y) {
        for (int x = static_cast<int>(3 * ratio); x < static_cast<int>(20 * ratio); ++x) {
            colours.insert(picture.pixel(x, y));
        }
    }
    // A picture drawn in the strip would add the shades of its strokes and smoothed edges to the
    // background's.
    EXPECT_LE(colours.size(), 2U);
    // The row's own icon is there, left of the field.
    auto* icon = child<QLabel>("searchIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_LT(icon->geometry().right(), field->geometry().left());
}

// The upper-case search has to find both "Gate north" and "gate south", so neither the typed
// text's case nor the stored name's may matter. Clearing the field brings all three rows back.
TEST_F(ClientListViewTest, TheSearchMatchesNamesIgnoringCase)
{
    controller.append("a", "Gate north");
    controller.append("b", "Lobby");
    controller.append("c", "gate south");
    bind();
    EXPECT_EQ(list()->model(), view.model());
    EXPECT_EQ(list()->modelColumn(), columnIndex(view.model(), QStringLiteral("Name")));
    search()->setText(QStringLiteral("GATE"));
    EXPECT_EQ(shownUids(), (QStringList{"a", "c"}));
    search()->clear();
    EXPECT_EQ(shownUids().size(), 3);
}

TEST_F(ClientListViewTest, AClickSelectsItsRowOnceTheClickIsHandled)
{
    controller.append("a", "A");
    controller.append("b", "B");
    bind();
    QSignalSpy picked(&view, &ClientMasterView::currentIndexChanged);
    // A real click moves the current index and then emits clicked; both steps are played by hand,
    // so no mouse event or shown window is needed.
    list()->setCurrentIndex(view.model()->index(1, 0));
    emit list()->clicked(view.model()->index(1, 0));
    // The "-" is what currentUid() gives while nothing is selected. The handler runs only when the
    // event loop does, which here is inside the wait below.
    EXPECT_EQ(view.currentUid(), QStringLiteral("-")) << "queued";
    ASSERT_TRUE(picked.wait(kListWaitMs));
    EXPECT_EQ(view.currentUid(), QStringLiteral("b"));
    // Moving the current index and clicking are two events of the list, but they must be reported
    // as one change.
    EXPECT_EQ(picked.count(), 1);
}

TEST_F(ClientListViewTest, AKeySelectsTheRowItReaches)
{
    controller.append("a", "A");
    controller.append("b", "B");
    controller.append("c", "C");
    bind();
    view.resize(300, 400);
    view.show();
    view.setCurrentUid(QStringLiteral("a"));
    ASSERT_EQ(list()->currentIndex().row(), 0);
    QSignalSpy picked(&view, &ClientMasterView::currentIndexChanged);
    // The event is sent straight to the list, so the test does not depend on the window having the
    // keyboard focus.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(list(), &down);
    // wait() only notices signals emitted after it starts. If the change was already reported
    // while the key was handled, waiting would time out, so the count is looked at first.
    ASSERT_TRUE(picked.count() == 1 || picked.wait(kListWaitMs));
    EXPECT_EQ(list()->currentIndex().row(), 1);
    EXPECT_EQ(view.currentUid(), QStringLiteral("b")) << "the row the key reached, not the row before it";
}

TEST_F(ClientListViewTest, SettingTheCurrentUidMovesTheListQuietly)
{
    controller.append("a", "A");
    controller.append("b", "B");
    bind();
    QSignalSpy listChanges(list(), &QListView::clicked);
    view.setCurrentUid(QStringLiteral("b"));
    EXPECT_EQ(list()->currentIndex().row(), 1);
    // The list's own column, through which it draws the row as current.
    EXPECT_EQ(list()->currentIndex().column(), list()->modelColumn());
    // QListView gives an empty rectangle for an index outside its model column, so a current index
    // placed in another column would fail here even though its row is right.
    EXPECT_FALSE(list()->visualRect(list()->currentIndex()).isEmpty());
    EXPECT_TRUE(view.hasCurrentItem());
    EXPECT_TRUE(button("btDelete")->isEnabled());
}

TEST_F(ClientListViewTest, ADoubleClickReachesTheCallbackOnlyWhenSet)
{
    controller.append("a", "A");
    bind();
    emit list()->doubleClicked(view.model()->index(0, 0));  // no callback: nothing happens
    // A default index is invalid, so the comparison below can only hold if the callback ran and
    // was given the index of the view's own model.
    QModelIndex seen;
    view.doubleClickCallback = [&](const QModelIndex& index) { seen = index; };
    emit list()->doubleClicked(view.model()->index(0, 0));
    EXPECT_EQ(seen, view.model()->index(0, 0));
}

// The steps build on each other: deleting "a" makes "b" current, the copy then applies to "b", and
// the add makes the new record, the last one, current.
TEST_F(ClientListViewTest, TheAddDeleteAndCopyButtonsActOnTheController)
{
    controller.append("a", "A");
    controller.append("b", "B");
    bind();
    view.setCurrentUid(QStringLiteral("a"));
    button("btDelete")->click();
    EXPECT_EQ(controller.removed, (std::vector<QString>{"a"}));
    EXPECT_EQ(view.currentUid(), QStringLiteral("b"));
    button("btCopy")->click();
    EXPECT_EQ(controller.copied, (std::vector<QString>{"b"}));
    button("btAdd")->click();
    EXPECT_EQ(controller.added.size(), 1u);
    EXPECT_EQ(view.currentUid(), view.lastUid());
}

// Rows 50 pixels high; counts how often the list asks a row's size.
class CountingRowDelegate : public QStyledItemDelegate {
public:
    // sizeHint() is const in Qt's interface, so the counter it raises has to be mutable.
    QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const override
    {
        ++asked;
        return QSize(248, 50);
    }
    mutable int asked = 0;
};

// A list of rows of one size lays them out from one row's size: showing it and filtering it cost the rows
// shown, not the rows it has.
TEST_F(ClientListViewTest, RowsOfOneSizeAreLaidOutWithoutAskingEachRow)
{
    constexpr int kRows = 1000;
    for (int i = 0; i < kRows; ++i) {
        controller.append("u" + std::to_string(i), "Camera " + std::to_string(i));
    }
    // The pass with false is the control: it proves that the delegate is asked for every row when
    // sizes may differ, which gives the low count of the other pass its meaning.
    for (const bool uniform : {false, true}) {
        SCOPED_TRACE(uniform ? "one size" : "each row's size");
        CountingRowDelegate rows;  // outlives the list that paints with it
        ClientListView shown;
        // The delegate and the size mode are set before the view is shown, so that its first
        // layout already uses them and is counted.
        shown.setListDelegate(&rows);
        shown.setUniformItemSizes(uniform);
        shown.setConfigCtrl(&controller);
        shown.init();
        shown.resize(300, 600);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        auto* list = shown.findChild<ryx::view::ListView*>(QStringLiteral("clientList"));
        ASSERT_NE(list, nullptr);
        // QListView may put off its layout to the event loop, so pending events are run before
        // rectangles and counts are read.
        QApplication::processEvents();
        // Every row still has its place, the last one below all the others.
        const QModelIndex last = shown.model()->index(kRows - 1, list->modelColumn());
        EXPECT_EQ(list->visualRect(last).height(), 50);
        // The difference of two tops does not depend on the scroll position. For 1000 rows it is
        // 50 * 999 = 49950 pixels.
        EXPECT_EQ(list->visualRect(last).top() - list->visualRect(shown.model()->index(0, list->modelColumn())).top(),
                  50 * (kRows - 1));
        const int asked = rows.asked;
        if (uniform) {
            // A view 600 pixels high has room for about a dozen rows of 50 pixels, so the limit
            // allows each of them to be asked several times but is far below 1000.
            EXPECT_LT(asked, 50);
        } else {
            EXPECT_GE(asked, kRows);
        }
        // A search that keeps a tenth of the rows.
        rows.asked = 0;
        shown.findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("Camera 1"));
        QApplication::processEvents();
        // The names that contain "Camera 1" are those numbered 1, 10 to 19 and 100 to 199: 1 + 10
        // + 100 = 111.
        EXPECT_EQ(shown.model()->rowCount(), 111);
        if (uniform) {
            EXPECT_LT(rows.asked, 50);
        }
    }
}

class ClientListViewPopupTest : public ClientListViewTest {
protected:
    // 100 distinct locations, some twice, some rows without one.
    void fillLocations(int distinct)
    {
        for (int i = 0; i < distinct; ++i) {
            // The site numbers fall as the rows rise, so values merely taken in row order would
            // come out unsorted: for 3 locations, rows u0, u1 and u2 get "Site 003", "Site 002"
            // and "Site 001". The zeros in front make text order equal number order.
            const QString location = QStringLiteral("Site %1").arg(distinct - i, 3, 10, QLatin1Char('0'));
            // Every third location is given to two records, which a pop-up must offer once. For 3
            // locations this makes 2 + 1 + 1 = 4 records, and the one without a location is the
            // fifth.
            for (int copy = 0; copy < (i % 3 == 0 ? 2 : 1); ++copy) {
                auto record = controller.append("u" + std::to_string(i) + "-" + std::to_string(copy),
                                                "Camera " + std::to_string(i));
                record->locationName.value = location.toStdString();
            }
        }
        controller.append("empty", "No location");
    }

    void showView()
    {
        // The pop-ups take their size and place from the list and the search field, so the view
        // needs a fixed size and a finished layout before one is opened.
        view.resize(315, 623);
        view.show();
        QApplication::processEvents();
    }
};

TEST_F(ClientListViewPopupTest, OffersTheDistinctValuesOfAllRowsSortedAlsoHiddenOnes)
{
    fillLocations(3);
    bind();
    view.setFilterColumn("LocationName");
    showView();
    // Only u0-0 and u0-1 stay in the list, both at "Site 003". The pop-up still offers all three
    // sites, so its values cannot come from the filtered rows. The record without a location adds
    // no blank entry.
    search()->setText(QStringLiteral("Camera 0"));
    ASSERT_EQ(shownUids().size(), 2);
    button("pbFilter")->click();
    ASSERT_TRUE(popup("filterListWidget")->isVisible());
    EXPECT_EQ(popupValues("filterListWidget"), (QStringList{"Site 001", "Site 002", "Site 003"}));
    EXPECT_EQ(popupList("filterListWidget")->selectionMode(), QAbstractItemView::SingleSelection);
    popup("filterListWidget")->hide();
}

TEST_F(ClientListViewPopupTest, IsTwentySixPixelsPerValueUpToItsRowLimit)
{
    fillLocations(100);
    bind();
    view.popupRows = 20;
    view.setFilterColumn("LocationName");
    showView();
    button("pbFilter")->click();
    QCustomWidget* filter = popup("filterListWidget");
    ASSERT_TRUE(filter->isVisible());
    EXPECT_EQ(popupValues("filterListWidget").size(), 100);
    // All 100 values would take 100 * 26 = 2600 pixels, but the row limit counts 25 pixels a row:
    // 20 * 25 = 500.
    EXPECT_EQ(filter->height(), 500);
    const int width = child<QLabel>("searchIcon")->width() + search()->width();
    EXPECT_EQ(filter->width(), width);
    auto* rows = qobject_cast<FilterItemDelegate*>(popupList("filterListWidget")->itemDelegate());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(width - 12, 25));
    const QPoint expected = list()->mapToGlobal(list()->pos()) + QPoint(10, -50);
    EXPECT_EQ(filter->pos(), expected);
    filter->hide();

    // Without a row limit the list's height is the limit.
    view.popupRows = 0;
    button("pbFilter")->click();
    // The 2600 is again 100 values of 26 pixels; in a view 623 pixels high the list is the smaller
    // of the two.
    EXPECT_EQ(filter->height(), std::min(2600, list()->height()));
    filter->hide();
}

TEST_F(ClientListViewPopupTest, ThreeValuesMakeItSeventyEightPixelsHighAndAPickSearchesForIt)
{
    fillLocations(3);
    bind();
    view.popupRows = 20;
    view.setFilterColumn("LocationName");
    showView();
    button("pbFilter")->click();
    QCustomWidget* filter = popup("filterListWidget");
    // 3 * 26 = 78 lies below the limit of 20 * 25 = 500, so here the number of values decides.
    EXPECT_EQ(filter->height(), 78);
    QListView* values = popupList("filterListWidget");
    // Row 1 of the sorted values is "Site 002". The pop-up must be closed and the search filled
    // when the signal returns: no events are run in between.
    emit values->clicked(values->model()->index(1, 0));
    EXPECT_FALSE(filter->isVisible());
    EXPECT_EQ(search()->text(), QStringLiteral("Site 002"));
}

TEST_F(ClientListViewPopupTest, AColumnWithoutValuesOffersOnlyNoItemsFound)
{
    controller.append("a", "A");
    controller.append("b", "B");
    bind();
    view.setFilterColumn("LocationName");
    showView();
    button("pbFilter")->click();
    EXPECT_EQ(popupValues("filterListWidget"), (QStringList{"No items found"}));
    QListView* values = popupList("filterListWidget");
    // NoSelection stops the row from being highlighted but not the clicked signal, so the handler
    // itself has to ignore the message; the click below checks that.
    EXPECT_EQ(values->selectionMode(), QAbstractItemView::NoSelection);
    emit values->clicked(values->model()->index(0, 0));
    EXPECT_TRUE(search()->text().isEmpty()) << "the message is no value to search for";
    popup("filterListWidget")->hide();

    // A column the model lacks reads the same.
    view.setFilterColumn("NoSuchColumn");
    button("pbFilter")->click();
    EXPECT_EQ(popupValues("filterListWidget"), (QStringList{"No items found"}));
    popup("filterListWidget")->hide();
}

TEST_F(ClientListViewPopupTest, AClickOnTheButtonThatClosedThePopupDoesNotReopenIt)
{
    fillLocations(3);
    bind();
    view.setFilterColumn("LocationName");
    showView();
    QPushButton* filterButton = button("pbFilter");
    QCustomWidget* filter = popup("filterListWidget");
    filterButton->click();
    ASSERT_TRUE(filter->isVisible());

    // A press on the button closes the pop-up first (as a click outside any pop-up does), with the cursor
    // over the button; the click that follows must not open it again.
    QCursor::setPos(filterButton->mapToGlobal(filterButton->rect().center()));
    filter->close();
    EXPECT_FALSE(filter->isVisible());
    // Exactly one click is swallowed; the next one opens the pop-up again.
    filterButton->click();
    EXPECT_FALSE(filter->isVisible());
    filterButton->click();
    EXPECT_TRUE(filter->isVisible());

    // Closed with the cursor elsewhere, the next click opens it again at once.
    QCursor::setPos(view.mapToGlobal(QPoint(5, view.height() - 5)));
    filter->close();
    filterButton->click();
    EXPECT_TRUE(filter->isVisible());
    // A click while it is open closes it.
    filterButton->click();
    EXPECT_FALSE(filter->isVisible());
}

TEST_F(ClientListViewPopupTest, TheSortPopupOffersItsColumnsAndSortsByThePick)
{
    controller.append("x", "Zulu")->locationName.value = "b";
    controller.append("y", "Alpha")->locationName.value = "c";
    controller.append("z", "Mike")->locationName.value = "a";
    bind();
    view.addSortOption("Name");
    view.addSortOption("LocationName");
    showView();
    button("pbSort")->click();
    QCustomWidget* sort = popup("sortListWidget");
    ASSERT_TRUE(sort->isVisible());
    // The options keep the order in which they were added. Sorted like the filter's values,
    // "LocationName" would come first.
    EXPECT_EQ(popupValues("sortListWidget"), (QStringList{"Name", "LocationName"}));
    QListView* columns = popupList("sortListWidget");
    emit columns->clicked(columns->model()->index(1, 0));
    EXPECT_FALSE(sort->isVisible());
    // By location the order is a, b, c, which are the records z, x and y; by name, below, it is
    // Alpha, Mike, Zulu: y, z and x.
    EXPECT_EQ(shownUids(), (QStringList{"z", "x", "y"}));
    button("pbSort")->click();
    emit columns->clicked(columns->model()->index(0, 0));
    EXPECT_EQ(shownUids(), (QStringList{"y", "z", "x"}));
}

TEST_F(ClientListViewPopupTest, ResetFilterDropsEveryFilterAndEmptiesTheSearch)
{
    controller.append("a", "A", "p1");
    controller.append("b", "B", "p2");
    // Set before bind(), so the view already filters by parent when it is initialised. Parent "p1"
    // then leaves only "a", and the return of "b" shows that resetFilter() drops the parent filter
    // too.
    view.filterByParent = true;
    bind();
    view.setParentUid(QStringLiteral("p1"));
    view.setFilterColumn("LocationName");
    ASSERT_EQ(shownUids(), (QStringList{"a"}));
    view.resetFilter();
    EXPECT_TRUE(button("pbFilter")->isHidden());
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_EQ(shownUids(), (QStringList{"a", "b"}));
}

TEST_F(ClientListViewPopupTest, ListWithFilterPopupScreenshot)
{
    fillLocations(12);
    bind();
    view.popupRows = 20;
    view.setFilterColumn("LocationName");
    // Fixed colours make the pixel checks below independent of the platform's own palette and
    // style.
    view.setStyleSheet(QStringLiteral("QListView { background: rgb(20, 20, 20); color: white; }"
                                      "QListView::item:selected { background: rgb(194, 205, 35); }"));
    showView();
    view.setCurrentUid(QStringLiteral("u1-0"));
    button("pbFilter")->click();
    QCustomWidget* filter = popup("filterListWidget");
    ASSERT_TRUE(filter->isVisible());
    QApplication::processEvents();

    const QImage shot = view.grab().toImage();
    // A pop-up is a window of its own, so the picture of the view does not contain it and it is
    // grabbed separately.
    const QImage popupShot = filter->grab().toImage();
    EXPECT_FALSE(views_test::saveScreenshot(shot, "list_view").empty());
    EXPECT_FALSE(views_test::saveScreenshot(popupShot, "list_view_filter_popup").empty());
    const qreal ratio = shot.devicePixelRatio();

    // The selected row carries the selection colour, another row the list's background.
    const QRect selected = list()->visualRect(list()->currentIndex());
    // visualRect() is in viewport coordinates and the picture in the view's, so the point is
    // mapped first and then scaled to device pixels. It lies near the right edge, clear of the
    // short name at the left.
    const QPoint inSelected = list()->viewport()->mapTo(&view, QPoint(selected.right() - 3, selected.center().y()));
    EXPECT_EQ(shot.pixelColor(static_cast<int>(inSelected.x() * ratio), static_cast<int>(inSelected.y() * ratio)),
              QColor(194, 205, 35));
    // fillLocations(12) makes 12 records, 4 second copies and one without a location, 17 in all,
    // so row 5 exists.
    const QRect other = list()->visualRect(view.model()->index(5, list()->modelColumn()));
    const QPoint inOther = list()->viewport()->mapTo(&view, QPoint(other.right() - 3, other.center().y()));
    EXPECT_EQ(shot.pixelColor(static_cast<int>(inOther.x() * ratio), static_cast<int>(inOther.y() * ratio)),
              QColor(20, 20, 20));

    // The pop-up is 12 values of 26 pixels high, its background the lists' and its text drawn in the rows.
    EXPECT_EQ(popupShot.size(), QSize(filter->width(), 12 * 26) * popupShot.devicePixelRatio());
    const qreal popupRatio = popupShot.devicePixelRatio();
    EXPECT_EQ(popupShot.pixelColor(static_cast<int>((filter->width() - 4) * popupRatio),
                                   static_cast<int>((12 * 26 - 4) * popupRatio)),
              QColor(20, 20, 20));
    // Counts light pixels in the first row, 25 high, over its first 120 columns. The background
    // has lightness 20 and the selection colour (205 + 35) / 2 = 120, so neither passes 160; only
    // the white text does.
    int lightPixels = 0;
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 120; ++x) {
            lightPixels +=
                popupShot.pixelColor(static_cast<int>(x * popupRatio), static_cast<int>(y * popupRatio)).lightness() >
                        160
                    ? 1
                    : 0;
        }
    }
    EXPECT_GT(lightPixels, 10) << "the first value's text";
    filter->hide();
}

// ---- Device status

class ClientListViewStatusTest : public ClientListViewTest {
protected:
    ClientListViewStatusTest() : ClientListViewTest(kListDevicesKind) {}

    // 200 devices under uids of the test's own, so other tests' statuses do not meet them.
    void fillDevices(const std::string& prefix)
    {
        for (int i = 0; i < 200; ++i) {
            char name[32];
            // Three digits with zeros in front make the name order the number order, from "Camera
            // 000" to "Camera 199", so a sort by name is predictable.
            std::snprintf(name, sizeof name, "Camera %03d", i);
            controller.append(prefix + std::to_string(i), name);
        }
    }

    // Turns the rows the list reports as visible into uids, which can be compared with the
    // controller's records whatever the order or filter of the view.
    QStringList visibleUids()
    {
        QStringList uids;
        for (const QModelIndex& index : list()->collectVisibleRows()) {
            uids.append(columnData(index, QStringLiteral("Uid")).toString());
        }
        return uids;
    }

    // Stores a new value for every device and returns the uids whose record took it: those subscribed.
    QSet<QString> subscribedUids(const std::string& prefix, const std::string& value)
    {
        // Each call needs a value not used before: a record that has lost its subscription keeps
        // its last status, so repeating "shown" would count devices that have since scrolled away.
        StatusList& statuses = StatusList::get(kListDevicesKind);
        for (int i = 0; i < 200; ++i) {
            statuses.set(prefix + std::to_string(i), value, kListDevicesKind);
        }
        QSet<QString> uids;
        // Goes through the controller's model, not the view's, so that a subscribed record is
        // found even if the list does not show it.
        for (int row = 0; row < controller.model.rowCount(); ++row) {
            const QModelIndex index = controller.model.index(row, 0);
            if (columnData(index, QStringLiteral("status")).toString().toStdString() == value) {
                uids.insert(columnData(index, QStringLiteral("Uid")).toString());
            }
        }
        return uids;
    }

    // The visible uids come in list order and the subscribed ones in the controller's order, so
    // they are compared as sets.
    static QSet<QString> asSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }
};

TEST_F(ClientListViewStatusTest, SubscribesExactlyTheVisibleDevicesAfterShowScrollResizeAndSort)
{
    const std::string prefix = "visible-";
    fillDevices(prefix);
    bind();
    view.addSortOption("Name");
    // Connected before the view is shown, so that a report made during show() is not missed.
    QSignalSpy reports(list(), &ryx::view::ListView::scrollFinished);
    view.resize(300, 400);
    view.show();
    ASSERT_TRUE(reports.count() > 0 || reports.wait(kListWaitMs));
    QApplication::processEvents();

    const QStringList shown = visibleUids();
    ASSERT_GT(shown.size(), 3);
    // If all 200 devices fitted into the view, subscribing every one of them would look the same
    // as subscribing only the visible ones.
    ASSERT_LT(shown.size(), 200);
    EXPECT_EQ(subscribedUids(prefix, "shown"), asSet(shown));
    // A subscription writes the stored status at once.
    EXPECT_EQ(controller.data(QString::fromStdString(prefix + "0"), "status", false),
              QVariant(QStringLiteral("shown")));

    // A scroll, once it has stopped.
    reports.clear();
    list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum() / 2);
    ASSERT_TRUE(reports.wait(kListWaitMs));
    const QStringList scrolled = visibleUids();
    ASSERT_NE(scrolled, shown);
    EXPECT_EQ(subscribedUids(prefix, "scrolled"), asSet(scrolled));

    // A resize.
    reports.clear();
    view.resize(300, 600);
    ASSERT_TRUE(reports.count() > 0 || reports.wait(kListWaitMs));
    QApplication::processEvents();
    const QStringList resized = visibleUids();
    // The taller view has to show more rows, or the comparison would not prove that the newly
    // uncovered ones were subscribed.
    ASSERT_GT(resized.size(), scrolled.size());
    EXPECT_EQ(subscribedUids(prefix, "resized"), asSet(resized));

    // A sort: descending names are not offered, so reverse the rows by a column that orders them otherwise.
    controller.setData(QString::fromStdString(prefix + "199"), "Name", QStringLiteral("AAA first"), false, false);
    button("pbSort")->click();
    QListView* columns = popupList("sortListWidget");
    emit columns->clicked(columns->model()->index(0, 0));
    QApplication::processEvents();
    const QStringList sorted = visibleUids();
    EXPECT_EQ(subscribedUids(prefix, "sorted"), asSet(sorted));
}

TEST_F(ClientListViewStatusTest, ANewStatusLandsInTheRecordsStatusMember)
{
    const std::string prefix = "landing-";
    fillDevices(prefix);
    bind();
    QSignalSpy reports(list(), &ryx::view::ListView::scrollFinished);
    view.resize(300, 400);
    view.show();
    ASSERT_TRUE(reports.count() > 0 || reports.wait(kListWaitMs));
    // Connected only after the first report, so that it counts what the single set() below causes.
    // Exactly one dataChanged means the record was written once and its model announced it.
    QSignalSpy changes(&controller.model, &QAbstractItemModel::dataChanged);
    StatusList::get(kListDevicesKind).set(prefix + "1", "Recording", kListDevicesKind);
    // Read without running the event loop: set() has to reach the record before it returns. Device
    // 1 is near the top and therefore visible.
    EXPECT_EQ(controller.data(QString::fromStdString(prefix + "1"), "status", false),
              QVariant(QStringLiteral("Recording")));
    EXPECT_EQ(changes.count(), 1) << "signals not blocked";

    // A recording server's status document reaches the record the same way.
    const std::string document =
        "<status><device><uniqueid>" + prefix + "2</uniqueid><status><name>Alarm</name></status></device></status>";
    // The device is named by its uniqueid and the text comes from the name inside its status. No
    // kind is passed, so the update has to find the device list by itself.
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(document.c_str()));
    vms_common::kova_core_client::status::updateFromStatusDocument(parsed);
    EXPECT_EQ(controller.data(QString::fromStdString(prefix + "2"), "status", false),
              QVariant(QStringLiteral("Alarm")));
}

TEST_F(ClientListViewTest, AViewOfAnotherKindNeverSubscribes)
{
    for (int i = 0; i < 20; ++i) {
        controller.append("other-" + std::to_string(i), "Layout " + std::to_string(i));
    }
    bind();
    QSignalSpy reports(list(), &ryx::view::ListView::scrollFinished);
    view.resize(300, 400);
    view.show();
    // By this report a view of devices would have subscribed its visible rows, so the statuses
    // stored below come late enough to show that this view did not.
    ASSERT_TRUE(reports.count() > 0 || reports.wait(kListWaitMs));
    // The same view is tried with the devices' list and with the list of its own kind 0, so
    // neither a wrong kind nor its own can reach the records. Both stay at the empty status.
    StatusList::get(kListDevicesKind).set("other-0", "Recording", kListDevicesKind);
    StatusList::get(0).set("other-1", "Recording", 0);
    EXPECT_EQ(controller.data(QStringLiteral("other-0"), "status", false), QVariant(QString()));
    EXPECT_EQ(controller.data(QStringLiteral("other-1"), "status", false), QVariant(QString()));
}

TEST(ClientListViewLifetimeTest, ADestroyedViewHearsNoLaterStatus)
{
    // This test has no fixture and so no WithApp base; the application must be there before the
    // first widget.
    views_test::app();
    ModelConfigCtrl devices(kListDevicesKind);
    const std::string prefix = "destroyed-";
    for (int i = 0; i < 10; ++i) {
        devices.append(prefix + std::to_string(i), "Camera " + std::to_string(i));
    }
    // Held by pointer so that the view can be destroyed while the controller and its records live
    // on, which the fixture's members do not allow.
    auto view = std::make_unique<ClientListView>();
    view->setConfigCtrl(&devices);
    auto* list = view->findChild<ryx::view::ListView*>(QStringLiteral("clientList"));
    QSignalSpy reports(list, &ryx::view::ListView::scrollFinished);
    view->resize(300, 400);
    view->show();
    ASSERT_TRUE(reports.count() > 0 || reports.wait(kListWaitMs));
    // Proves that device 0 was subscribed while the view lived; without that, the unchanged status
    // at the end would mean nothing.
    StatusList::get(kListDevicesKind).set(prefix + "0", "before", kListDevicesKind);
    ASSERT_EQ(devices.data(QString::fromStdString(prefix + "0"), "status", false), QVariant(QStringLiteral("before")));

    view.reset();
    // A subscription that outlived the view would write "after" into the record, which still
    // exists to take it.
    StatusList::get(kListDevicesKind).set(prefix + "0", "after", kListDevicesKind);
    EXPECT_EQ(devices.data(QString::fromStdString(prefix + "0"), "status", false), QVariant(QStringLiteral("before")));
}

}  // namespace
