// The Designer form of the "Profiles" page as its owner and the style sheet rely on it: the frame, every
// page's skeleton and inputs (classes, ranges, initial values, suffixes, fixed texts), the tab order, what
// a new language changes and what it leaves, and the default profile's reserved name.
#include "client/setup/profiles/profile_list_commands.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"

#include "client/views/generic/client_list_view.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/controls/custom_slider.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_profiles_admin_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Translates every text of the given context as "[text]".
class BracketTranslator : public QTranslator {
public:
    // Installs itself for as long as the object lives, so a test ends with the application's
    // translators as they were. Only the pointer to the context is kept, so the string must
    // outlive the translator; a literal does.
    explicit BracketTranslator(const char* context) : context_(context) { QCoreApplication::installTranslator(this); }
    ~BracketTranslator() override { QCoreApplication::removeTranslator(this); }
    // QTranslator counts as empty while no catalogue is loaded. This one has no file, so it has to
    // say that it does hold texts.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string means "no translation here", and Qt goes on to the next translator or the
        // source text. Empty sources are passed over as well, otherwise an empty text would turn
        // into "[]".
        if (std::strcmp(context, context_) != 0 || *source == '\0') {
            return QString();
        }
        // "Thermal" becomes "[Thermal]", so a bracket in the form proves that the text went
        // through translation. Decoding as UTF-8 keeps the degree sign of the temperature suffixes
        // intact.
        return QStringLiteral("[%1]").arg(QString::fromUtf8(source));
    }

private:
    const char* context_;
};

// Builds the generated form on a plain QWidget, without the controller, so the tests see just what
// the Designer file sets. The widgets are children of root and die with it; form holds only
// pointers to them. WithApp is a base and so is ready before root is created, as Qt needs an
// application object before any widget.
class ProfilesAdminFormContract : public ::testing::Test, public widgets_test::WithApp {
protected:
    ProfilesAdminFormContract() { form.setupUi(&root); }

    template <typename T>
    T* find(const char* name) const
    {
        return root.findChild<T*>(QString::fromLatin1(name));
    }

    QWidget root;
    Ui_foProfilesAdmin form;
};

