// The calendar plug-in's Designer forms: object names, texts and the properties their hosts rely on, after
// set-up and again after the translation step ran a second time.
#include "tests/plugins/plugins_test_app.h"

#include "ui_plugin_calendar_event_dialog.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PcfProperty {
    const char* object;
    const char* property;
    const char* value;
};

void pcfCheck(QWidget& top, const std::vector<PcfProperty>& cases)
{
    for (const PcfProperty& c : cases) {
        QObject* object = top.objectName() == c.object ? &top : top.findChild<QObject*>(c.object);
        ASSERT_NE(object, nullptr) << c.object;
        EXPECT_EQ(object->property(c.property).toString().toStdString(), c.value) << c.object << "." << c.property;
    }
}

TEST(PluginCalendarForms, EventDialogForm)
{
    plugins_test::application();
    QDialog dialog;
    Ui_PluginCalendarEventDialog ui;
    ui.setupUi(&dialog);
    const std::vector<PcfProperty> texts = {
        {"PluginCalendarEventDialog", "windowTitle", "Edit Event"},
        {"laTitleBar", "text", "Edit Event"},
        {"laSummary", "text", "Summary"},
        {"edSummary", "text", ""},
        {"laStart", "text", "Start"},
        {"label", "text", "-"},
        {"laEnd", "text", "End"},
        {"label_2", "text", "-"},
        {"laPattern", "text", "Pattern"},
        {"laFreq", "text", "Frequency"},
        {"laInterval", "text", "Interval"},
        {"cxMonday", "text", "Monday"},
        {"cxTuesday", "text", "Tuesday"},
        {"cxWednesday", "text", "Wednesday"},
        {"cxThursday", "text", "Thursday"},
        {"cxFriday", "text", "Friday"},
        {"cxSaturday", "text", "Saturday"},
        {"cxSunday", "text", "Sunday"},
        {"laRange", "text", "Range"},
        {"rbRangeEndNever", "text", "End never"},
        {"rbRangeEndBy", "text", "End by"},
        {"rbRangeEndAfter", "text", "End after"},
        {"laRangeTimes", "text", "Times"},
        {"laMacros", "text", "Macros"},
        {"laServerMacros", "text", "Server macro"},
        {"btServerMacroStart", "text", "Start"},
        {"btServerMacroEnd", "text", "End"},
        {"laViewermacros", "text", "Viewer macro"},
        {"btViewerMacroStart", "text", "Start"},
        {"btViewerMacroEnd", "text", "End"},
        {"laError", "styleSheet", "color:red;"},
        {"laError", "placeholderText", "Display validation errors here"},
        {"btSave", "text", "Save"},
        {"btDelete1", "text", "Delete"},
        {"btCancel", "text", "Cancel"},
    };
    for (const char* stage : {"built", "retranslated"}) {
        SCOPED_TRACE(stage);
        pcfCheck(dialog, texts);
        EXPECT_EQ(dialog.size(), QSize(550, 660));
        EXPECT_EQ(dialog.minimumWidth(), 550);
        EXPECT_EQ(dialog.maximumWidth(), 550);
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(ui.laTitleBar->alignment(), Qt::AlignCenter);
        EXPECT_EQ(ui.laTitleBar->minimumHeight(), 25);
        EXPECT_EQ(ui.laTitleBar->maximumHeight(), 25);
        EXPECT_EQ(ui.edSummary->maximumHeight(), 25);
        ASSERT_EQ(ui.cbFrequency->count(), 4);
        EXPECT_EQ(ui.cbFrequency->itemText(0), "Daily");
        EXPECT_EQ(ui.cbFrequency->itemText(1), "Weekly");
        EXPECT_EQ(ui.cbFrequency->itemText(2), "Monthly");
        EXPECT_EQ(ui.cbFrequency->itemText(3), "Yearly");
        // The editors keep the toolkit's range, so neither the interval nor the count passes 99.
        for (QSpinBox* box : {ui.sbInterval, ui.sbCount}) {
            EXPECT_EQ(box->minimum(), 0);
            EXPECT_EQ(box->maximum(), 99);
        }
        EXPECT_EQ(ui.sbCount->minimumWidth(), 50);
        EXPECT_EQ(ui.sbCount->maximumWidth(), 50);
        EXPECT_EQ(ui.frPattern->minimumHeight(), 225);
        EXPECT_EQ(ui.btSave->minimumSize(), QSize(75, 25));
        EXPECT_EQ(ui.btSave->maximumSize(), QSize(75, 25));
        EXPECT_EQ(ui.btDelete1->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        EXPECT_EQ(ui.btDelete1->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(ui.laPattern->palette().color(QPalette::Active, QPalette::WindowText), QColor(128, 128, 128));
        EXPECT_EQ(ui.laMacros->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(128, 128, 128));
        EXPECT_EQ(ui.frame->frameShape(), QFrame::StyledPanel);
        EXPECT_EQ(ui.line_3->frameShape(), QFrame::HLine);
        EXPECT_EQ(ui.line_3->frameShadow(), QFrame::Sunken);
        // One auto-exclusive group, none on.
        for (QRadioButton* button : {ui.rbRangeEndNever, ui.rbRangeEndBy, ui.rbRangeEndAfter}) {
            EXPECT_FALSE(button->isChecked());
            EXPECT_TRUE(button->autoExclusive());
            EXPECT_EQ(button->parentWidget(), ui.frRange);
        }
        EXPECT_FALSE(ui.dpStartDate->calendarPopup());
        // The border frame holds the blocks top to bottom in this order.
        const std::vector<QWidget*> blocks = {ui.frame, ui.frPattern, ui.frRange, ui.frMacros, ui.line_3, ui.frButtons};
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(ui.verticalLayout_5->indexOf(blocks[i]), static_cast<int>(i));
        }
        ui.retranslateUi(&dialog);
    }
}

}  // namespace
