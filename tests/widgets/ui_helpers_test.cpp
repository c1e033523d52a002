/*
 * Checks the helper functions that the client's widgets share, from config keys, column look-ups
 * and combo boxes to polygon text, colours, events, cursors and style properties. Two small models
 * serve the column tests: one gives different headers for each role, the other changes its columns
 * in the ways a model can. Some helpers keep state outside the test, such as the column names
 * remembered for a model, the application's stack of override cursors and the installed config
 * model lookup. The cursor and lookup tests therefore put that state back before they end.
 */
#include "client/widgets/helpers/config_model_hook.h"
#include "client/widgets/helpers/custom_checkable_button.h"
#include "client/widgets/helpers/filename_validator.h"
#include "client/widgets/helpers/ui_helpers.h"

#include "client/app/app_events.h"
#include "common/base/strings/string_list.h"
#include "tests/common/recording_log_sink.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// Adds only the application that widgets need. Tests declared with plain TEST ask for it
// themselves through widgets_test::app().
class UiHelpersTest : public ::testing::Test, protected widgets_test::WithApp {};

// A model whose header texts differ between the display and the edit role, to show which role is read.
class HeaderModel : public QStandardItemModel {
public:
    // A cell's text names its place, so "r2c1" proves that row 2, column 1 was read. The model
    // takes ownership of the items.
    HeaderModel(const QStringList& editHeaders, int rows) : QStandardItemModel(rows, editHeaders.size())
    {
        headers_ = editHeaders;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < editHeaders.size(); ++c) {
                setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
            }
        }
    }
    // The real names come only under the edit role, while the display role gives "shown 0", "shown
    // 1" and so on. A look-up reading the wrong role would thus find none of the names.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::EditRole && section < headers_.size()) {
            return headers_[section];
        }
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            return QStringLiteral("shown %1").arg(section);
        }
        return QVariant();
    }

private:
    QStringList headers_;
};

}  // namespace

TEST_F(UiHelpersTest, PanelKeysNestPanelMapItemAndPointParts)
{
    EXPECT_EQ(panelKey(0, "Type"), "Panel.0.Type");
    EXPECT_EQ(panelKey(3, "Type"), "Panel.3.Type");
    EXPECT_EQ(panelMapKey(1, 2, "Name"), "Panel.1.Map.2.Name");
    EXPECT_EQ(panelMapItemKey(1, 2, "Icon", 3, "Uid"), "Panel.1.Map.2.Icon.3.Uid");
    EXPECT_EQ(panelMapPointKey(2, 1, "Icon", 4, 0, "X"), "Panel.2.Map.1.Icon.4.Points.0.X");
    // Indexes are written as they come, negative ones included; the key functions check no range.
    EXPECT_EQ(panelMapPointKey(-1, -2, "Poly", -3, -4, "Y"), "Panel.-1.Map.-2.Poly.-3.Points.-4.Y");
}

TEST_F(UiHelpersTest, ColumnIndexTakesTheFirstExactEditRoleHeader)
{
    HeaderModel model({QStringLiteral("Name"), QStringLiteral("Uid"), QStringLiteral("Uid")}, 2);
    // Columns 1 and 2 are both called "Uid"; the first one wins.
    EXPECT_EQ(columnIndex(&model, QStringLiteral("Uid")), 1);
    EXPECT_EQ(columnIndex(&model, std::string("Uid")), 1);
    // The comparison is case-sensitive, and a name that is not found gives -1.
    EXPECT_EQ(columnIndex(&model, QStringLiteral("uid")), -1);
    EXPECT_EQ(columnIndex(&model, QStringLiteral("shown 0")), -1);  // the display header is not read
    // A null model is answered like a missing column.
    EXPECT_EQ(columnIndex(nullptr, QStringLiteral("Name")), -1);
}