TEST_F(ProfilesAdminFormContract, TheFrameHasItsNamesClassesSizesAndEightPagesInOrder)
{
    // The root had no name, so setupUi() gave it the form's. The style sheet and the translation
    // context use such names.
    EXPECT_EQ(root.objectName(), "foProfilesAdmin");
    EXPECT_EQ(root.size(), QSize(1680, 826));
    EXPECT_EQ(root.windowTitle(), "Profiles");
    // Equal minimum and maximum widths fix the list at 250 pixels; the device list below is fixed
    // at 300 in the same way.
    EXPECT_EQ(form.lwProfiles->minimumWidth(), 250);
    EXPECT_EQ(form.lwProfiles->maximumWidth(), 250);
    EXPECT_TRUE(form.lwProfiles->alternatingRowColors());
    EXPECT_FALSE(form.lwProfiles->showDropIndicator());
    EXPECT_EQ(form.lvDevices->minimumWidth(), 300);
    EXPECT_EQ(form.lvDevices->maximumWidth(), 300);
    EXPECT_EQ(form.searchIconProfiles->minimumSize(), QSize(25, 25));
    EXPECT_EQ(form.searchIconProfiles->maximumSize(), QSize(25, 25));
    EXPECT_EQ(form.searchProfiles->placeholderText(), "Search profiles...");
    EXPECT_TRUE(form.searchProfiles->isClearButtonEnabled());
    EXPECT_EQ(form.searchProfiles->font().pointSize(), 10);
    EXPECT_EQ(form.splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(form.splitter->handleWidth(), 10);
    EXPECT_FALSE(form.splitter->childrenCollapsible());
    EXPECT_EQ(form.paDeviceDetail->minimumHeight(), 275);
    EXPECT_EQ(form.frSettings->maximumHeight(), 500);
    EXPECT_EQ(form.paPreviewDrawSelection->maximumHeight(), 100);
    EXPECT_EQ(form.frClearMask->minimumWidth(), 125);
    EXPECT_EQ(form.frButtonClear->minimumHeight(), 30);
    EXPECT_EQ(form.btClear->text(), "Clear");
    EXPECT_EQ(form.laShowMasks->text(), "Show masks:");
    // Only the item at index 2 has a stretch compared with index 0, so it takes the spare width of
    // that row.
    EXPECT_EQ(form.horizontalLayout_4->stretch(2), 1);
    EXPECT_EQ(form.horizontalLayout_4->stretch(0), 0);
    // The casts give null if the form falls back to a plain Qt class, so these lines guard the
    // custom classes named in the Designer file.
    EXPECT_NE(qobject_cast<QCustomWidget*>(form.frPreview), nullptr);
    EXPECT_NE(qobject_cast<QCustomPushButton*>(form.btClear), nullptr);
    EXPECT_NE(qobject_cast<ClientListView*>(form.lvDevices), nullptr);
    EXPECT_EQ(form.frPreview->layout(), form.gridLayout);
    EXPECT_EQ(form.listWidgetBorder_2->styleSheet(), "border-bottom:none;");
    EXPECT_EQ(form.listWidgetBorder->styleSheet(), "border-left:none; border-bottom:none;");

    // The position in this list is the tab index. Code that picks a page by number depends on the
    // order, as the language test below does with 2 for "Motion".
    const std::vector<std::pair<QWidget*, QString>> pages = {
        {form.tabGeneral, "General"},      {form.tabStorage, "Storage"}, {form.tabMotion, "Motion"},
        {form.tabThermal, "Thermal"},      {form.tabPavro, "Pavro"},     {form.tabSarnel, "Sarnel"},
        {form.tabMivel, "Face Detection"}, {form.tabPlavik, "Plavik"}};
    // Stops the test on a wrong count, since the loop below reads eight entries from the form and
    // the list.
    ASSERT_EQ(form.tabWidget->count(), 8);
    for (int index = 0; index < 8; ++index) {
        EXPECT_EQ(form.tabWidget->widget(index), pages[static_cast<size_t>(index)].first) << index;
        EXPECT_EQ(form.tabWidget->tabText(index), pages[static_cast<size_t>(index)].second) << index;
    }
    EXPECT_EQ(form.tabWidget->currentIndex(), 0);
    // The four mask choices are one exclusive group, "None" chosen.
    EXPECT_TRUE(form.rbNoSettingsVisible->isChecked());
    // Radio buttons exclude each other through their common parent, so the parent is checked along
    // with the effect. Moving one into another frame would let two choices be on at once.
    for (QRadioButton* button : {form.rbMotionMaskVisible, form.rbPavroMaskVisible, form.rbArecontWindowVisible}) {
        EXPECT_EQ(button->parentWidget(), form.frame_2);
        button->click();
        EXPECT_TRUE(button->isChecked());
        EXPECT_FALSE(form.rbNoSettingsVisible->isChecked());
    }
    EXPECT_EQ(form.rbMotionMaskVisible->text(), "Motion mask");
    EXPECT_EQ(form.rbPavroMaskVisible->text(), "Pavro mask");
    EXPECT_EQ(form.rbArecontWindowVisible->text(), "Backlight window");
}

TEST_F(ProfilesAdminFormContract, ARootWithANameKeepsIt)
{
    QWidget named;
    named.setObjectName(QStringLiteral("mine"));
    Ui_foProfilesAdmin other;
    // setupUi() names the root only when it has no name yet, so an owner that sets its own name
    // first keeps it, and style rules written for "foProfilesAdmin" would then not match.
    other.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
}

TEST_F(ProfilesAdminFormContract, EveryPageHasItsScrollAreaAndEnabledFrame)
{
    // Ties each page to its scroll area, the name of the contents and the frame that is enabled as
    // a block. The number suffixes do not follow the tab order: Thermal has 5 and Pavro has 4.
    const struct {
        QWidget* page;
        QScrollArea* scroll;
        const char* contents;
        QWidget* enabled;
    } pages[] = {
        {form.tabGeneral, form.scrollArea, "scrollAreaWidgetContents", form.frGeneralEnabled},
        {form.tabStorage, form.scrollArea_2, "scrollAreaWidgetContents_2", form.frStorageEnabled},
        {form.tabMotion, form.scrollArea_3, "scrollAreaWidgetContents_3", form.frMotionEnabled},
        {form.tabThermal, form.scrollArea_5, "scrollAreaWidgetContents_5", form.frThermalEnabled},
        {form.tabPavro, form.scrollArea_4, "scrollAreaWidgetContents_4", form.frPavroEnabled},
        {form.tabSarnel, form.scrollArea_8, "scrollAreaWidgetContents_8", form.frSarnelEnabled},
        {form.tabMivel, form.scrollArea_7, "scrollAreaWidgetContents_7", form.frMivelEnabled},
        {form.tabPlavik, form.scrollArea_6, "scrollAreaWidgetContents_6", form.frPlavikEnabled},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.contents);
        EXPECT_EQ(page.scroll->parentWidget(), page.page);
        // Without this the contents would keep their own size and not follow the page when it is
        // resized.
        EXPECT_TRUE(page.scroll->widgetResizable());
        // Ends the test here on a missing contents widget, because the next lines use the pointer.
        ASSERT_NE(page.scroll->widget(), nullptr);
        EXPECT_EQ(page.scroll->widget()->objectName(), page.contents);
        EXPECT_TRUE(page.scroll->widget()->isAncestorOf(page.enabled));
    }
    // The storage interval lies outside the storage frame and stays usable without storage.
    EXPECT_FALSE(form.frStorageEnabled->isAncestorOf(form.sbStorageInterval));
    EXPECT_TRUE(form.frGeneralEnabled->isAncestorOf(form.hsFramerate));
    // Disabling a frame in Qt disables everything inside it. The check box that activates the
    // device must lie outside, or it could not be used to switch the device on again.
    EXPECT_FALSE(form.frGeneralEnabled->isAncestorOf(form.cxDeviceActive));
    EXPECT_TRUE(form.frPlavikPerspectiveEnabled->isAncestorOf(form.sbPlavikPerspectiveFrameWidth));
    EXPECT_EQ(form.frPlavikPreviewImage->size(), QSize(381, 215));
    EXPECT_EQ(form.frSarnelPreviewImage->size(), QSize(381, 215));
}

