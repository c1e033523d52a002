// The generic item views over a configuration controller: the base that tracks the current and the parent
// record by uid, the master view's add, remove and copy, the combo-box view and the detail view.
#include "client/views/generic/client_combobox_view.h"
#include "client/views/generic/client_detail_view.h"
#include "client/views/generic/client_master_view.h"
#include "client/views/generic/combo_boxes.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/mapping/data_widget_mapper.h"
#include "tests/fakes/model_config_ctrl.h"
#include "tests/views/views_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexor::fakes::ModelConfigCtrl;
using UidPair = std::pair<QString, QString>;

// The value for "no record". An empty QString is a different answer: neighbourUid() gives it when
// rows exist but none can be offered, so the two can't be swapped in the expectations.
const QString kNone = QStringLiteral("-");

// A master view that records what the base tells its subclasses, with three plain buttons.
class GenericRecordingView : public ClientMasterView {
public:
    GenericRecordingView()
    {
        // The buttons are both value members and children of the view. Members are destroyed
        // before the QWidget base, and a dying child takes itself out of its parent's list, so the
        // base finds no button left to delete.
        for (QPushButton* button : {&add, &copy, &remove}) {
            button->setParent(this);
        }
    }

    // qobject_cast yields null for a model that is not an AbstractBaseModel, and that null is what
    // setSourceModel then receives.
    void setModel(QAbstractItemModel* model) override { setSourceModel(qobject_cast<AbstractBaseModel*>(model)); }
    // Answers from the view's current index, not from the stored uid.
    bool hasCurrentItem() const override { return currentIndex().isValid(); }
    // The accessors are const but have to hand out a mutable widget. The cast is valid because the
    // views in these tests are not const objects.
    QWidget* addButton() const override { return const_cast<QPushButton*>(&add); }
    QWidget* copyButton() const override { return const_cast<QPushButton*>(&copy); }
    QWidget* removeButton() const override { return const_cast<QPushButton*>(&remove); }
    void setItemsEnabled(bool enabled) override { itemsEnabled = enabled; }

    std::vector<UidPair> currentChanges;
    std::vector<UidPair> parentChanges;
    int updates = 0;
    // One entry per changed cell, not one per signal; bind() leaves this list as it is.
    std::vector<QModelIndex> changedCells;
    bool itemsEnabled = false;
    QPushButton add;
    QPushButton copy;
    QPushButton remove;

protected:
    // Counts the call and then runs the base's version, so the button states the tests read come
    // from the base's own rules.
    void updateActions() override
    {
        ++updates;
        ClientMasterView::updateActions();
    }
    // Records the cell and does not pass it on to the base.
    void cellChanged(const QModelIndex& index) override { changedCells.push_back(index); }
    // Records before the base reacts, so a further change started by the base's handling would be
    // listed after this one. parentUidChanged follows the same order.
    void currentUidChanged(const QString& previous, const QString& current) override
    {
        currentChanges.emplace_back(previous, current);
        ClientMasterView::currentUidChanged(previous, current);
    }
    void parentUidChanged(const QString& previous, const QString& current) override
    {
        parentChanges.emplace_back(previous, current);
        ClientMasterView::parentUidChanged(previous, current);
    }
};

// The user's activation of the current entry, as the combo box announces it: by index and by text.
void genericActivate(QComboBox* combo)
{
    // QComboBox does not send activated() for setCurrentIndex(), so a test first sets the index
    // and then calls this helper to act as the user. The text form is looked up by name and
    // argument type at run time; where Qt has no such signal, invokeMethod returns false and the
    // result is dropped here.
    emit combo->activated(combo->currentIndex());
    QMetaObject::invokeMethod(combo, "activated", Q_ARG(QString, combo->currentText()));
}

// Reads the model the view shows, not the controller's, so the list reflects the filter and the
// sort order in force.
QStringList genericShownUids(QAbstractItemView& view)
{
    QStringList uids;
    const QAbstractItemModel* shown = view.model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        uids.append(columnData(shown->index(row, 0), QStringLiteral("Uid")).toString());
    }
    return uids;
}

// Binding is left to the tests, because some of them need rows or filterByParent in place before
// init(), and one checks a view with no controller at all.
class ClientViewTest : public ::testing::Test, public views_test::WithApp {
protected:
    ClientViewTest() : controller(0), modelWatch(&controller.model) {}

