// The named colours, the colour combo box, the combo box that announces its popup and the combo-box cell
// delegate.
#include "client/views/generic/combo_box_delegate.h"
#include "client/views/generic/combo_boxes.h"
#include "client/views/generic/named_colors.h"
#include "tests/views/views_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An expected name with its colour channels, kept apart from namedColors() so that the tests do
// not compare that table with itself. A row's index plus one is its entry in the colour box: "Red"
// is row 16 and entry 17.
struct ComboColorRow {
    const char* name;
    int red;
    int green;
    int blue;
};

// Typed from the table, in the order users see the names.
const std::vector<ComboColorRow> kComboColorTable = {
    {"Aqua", 0, 255, 255},
    {"Black", 0, 0, 0},
    {"Blue", 0, 0, 255},
    {"Cream", 255, 251, 240},
    {"Dark grey", 169, 169, 169},
    {"Fuchsia", 255, 0, 255},
    {"Gray", 128, 128, 128},
    {"Green", 0, 128, 0},
    {"Light gray", 211, 211, 211},
    {"Lime", 0, 255, 0},
    {"Maroon", 128, 0, 0},
    {"Medium gray", 160, 160, 164},
    {"Money green", 192, 220, 192},
    {"Navy", 0, 0, 128},
    {"Olive", 128, 128, 0},
    {"Purple", 128, 0, 128},
    {"Red", 255, 0, 0},
    {"Silver", 192, 192, 192},
    {"Sky blue", 166, 202, 240},
    {"Teal", 0, 128, 128},
    {"White", 255, 255, 255},
    {"Yellow", 255, 255, 0},
};

// The colour at a logical point of a grabbed picture, whatever its device-pixel ratio.
QColor comboPixel(const QImage& image, int x, int y)
{
    // A grabbed picture counts device pixels: at a ratio of 2 the logical point (10, 5) is stored
    // at (20, 10).
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

// Answers one German text of the context "Color".
class ComboColorTranslator : public QTranslator {
public:
    // A null string tells Qt that this translator has no answer, so the other names stay in
    // English.
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (QByteArray(context) == "Color" && QByteArray(sourceText) == "Red") {
            return QStringLiteral("Rot");
        }
        return QString();
    }
    // The base class calls itself empty while no catalogue is loaded, and installTranslator then
    // returns false and sends no language change event. The text here is in code, so the class has
    // to say otherwise.
    bool isEmpty() const override { return false; }
};

class NamedColorsTest : public ::testing::Test, public views_test::WithApp {};

TEST_F(NamedColorsTest, HoldsTheTwentyTwoColoursInByteOrderOfTheirNames)
{
    const std::map<std::string, QColor>& colors = namedColors();
    // Stops the test on a size mismatch, because the loop below indexes the expected table once
    // per map entry.
    ASSERT_EQ(colors.size(), kComboColorTable.size());
    size_t i = 0;
    // The map iterates in byte order of its keys, so comparing position by position checks the
    // order as well as the contents.
    for (const auto& [name, color] : colors) {
        const ComboColorRow& row = kComboColorTable[i++];
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(color, QColor(row.red, row.green, row.blue)) << name;
        EXPECT_EQ(color, color.toRgb()) << name;  // an RGB colour, not another colour model
        EXPECT_EQ(color.alpha(), 255) << name;
    }
    // "Light gray" directly before "Lime"; "Medium gray" is not a pure grey.
    EXPECT_EQ(std::next(colors.find("Light gray"))->first, "Lime");
    EXPECT_EQ(colors.at("Medium gray"), QColor(160, 160, 164));
}

TEST_F(NamedColorsTest, NamesDifferingInOneLetterOrInCaseFindNothing)
{
    // The table mixes spellings, "Dark grey" beside "Light gray" and "Medium gray", so each of
    // these is a near miss. A caller has to use the exact key.
    for (const char* name : {"Dark gray", "Light grey", "Medium grey", "gray", "red", "RED", "Sky Blue"}) {
        EXPECT_EQ(namedColors().count(name), 0u) << name;
    }
}