TEST_F(UiHelpersTest, ColumnDataReadsTheNamedColumnOfTheIndexRowAndNothingForAMissingColumn)
{
    HeaderModel model({QStringLiteral("Name"), QStringLiteral("Uid")}, 3);
    const QModelIndex row2 = model.index(2, 0);
    // The index lies in column 0 but only its row counts: the value comes from column 1 of row 2.
    EXPECT_EQ(columnData(row2, QStringLiteral("Uid")).toString(), QStringLiteral("r2c1"));
    EXPECT_EQ(columnData(model.index(1, 1), std::string("Name")).toString(), QStringLiteral("r1c0"));
    EXPECT_FALSE(columnData(row2, QStringLiteral("Missing")).isValid());
    // An invalid index belongs to no model; the result is an invalid QVariant rather than a
    // failure.
    EXPECT_FALSE(columnData(QModelIndex(), QStringLiteral("Name")).isValid());
}

// Headers from a list that the test changes the ways models do: announced, inside a reset or a layout
// change, by column insertion, removal or move, or (the count only) unannounced.
class ColumnsModel : public QAbstractTableModel {
public:
    explicit ColumnsModel(QStringList headers) : headers_(std::move(headers)) {}
    // No rows or columns beneath a valid parent, as Qt expects of a flat table.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(headers_.size()); }
    // The text joins row and header, as in "1:Uid", so a cell shows which column it was read from
    // even after the columns have moved.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) {
            return QVariant();
        }
        return QStringLiteral("%1:%2").arg(index.row()).arg(headers_.value(index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return QVariant();
        }
        // value() gives an empty string for a section past the end of the list, where operator[]
        // would be out of bounds.
        return headers_.value(section);
    }

    void rename(int section, const QString& text)
    {
        // The header is replaced before the signal, so that whoever reads it on being told gets
        // the new text.
        headers_[section] = text;
        emit headerDataChanged(Qt::Horizontal, section, section);
    }
    void insertFirst(const QString& text)
    {
        // The list may change only between the begin and end calls, since views and caches rely on
        // the pair to know when the old columns stop being valid.
        beginInsertColumns(QModelIndex(), 0, 0);
        headers_.prepend(text);
        endInsertColumns();
    }
    void removeFirst()
    {
        beginRemoveColumns(QModelIndex(), 0, 0);
        headers_.removeFirst();
        endRemoveColumns();
    }
    void moveFirstToTheEnd()
    {
        // The two calls count differently. Qt wants the destination as a position before the move,
        // so the end is size(); the list wants the final index, size() - 1. With four headers that
        // is 4 and 3. At least two headers are needed, as Qt refuses to move a column onto its own
        // place.
        beginMoveColumns(QModelIndex(), 0, 0, QModelIndex(), int(headers_.size()));
        headers_.move(0, headers_.size() - 1);
        endMoveColumns();
    }
    void resetTo(const QStringList& headers)
    {
        beginResetModel();
        headers_ = headers;
        endResetModel();
    }
    void layoutTo(const QStringList& headers)
    {
        // Unlike a reset, a layout change keeps the model's indexes in use; a look-up has to
        // listen for it separately.
        emit layoutAboutToBeChanged();
        headers_ = headers;
        emit layoutChanged();
    }
    // No signal goes out, so only the changed column count can tell a look-up that its remembered
    // names are stale.
    void prependUnannounced(const QString& text) { headers_.prepend(text); }

private:
    QStringList headers_;
};