    // Connects the view and starts the records from zero. The proxy watch comes after init()
    // because it needs the model the view has by then, and the clearing comes last so that
    // whatever init() itself reports is not counted in the tests.
    void bind()
    {
        view.setConfigCtrl(&controller);
        view.init();
        proxyWatch = std::make_unique<views_test::ModelWatch>(view.model());
        view.currentChanges.clear();
        view.parentChanges.clear();
        view.updates = 0;
    }

    // The order of the members matters: modelWatch is built from the controller's model, so the
    // controller comes first. The view comes last and is therefore destroyed first, while the
    // controller and its model still exist.
    ModelConfigCtrl controller;
    views_test::ModelWatch modelWatch;
    std::unique_ptr<views_test::ModelWatch> proxyWatch;
    GenericRecordingView view;
};

TEST_F(ClientViewTest, ANewViewHasNoRecordsAndClearingItTellsNobody)
{
    EXPECT_EQ(view.currentUid(), kNone);
    EXPECT_EQ(view.parentUid(), kNone);
    // The stored uid is "-" already, so there is no change to report.
    view.clearCurrent();
    EXPECT_TRUE(view.currentChanges.empty());
    EXPECT_TRUE(view.parentChanges.empty());
    EXPECT_EQ(view.firstUid(), kNone);
    EXPECT_EQ(view.lastUid(), kNone);
    EXPECT_EQ(view.neighbourUid(), kNone);
    // No controller is set, so the value is an invalid QVariant instead of an empty text.
    EXPECT_FALSE(view.currentValue("Name", false).isValid());
}

TEST_F(ClientViewTest, SetCurrentUidSelectsTheFirstRowAndReportsAClearTwice)
{
    // The rows are a at 0 and d at 1 and 2, so a lookup of "d" that took the last match would give
    // 2 instead of 1.
    controller.append("a", "A");
    controller.append("d", "D1");
    controller.append("d", "D2");
    bind();

    view.setCurrentUid(QStringLiteral("d"));
    EXPECT_EQ(view.currentUid(), QStringLiteral("d"));
    EXPECT_EQ(view.currentIndex().row(), 1) << "a uid held by two rows selects the first";
    EXPECT_EQ(view.currentChanges, (std::vector<UidPair>{{kNone, QStringLiteral("d")}}));

    view.setCurrentUid(QStringLiteral("d"));
    EXPECT_EQ(view.currentChanges.size(), 1u) << "the current uid again tells nobody";

    // A single call adds two equal reports ("d", "-") to the one recorded for selecting d, three
    // in all. A subclass's currentUidChanged therefore has to cope with being told of the same
    // clear twice.
    view.setCurrentUid(kNone);
    EXPECT_EQ(view.currentUid(), kNone);
    EXPECT_FALSE(view.currentIndex().isValid());
    EXPECT_EQ(view.currentChanges,
              (std::vector<UidPair>{
                  {kNone, QStringLiteral("d")}, {QStringLiteral("d"), kNone}, {QStringLiteral("d"), kNone}}));

    // From a record to a uid no row holds: cleared, reported twice.
    view.setCurrentUid(QStringLiteral("a"));
    // Drops the ("-", "a") report of the selection, so that just the two reports of the failed
    // lookup are compared.
    view.currentChanges.clear();
    view.setCurrentUid(QStringLiteral("gone"));
    EXPECT_EQ(view.currentUid(), kNone);
    EXPECT_EQ(view.currentChanges, (std::vector<UidPair>{{QStringLiteral("a"), kNone}, {QStringLiteral("a"), kNone}}));

    // From no record to an absent uid: reported once, as ("-", "-").
    view.currentChanges.clear();
    // The stored uid is "-" before and after, yet a report still goes out because the uid asked
    // for differs from it. A subclass can't take a report as proof that the uid has changed.
    view.setCurrentUid(QStringLiteral("gone"));
    EXPECT_EQ(view.currentChanges, (std::vector<UidPair>{{kNone, kNone}}));
}

TEST_F(ClientViewTest, TheParentUidIsReportedOnceWhenItChanges)
{
    bind();
    // "-" is also the parent's starting value, so setting it is no change.
    view.setParentUid(kNone);
    EXPECT_TRUE(view.parentChanges.empty());
    view.setParentUid(QStringLiteral("p1"));
    view.setParentUid(QStringLiteral("p1"));
    EXPECT_EQ(view.parentChanges, (std::vector<UidPair>{{kNone, QStringLiteral("p1")}}));
    // Clearing the parent is reported once, unlike clearing the current record, and clearing it
    // again adds nothing: five calls in this test leave two reports.
    view.clearParentUid();
    view.clearParentUid();
    EXPECT_EQ(view.parentChanges.size(), 2u);
    EXPECT_EQ(view.parentChanges.back(), UidPair(QStringLiteral("p1"), kNone));
}

