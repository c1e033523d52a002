// The Designer forms of the macro editor rows: object names and classes (the row views reach their widgets
// by these names), sizes, the panes' order, the placeholder items and what retranslating does to them.
#include "ui_macro_action_view.h"
#include "ui_macro_signal_view.h"

#include "client/macros/editors/rows/macro_row_fills.h"
#include "tests/client_macros/client_macros_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One expected widget, looked up by its object name. minWidth switches both minimum checks, so
// with -1 there minHeight is not looked at, while maxWidth has a check of its own.
struct RowFormWidget {
    const char* name;
    const char* className;
    // This need not be the direct parent: cbSignalParameters names the frame frSignalParameters,
    // which has a row of its own that names paSignalParameter.
    const char* pane;  // the pane it sits in; empty for a pane
    // For a combo box, null means that it must be empty. For other classes the field is ignored.
    const char* placeholder;  // the one item of a list box; null for none
    int minWidth, minHeight, maxWidth;  // -1: not checked
};

// The first failed ASSERT ends the whole table, so later rows go unchecked until it passes. The
// trace adds the widget's name to each failure.
void checkRowForm(QWidget& form, const std::vector<RowFormWidget>& table)
{
    for (const RowFormWidget& w : table) {
        SCOPED_TRACE(w.name);
        // findChild searches the whole tree below the form by default, so widgets nested inside
        // panes are found too.
        QWidget* widget = form.findChild<QWidget*>(w.name);
        ASSERT_NE(widget, nullptr);
        // This compares the exact class, whereas a qobject_cast would also accept a subclass.
        EXPECT_STREQ(widget->metaObject()->className(), w.className);
        // The empty string marks a pane, and the pointer itself must not be null as it is
        // dereferenced here. A QFrame inside a pane, such as frExtraParameter, takes the other
        // branch and is not held to the frame style.
        if (*w.pane == '\0') {
            auto* frame = qobject_cast<QFrame*>(widget);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
            EXPECT_EQ(frame->frameShadow(), QFrame::Raised);
            ASSERT_NE(frame->layout(), nullptr);
            // Only top and bottom are fixed for panes in general. Left and right may differ, as in
            // paButton, which has 11 on both sides.
            EXPECT_EQ(frame->layout()->contentsMargins().top(), 0);
            EXPECT_EQ(frame->layout()->contentsMargins().bottom(), 0);
        } else {
            QWidget* pane = form.findChild<QWidget*>(w.pane);
            ASSERT_NE(pane, nullptr);
            EXPECT_TRUE(pane->isAncestorOf(widget));
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // isEnabled() is also false when an ancestor is disabled, so this covers the pane and
            // the form as well.
            EXPECT_TRUE(combo->isEnabled());
            EXPECT_EQ(combo->maxVisibleItems(), 25);
            if (w.placeholder == nullptr) {
                EXPECT_EQ(combo->count(), 0);
            } else {
                ASSERT_EQ(combo->count(), 1);
                EXPECT_EQ(combo->itemText(0).toStdString(), w.placeholder);
            }
        }
        // A minimum of 0 is a real expectation and is checked, as for edActionParameter. Only
        // negative values skip.
        if (w.minWidth >= 0) {
            EXPECT_EQ(widget->minimumWidth(), w.minWidth);
            EXPECT_EQ(widget->minimumHeight(), w.minHeight);
        }
        if (w.maxWidth >= 0) {
            EXPECT_EQ(widget->maximumWidth(), w.maxWidth);
        }
    }
}

// Lists the form's direct children in layout order, which is the order the operator sees in a row.
// The form must already have a layout.
std::vector<std::string> rowPaneOrder(QWidget& form)
{
    std::vector<std::string> names;
    QLayout* layout = form.layout();
    for (int i = 0; i < layout->count(); ++i) {
        // widget() is null for an item that is not a widget, and such an item is reported as
        // "spacer" so that its place in the order is checked too.
        QWidget* widget = layout->itemAt(i)->widget();
        names.push_back(widget != nullptr ? widget->objectName().toStdString() : "spacer");
    }
    return names;
}

// This is Qt's own default maximum size, 2^24 - 1, so a widget with it has no upper limit on its
// width.
constexpr int kRowNoLimit = 16777215;

}  // namespace