TEST_F(ProfilesAdminFormContract, SpinBoxesHaveTheirRangesInitialValuesSuffixesAndFixedTips)
{
    // One row per spin box: range, initial value, suffix and tool tip. An empty tip is checked
    // too, so adding one to the form calls for a change here. The maximum 2147483647 is the
    // largest int, which in practice means no upper limit.
    const struct {
        QSpinBox* box;
        int minimum;
        int maximum;
        int value;
        const char* suffix;
        const char* tip;
    } boxes[] = {
        {form.sbAlarmTimeout, 500, 3600000, 500, "", "500 - 3600000"},
        {form.sbConnectionLostSendInterval, 1, 1440, 1, "", "1 - 1440"},
        {form.sbStorageInterval, 0, 2147483647, 0, "", ""},
        {form.sbMotionSensitivity, 0, 1000, 1000, "", ""},
        {form.sbThermalMinThreshold, -273, 1000, 10, " °C", ""},
        {form.sbThermalMaxThreshold, -273, 1000, 30, " °C", ""},
        {form.sbTempPolInterval, 1, 2147483647, 1, " s", ""},
        {form.sbPlavikMinCharacterSize, 1, 1000, 12, "", "1 - 1000"},
        {form.sbPlavikMaxCharacterSize, 1, 1000, 95, "", "1 - 1000"},
        {form.sbPlavikMaxProcessTime, 10, 9999999, 1000, "", "10 - 9999999"},
        {form.sbPlavikMatchDistance, 0, 99999999, 60, "", "0 - 99999999"},
        {form.sbPlavikLicensePlateFoundDistance, 0, 99999999, 60, "", "0 - 99999999"},
        // The frame sizes start at 1000 although their tips name lower limits.
        {form.sbPlavikPerspectiveFrameWidth, 1000, 10000, 1000, "", "500 - 10000"},
        {form.sbPlavikPerspectiveFrameHeight, 1000, 10000, 1000, "", "100 - 10000"},
    };
    for (const auto& expected : boxes) {
        SCOPED_TRACE(expected.box->objectName().toStdString());
        EXPECT_EQ(expected.box->minimum(), expected.minimum);
        EXPECT_EQ(expected.box->maximum(), expected.maximum);
        EXPECT_EQ(expected.box->value(), expected.value);
        // The blank in front of the unit belongs to the suffix, so " °C" and "°C" are different
        // results.
        EXPECT_EQ(expected.box->suffix(), QString::fromUtf8(expected.suffix));
        EXPECT_EQ(expected.box->toolTip(), QString::fromUtf8(expected.tip));
        // Goes one below the range after the initial value has been checked, as it changes the
        // box. The box must clamp: 499 becomes 500 for the alarm timeout, -274 becomes -273 for
        // the thermal thresholds.
        expected.box->setValue(expected.minimum - 1);
        EXPECT_EQ(expected.box->value(), expected.minimum);
    }
    // The threshold is a double box and so is checked apart from the table. Zero is outside its
    // range and ends up at 0.01, the smallest step two decimals can show.
    EXPECT_DOUBLE_EQ(form.sbMotionThreshold->minimum(), 0.01);
    EXPECT_DOUBLE_EQ(form.sbMotionThreshold->maximum(), 100.0);
    EXPECT_EQ(form.sbMotionThreshold->decimals(), 2);
    form.sbMotionThreshold->setValue(0);
    EXPECT_DOUBLE_EQ(form.sbMotionThreshold->value(), 0.01);
    EXPECT_EQ(form.label_3->text(), "   %");
    EXPECT_TRUE(form.edPlavikCountries->isReadOnly());
    EXPECT_EQ(form.btPlavikChangeCountries->text(), "...");
}