TEST_F(ClientViewTest, TheParentFilterKeepsTheChildrenAndIgnoresAnEmptyParent)
{
    // The third argument is the parent's uid. The upper-case "P1" of the last row is there to show
    // that the comparison ignores case.
    controller.append("a", "A", "p1");
    controller.append("b", "B", "p2");
    controller.append("c", "C", "P1");
    // Set before bind() so that the filter is in force from init() on; the list is expected to be
    // empty straight after it.
    view.filterByParent = true;
    bind();
    // "-" is the first parent: no row's "ParentUid" holds it.
    EXPECT_TRUE(genericShownUids(view).isEmpty());

    view.setParentUid(QStringLiteral("p1"));
    // Contained, ignoring case.
    EXPECT_EQ(genericShownUids(view), (QStringList{"a", "c"}));

    // The empty parent is stored, but the filter keeps its "p1". From here on parentUid() and the
    // rows shown no longer agree.
    view.setParentUid(QString());
    EXPECT_EQ(view.parentUid(), QString());
    EXPECT_EQ(genericShownUids(view), (QStringList{"a", "c"})) << "the previous parent filter stays";
}

TEST_F(ClientViewTest, WithoutTheParentFilterAParentChangeFiltersNothingButUpdatesTheActions)
{
    controller.append("a", "A", "p1");
    controller.append("b", "B", "p2");
    bind();
    view.setParentUid(QStringLiteral("p1"));
    EXPECT_EQ(genericShownUids(view), (QStringList{"a", "b"}));
    // bind() has set the counter to zero, so this single update comes from the parent change.
    EXPECT_EQ(view.updates, 1);
}

TEST_F(ClientViewTest, NeighbourIsBelowOrAboveTheLastRowOfTheCurrentUid)
{
    bind();
    // Three results have to be told apart: "-" when the view has no rows, an empty text when there
    // are rows but no neighbour or no current record, and otherwise the uid of a row.
    EXPECT_EQ(view.neighbourUid(), kNone) << "no rows";
    controller.append("a", "A");
    view.setCurrentUid(QStringLiteral("a"));
    EXPECT_EQ(view.neighbourUid(), QString()) << "one row";
    controller.append("b", "B");
    controller.append("c", "C");
    // a is in row 0, so the neighbour is row 1. The same call gave an empty text while a was the
    // only row.
    EXPECT_EQ(view.neighbourUid(), QStringLiteral("b"));
    view.setCurrentUid(QStringLiteral("b"));
    EXPECT_EQ(view.neighbourUid(), QStringLiteral("c"));
    view.setCurrentUid(QStringLiteral("c"));
    EXPECT_EQ(view.neighbourUid(), QStringLiteral("b")) << "the last row takes the one above";
    view.setCurrentUid(kNone);
    EXPECT_EQ(view.neighbourUid(), QString()) << "no current record";
    EXPECT_EQ(view.firstUid(), QStringLiteral("a"));
    EXPECT_EQ(view.lastUid(), QStringLiteral("c"));
    EXPECT_EQ(view.lastUidIndex().row(), 2);

    // With the uid in two rows the last one decides.
    controller.append("a", "A2");
    // a now stands in rows 0 and 3. Counted from row 3, the bottom one, the neighbour is the row
    // above, c in row 2; counted from row 0 it would be b.
    view.setCurrentUid(QStringLiteral("a"));
    EXPECT_EQ(view.neighbourUid(), QStringLiteral("c"));
}

TEST_F(ClientViewTest, SortByAMissingHeaderShowsTheSourceOrder)
{
    controller.append("x", "Zulu");
    controller.append("y", "Alpha");
    controller.append("z", "Mike");
    bind();
    // By name the rows come as Alpha (y), Mike (z), Zulu (x), an order that differs from the
    // source's x, y, z, so the return to the source order below is visible.
    view.sortBy("Name");
    EXPECT_EQ(genericShownUids(view), (QStringList{"y", "z", "x"}));
    // An unknown header does not keep the previous sorting. QSortFilterProxyModel goes back to the
    // source order when its sort column is -1.
    view.sortBy("NoSuchHeader");
    EXPECT_EQ(genericShownUids(view), (QStringList{"x", "y", "z"}));
}