TEST_F(NamedColorsTest, TwoCallsGiveTheSameTable)
{
    // Compares addresses, not contents: both calls refer to one map, so iterators and references
    // from one call can be used with the other.
    EXPECT_EQ(&namedColors(), &namedColors());
}

class ColorComboboxTest : public ::testing::Test, public views_test::WithApp {};

TEST_F(ColorComboboxTest, ListsCustomColorThenTheNamesWithSwatches)
{
    ColorCombobox colors;
    // One custom entry and 22 names. The loop below reads up to entry 22, so a shorter box ends
    // the test here.
    ASSERT_EQ(colors.count(), 23);
    EXPECT_EQ(colors.itemText(0), QStringLiteral("Custom color"));
    for (size_t i = 0; i < kComboColorTable.size(); ++i) {
        // Entry 0 is the custom colour, which shifts each name by one.
        const int entry = static_cast<int>(i) + 1;
        EXPECT_EQ(colors.itemText(entry).toStdString(), kComboColorTable[i].name);
        EXPECT_FALSE(colors.itemData(entry).isValid()) << "no entry holds item data";
        const QImage swatch = colors.itemIcon(entry).pixmap(16, 16).toImage();
        EXPECT_EQ(swatch.size(), QSize(16, 16));
        const QColor expected(kComboColorTable[i].red, kComboColorTable[i].green, kComboColorTable[i].blue);
        EXPECT_EQ(swatch.pixelColor(8, 8), expected) << kComboColorTable[i].name;
    }
}

TEST_F(ColorComboboxTest, EntryZeroGivesTheCustomColourInvalidUntilSet)
{
    ColorCombobox colors;
    colors.setCurrentIndex(0);
    // Nothing has set a custom colour yet, so entry 0 has only an invalid colour to give.
    EXPECT_FALSE(colors.color().isValid());
    colors.setCurrentIndex(17);  // "Red"
    EXPECT_EQ(colors.color(), QColor(255, 0, 0));
    EXPECT_EQ(colors.currentColor(), QColor(255, 0, 0));
    // An index of -1 means no entry is chosen, and the colour is invalid instead of staying at the
    // red chosen before.
    colors.setCurrentIndex(-1);
    EXPECT_FALSE(colors.color().isValid());
}

TEST_F(ColorComboboxTest, SetColorSelectsTheNameOrMakesAForeignColourCustom)
{
    ColorCombobox colors;
    // A colour is looked up by its value: one that equals a table entry selects that name, and any
    // other goes to entry 0.
    colors.setColor(QColor(160, 160, 164));
    EXPECT_EQ(colors.currentText(), QStringLiteral("Medium gray"));
    EXPECT_EQ(colors.color(), QColor(160, 160, 164));

    const QColor foreign(12, 34, 56);
    colors.setColor(foreign);
    EXPECT_EQ(colors.currentIndex(), 0);
    EXPECT_EQ(colors.color(), foreign);
    // The swatch of entry 0 is redrawn too, so the list shows the custom colour and not just
    // color().
    EXPECT_EQ(colors.itemIcon(0).pixmap(16, 16).toImage().pixelColor(8, 8), foreign);

    // A table colour afterwards still selects its name, and the custom colour stays in entry 0.
    colors.setColor(QColor(0, 0, 128));
    EXPECT_EQ(colors.currentText(), QStringLiteral("Navy"));
    // Going back to entry 0 by index brings up the foreign colour again, so choosing "Navy" did
    // not overwrite it.
    colors.setCurrentIndex(0);
    EXPECT_EQ(colors.color(), foreign);
}