TEST_F(UiHelpersTest, ColumnLookUpsFollowEveryAnnouncedChangeOfTheColumns)
{
    // Each row makes one kind of change to the headers A, Uid, B, Uid and gives the first position
    // of both names afterwards. Renaming column 1 leaves A, Name, B, Uid, so "Uid" is now found at
    // 3 and "Name" at 1. Removing the first leaves Uid, B, Uid, which gives 0 and -1.
    struct Case {
        const char* change;
        std::function<void(ColumnsModel&)> apply;
        int uid;  // columnIndex of "Uid" afterwards
        int name;  // and of "Name"
    };
    const Case cases[] = {
        {"a renamed header", [](ColumnsModel& m) { m.rename(1, QStringLiteral("Name")); }, 3, 1},
        {"an inserted column", [](ColumnsModel& m) { m.insertFirst(QStringLiteral("Name")); }, 2, 0},
        {"a removed column", [](ColumnsModel& m) { m.removeFirst(); }, 0, -1},
        {"a moved column", [](ColumnsModel& m) { m.moveFirstToTheEnd(); }, 0, -1},
        {"a reset",
         [](ColumnsModel& m) {
             m.resetTo({QStringLiteral("Uid"), QStringLiteral("Name")});
         },
         0, 1},
        {"a layout change",
         [](ColumnsModel& m) {
             m.layoutTo({QStringLiteral("Name"), QStringLiteral("Uid")});
         },
         1, 0},
        {"a column count changed unannounced", [](ColumnsModel& m) { m.prependUnannounced(QStringLiteral("Name")); }, 2,
         0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.change);
        ColumnsModel model({QStringLiteral("A"), QStringLiteral("Uid"), QStringLiteral("B"), QStringLiteral("Uid")});
        // Read before the change, so that the names of the model are kept.
        ASSERT_EQ(columnIndex(&model, QStringLiteral("Uid")), 1);
        // A miss is looked up beforehand as well: a remembered "not there" must be dropped just
        // like a remembered position.
        ASSERT_EQ(columnIndex(&model, QStringLiteral("Name")), -1);
        testCase.apply(model);
        EXPECT_EQ(columnIndex(&model, QStringLiteral("Uid")), testCase.uid);
        EXPECT_EQ(columnIndex(&model, std::string("Name")), testCase.name);
        if (testCase.uid >= 0) {
            // columnData() has to follow the change too, since it looks up the same names.
            EXPECT_EQ(columnData(model.index(1, 0), QStringLiteral("Uid")).toString(), QStringLiteral("1:Uid"));
        }
    }
}

TEST_F(UiHelpersTest, ColumnLookUpsTellModelsApartAlsoAtAGoneModelsAddress)
{
    ColumnsModel first({QStringLiteral("Uid"), QStringLiteral("Name")});
    ColumnsModel second({QStringLiteral("Name"), QStringLiteral("Uid")});
    // The two models are asked in turn, twice, so names remembered for one must not answer for the
    // other, whichever was asked last.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(columnIndex(&first, QStringLiteral("Uid")), 0);
        EXPECT_EQ(columnIndex(&second, QStringLiteral("Uid")), 1);
    }
    // A model made where a looked-up one was destroyed is read afresh.
    alignas(ColumnsModel) unsigned char storage[sizeof(ColumnsModel)];
    // Placement new puts both models at exactly the same address, which two heap allocations would
    // not guarantee.
    auto* gone = new (storage) ColumnsModel({QStringLiteral("Uid"), QStringLiteral("Name")});
    EXPECT_EQ(columnIndex(gone, QStringLiteral("Name")), 1);
    // The storage is a plain array, so the destructor is called by hand and nothing is deleted.
    // After it the address may be reused, but names remembered for it must not be.
    gone->~ColumnsModel();
    auto* next = new (storage) ColumnsModel({QStringLiteral("Name"), QStringLiteral("Uid")});
    // "Name" was at 1 in the destroyed model; a 1 here would be its leftover.
    EXPECT_EQ(columnIndex(next, QStringLiteral("Name")), 0);
    EXPECT_EQ(columnData(next->index(0, 1), QStringLiteral("Uid")).toString(), QStringLiteral("0:Uid"));
    // ... and its own changes are heard.
    next->rename(0, QStringLiteral("Other"));
    EXPECT_EQ(columnIndex(next, QStringLiteral("Name")), -1);
    EXPECT_EQ(columnIndex(next, QStringLiteral("Other")), 0);
    next->~ColumnsModel();
}