TEST_F(ClientViewTest, ModelChangesReachTheActionsOnceAndEveryChangedCell)
{
    bind();
    controller.append("a", "A");
    EXPECT_EQ(view.updates, 1);
    controller.append("b", "B");
    EXPECT_EQ(view.updates, 2);
    // Each insertion, removal or reset raises the count by one. A second update for the same
    // change would show here as a jump of two.
    controller.model.remove(controller.model.index(0, 0));
    EXPECT_EQ(view.updates, 3);
    controller.model.setItems({});
    EXPECT_EQ(view.updates, 4) << "a reset with no rows to insert";

    controller.append("c", "C");
    controller.append("d", "D");
    // The appends above may have left entries, and the count below is for the emitted range alone.
    view.changedCells.clear();
    // The range covers rows 0 to 1 and columns 1 to 2, that is 2 x 2 = 4 cells, each reported on
    // its own.
    emit controller.model.dataChanged(controller.model.index(0, 1), controller.model.index(1, 2));
    EXPECT_EQ(view.changedCells.size(), 4u);
}

TEST_F(ClientViewTest, CurrentValuesGoThroughTheController)
{
    controller.append("a", "A");
    controller.append("b", "B");
    bind();
    view.setCurrentUid(QStringLiteral("b"));
    EXPECT_EQ(view.currentValue("Name", false), QVariant(QStringLiteral("B")));
    // The last argument asks for the status model instead of the data model. The controller has
    // none here, so the value is invalid.
    EXPECT_FALSE(view.currentValue("Name", true).isValid()) << "no status model";
    // The spy is made after the selection, so it counts just the write that follows.
    QSignalSpy changes(&controller.model, &QAbstractItemModel::dataChanged);
    view.setCurrentValue("Name", QStringLiteral("Bee"), false);
    EXPECT_EQ(changes.count(), 1) << "signals not blocked";
    // Reads the new name back through the shown model: row 1 is b.
    EXPECT_EQ(view.indexValue(view.model()->index(1, 0), "Name", false), QVariant(QStringLiteral("Bee")));
    EXPECT_FALSE(view.indexValue(QModelIndex(), "Name", false).isValid());

    // The index is valid and belongs to a model with rows, but values are fetched through the
    // view's own controller, and this view has none.
    GenericRecordingView unbound;
    EXPECT_FALSE(unbound.indexValue(view.model()->index(0, 0), "Name", false).isValid());
}

TEST_F(ClientViewTest, AddIsDisabledOnlyUnderTheParentFilterWithoutAParent)
{
    // A plain field, so assigning it updates nothing by itself. It is set before bind() so that
    // the first update of the buttons already sees it.
    view.filterByParent = true;
    bind();
    EXPECT_FALSE(view.add.isEnabled());
    view.setParentUid(QStringLiteral("p1"));
    EXPECT_TRUE(view.add.isEnabled()) << "whatever the rows";
    // Add needs just the parent, while copy, remove and the items need a current record, and there
    // is none yet.
    EXPECT_FALSE(view.copy.isEnabled());
    EXPECT_FALSE(view.remove.isEnabled());
    EXPECT_FALSE(view.itemsEnabled);
    // The new row has the parent p1 and so passes the filter; without that it could not become
    // current.
    controller.append("a", "A", "p1");
    view.setCurrentUid(QStringLiteral("a"));
    EXPECT_TRUE(view.copy.isEnabled());
    EXPECT_TRUE(view.remove.isEnabled());
    EXPECT_TRUE(view.itemsEnabled);
    // Without a parent the filter is back to "-" and add is disabled again, as it was after
    // bind().
    view.clearParentUid();
    EXPECT_FALSE(view.add.isEnabled());
}

TEST_F(ClientViewTest, RemovingMakesTheNeighbourCurrent)
{
    controller.append("a", "A");
    controller.append("b", "B");
    controller.append("c", "C");
    bind();
    view.setCurrentUid(QStringLiteral("a"));
    // The slot is called directly, so the button's enabled state plays no part. The neighbour
    // depends on the place of the row being removed, so it has to be found while that row still
    // exists.
    view.on_remove_clicked();
    EXPECT_EQ(view.currentUid(), QStringLiteral("b")) << "the row below";
    // The rows are now b and c. c is at the bottom, so the row above it, b, becomes current.
    view.setCurrentUid(QStringLiteral("c"));
    view.on_remove_clicked();
    EXPECT_EQ(view.currentUid(), QStringLiteral("b")) << "the row above the last";
    view.on_remove_clicked();
    EXPECT_EQ(view.currentUid(), kNone) << "the only row";
    EXPECT_EQ(controller.removed, (std::vector<QString>{"a", "c", "b"}));
    // Both flags are true for each of the three removals: the view asks for the children to go too
    // and for the record to leave the backend.
    for (const auto& [withChildren, fromBackend] : controller.removeFlags) {
        EXPECT_TRUE(withChildren);
        EXPECT_TRUE(fromBackend);
    }
    EXPECT_EQ(controller.model.rowCount(), 0);
}