TEST_F(ColorComboboxTest, ATranslationOfTheNamesKeepsTheColours)
{
    ComboColorTranslator german;
    // Installed only while the box is built, which is when the entries take their texts. Entry 17
    // keeps "Rot" after the translator is gone.
    QCoreApplication::installTranslator(&german);
    ColorCombobox colors;
    QCoreApplication::removeTranslator(&german);
    // Without the German text the rest would pass for the wrong reason. "Rot" is no key of
    // namedColors(), so the colour cannot be found by the shown text.
    ASSERT_EQ(colors.itemText(17), QStringLiteral("Rot"));
    colors.setCurrentIndex(17);
    EXPECT_EQ(colors.color(), QColor(255, 0, 0));
    colors.setColor(QColor(255, 0, 0));
    EXPECT_EQ(colors.currentIndex(), 17);
}

TEST_F(ColorComboboxTest, OpenColourBoxScreenshotShowsTheSwatches)
{
    ColorCombobox colors;
    colors.resize(220, 25);
    colors.show();
    colors.setColor(QColor(255, 0, 0));
    colors.showPopup();
    QAbstractItemView* list = colors.view();
    ASSERT_TRUE(list->isVisible());
    // Lets pending layout and paint events run before the popup is grabbed.
    QApplication::processEvents();
    const QImage box = list->window()->grab().toImage();
    ASSERT_FALSE(box.isNull());
    EXPECT_FALSE(views_test::saveScreenshot(box, "open_colour_box").empty());
    // The swatch of each visible named row is its colour: the decoration sits at the row's left, inside the
    // popup window, which holds the list at its own offset.
    const QPoint listOffset = list->viewport()->mapTo(list->window(), QPoint(0, 0));
    int checked = 0;
    for (size_t i = 0; i < kComboColorTable.size(); ++i) {
        const QRect row = list->visualRect(list->model()->index(static_cast<int>(i) + 1, 0));
        // Rows wholly or partly outside the viewport are not fully in the picture, so they are
        // skipped. The bottom of a QRect is its last row of pixels, so a bottom equal to the
        // height is already outside.
        if (row.top() < 0 || row.bottom() >= list->viewport()->height()) {
            continue;
        }
        const QColor expected(kComboColorTable[i].red, kComboColorTable[i].green, kComboColorTable[i].blue);
        // Some pixel of the row's first 30 columns has the swatch's colour.
        bool found = false;
        for (int x = row.left(); x < row.left() + 30 && !found; ++x) {
            found = comboPixel(box, listOffset.x() + x, listOffset.y() + row.center().y()) == expected;
        }
        EXPECT_TRUE(found) << kComboColorTable[i].name;
        ++checked;
    }
    // Keeps the test from passing with nearly all rows skipped.
    EXPECT_GE(checked, 5);
    colors.hidePopup();
}

class ComboBoxTest : public ::testing::Test, public views_test::WithApp {};

TEST_F(ComboBoxTest, AnnouncesBeforeAndAfterOpeningAndClosing)
{
    ComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.show();
    std::vector<std::string> order;
    // The checks inside these handlers run during the signal, which catches states that are gone
    // once showPopup or hidePopup returns. Here popupShown() is already true though the list is
    // not yet visible.
    QObject::connect(&combo, &ComboBox::beforeShowPopup, [&] {
        order.push_back("beforeShow");
        EXPECT_TRUE(combo.popupShown());
        EXPECT_FALSE(combo.view()->isVisible());
    });
    QObject::connect(&combo, &ComboBox::afterShowPopup, [&] {
        order.push_back("afterShow");
        EXPECT_TRUE(combo.view()->isVisible());
    });
    // The mirror case: popupShown() turns false first, while the list is still on screen. The flag
    // therefore tells what was asked for, not what is visible.
    QObject::connect(&combo, &ComboBox::beforeHidePopup, [&] {
        order.push_back("beforeHide");
        EXPECT_FALSE(combo.popupShown());
        EXPECT_TRUE(combo.view()->isVisible());
    });
    QObject::connect(&combo, &ComboBox::afterHidePopup, [&] { order.push_back("afterHide"); });
    EXPECT_FALSE(combo.popupShown());
    combo.showPopup();
    combo.hidePopup();
    // Read straight after the two calls with no event loop in between, so all four signals have to
    // be sent synchronously.
    EXPECT_EQ(order, (std::vector<std::string>{"beforeShow", "afterShow", "beforeHide", "afterHide"}));
}

