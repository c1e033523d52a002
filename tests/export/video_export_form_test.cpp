// The video export dialog's form as uic builds it: every object name with its kind, texts, sizes, limits and
// style sheets as one table, the grids, the list views, the date-time edits, the tab order, and that every
// slot named after an object finds its object (the dialog's slots are connected by name).
#include "client/export/video/video_export_dialog.h"

#include "ui_video_export_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QPalette>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/export/export_test_support.h"

namespace {

// Marks a value the row does not state, and -1 can never be a real size or a 0/1 flag. For minimum
// sizes, enabled and checked it skips the check; for maximum sizes it instead means the widget
// must still have Qt's default maximum.
constexpr int kFormAny = -1;
// The maximum width and height Qt gives a widget that sets no limit of its own. The table test
// expects it wherever a row leaves a maximum at kFormAny, so a stray limit on the form is caught
// too.
constexpr int kFormBig = 16777215;

// One expected widget. Rows are filled by position, so the field order is part of the table: a new
// int field in the middle would shift the numbers of existing rows without a compile error.
// Trailing fields a row leaves out take the defaults below.
struct FormRow {
    const char* name;
    // Compared with the widget's exact class name, so a QCustomLabel does not pass as a QLabel,
    // even though it can be used as one.
    const char* kind;
    // An empty string is not the same as null: it demands that the widget has no text, while null
    // skips the comparison.
    const char* text;  // null: not checked
    int minWidth = kFormAny;
    int minHeight = kFormAny;
    int maxWidth = kFormAny;
    int maxHeight = kFormAny;
    // Null skips the check. When set, the string must equal the widget's own style sheet character
    // for character, line breaks included; what a parent's sheet adds does not show up here.
    const char* styleSheet = nullptr;
    int enabled = kFormAny;  // 0 or 1
    int checked = kFormAny;
};

// Shared by both search fields, which must carry exactly this tool tip.
const char* const kFormSearchTip =
    "Enter your search query to filter the list on location, device name, ip-address or device driver.";

// Builds the table once, on the first call, and hands out a reference to that same vector
// afterwards. Which widgets exist matters here, not their order: each row is looked up by name on
// its own.
const std::vector<FormRow>& videoExportFormRows()
{
    // To reach a late field, the earlier ones have to be filled in. The cbLiftPrivacyMask row
    // passes four kFormAny for the sizes, nullptr for the style sheet and kFormAny for enabled,
    // just so that its final 0 lands in checked and means unchecked.
    static const std::vector<FormRow> rows = {
        {"laTitleBar", "QCustomLabel", "Export video", kFormAny, 30, kFormAny, 30},
        {"frameBorder", "QFrame", nullptr},
        {"paContainer", "QFrame", nullptr},
        {"seperator", "QFrame", nullptr},
        {"paButtons", "QFrame", nullptr, kFormAny, kFormAny, kFormAny, 39},
        {"paDeviceSelection", "QFrame", nullptr, kFormAny, 250, kFormAny, 250},
        {"frame", "QFrame", nullptr},
        {"frame_3", "QFrame", nullptr},
        {"frame_2", "QFrame", nullptr},
        {"paExportRange", "QFrame", nullptr, kFormAny, kFormAny, 350, kFormAny,
         "#paExportRange{ border:1px solid #202020; }"},
        {"paExportFormat", "QFrame", nullptr, kFormAny, kFormAny, kFormAny, kFormAny,
         "#paExportFormat{ border:1px solid #202020; }"},
        {"paExportPath", "QFrame", nullptr, kFormAny, kFormAny, kFormAny, kFormAny,
         "#paExportPath{ border:1px solid #202020; }"},
        {"frDisplay", "QFrame", nullptr, 350, kFormAny, 350, kFormAny, "#frDisplay{ border:1px solid #202020; }"},
        {"frButtons", "QFrame", nullptr, 48, kFormAny, 48, kFormAny},
        {"frExportDevices", "QFrame", nullptr, 350, kFormAny, 350, kFormAny,
         "#frExportDevices{ border:1px solid #202020; }"},
        {"frDisplaySearch", "QFrame", nullptr, kFormAny, kFormAny, kFormAny, kFormAny,
         "#frDisplaySearch{border:1px solid transparent; border-bottom:1px solid #252525;}"},
        {"frExportSearch", "QFrame", nullptr, kFormAny, kFormAny, kFormAny, kFormAny,
         "#frExportSearch{border:1px solid transparent; border-bottom:1px solid #252525;}"},
        {"laDeviceSelection", "QLabel", "Device selection", kFormAny, 20, kFormAny, 20},
        {"laDisplaySearch", "QLabel", "", 25, 25, 25, 25},
        {"edSearchDisplayDevices", "QLineEdit", "", kFormAny, 25},
        {"pbDisplayDropDown", "QPushButton", "", 25, 25, 25, 25, "border: none;\nbackground: none;"},
        {"displayList", "QListView", nullptr},
        {"btAddExportDevice", "QCustomPushButton", "", 25, 25, kFormAny, kFormAny, nullptr, 0},
        {"btRemoveExportDevice", "QCustomPushButton", "", 25, 25, kFormAny, kFormAny, nullptr, 0},
        {"laExportDevices", "QLabel", "Export video from devices", kFormAny, 20, kFormAny, 20},
        {"laExportSearch", "QLabel", "", 25, 25, 25, 25},
        {"edSearchExportDevices", "QLineEdit", ""},
        {"pbExportDropDown", "QPushButton", "", 25, 25, 25, 25, "border: none;\nbackground: none;"},
        {"exportList", "QListView", nullptr},
        {"laExportFormatTitle", "QLabel", "Export Format", kFormAny, 20, kFormAny, 20},
        {"laExportFormat", "QLabel", "Export format", kFormAny, 25},
        {"cbFormat", "QComboBox", nullptr, kFormAny, 25},
        {"laVCAData", "QLabel", "Include VCA metadata", kFormAny, kFormAny, kFormAny, kFormAny, nullptr, 0},
        {"cbVCAdata", "QComboBox", nullptr, kFormAny, 25, kFormAny, kFormAny, nullptr, 0},
        {"laOSM", "QLabel", "Include OSM"},
        {"cbOSM", "QComboBox", nullptr, kFormAny, 25},
        {"cbLiftPrivacyMask", "QCheckBox", "Lift privacy mask", kFormAny, kFormAny, kFormAny, kFormAny, nullptr,
         kFormAny, 0},
        {"cxIncludeKovaPlayer", "QCheckBox", "Include Vexor Player", kFormAny, kFormAny, kFormAny, kFormAny, nullptr,
         kFormAny, 1},
        {"frTrackbarTimeSelection", "QFrame", nullptr},
        {"cxUseTrackbarStartEndTime", "QCheckBox", "Use trackbar start/end time ", kFormAny, 25, kFormAny, kFormAny,
         nullptr, kFormAny, 0},
        {"laResetRange", "QLabel", "Reset date/time", kFormAny, 25, kFormAny, 25},
        {"btResetRange", "QPushButton", "Reset", 100, 25, 100, 25},
        {"laFullrange", "QLabel", "Full date/time range", kFormAny, 25, kFormAny, 25},
        {"btGetFullDateTimeRange", "QPushButton", "Get", 100, 25, 100, 25},
        {"frTimeSelection", "QFrame", nullptr},
        {"laDateTimeSelection", "QLabel", "Date time selection", kFormAny, 20, kFormAny, 20},
        {"laStartDateTime", "QLabel", "Start date/time:", kFormAny, 25, kFormAny, 25},
        {"dtStartTime", "QCustomDateTimeEdit", nullptr, kFormAny, 25, kFormAny, 25},
        {"laEndDateTime", "QLabel", "End date/time:", kFormAny, 25, kFormAny, 25},
        {"dtEndTime", "QCustomDateTimeEdit", nullptr, kFormAny, 25, kFormAny, 25},
        {"laWarningDateTime", "QLabel", "DateTimeWarning", kFormAny, 20, kFormAny, 20, "color: rgb(222, 8, 19);"},
        {"laExportPathSelection", "QLabel", "Export location selection", kFormAny, 20, kFormAny, 20},
        {"edExportPath", "QLineEdit", "", kFormAny, 25, kFormAny, kFormAny, nullptr, 0},
        {"btChooseExportPath", "QPushButton", "...", 25, 25, 25, 25},
        {"laExportDataSize", "QLabel", "Data size", kFormAny, 25, kFormAny, 25},
        {"laDataSizeValue", "QCustomLabel", "0"},
        {"laDataSizeMB", "QLabel", "MB"},
        {"laExportPathSize", "QLabel", "Free space", kFormAny, 25, kFormAny, 25},
        {"laExportPathSizeValue", "QCustomLabel", "0", kFormAny, kFormAny, kFormAny, 25},
        {"laLocationMB", "QLabel", "MB", kFormAny, kFormAny, kFormAny, 25},
        {"laMediumType", "QLabel", "Medium type", kFormAny, 25, kFormAny, 25},
        {"laMediumTypeValue", "QLabel", "...", kFormAny, kFormAny, kFormAny, 25},
        {"laWarning", "QLabel", "Export to CD/DVD not supported", kFormAny, kFormAny, kFormAny, 25,
         "color: rgb(222, 8, 19);"},
        {"cxCreateCompressedFolder", "QCheckBox", "Create compressed folder (Max 2GB)", kFormAny, 25, kFormAny,
         kFormAny, nullptr, kFormAny, 0},
        {"laPassword", "QLabel", "Password (Optional)"},
        {"edPassword", "QLineEdit", "", kFormAny, 25, kFormAny, 25},
        {"cxPersonExportPath", "QCheckBox", "Person Export Path", kFormAny, 25, kFormAny, 25, nullptr, kFormAny, 0},
        {"cbPersonList", "QComboBox", nullptr, kFormAny, 25, 190, 25},
        {"cxComments", "QCheckBox", "Add comments", kFormAny, kFormAny, kFormAny, kFormAny, nullptr, kFormAny, 1},
        {"edComments", "QTextEdit", nullptr, kFormAny, 100, kFormAny, 100},
        {"laCharacterLimit", "QLabel", "0/500"},
        {"btOk", "QPushButton", "Export", 75, 25},
        {"btCancel", "QPushButton", "Cancel", 75, 25},
    };
    return rows;
}

// Bases are constructed before members, so the WithApp part exists before the dialog, which as a
// widget needs a running QApplication. Each test gets a newly constructed dialog, so nothing one
// test does to the form reaches the next.
class VideoExportForm : public ::testing::Test, public export_test::WithApp {
protected:
    // The form before the dialog's own set-up (init) changes anything.
    TfoVideoExportDlg dialog;
    // Has to stay declared after dialog: members are initialised in declaration order, and this
    // reference is taken from the dialog's own form.
    Ui_foVideoExportDlg& ui = *dialog.form();
};

// Checks the dialog's own properties first, then walks the table. An EXPECT failure lets the walk
// go on, but a missing widget ends the whole test, because the later checks would dereference a
// null pointer.
TEST_F(VideoExportForm, EveryWidgetAsTheTableSays)
{
    EXPECT_EQ(dialog.objectName(), "foVideoExportDlg");
    EXPECT_EQ(dialog.windowTitle(), "Export Video");
    EXPECT_TRUE(dialog.toolTip().isEmpty());
    EXPECT_EQ(dialog.size(), QSize(772, 824));
    // Minimum and maximum width are both 772, so the width is fixed, while the height may grow
    // from the initial 824 up to 900.
    EXPECT_EQ(dialog.minimumWidth(), 772);
    EXPECT_EQ(dialog.maximumSize(), QSize(772, 900));
    EXPECT_EQ(ui.verticalLayout->spacing(), 0);
    EXPECT_EQ(ui.verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    for (const FormRow& row : videoExportFormRows()) {
        // Adds the object name to every failure message inside the loop; without it a wrong size
        // would not tell which row it belongs to.
        SCOPED_TRACE(row.name);
        // The search goes through all descendants, not just direct children, so a row need not say
        // which frame holds its widget. Moving a widget to another frame goes unnoticed here; the
        // layout test covers part of that.
        auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.kind);
        if (row.text != nullptr) {
            // Stays empty for a widget that is none of the three kinds below, so a non-empty text
            // on a row for, say, a QTextEdit would fail. Such rows carry a null text instead.
            QString text;
            // The casts go by base class: QLabel also covers QCustomLabel, and QAbstractButton
            // takes in push buttons as well as check boxes, so three branches serve every row that
            // has a text.
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                text = label->text();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                text = button->text();
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                text = edit->text();
            }
            // Comparing a std::string with a C string compares the contents, and exactly: the
            // trailing space in the cxUseTrackbarStartEndTime text counts.
            EXPECT_EQ(text.toStdString(), row.text);
        }
        if (row.minWidth != kFormAny) {
            EXPECT_EQ(widget->minimumWidth(), row.minWidth);
        }
        if (row.minHeight != kFormAny) {
            EXPECT_EQ(widget->minimumHeight(), row.minHeight);
        }
        // Unlike the minimums, the maximums are checked for every row. paExportRange, for example,
        // gives 350 for the width and kFormAny for the height, so its maximum must be 350 by
        // 16777215.
        EXPECT_EQ(widget->maximumWidth(), row.maxWidth == kFormAny ? kFormBig : row.maxWidth);
        EXPECT_EQ(widget->maximumHeight(), row.maxHeight == kFormAny ? kFormBig : row.maxHeight);
        if (row.styleSheet != nullptr) {
            EXPECT_EQ(widget->styleSheet().toStdString(), row.styleSheet);
        }
        if (row.enabled != kFormAny) {
            // isEnabled also reports false when a parent is disabled, so a row with 0 states the
            // effective state and not necessarily a flag set on the widget itself.
            EXPECT_EQ(widget->isEnabled(), row.enabled == 1);
        }
        if (row.checked != kFormAny) {
            auto* box = qobject_cast<QAbstractButton*>(widget);
            // Only buttons and check boxes have a checked state, so a row of another kind that
            // fills in checked stops the test here.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), row.checked == 1);
        }
    }
}