TEST_F(ClientViewTest, AddAndCopyMakeTheLastRowCurrent)
{
    controller.append("a", "A", "p1");
    bind();
    view.on_add_clicked();
    // The controller gets an empty parent here, not "-", although "-" is what parentUid() returns.
    EXPECT_EQ(controller.added, (std::vector<QString>{QString()})) << "no parent without the parent filter";
    // The controller picks the new record's uid, so the expected value is read from the row it
    // appended, row 1.
    EXPECT_EQ(view.currentUid(), columnData(controller.model.index(1, 0), QStringLiteral("Uid")).toString());

    // The filter is switched on after bind(); the setParentUid() that follows is what applies it.
    view.filterByParent = true;
    view.setParentUid(QStringLiteral("p1"));
    view.on_add_clicked();
    EXPECT_EQ(controller.added.back(), QStringLiteral("p1"));

    // a has the parent p1, so it is still shown under the filter and can be selected for copying.
    view.setCurrentUid(QStringLiteral("a"));
    view.on_copy_clicked();
    EXPECT_EQ(controller.copied, (std::vector<QString>{"a"}));
    EXPECT_EQ(view.currentUid(), view.lastUid());
}

TEST_F(ClientViewTest, WithoutAControllerTheActionsStillMoveTheCurrentRecord)
{
    GenericRecordingView unbound;
    ModelConfigCtrl rows;
    rows.append("a", "A");
    rows.append("b", "B");
    // The rows come from another controller's model, set directly. The view has something to show
    // but nobody to carry out an add or a remove.
    unbound.setModel(&rows.model);
    unbound.on_add_clicked();
    // Nothing was added, but the step after an add still runs and makes the last row, b, current.
    EXPECT_EQ(unbound.currentUid(), QStringLiteral("b"));
    unbound.setCurrentUid(QStringLiteral("a"));
    // The neighbour of a, b, becomes current although a stays: the row count below is still 2.
    unbound.on_remove_clicked();
    EXPECT_EQ(unbound.currentUid(), QStringLiteral("b"));
    EXPECT_EQ(rows.model.rowCount(), 2);
}

TEST_F(ClientViewTest, CurrentUidCallbacksRunInOrderWithTheStoredUid)
{
    controller.append("a", "A");
    bind();
    std::vector<std::string> calls;
    view.addCurrentUidCallback([&](const QString& uid) { calls.push_back("first " + uid.toStdString()); });
    view.addCurrentUidCallback([&](const QString& uid) { calls.push_back("second " + uid.toStdString()); });
    // Calling an empty std::function throws std::bad_function_call, so a null callback has to be
    // skipped or refused for the two others to run undisturbed.
    view.addCurrentUidCallback(nullptr);
    view.setCurrentUid(QStringLiteral("a"));
    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "second a"}));
}

// ---- The combo-box view

class ClientComboboxViewTest : public ::testing::Test, public views_test::WithApp {
protected:
    ClientComboboxViewTest() : controller(10), modelWatch(&controller.model)
    {
        controller.append("m1", "Ground floor");
        controller.append("m2", "First floor");
        // A record without a uid, shown in the combo box as the entry with index 2.
        controller.append("", "Unsaved");
    }

    void bind()
    {
        view.setConfigCtrl(&controller);
        view.init();
        proxyWatch = std::make_unique<views_test::ModelWatch>(view.model());
    }

    // The widgets are found by object name, so renaming one in the form makes these helpers return
    // null.
    ComboBox* combo() { return view.findChild<ComboBox*>(QStringLiteral("combobox")); }
    QPushButton* button(const char* name) { return view.findChild<QPushButton*>(QString::fromLatin1(name)); }

    ModelConfigCtrl controller;
    views_test::ModelWatch modelWatch;
    std::unique_ptr<views_test::ModelWatch> proxyWatch;
    ClientComboboxView view;
};