TEST_F(UiHelpersTest, ComboHelpersSelectByExactUserDataAndFillFromStringLists)
{
    QComboBox combo;
    // An empty combo box has no current item and gives an empty string.
    EXPECT_EQ(comboCurrentData(&combo), "");
    kova::StringList list;
    list.add("One");
    list.add("Tw\xc3\xb6");
    fillComboBox(list, &combo, false);
    fillComboBox(list, &combo, false);
    // With false the items are appended, so two fills of two make four; with true the box is
    // emptied first and ends with two.
    EXPECT_EQ(combo.count(), 4);
    fillComboBox(list, &combo, true);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QString::fromUtf8("Tw\xc3\xb6"));
    EXPECT_EQ(toQStringList(list), (QStringList{QStringLiteral("One"), QString::fromUtf8("Tw\xc3\xb6")}));

    // The data differs from the item text, so the selection below can only have matched the data.
    combo.setItemData(0, QStringLiteral("first"));
    combo.setItemData(1, QString::fromUtf8("zw\xc3\xb6"));
    setComboCurrentData(&combo, "zw\xc3\xb6");
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(comboCurrentData(&combo), "zw\xc3\xb6");
    setComboCurrentData(&combo, "First");
    // "First" is not "first": the match is exact, and without one the selection is cleared rather
    // than left on the previous item.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(comboCurrentData(&combo), "");
    combo.addItem(QStringLiteral("no data"));
    combo.setCurrentIndex(2);
    // A selected item without user data reads as an empty string, the same as no selection.
    EXPECT_EQ(comboCurrentData(&combo), "");
}

TEST(UiHelpers_numbers, PolygonTextIsLocaleFreeAndReadsBackWithinSixDigits)
{
    widgets_test::app();
    // The CI runs this once more under LC_ALL=de_DE.UTF-8; the text keeps '.' there too.
    const QPolygonF polygon(QVector<QPointF>{QPointF(1.5, 2), QPointF(1e7, 0.1)});
    // Numbers are written with six significant digits in the shorter form, which turns 1e7 into
    // "1e+07". Coordinates are joined by semicolons, x before y.
    EXPECT_EQ(polygonToText(polygon), QStringLiteral("1.5;2;1e+07;0.1"));
    EXPECT_EQ(polygonFromText(QStringLiteral("1.5;2;1e+07;0.1")), polygon);
    const QPolygonF precise(QVector<QPointF>{QPointF(3.14159265, -2.718281828), QPointF(123456789.0, 0.000123456789)});
    const QPolygonF back = polygonFromText(polygonToText(precise));
    // Must hold before the loop, which reads two points.
    ASSERT_EQ(back.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The tolerance is relative because six significant digits are kept whatever the size:
        // 3.14159265 comes back as 3.14159, off by about 0.0000027, while the limit here is about
        // 0.000031.
        EXPECT_NEAR(back[i].x(), precise[i].x(), std::abs(precise[i].x()) * 1e-5);
        EXPECT_NEAR(back[i].y(), precise[i].y(), std::abs(precise[i].y()) * 1e-5);
    }
    EXPECT_EQ(polygonToText(QPolygonF()), QString());
}