TEST(MacroRowForms, ActionRowForm)
{
    // Qt needs its application object before the first widget is constructed, so this call has to
    // stay ahead of the form.
    client_macros_test::app();
    QWidget form;
    Ui_MacroActionView ui;
    ui.setupUi(&form);
    EXPECT_EQ(form.objectName(), "MacroActionView");
    EXPECT_EQ(form.size(), QSize(1844, 52));
    EXPECT_EQ(rowPaneOrder(form), (std::vector<std::string>{
                                      "paSourceType", "paLocations", "paDevices", "paPlugins", "paActions",
                                      "paParameterServerList", "paParameterDeviceList", "paParameterSettingList",
                                      "paPluginEditButton", "paParameter", "paExtraParameter", "paButton", "spacer"}));
    auto* row = qobject_cast<QHBoxLayout*>(form.layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->spacing(), 0);
    EXPECT_EQ(row->contentsMargins(), QMargins(0, 0, 0, 0));
    // Index 9 is paParameter in the order checked above. Being the one item with a stretch, it
    // takes the spare width of the row. A pane inserted before it shifts the index.
    for (int i = 0; i < row->count(); ++i) {
        EXPECT_EQ(row->stretch(i), i == 9 ? 1 : 0) << i;
    }
    // Three panes have rows of their own. The others are covered through the widgets that name
    // them as their pane, which checks their existence but not their frame style.
    const std::vector<RowFormWidget> table{
        {"paSourceType", "QFrame", "", nullptr, -1, -1, -1},
        {"cbActionSourceType", "QComboBox", "paSourceType", "Action source types", 130, 25, 175},
        {"cbActionLocations", "QComboBox", "paLocations", "Locations", 130, 25, 175},
        {"cbActionDevices", "QComboBox", "paDevices", "Devices", 130, 25, 175},
        {"cbActionPlugins", "QComboBox", "paPlugins", "Plugins", 130, 25, 175},
        {"cbActions", "QComboBox", "paActions", "Actions", 130, 25, 175},
        {"cbActionServerList", "QComboBox", "paParameterServerList", "Parameter server list", 130, 25, 175},
        {"cbActionDeviceList", "QComboBox", "paParameterDeviceList", "Parameter device list", 130, 25, 175},
        {"cbActionSettingList", "QComboBox", "paParameterSettingList", nullptr, 130, 25, 175},
        {"btActionPluginEdit", "QCustomPushButton", "paPluginEditButton", nullptr, 130, 25, 175},
        {"paParameter", "QFrame", "", nullptr, -1, -1, -1},
        {"cbActionParameterList", "QComboBox", "paParameter", "Parameters", 130, 25, 175},
        {"edActionParameter", "QCustomLineEdit", "paParameter", nullptr, 0, 25, -1},
        {"cbActionExtraParameterList", "QComboBox", "paExtraParameter", "ExtraParameters", 130, 25, 175},
        {"edActionExtraParameter", "QCustomLineEdit", "paExtraParameter", nullptr, 0, 25, -1},
        {"paButton", "QFrame", "", nullptr, -1, -1, -1},
        {"pbEditAction", "QPushButton", "paButton", nullptr, 130, 25, 175},
    };
    checkRowForm(form, table);
    EXPECT_EQ(ui.btActionPluginEdit->text(), "Edit plug-in action");
    EXPECT_EQ(ui.pbEditAction->text(), "Add text");
    EXPECT_EQ(ui.paButton->layout()->contentsMargins(), QMargins(11, 0, 11, 0));
    EXPECT_EQ(ui.paParameter->layout()->spacing(), 0);
    EXPECT_FALSE(ui.cbActionExtraParameterList->isEditable());
    EXPECT_EQ(ui.cbActionLocations->currentIndex(), 0);
    EXPECT_EQ(ui.cbActionSourceType->currentText(), "Action source types");

    // Retranslating rewrites item 0 and never adds or removes items.
    ui.cbActions->clear();
    // The two lists are changed in opposite ways: cbActions has lost its placeholder and
    // cbActionSourceType has one item more than the form gave it.
    ui.cbActionSourceType->addItem("Camera");
    ui.retranslateUi(&form);
    // Qt ignores setItemText for an index that does not exist, so an emptied list stays empty when
    // its item 0 is retranslated.
    EXPECT_EQ(ui.cbActions->count(), 0);
    EXPECT_EQ(ui.cbActionSettingList->count(), 0);
    // The placeholder and "Camera" make 2. A retranslation that added its text anew would give 3.
    EXPECT_EQ(ui.cbActionSourceType->count(), 2);
    EXPECT_EQ(ui.cbActionSourceType->itemText(0), "Action source types");
}