TEST_F(ComboBoxTest, ReturnIsLeftToAnOpenCompleterPopup)
{
    ComboBox combo;
    // Has to come first: a combo box has no line edit until it is editable, and both the completer
    // and the signal spy need one.
    combo.setEditable(true);
    combo.addItems({QStringLiteral("alpha"), QStringLiteral("alpine"), QStringLiteral("beta")});
    auto* completer = new QCompleter(combo.model(), &combo);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    combo.setCompleter(completer);
    combo.show();
    QSignalSpy returns(combo.lineEdit(), &QLineEdit::returnPressed);

    // Without a visible completer popup Return reaches the combo box, which hands it to its line edit.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the combo box, not to its line edit, so its own key handling decides what
    // happens.
    QCoreApplication::sendEvent(&combo, &plain);
    EXPECT_EQ(returns.count(), 1);

    // The prefix matches "alpha" and "alpine". With no match the completer would have no popup to
    // open.
    completer->setCompletionPrefix(QStringLiteral("al"));
    completer->complete();
    ASSERT_TRUE(completer->popup()->isVisible());
    QKeyEvent withPopup(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&combo, &withPopup);
    // A new key event starts out accepted, so false here means the combo box ignored it on
    // purpose.
    EXPECT_FALSE(withPopup.isAccepted());
    EXPECT_EQ(returns.count(), 1) << "the combo box left Return to the completer";

    // The keypad's Enter is not treated specially.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(&combo, &enter);
    EXPECT_EQ(returns.count(), 2);
    completer->popup()->hide();
}

// Fills its editor with three devices whose values are their ids.
class ComboDeviceDelegate : public ComboBoxDelegate {
public:
    // Gives access to the base class's pointer to its current editor, which turns null when that
    // editor is deleted.
    QComboBox* lastEditor() const { return editor; }

protected:
    void populateEditor(const QModelIndex& /*index*/) override
    {
        // The second argument is the item data, and that is what a cell stores: choosing "Yard"
        // commits "D2", not the shown name. "d2" and "D2" differ in letter case alone.
        editor->addItem(QStringLiteral("Gate"), QVariant(QStringLiteral("d1")));
        editor->addItem(QStringLiteral("Lobby"), QVariant(QStringLiteral("d2")));
        editor->addItem(QStringLiteral("Yard"), QVariant(QStringLiteral("D2")));
    }
};

class ComboBoxDelegateTest : public ::testing::Test, public views_test::WithApp {
protected:
    ComboBoxDelegateTest() : model(1, 1) {}

    // Members are destroyed in reverse order, so the delegate goes first, then the parent with any
    // editor left in it, and the model last.
    QStandardItemModel model;
    QWidget parent;
    ComboDeviceDelegate delegate;
};