TEST_F(ProfilesAdminFormContract, SlidersHaveTheirRangesNoPageStepAndFixedValueLabels)
{
    // The texts are what the form itself puts beside each slider and need not agree with its
    // value: the framerate slider stands at 1 next to "0 fps". Whoever uses the form has to write
    // the label when the value is set.
    const struct {
        QCustomSlider* slider;
        int minimum;
        int maximum;
        int value;
        QLabel* label;
        const char* text;
    } sliders[] = {
        {form.hsFramerate, 1, 99, 1, form.laFramerateValue, "0 fps"},
        {form.hsStoreFactor, 1, 125, 1, form.laStoreFactorPro, "1 %"},
        {form.hsOSDBarOpacity, 0, 100, 50, form.laOSDBarOpacityValue, "50 %"},
        {form.hsStoragePreEvent, 0, 10, 0, form.laStoragePreEventValue, "0 Sec."},
        {form.hsStoragePostEvent, 0, 300, 0, form.laStoragePostEventValue, "0 Sec."},
        {form.hsPlavikConfidence, 0, 100, 60, form.laPlavikConfidencePro, "60 %"},
        {form.hsMivelAvgFaceSize, 10, 90, 70, form.laMivelAvgFaceSizePro, "60 - 70 %"},
        {form.hsMivelMinFaceSize, 10, 90, 70, form.laMivelMinFaceSizePro, "70 %"},
    };
    for (const auto& expected : sliders) {
        SCOPED_TRACE(expected.slider->objectName().toStdString());
        EXPECT_EQ(expected.slider->minimum(), expected.minimum);
        EXPECT_EQ(expected.slider->maximum(), expected.maximum);
        EXPECT_EQ(expected.slider->value(), expected.value);
        // With a page step of 0, Page Up, Page Down and a click in the groove do not move the
        // slider by a page.
        EXPECT_EQ(expected.slider->pageStep(), 0);
        EXPECT_EQ(expected.slider->orientation(), Qt::Horizontal);
        // Click focus leaves the sliders out of tabbing; the keyboard reaches them only after a
        // click.
        EXPECT_EQ(expected.slider->focusPolicy(), Qt::ClickFocus);
        EXPECT_EQ(expected.label->text(), expected.text);
    }
    EXPECT_EQ(form.hsFramerate->toolTip(), "Incoming framerate");
}