TEST_F(ClientComboboxViewTest, TheFormHasItsWidgetsAndTexts)
{
    EXPECT_EQ(view.objectName(), QStringLiteral("ClientComboboxView"));
    ASSERT_NE(combo(), nullptr);
    EXPECT_TRUE(combo()->isEditable());
    // The view is not bound here, so these are the states the form itself starts with.
    EXPECT_TRUE(button("add")->isEnabled());
    EXPECT_FALSE(button("remove")->isEnabled());
    EXPECT_FALSE(button("copy")->isEnabled());
    EXPECT_EQ(button("add")->toolTip(), QStringLiteral("Add new map(s)"));
    EXPECT_EQ(button("remove")->toolTip(), QStringLiteral("Delete map"));
    EXPECT_EQ(button("copy")->toolTip(), QStringLiteral("Copy map"));
    EXPECT_TRUE(button("add")->text().isEmpty());
    EXPECT_EQ(view.buttonFrame()->objectName(), QStringLiteral("frButtons"));
    // This view has no search frame, so callers have to expect null.
    EXPECT_EQ(view.searchFrame(), nullptr);
}

TEST_F(ClientComboboxViewTest, ShowsTheNamesAndFollowsTheCurrentUidWithoutActivating)
{
    bind();
    EXPECT_EQ(combo()->count(), 3);
    EXPECT_EQ(combo()->itemText(1), QStringLiteral("First floor"));
    // QComboBox can have two signals named activated; QOverload<int> picks the one that carries
    // the index.
    QSignalSpy activated(combo(), QOverload<int>::of(&QComboBox::activated));
    QSignalSpy picked(&view, &ClientMasterView::currentIndexChanged);
    view.setCurrentUid(QStringLiteral("m2"));
    EXPECT_EQ(combo()->currentIndex(), 1);
    EXPECT_EQ(view.typedText(), QStringLiteral("First floor"));
    // "No record" shows as index -1, no entry chosen, and not as the first entry.
    view.setCurrentUid(kNone);
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(picked.count(), 0) << "only user choices are announced";
}

TEST_F(ClientComboboxViewTest, ActivatingAnEntryWithoutUidClearsTheCurrentRecordAndStillAnnouncesIt)
{
    bind();
    view.setCurrentUid(QStringLiteral("m1"));
    QSignalSpy picked(&view, &ClientMasterView::currentIndexChanged);
    // Setting the index tells nobody; genericActivate() then plays the user's choice. The chosen
    // entry has an empty uid, which ends up as "-" and not as an empty text.
    combo()->setCurrentIndex(2);
    genericActivate(combo());
    EXPECT_EQ(view.currentUid(), kNone);
    // The helper sends the activation by index and by text, but one choice has to be announced
    // once.
    EXPECT_EQ(picked.count(), 1);

    combo()->setCurrentIndex(1);
    genericActivate(combo());
    EXPECT_EQ(view.currentUid(), QStringLiteral("m2"));
    EXPECT_EQ(picked.count(), 2);
}

TEST_F(ClientComboboxViewTest, AnEditableComboBoxNeverChangesItsButtons)
{
    bind();
    view.setCurrentUid(QStringLiteral("m1"));
    EXPECT_FALSE(button("copy")->isEnabled()) << "editable from the form on";
    // Disabled by hand as a marker: if the uid change or the new row below updated the buttons,
    // add would come back enabled.
    button("add")->setEnabled(false);
    view.setCurrentUid(QStringLiteral("m2"));
    controller.append("m3", "Roof");
    EXPECT_FALSE(button("add")->isEnabled());
    EXPECT_FALSE(button("remove")->isEnabled());

    // Once the combo box is no longer editable, the next change of the current uid updates the
    // buttons, and the marker set on add is overwritten.
    view.setEditMode(false, false, QString(), QCompleter::PopupCompletion);
    view.setCurrentUid(QStringLiteral("m1"));
    EXPECT_TRUE(button("add")->isEnabled());
    EXPECT_TRUE(button("remove")->isEnabled());
    EXPECT_TRUE(button("copy")->isEnabled());
}