TEST(MacroRowForms, SignalRowForm)
{
    client_macros_test::app();
    QWidget form;
    Ui_MacroSignalView ui;
    ui.setupUi(&form);
    EXPECT_EQ(form.objectName(), "MacroSignalView");
    EXPECT_EQ(form.size(), QSize(1623, 63));
    EXPECT_EQ(form.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(form.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    EXPECT_FALSE(form.hasMouseTracking());
    EXPECT_EQ(rowPaneOrder(form), (std::vector<std::string>{"paSourceType", "paLocations", "paDevices", "paServers",
                                                            "paPlugins", "paSignals", "paPluginEditButton",
                                                            "paSignalParameter", "paExtraParameter", "spacer"}));
    // Two limits differ from the usual 175 here: cbSignalServers may grow without limit, and
    // btSignalPluginEdit stops at 150.
    const std::vector<RowFormWidget> table{
        {"paSourceType", "QFrame", "", nullptr, -1, -1, -1},
        {"cbSignalSourceType", "QComboBox", "paSourceType", "SourceType", 130, 25, 175},
        {"cbSignalLocations", "QComboBox", "paLocations", "Locations", 130, 25, 175},
        {"cbSignalDevices", "QComboBox", "paDevices", "Devices", 130, 25, 175},
        {"cbSignalServers", "QComboBox", "paServers", "Servers", 130, 25, kRowNoLimit},
        {"cbSignalPlugins", "QComboBox", "paPlugins", "Plugins", 130, 25, 175},
        {"cbSignals", "QComboBox", "paSignals", "Signals", 130, 25, 175},
        {"btSignalPluginEdit", "QCustomPushButton", "paPluginEditButton", nullptr, 130, 25, 150},
        {"frSignalParameters", "QFrame", "paSignalParameter", nullptr, -1, -1, -1},
        {"cbSignalParameters", "QComboBox", "frSignalParameters", "Parameters", 130, 25, 175},
        {"edSignalParameter", "QCustomLineEdit", "paSignalParameter", nullptr, 175, 25, -1},
        {"frExtraParameter", "QFrame", "paExtraParameter", nullptr, -1, -1, -1},
        {"cbExtraParameter", "QComboBox", "frExtraParameter", nullptr, 130, 25, 175},
        {"edExtraParameter", "QCustomLineEdit", "paExtraParameter", nullptr, 175, 25, -1},
    };
    checkRowForm(form, table);
    for (const char* pane :
         {"paSourceType", "paLocations", "paDevices", "paServers", "paPlugins", "paSignals", "paPluginEditButton"}) {
        // Fixed panes keep to their size hint, so the spare width goes to the expanding ones
        // checked below.
        EXPECT_EQ(form.findChild<QWidget*>(pane)->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed) << pane;
    }
    EXPECT_EQ(ui.paExtraParameter->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(ui.edSignalParameter->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(ui.edSignalParameter->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(ui.btSignalPluginEdit->text(), "Edit plug-in signal");
    // An empty combo box has no current item, so its index is -1 and not 0 as for the lists with a
    // placeholder.
    EXPECT_EQ(ui.cbExtraParameter->currentIndex(), -1);
    EXPECT_TRUE(ui.cbExtraParameter->currentText().isEmpty());
    ui.retranslateUi(&form);
    EXPECT_EQ(ui.cbExtraParameter->count(), 0);
}

namespace {

// The reference for the popup width: it measures each text on every call and keeps nothing. It
// must use the same measure as comboPopupWidth, since boundingRect and horizontalAdvance can
// differ for the same text.
int popupWidthMeasuredAfresh(const QComboBox& combo)
{
    const QFontMetrics metrics(combo.font());
    int widest = 0;
    for (int i = 0; i < combo.count(); ++i) {
        widest = std::max(widest, metrics.boundingRect(combo.itemText(i)).width());
    }
    // A widest text of 180 pixels gives 200, and a list without items gives 20.
    return widest + 20;
}

}  // namespace

// Widths of texts measured before are kept; they must still be those of the list's own font and texts.
TEST(MacroRowFills, ThePopupFitsTheWidestTextInTheListsFontWhateverWasMeasuredBefore)
{
    client_macros_test::app();
    struct Case {
        int pointSize;
        bool bold;
        QStringList texts;
    };
    const QStringList cameras = {"Camera 1", "Camera 10", "Camera with a much longer name 7", "Gate"};
    // The order of the cases matters, because what one case measured is what the next could
    // wrongly reuse. The first and last cases repeat the same texts at 9 and 20 points, with bold
    // and other texts in between.
    const std::vector<Case> cases = {
        {9, false, cameras},
        {20, false, cameras},  // the same texts in a larger font: no width of the smaller one
        {9, true, cameras},
        {9, false, {"Camera 1", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}},  // a new widest text
        {9, false, {"Camera 1", "Gate"}},  // the widest went: the popup narrows again
        {20, false, cameras},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.pointSize);
        // A new combo box for each case starts without the minimum width set by the case before,
        // so the narrower popup cannot pass or fail because of an old view.
        QComboBox combo;
        QFont font = combo.font();
        font.setPointSize(test.pointSize);
        font.setBold(test.bold);
        // The font must be in place before comboPopupWidth measures, and the reference reads it
        // back from the same combo box.
        combo.setFont(font);
        combo.addItems(test.texts);
        comboPopupWidth(&combo);
        EXPECT_EQ(combo.view()->minimumWidth(), popupWidthMeasuredAfresh(combo));
    }
}