// The two loops overlap on purpose of what they check: the first is about colour, the second about
// alignment. The warning labels appear only in the second, since their style sheets make them red.
TEST_F(VideoExportForm, TitlesAndValuesInTheirGrey)
{
    for (QWidget* label :
         std::vector<QWidget*>{ui.laDeviceSelection, ui.laExportDevices, ui.laExportFormatTitle, ui.laDateTimeSelection,
                               ui.laExportPathSelection, ui.laDataSizeValue, ui.laDataSizeMB, ui.laExportPathSizeValue,
                               ui.laLocationMB, ui.laMediumTypeValue}) {
        // A palette holds a separate colour for each group, so a label could have the right grey
        // while active and another once its window loses focus or it is disabled. All three are
        // compared.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(label->palette().color(group, QPalette::WindowText), QColor(163, 160, 157))
                << label->objectName().toStdString();
        }
    }
    for (QLabel* title :
         std::vector<QLabel*>{ui.laDeviceSelection, ui.laExportDevices, ui.laExportFormatTitle, ui.laDateTimeSelection,
                              ui.laExportPathSelection, ui.laTitleBar, ui.laWarning, ui.laWarningDateTime}) {
        EXPECT_EQ(title->alignment(), Qt::AlignCenter) << title->objectName().toStdString();
    }
    EXPECT_EQ(ui.laCharacterLimit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST_F(VideoExportForm, ListsEditsAndButtons)
{
    // The two lists allow dragging in one direction only: displayList gives items and takes none,
    // exportList takes items and gives none. Qt works out the reported mode from the drag-enabled
    // and accept-drops flags, so changing either flag alone breaks these expectations.
    EXPECT_TRUE(ui.displayList->dragEnabled());
    EXPECT_EQ(ui.displayList->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_EQ(ui.displayList->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(ui.exportList->acceptDrops());
    EXPECT_EQ(ui.exportList->dragDropMode(), QAbstractItemView::DropOnly);
    EXPECT_EQ(ui.exportList->selectionMode(), QAbstractItemView::ContiguousSelection);
    for (QListView* list : {ui.displayList, ui.exportList}) {
        EXPECT_TRUE(list->alternatingRowColors());
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::SelectedClicked);
    }
    for (QLineEdit* search : {ui.edSearchDisplayDevices, ui.edSearchExportDevices}) {
        EXPECT_EQ(search->placeholderText(), "Search");
        EXPECT_EQ(search->toolTip().toStdString(), kFormSearchTip);
        EXPECT_TRUE(search->isClearButtonEnabled());
    }
    for (QPushButton* pin : {ui.pbDisplayDropDown, ui.pbExportDropDown}) {
        EXPECT_EQ(pin->iconSize(), QSize(25, 25));
        // An icon whose resource cannot be loaded may still be non-null, but one that was never
        // set is null, which is what this catches.
        EXPECT_FALSE(pin->icon().isNull()) << ":/images/pin.png";
        EXPECT_EQ(pin->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(pin->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(pin->contextMenuPolicy(), Qt::CustomContextMenu);
        EXPECT_FALSE(pin->isCheckable());
        EXPECT_FALSE(pin->isFlat());
    }
    // ReturnByValue picks the overload that returns a QPixmap instead of a pointer, so there is
    // nothing to test for null before calling isNull. A picture that failed to load gives a null
    // pixmap.
    EXPECT_FALSE(ui.laDisplaySearch->pixmap(Qt::ReturnByValue).isNull()) << ":/images/search.png";
    EXPECT_FALSE(ui.btAddExportDevice->icon().isNull());
    EXPECT_FALSE(ui.btRemoveExportDevice->icon().isNull());
    EXPECT_EQ(ui.cbFormat->count(), 2);
    EXPECT_EQ(ui.cbFormat->itemText(0), "Native format");
    EXPECT_EQ(ui.cbFormat->itemText(1), "Clip (.mp4)");
    EXPECT_EQ(ui.cbFormat->currentIndex(), 0);
    for (QDateTimeEdit* edit :
         {static_cast<QDateTimeEdit*>(ui.dtStartTime), static_cast<QDateTimeEdit*>(ui.dtEndTime)}) {
        EXPECT_TRUE(edit->wrapping());
        // With a special text set, the edit would show that text in place of the date whenever it
        // stands at its minimum.
        EXPECT_TRUE(edit->specialValueText().isEmpty());
        EXPECT_EQ(edit->displayFormat(), "dd/MM/yyyy HH:mm:ss");  // the placeholder init replaces
        EXPECT_TRUE(edit->calendarPopup());
    }
    EXPECT_EQ(ui.dtEndTime->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(ui.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.edPassword->toolTip(), "Only ASCII characters are allowed.");
    EXPECT_EQ(ui.seperator->frameShape(), QFrame::HLine);
    EXPECT_EQ(ui.seperator->frameShadow(), QFrame::Sunken);
}

TEST_F(VideoExportForm, GridsPlaceTheirWidgets)
{
    // Returns row, column and column span, in that order; the row span is read but left out. For a
    // widget that is not in the grid indexOf gives -1 and getItemPosition leaves the variables
    // alone, so the result is {-1, -1, 0}, which no expected entry equals.
    const auto place = [](QGridLayout* grid, QWidget* widget) {
        int row = -1;
        int column = -1;
        int rows = 0;
        int columns = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
        return std::vector<int>{row, column, columns};
    };
    // Each entry pairs a widget with what place must return. The title's {0, 0, 2} is row 0 across
    // both columns, while cbFormat's {1, 1, 1} is the single cell to the right of its label.
    const struct {
        QWidget* widget;
        std::vector<int> place;
    } format[] = {{ui.laExportFormatTitle, {0, 0, 2}},
                  {ui.laExportFormat, {1, 0, 1}},
                  {ui.cbFormat, {1, 1, 1}},
                  {ui.laVCAData, {2, 0, 1}},
                  {ui.cbVCAdata, {2, 1, 1}},
                  {ui.laOSM, {3, 0, 1}},
                  {ui.cbOSM, {3, 1, 1}},
                  {ui.cbLiftPrivacyMask, {4, 0, 1}},
                  {ui.cxIncludeKovaPlayer, {5, 0, 2}}};
    auto* formatGrid = qobject_cast<QGridLayout*>(ui.paExportFormat->layout());
    // The grid is dereferenced in the loop below, so a panel with no layout, or with one of
    // another type, has to end the test here.
    ASSERT_NE(formatGrid, nullptr);
    for (const auto& f : format) {
        EXPECT_EQ(place(formatGrid, f.widget), f.place) << f.widget->objectName().toStdString();
    }
    // This panel has four columns. A value row such as the data size splits them as label over 0
    // and 1, number in 2 and unit in 3, while the password row gives its label one column and the
    // edit the other three.
    const struct {
        QWidget* widget;
        std::vector<int> place;
    } path[] = {{ui.laExportPathSelection, {0, 0, 4}},
                {ui.edExportPath, {1, 0, 3}},
                {ui.btChooseExportPath, {1, 3, 1}},
                {ui.laExportDataSize, {2, 0, 2}},
                {ui.laDataSizeValue, {2, 2, 1}},
                {ui.laDataSizeMB, {2, 3, 1}},
                {ui.laExportPathSize, {3, 0, 2}},
                {ui.laExportPathSizeValue, {3, 2, 1}},
                {ui.laLocationMB, {3, 3, 1}},
                {ui.laMediumType, {4, 0, 2}},
                {ui.laMediumTypeValue, {4, 2, 1}},
                {ui.laWarning, {5, 0, 4}},
                {ui.cxCreateCompressedFolder, {6, 0, 4}},
                {ui.laPassword, {7, 0, 1}},
                {ui.edPassword, {7, 1, 3}},
                {ui.cxPersonExportPath, {8, 0, 1}},
                {ui.cbPersonList, {8, 1, 3}},
                {ui.cxComments, {9, 0, 1}},
                {ui.edComments, {10, 0, 4}},
                {ui.laCharacterLimit, {11, 0, 4}}};
    auto* pathGrid = qobject_cast<QGridLayout*>(ui.paExportPath->layout());
    ASSERT_NE(pathGrid, nullptr);
    for (const auto& p : path) {
        EXPECT_EQ(place(pathGrid, p.widget), p.place) << p.widget->objectName().toStdString();
    }
    // The last widget sits in row 11, so the widgets alone would account for 12 rows.
    EXPECT_EQ(pathGrid->rowCount(), 13);  // the spacer's row
    // The device band: the offered list, the two arrows, the export list, left to right.
    QLayout* band = ui.paDeviceSelection->layout();
    // Here indexOf gives the position in the layout's item list, or -1 when the frame is not
    // directly in it, so a frame moved elsewhere fails as well.
    EXPECT_EQ(band->indexOf(ui.frDisplay), 0);
    EXPECT_EQ(band->indexOf(ui.frButtons), 1);
    EXPECT_EQ(band->indexOf(ui.frExportDevices), 2);
    // The range panel stacks the trackbar box over the date-time selection.
    QLayout* range = ui.paExportRange->layout();
    EXPECT_EQ(range->indexOf(ui.frTrackbarTimeSelection), 0);
    EXPECT_EQ(range->indexOf(ui.frTimeSelection), 1);
}

TEST_F(VideoExportForm, TabOrder)
{
    // Widgets missing from this list, cbFormat for one, may sit anywhere in the focus chain
    // without failing the test. Disabled or unfocusable ones, such as the two arrows and the pin
    // buttons, can be listed because the chain holds them regardless.
    const std::vector<QWidget*> order = {ui.edSearchDisplayDevices,
                                         ui.pbDisplayDropDown,
                                         ui.displayList,
                                         ui.edSearchExportDevices,
                                         ui.pbExportDropDown,
                                         ui.exportList,
                                         ui.btAddExportDevice,
                                         ui.btRemoveExportDevice,
                                         ui.cxIncludeKovaPlayer,
                                         ui.btOk,
                                         ui.btCancel};
    // The chain also holds the widgets' own parts (a line edit's clear button, a list's scroll bars): the
    // next of the listed widgets to follow each one is the one after it in the list.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        // The focus chain is a ring, so the walk ends at the latest when it is back at its
        // starting widget; that is not the expected successor, and the check fails instead of
        // looping for ever. The eleven entries make ten pairs, and what follows btCancel is left
        // open.
        QWidget* next = order[i]->nextInFocusChain();
        while (next != order[i] && std::find(order.begin(), order.end(), next) == order.end()) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString();
    }
}

// Goes through the dialog's methods by reflection and looks for names in the form Qt's
// connect-by-name uses. A single such slot fails the final count; the checks inside the loop add
// whether its object and signal exist.
TEST_F(VideoExportForm, EverySlotNamedAfterAnObjectFindsIt)
{
    const QMetaObject* meta = dialog.metaObject();
    int named = 0;
    // Starting at methodOffset leaves out the methods inherited from QDialog and its bases, so
    // only those the dialog's class declares are looked at.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (!name.startsWith(QStringLiteral("on_"))) {
            continue;
        }
        ++named;
        // on_<object>_<signal>: the object is all but the last part.
        const QString object = name.mid(3, name.lastIndexOf(QLatin1Char('_')) - 3);
        QObject* found = dialog.findChild<QObject*>(object);
        ASSERT_NE(found, nullptr) << name.toStdString();
        const QString signal = name.mid(name.lastIndexOf(QLatin1Char('_')) + 1);
        bool hasSignal = false;
        // Runs from 0 and not from methodOffset, because the signal is often inherited: a
        // QPushButton gets clicked from QAbstractButton.
        for (int k = 0; k < found->metaObject()->methodCount(); ++k) {
            const QMetaMethod candidate = found->metaObject()->method(k);
            // Name and parameter types must both match. A signal with a default argument is listed
            // once with and once without it, so a slot without parameters can still match clicked.
            hasSignal = hasSignal || (candidate.methodType() == QMetaMethod::Signal &&
                                      QString::fromLatin1(candidate.name()) == signal &&
                                      candidate.parameterTypes() == method.parameterTypes());
        }
        EXPECT_TRUE(hasSignal) << name.toStdString();
    }
    // The steps connect the form's signals by pointer: a slot named after an object would be connected a second
    // time by the form's own set-up.
    EXPECT_EQ(named, 0);
}

}  // namespace