TEST_F(ClientComboboxViewTest, TypedTextFiltersWhileEditingAndIsHandedOnWhenDone)
{
    bind();
    controller.append("m4", "Roof");
    // The first flag makes the combo box editable and the second gives it a completer; the call at
    // the end of the test passes false for the second and the completer is gone.
    view.setEditMode(true, true, QStringLiteral("Map"), QCompleter::PopupCompletion);
    EXPECT_EQ(combo()->lineEdit()->placeholderText(), QStringLiteral("Map"));
    ASSERT_NE(combo()->completer(), nullptr);
    EXPECT_EQ(combo()->completer()->popup()->objectName(), QStringLiteral("ClientComboboxCompleter"));

    QSignalSpy texts(&view, &ClientComboboxView::currentTextChanged);
    QSignalSpy finished(&view, &ClientComboboxView::editingFinished);
    // setText() does not send textEdited() and moves the cursor to the end, so the test then sets
    // the cursor to 2 and sends the signal itself. The cursor has to survive the filtering that
    // the signal starts, or typing in the middle of a word would jump.
    combo()->lineEdit()->setText(QStringLiteral("roo"));
    combo()->lineEdit()->setCursorPosition(2);
    emit combo()->lineEdit()->textEdited(QStringLiteral("roo"));
    EXPECT_EQ(view.typedText(), QStringLiteral("roo"));
    EXPECT_EQ(view.cursorPosition(), 2);
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("roo"));
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(view.model());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->filterRegularExpression().pattern(), QStringLiteral("roo"));
    EXPECT_TRUE(proxy->filterRegularExpression().patternOptions() & QRegularExpression::CaseInsensitiveOption);

    // Finishing drops the filter, so the full list is back, but the typed "roo" stays in the field
    // although no entry has exactly that name.
    emit combo()->lineEdit()->editingFinished();
    EXPECT_TRUE(proxy->filterRegularExpression().pattern().isEmpty());
    EXPECT_EQ(combo()->currentText(), QStringLiteral("roo"));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("roo"));

    // Every popup starts unfiltered.
    emit combo()->lineEdit()->textEdited(QStringLiteral("gr"));
    // Opening the popup clears the filter "gr" left by the edit above, so that the user can choose
    // from the whole list.
    combo()->showPopup();
    EXPECT_TRUE(proxy->filterRegularExpression().pattern().isEmpty());
    combo()->hidePopup();

    view.setEditMode(true, false, QString(), QCompleter::PopupCompletion);
    EXPECT_EQ(combo()->completer(), nullptr);
}

TEST_F(ClientComboboxViewTest, AMapperCommitsTheUidTheUserPicks)
{
    bind();
    QStandardItemModel form(1, 1);
    DataWidgetMapper mapper;
    mapper.setModel(&form);
    // Maps column 0 to the view's currentUid property, so the form holds a uid and not the name on
    // display.
    mapper.addMapping(&view, 0, "currentUid");
    mapper.toFirst();
    combo()->setCurrentIndex(1);
    // No submit is called: the user's choice alone has to make the mapper write m2 into the form.
    genericActivate(combo());
    EXPECT_EQ(form.data(form.index(0, 0)).toString(), QStringLiteral("m2"));
}

TEST_F(ClientComboboxViewTest, ComboViewScreenshot)
{
    bind();
    view.setLabelText(QStringLiteral("Map"));
    view.setEditMode(false, false, QString(), QCompleter::PopupCompletion);
    view.setCurrentUid(QStringLiteral("m2"));
    view.setStyleSheet(QStringLiteral("#ClientComboboxView {background-color: rgb(30, 30, 30);}"
                                      "QFrame#frButtons {background-color: rgb(30, 30, 30);}"));
    view.resize(360, 68);
    view.show();
    QApplication::processEvents();
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(views_test::saveScreenshot(shot, "combo_view").empty());
    // On a scaled display the image has more pixels than the widget has units, so sizes and
    // positions are multiplied by this ratio before they are compared or read.
    const qreal ratio = shot.devicePixelRatio();
    EXPECT_EQ(shot.size(), QSize(360, 68) * ratio);
    // Each button shows its icon: some pixel of the add button differs from the button's own background.
    const QRect add(button("add")->mapTo(&view, QPoint(0, 0)), button("add")->size());
    const QColor corner =
        shot.pixelColor(static_cast<int>((add.left() + 1) * ratio), static_cast<int>((add.top() + 1) * ratio));
    bool drawn = false;
    // Skips four units on each side so that the button's border is not taken for its icon.
    // QRect::right() is left + width - 1: for a button 24 wide at 10 it is 33, and x runs from 14
    // to 29.
    for (int x = add.left() + 4; x < add.right() - 3 && !drawn; ++x) {
        for (int y = add.top() + 4; y < add.bottom() - 3 && !drawn; ++y) {
            drawn = shot.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)) != corner;
        }
    }
    EXPECT_TRUE(drawn) << "the add button has an icon";
    // The label and the combo box sit in the top 40 pixels, the button bar in the bottom 25.
    EXPECT_LE(button("add")->mapTo(&view, QPoint(0, 0)).y(), 68 - 25);
    EXPECT_EQ(combo()->currentText(), QStringLiteral("First floor"));
}

// ---- The detail view