TEST_F(ComboBoxDelegateTest, EditingOpensTheListWithTheCellsValueCurrent)
{
    model.setData(model.index(0, 0), QStringLiteral("d2"), Qt::EditRole);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 140, 24);
    QWidget* editor = delegate.createEditor(&parent, option, model.index(0, 0));
    auto* combo = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->objectName(), QStringLiteral("ComboBoxDelegate"));
    // The width of the option's rectangle becomes the editor's minimum width.
    EXPECT_EQ(combo->minimumWidth(), 140);
    EXPECT_EQ(delegate.lastEditor(), combo);
    // The editor was made as a child of a hidden widget. Showing the parent shows it too, before
    // setEditorData opens its list.
    parent.show();
    delegate.setEditorData(combo, model.index(0, 0));
    // Exact and case-sensitive: "d2", not "D2".
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();

    combo->setCurrentIndex(2);
    // Writes the current entry's data to the cell, so "d2" is replaced by "D2".
    delegate.setModelData(combo, &model, model.index(0, 0));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole), QVariant(QStringLiteral("D2")));

    delegate.updateEditorGeometry(combo, option, model.index(0, 0));
    EXPECT_EQ(combo->geometry(), option.rect);
    delete editor;
    // The delegate must not keep a dangling pointer once its editor is destroyed, whoever deletes
    // it.
    EXPECT_EQ(delegate.lastEditor(), nullptr);
}

TEST_F(ComboBoxDelegateTest, AValueNoEntryHoldsLeavesNoEntryAndCommitsAnInvalidValue)
{
    model.setData(model.index(0, 0), QStringLiteral("gone"), Qt::EditRole);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 24);
    // The parent also owns the editor as its child. The unique_ptr deletes it first, at the end of
    // the test, and a destroyed child removes itself from its parent, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, model.index(0, 0)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    parent.show();
    delegate.setEditorData(combo, model.index(0, 0));
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->hidePopup();
    delegate.setModelData(combo, &model, model.index(0, 0));
    // With index -1 there is no entry to take data from, so the commit replaces "gone" with an
    // invalid value: opening and committing such a cell loses what it held.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
}

TEST_F(ComboBoxDelegateTest, TheBaseLeavesTheEditorEmpty)
{
    // The base class can be used by itself: its populateEditor adds nothing, and a subclass
    // supplies the entries.
    ComboBoxDelegate plain;
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(plain.createEditor(&parent, option, model.index(0, 0)));
    EXPECT_EQ(qobject_cast<QComboBox*>(editor.get())->count(), 0);
}

TEST_F(ComboBoxDelegateTest, PaintsTheTextLeftAndTheIconRightTenPixelsIn)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    model.setData(model.index(0, 0), QStringLiteral("Gate"), Qt::DisplayRole);
    model.setData(model.index(0, 0), icon, Qt::DecorationRole);
    QImage cell(200, 30, QImage::Format_RGB32);
    cell.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the picture before the
        // picture is saved and read.
        QPainter painter(&cell);
        QStyleOptionViewItem option;
        // No view calls the delegate here, so the rectangle, font, metrics and text colour a view
        // would normally provide are set by hand.
        option.rect = cell.rect();
        option.font = QApplication::font();
        option.fontMetrics = QFontMetrics(option.font);
        option.palette.setColor(QPalette::Text, Qt::black);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    views_test::saveScreenshot(cell, "combo_box_delegate_cell");
    // The icon's 16 columns end 10 pixels before the right edge: x 174 to 189.
    EXPECT_EQ(cell.pixelColor(174, 15), QColor(Qt::red));
    EXPECT_EQ(cell.pixelColor(189, 15), QColor(Qt::red));
    // Together with the check of column 173 this bounds the icon on both sides: 200 - 10 - 16 =
    // 174 is its first column and 189 its last.
    for (int x = 190; x < 200; ++x) {
        EXPECT_NE(cell.pixelColor(x, 15), QColor(Qt::red)) << x;
    }
    EXPECT_NE(cell.pixelColor(173, 15), QColor(Qt::red));
    // Text starts at the left edge.
    bool dark = false;
    // Black text on white gives pixels of low lightness. Only the first 20 columns are searched,
    // far from the red icon, whose own lightness of 127 would also count as dark.
    for (int x = 0; x < 20 && !dark; ++x) {
        for (int y = 0; y < 30 && !dark; ++y) {
            dark = cell.pixelColor(x, y).lightness() < 128;
        }
    }
    EXPECT_TRUE(dark);
}

}  // namespace