TEST(UiHelpers_numbers, PolygonFromTextReadsPairsAndTreatsNonNumbersAsZero)
{
    widgets_test::app();
    struct Case {
        const char* text;
        QPolygonF expected;
    };
    // The text is split at each semicolon, and a part that is no number still takes its place, so
    // the pairing does not shift: "a;2;3;b" gives (0,2) and (3,0). ";;" has three empty parts, of
    // which two make the point (0,0) and the third is left over. 1e400 is too large for a double
    // and reads as 0, and so does -1e-400, which is too small.
    const Case cases[] = {
        {"1;2;3;4", QPolygonF(QVector<QPointF>{QPointF(1, 2), QPointF(3, 4)})},
        {"a;2;3;b", QPolygonF(QVector<QPointF>{QPointF(0, 2), QPointF(3, 0)})},
        {"1,5;2", QPolygonF(QVector<QPointF>{QPointF(0, 2)})},  // a comma is no decimal point
        // An unpaired last part is ignored: empty text, trailing ";", odd count.
        {"", QPolygonF()},
        {"1;2;", QPolygonF(QVector<QPointF>{QPointF(1, 2)})},
        {"1;2;3", QPolygonF(QVector<QPointF>{QPointF(1, 2)})},
        {";;", QPolygonF(QVector<QPointF>{QPointF(0, 0)})},
        // Numbers no shape can use read as 0 too.
        {"nan;inf;1e400", QPolygonF(QVector<QPointF>{QPointF(0, 0)})},
        {"-inf;NaN;-1e400;5", QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(0, 5)})},
        {"1e300;-1e-400", QPolygonF(QVector<QPointF>{QPointF(1e300, 0)})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(polygonFromText(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST_F(UiHelpersTest, ActivityEventsAreMouseMovesKeyPressesAndTheListedProgramEvents)
{
    // The numbers from 1000 up are program messages, whose type is 1000 plus their code. A new
    // kind of message counts as activity only once it is listed in the helper, and this list has
    // to follow.
    const int activity[] = {
        QEvent::MouseMove, QEvent::KeyPress, 1008, 1009, 1010, 1011, 1020, 1038, 1045, 1069, 1070, 1074, 1086, 1087};
    for (const int type : activity) {
        QEvent event(static_cast<QEvent::Type>(type));
        EXPECT_TRUE(isActivityEvent(&event)) << type;
    }
    // Several are direct neighbours of listed types, such as 1007 and 1012 around 1008 to 1011, so
    // a range drawn too wide would fail here.
    const int other[] = {QEvent::MouseButtonPress, QEvent::KeyRelease, 1000, 1007, 1012, 1021, 1088, 0};
    for (const int type : other) {
        QEvent event(static_cast<QEvent::Type>(type));
        EXPECT_FALSE(isActivityEvent(&event)) << type;
    }
    const KovaEvent posted(20, 0, 0);  // a program message with code 20 arrives as type 1020
    EXPECT_TRUE(isActivityEvent(&posted));
    // A null event is no activity; the pointer is checked before it is used.
    EXPECT_FALSE(isActivityEvent(nullptr));
}

TEST_F(UiHelpersTest, BgrColoursKeepRedInTheLowByte)
{
    EXPECT_EQ(colorFromBgr(0x0000FF), QColor(255, 0, 0));
    // Read from the low byte up, 0x123456 holds red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(colorFromBgr(0xFF123456), QColor(0x56, 0x34, 0x12));  // the top byte is ignored
    EXPECT_EQ(colorToBgr(QColor(0, 0, 255)), 0xFF0000);
    EXPECT_EQ(colorToBgr(QColor::fromHsv(0, 255, 255)), 0x0000FF);  // converted to RGB first
    // An invalid colour becomes 0, which is also black, so the number cannot tell the two apart.
    EXPECT_EQ(colorToBgr(QColor()), 0);
    // (1, 2, 3) becomes 0x030201 and must come back with red and blue in their own places.
    EXPECT_EQ(colorFromBgr(unsigned(colorToBgr(QColor(1, 2, 3)))), QColor(1, 2, 3));
}

TEST_F(UiHelpersTest, KeyboardModifierTests)
{
    const QKeyEvent none(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    const QKeyEvent keypad(QEvent::KeyPress, Qt::Key_1, Qt::KeypadModifier);
    const QKeyEvent ctrlShift(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    const QKeyEvent alt(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(hasNoKeyboardModifier(&none));
    // The keypad flag is a modifier to Qt, so even a plain digit from the number pad does not
    // count as unmodified.
    EXPECT_FALSE(hasNoKeyboardModifier(&keypad));
    // Each test looks at its own flag alone: Control is found although Shift is down as well.
    EXPECT_TRUE(isControlDown(&ctrlShift));
    EXPECT_TRUE(isShiftDown(&ctrlShift));
    EXPECT_FALSE(isAltDown(&ctrlShift));
    EXPECT_TRUE(isAltDown(&alt));
    EXPECT_FALSE(isControlDown(&alt));
}

TEST_F(UiHelpersTest, FilenameValidatorRefusesTheWindowsForbiddenCharactersOnly)
{
    FilenameValidator validator;
    int position = 0;
    const char* refused[] = {"a:b", "x?", "a/b", "a\\b", "\"q\"", "a*", "<x", "x>", "a|b"};
    for (const char* text : refused) {
        // validate() takes a non-const reference, so the literal has to be copied into a string
        // first.
        QString input = QString::fromUtf8(text);
        EXPECT_EQ(validator.validate(input, position), QValidator::Invalid) << text;
    }
    const char* accepted[] = {"report 2024-01-01", "", "caf\xc3\xa9 \xe2\x82\xac", ".hidden", "a;b"};
    for (const char* text : accepted) {
        QString input = QString::fromUtf8(text);
        // Set anew for each text and checked after the call, because a validator may move the
        // cursor and this one must not, not even for the empty text.
        position = 3;
        EXPECT_EQ(validator.validate(input, position), QValidator::Acceptable) << text;
        EXPECT_EQ(position, 3);
    }
}

TEST_F(UiHelpersTest, OverrideCursorsArePushedWithTheirCentreAsHotSpotAndAllRestored)
{
    widgets_test::IconFolder folder;
    // The image is 24 pixels wide and high, so its centre, the expected hot spot, is 12,12.
    const QString file = folder.add(QStringLiteral("cursor.png"), Qt::red, 24) + QStringLiteral("cursor.png");
    restoreOverrideCursors();  // an empty stack: nothing to do
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    pushOverrideCursor(file);
    // Pushed twice, because QApplication keeps a stack: restoring a single cursor would leave the
    // other one showing.
    pushOverrideCursor(file);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(12, 12));
    restoreOverrideCursors();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(UiHelpersTest, LowerCasingFollowsUnicode)
{
    // The literal is split because a hex escape takes in all hex digits that follow: the B and E
    // of "BER" would otherwise be read as part of \x9c.
    std::string text = "\xc3\x84rger \xc3\x9c"
                       "BER ABC";
    // This overload changes the string in place; the one taking a string_view, used below, returns
    // a new string.
    toLowerUtf8(text);
    EXPECT_EQ(text, "\xc3\xa4rger \xc3\xbc"
                    "ber abc");
    EXPECT_EQ(toLowerUtf8(std::string_view("\xce\xa3\xce\x99")), "\xcf\x83\xce\xb9");
}

TEST_F(UiHelpersTest, ClearSearchActionShowsWhileThereIsTextAndEmptiesTheField)
{
    QLineEdit edit;
    addClearSearchAction(&edit);
    auto* action = edit.findChild<QAction*>(QStringLiteral("clearSearchAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->icon().isNull());
    EXPECT_FALSE(action->isVisible());
    edit.setText(QStringLiteral("cam"));
    EXPECT_TRUE(action->isVisible());
    // Triggering empties the field, and the change of text hides the action in turn.
    action->trigger();
    EXPECT_EQ(edit.text(), QString());
    EXPECT_FALSE(action->isVisible());
}

TEST_F(UiHelpersTest, ParentChainVisibilityIgnoresTheWidgetItself)
{
    QWidget top;
    auto* middle = new QWidget(&top);
    auto* leaf = new QWidget(middle);
    // The leaf is hidden on purpose: the answers below depend only on the widgets above it.
    leaf->hide();
    EXPECT_FALSE(isParentChainVisible(leaf));  // top not shown yet
    top.show();
    EXPECT_TRUE(isParentChainVisible(leaf));
    middle->hide();
    EXPECT_FALSE(isParentChainVisible(leaf));
    // A widget without a parent has nothing above it that could be hidden, so the answer is true.
    EXPECT_TRUE(isParentChainVisible(&top));
}

TEST_F(UiHelpersTest, StylePropertyAndCheckableButtonCaptions)
{
    QWidget window;
    // Qt works out such a selector when it polishes a widget, so changing the property alone would
    // not recolour a widget that is already styled; setStyleProperty() has to bring the new style
    // about.
    window.setStyleSheet(QStringLiteral("QLabel[type=\"error\"] { background-color: #ff0000; }"));
    window.resize(40, 20);
    auto* label = new QLabel(&window);
    label->setAutoFillBackground(true);
    label->setGeometry(0, 0, 40, 20);
    window.show();
    // Lets the first polish happen without the property, so the red below can only come from the
    // later call.
    QApplication::processEvents();
    // The middle of the 40 by 20 label, which has no text that could cover the background at that
    // point.
    EXPECT_NE(window.grab().toImage().pixelColor(20, 10), QColor(0xff, 0, 0));
    setStyleProperty(label, "type", QStringLiteral("error"));
    EXPECT_EQ(label->property("type").toString(), QStringLiteral("error"));
    QApplication::processEvents();
    EXPECT_EQ(window.grab().toImage().pixelColor(20, 10), QColor(0xff, 0, 0));

    CustomCheckableButton button;
    EXPECT_TRUE(button.isCheckable());
    button.setCheckedText(QStringLiteral("STOP SYNC"));
    button.setUncheckedText(QStringLiteral("SYNC"));
    button.setChecked(true);
    EXPECT_EQ(button.text(), QString());  // the owner updates the caption
    button.updateText(true);
    EXPECT_EQ(button.text(), QStringLiteral("STOP SYNC"));
    // The button is still checked here, so the caption follows the argument and not the button's
    // own state.
    button.updateText(false);
    EXPECT_EQ(button.text(), QStringLiteral("SYNC"));
}

// A property given before the widget was ever shown is left to the widget's first polish, which must take it.
TEST_F(UiHelpersTest, AStylePropertyGivenBeforeTheFirstShowStylesTheShownWidget)
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QLabel[type=\"error\"] { background-color: #ff0000; }"));
    window.resize(40, 20);
    auto* label = new QLabel(&window);
    label->setAutoFillBackground(true);
    label->setGeometry(0, 0, 40, 20);
    // The window has not been shown yet; the test above covers a label that is already on screen.
    setStyleProperty(label, "type", QStringLiteral("error"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.grab().toImage().pixelColor(20, 10), QColor(0xff, 0, 0));
    // Another value must also take the earlier style away again, not merely add to it.
    setStyleProperty(label, "type", QStringLiteral("plain"));
    EXPECT_NE(window.grab().toImage().pixelColor(20, 10), QColor(0xff, 0, 0));
}

TEST_F(UiHelpersTest, ConfigModelLookupIsInstalledByTheRegistryAndFailsSafe)
{
    // Before a lookup is installed the answer is a pair of null models, so callers have to test
    // the pointers.
    EXPECT_EQ(configModels(11).records, nullptr);
    QStringListModel records;
    QStringListModel statuses;
    // The lookup captures the two local models by reference and outlives this statement, so it
    // must be removed before the test ends; otherwise a later call would reach destroyed models.
    setConfigModelLookup([&](int type) {
        if (type == 3) {
            return ConfigModels{&records, &statuses};
        }
        if (type == 99) {
            throw std::runtime_error("registry torn down");
        }
        return ConfigModels{};
    });
    EXPECT_EQ(configModels(3).records, &records);
    EXPECT_EQ(configModels(3).statuses, &statuses);
    EXPECT_EQ(configModels(11).records, nullptr);
    vexor::test::ScopedLogCapture log;
    // The exception stops inside configModels(): the caller gets the same null models as for an
    // unknown type, and only the log tells the two apart.
    EXPECT_EQ(configModels(99).records, nullptr);
    EXPECT_TRUE(log->contains("error", "configModels failed with exception: registry torn down"));
    // A null lookup uninstalls the current one, after which type 3 finds nothing again.
    setConfigModelLookup(nullptr);
    EXPECT_EQ(configModels(3).records, nullptr);
}