TEST_F(ProfilesAdminFormContract, ChoicesHaveTheirItemsAndInitialSelections)
{
    // The items are compared by position as well as text, because code that stores or reads a
    // choice by its index would change meaning if two items swapped places.
    const struct {
        QComboBox* box;
        std::vector<QString> items;
    } combos[] = {
        {form.cbCameraInfraredMode, {"Auto", "Manual on", "Manual off"}},
        {form.cbCameraExposure, {"Auto exposure", "Auto with window", "Auto exposure off", "Auto exposure full"}},
        {form.cbCameraResolution, {"Half", "Full"}},
        {form.cbImageQuality, {"Medium", "High", "Very high"}},
        {form.cbPavroSpeed, {"Low", "Medium", "High"}},
        {form.cbPavroSensitivity, {"Low", "Medium", "High"}},
        {form.cbCroppedResolution,
         {"NoCropping", "2560x1600", "2048x1536", "1920x1200", "1920x1080", "1600x1200", "1280x1024", "1280x720",
          "1024x768", "800x600", "704x570", "704x480", "352x288", "320x240"}},
    };
    for (const auto& expected : combos) {
        SCOPED_TRACE(expected.box->objectName().toStdString());
        // Must stop on a wrong count, since the loop below uses the box's count to index the
        // expected items.
        ASSERT_EQ(static_cast<size_t>(expected.box->count()), expected.items.size());
        for (int index = 0; index < expected.box->count(); ++index) {
            EXPECT_EQ(expected.box->itemText(index), expected.items[static_cast<size_t>(index)]);
        }
        EXPECT_EQ(expected.box->currentIndex(), 0);
    }
    // These six are on at the same time, which shows that they belong to separate groups; within
    // one exclusive group only the last could be checked.
    EXPECT_TRUE(form.rbStorageContinuous->isChecked());
    EXPECT_TRUE(form.rbServerMotion->isChecked());
    EXPECT_TRUE(form.rbTypeContinuousPolling->isChecked());
    EXPECT_TRUE(form.rbAvgFaceSize->isChecked());
    EXPECT_TRUE(form.rbPlavikRecordedFrames->isChecked());
    EXPECT_TRUE(form.rbPlavikPerspectiveFrameUnitsMetric->isChecked());
    // The two polling buttons sit in the thermal frame without a frame of their own and still exclude each
    // other.
    EXPECT_EQ(form.rbThermalMacro->parentWidget(), form.frThermalEnabled);
    form.rbThermalMacro->click();
    EXPECT_FALSE(form.rbTypeContinuousPolling->isChecked());
    // Choosing the macro clears the recorded frames and leaves POS off, so these three act as one
    // group.
    form.rbPlavikMacro->click();
    EXPECT_FALSE(form.rbPlavikRecordedFrames->isChecked());
    EXPECT_FALSE(form.rbPlavikPOS->isChecked());
}