// Maps a line edit to "Name" and a check box nowhere; records what it is told.
class GenericNameDetailView : public ClientDetailView {
public:
    GenericNameDetailView() : name(this)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&name);
    }

    std::vector<std::pair<QModelIndex, QString>> currentItems;
    QLineEdit name;

protected:
    // The column is looked up by header in the proxy model, not in the source.
    void setupMapping() override { mapper.addMapping(&name, columnIndex(&proxyModel, QStringLiteral("Name"))); }
    // Keeps the text the line edit shows at the moment of the call, which is what lets a test
    // prove that the record was mapped first.
    void currentItemChanged(const QModelIndex& index) override { currentItems.emplace_back(index, name.text()); }
};

class ClientDetailViewTest : public ::testing::Test, public views_test::WithApp {
protected:
    ClientDetailViewTest() : modelWatch(&controller.model)
    {
        controller.append("a", "Alpha");
        controller.append("b", "Bravo");
        view.setConfigCtrl(&controller);
        view.init();
    }

    ModelConfigCtrl controller;
    views_test::ModelWatch modelWatch;
    GenericNameDetailView view;
};

TEST_F(ClientDetailViewTest, ARecordIsMappedBeforeTheSubclassHearsOfIt)
{
    view.setCurrentUid(QStringLiteral("b"));
    ASSERT_EQ(view.currentItems.size(), 1u);
    EXPECT_EQ(view.currentItems[0].first.row(), 1);
    EXPECT_EQ(view.currentItems[0].second, QStringLiteral("Bravo"));
    EXPECT_TRUE(view.isEnabled());
}

TEST_F(ClientDetailViewTest, ClearingTheCurrentRecordEmptiesTheFormWithoutWriting)
{
    view.setCurrentUid(QStringLiteral("a"));
    // Made after the record is loaded. If emptying the line edit were committed, it would show
    // here as a write and Alpha would be lost from the record.
    QSignalSpy writes(&controller.model, &QAbstractItemModel::dataChanged);
    view.clearCurrentUid();
    EXPECT_TRUE(view.name.text().isEmpty());
    EXPECT_TRUE(view.isEnabled()) << "rows remain";
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(controller.data(QStringLiteral("a"), "Name", false), QVariant(QStringLiteral("Alpha")));
}

TEST_F(ClientDetailViewTest, RemovingTheLastRowDisablesAndEmptiesTheForm)
{
    view.setCurrentUid(QStringLiteral("b"));
    // b is current and a goes, so one row is left and the form stays usable; the form is disabled
    // when the last row goes.
    controller.remove(QStringLiteral("a"), false, false);
    EXPECT_TRUE(view.isEnabled());
    controller.remove(QStringLiteral("b"), false, false);
    EXPECT_FALSE(view.isEnabled());
    EXPECT_TRUE(view.name.text().isEmpty());
}

TEST_F(ClientDetailViewTest, AnEditGoesStraightIntoTheRecord)
{
    view.setCurrentUid(QStringLiteral("a"));
    // setText() does not send textEdited(), so the signal is sent by hand. No submit follows: the
    // edit itself has to write the record.
    view.name.setText(QStringLiteral("Alpine"));
    emit view.name.textEdited(QStringLiteral("Alpine"));
    EXPECT_EQ(controller.data(QStringLiteral("a"), "Name", false), QVariant(QStringLiteral("Alpine")));
}

// ---- The save and revert bar

class GenericSaveRevertHandler : public ClientSaveRevertBar::Handler {
public:
    void save() override { calls.push_back("save"); }
    void revert() override { calls.push_back("revert"); }
    std::vector<std::string> calls;
};

TEST(ClientSaveRevertBarTest, ForwardsBothActionsAndThenDisablesTheButtons)
{
    // This is a plain TEST without the fixture base, and a QApplication has to exist before the
    // first widget is built.
    views_test::app();
    ClientSaveRevertBar bar;
    auto* save = bar.findChild<QPushButton*>(QStringLiteral("save"));
    auto* revert = bar.findChild<QPushButton*>(QStringLiteral("revert"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(revert, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_EQ(revert->text(), QStringLiteral("Revert"));

    save->click();  // no handler: nothing, the buttons stay usable
    EXPECT_TRUE(save->isEnabled());

    GenericSaveRevertHandler handler;
    bar.setHandler(&handler);
    save->click();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"save"}));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(revert->isEnabled());
    // The save has disabled both buttons, and click() does nothing on a disabled button, so revert
    // is enabled by hand first.
    revert->setEnabled(true);
    revert->click();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"save", "revert"}));
    EXPECT_FALSE(revert->isEnabled());
}

}  // namespace