TEST_F(ProfilesAdminFormContract, TabbingFromTheProfileListReachesTheGeneralPageFirst)
{
    // Lists only some widgets of the form, as landmarks. Others may lie between them without
    // breaking the test, but these have to come in this order, starting at the profile list.
    const std::vector<QWidget*> chain = {form.lwProfiles,   form.scrollArea,      form.cxDeviceActive,
                                         form.scrollArea_2, form.cxStorageActive, form.cxMotionActive,
                                         form.scrollArea_4, form.cxPavroActive,   form.scrollArea_6};
    // Widgets inside a scroll area come after it; the listed ones keep their order round the chain.
    std::vector<QWidget*> seen;
    QWidget* widget = form.lwProfiles;
    // The focus chain is a ring, so the walk ends when it is back at the profile list. The test
    // comes after the step because the walk also begins there; a check up front would end it
    // before the first widget.
    do {
        if (std::find(chain.begin(), chain.end(), widget) != chain.end()) {
            seen.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != form.lwProfiles && widget != nullptr);
    // Fails for a landmark that is missing from the ring as well as for one in the wrong place.
    EXPECT_EQ(seen, chain);
}

TEST_F(ProfilesAdminFormContract, ANewLanguageChangesTheTranslatableTextsOnlyAndEmptiesTheSearch)
{
    // Sets a page, a choice, a number and a search text that differ from the initial ones, so that
    // a retranslation that reset any of them would show up below.
    form.tabWidget->setCurrentIndex(2);
    form.rbStorageMotion->setChecked(true);
    form.sbAlarmTimeout->setValue(1200);
    form.searchProfiles->setText(QStringLiteral("day"));
    // Has to be in place before retranslateUi(), which looks the texts up as it runs. The context
    // must equal the form's class name, or no text would be bracketed.
    const BracketTranslator translator("foProfilesAdmin");
    // Called by hand, because root is a plain QWidget and does not react to a language change by
    // itself.
    form.retranslateUi(&root);
    EXPECT_EQ(form.tabWidget->tabText(0), "[General]");
    EXPECT_EQ(form.tabWidget->tabText(3), "[Thermal]");
    EXPECT_EQ(form.tabWidget->tabText(5), "[Sarnel]");
    EXPECT_EQ(form.tabWidget->tabText(6), "[Face Detection]");
    // "Pavro" and "Plavik" stay without brackets: they are fixed in the form and not offered for
    // translation, like the sizes, value labels and number ranges checked below.
    EXPECT_EQ(form.tabWidget->tabText(4), "Pavro");
    EXPECT_EQ(form.tabWidget->tabText(7), "Plavik");
    EXPECT_EQ(form.cbCroppedResolution->itemText(0), "[NoCropping]");
    EXPECT_EQ(form.cbCroppedResolution->itemText(1), "2560x1600");
    EXPECT_EQ(form.btPlavikChangeCountries->text(), "...");
    EXPECT_EQ(form.laFramerateValue->text(), "0 fps");
    EXPECT_EQ(form.sbAlarmTimeout->toolTip(), "500 - 3600000");
    // The suffix is translated as a whole, so its leading blank ends up inside the brackets.
    EXPECT_EQ(form.sbThermalMinThreshold->suffix(), "[ °C]");
    EXPECT_EQ(form.label_8->text(), "[Activate Device]");
    // Values, selections and the page stay; the typed search is gone.
    EXPECT_EQ(form.tabWidget->currentIndex(), 2);
    EXPECT_TRUE(form.rbStorageMotion->isChecked());
    EXPECT_EQ(form.sbAlarmTimeout->value(), 1200);
    EXPECT_TRUE(form.searchProfiles->text().isEmpty());
}

// The reserved name compares with ASCII case folding, the translation as well; blanks count.
TEST(ProfilesDefaultName, TheDefaultNameIsReservedInAnyCaseButNotWithOtherBlanks)
{
    // This test has no fixture, so it asks for the application itself before translators are
    // looked up or installed.
    widgets_test::app();
    // Before a catalogue is installed only the English name is reserved. One trailing blank or a
    // doubled inner one is enough to make a name free, and so is the empty name; "Standardprofil"
    // is still free here and becomes reserved further down.
    const struct {
        const char* name;
        bool reserved;
    } untranslated[] = {
        {"Default Profile", true},
        {"default profile", true},
        {"DEFAULT PROFILE", true},
        {"Default Profile ", false},
        {"Default  Profile", false},
        {"Standardprofil", false},
        {"", false},
    };
    for (const auto& entry : untranslated) {
        // The quotes in the message make the blanks and the empty name visible when a case fails.
        EXPECT_EQ(isDefaultProfileName(entry.name), entry.reserved) << '"' << entry.name << '"';
    }
    class Catalogue : public QTranslator {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // Answers for a single text in the context "Settings"; anything else gets a null
            // string and stays untranslated. The lookup behind isDefaultProfileName() has to use
            // exactly this pair for the checks below to pass.
            return std::strcmp(context, "Settings") == 0 && std::strcmp(source, "Default Profile") == 0
                       ? QStringLiteral("Standardprofil")
                       : QString();
        }
    } catalogue;
    QCoreApplication::installTranslator(&catalogue);
    // With the catalogue installed both names are reserved, the translated and the English one,
    // each in any case. The whole name has to match: "Standardprofil2" merely starts with it and
    // is free.
    EXPECT_TRUE(isDefaultProfileName("Standardprofil"));
    EXPECT_TRUE(isDefaultProfileName("STANDARDPROFIL"));
    EXPECT_TRUE(isDefaultProfileName("default profile"));
    EXPECT_FALSE(isDefaultProfileName("Standardprofil2"));
    // Translators belong to the application, which later tests in the same process share, so the
    // German name must not stay reserved for them.
    QCoreApplication::removeTranslator(&catalogue);
}

}  // namespace
