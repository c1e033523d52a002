// The page's slots bound by name: every one the form's contract names exists on the page, and binding them
// finds a signal for each (a misspelt slot would stay silently unconnected). The controls of the tabs that
// are classes of their own are connected to them in code: each such signal has one receiver more than a new
// widget of its kind has (none more when a connection is missing, two when a slot by name is left over as
// well).
#include "client/setup/profiles/profiles_admin_page.h"

#include "client/widgets/controls/custom_slider.h"
#include "tests/widgets/widgets_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMetaMethod>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

// Checks the page's signal wiring without working a single control. The first test constructs a
// page while a message handler collects Qt's output, then looks for complaints about slots bound
// by name and for the expected names among the page's own methods. The second test counts the
// receivers of the tab controls' signals and subtracts what a new widget of the same kind already
// has. The message list and its mutex serve only the first test.
std::mutex profilesSlotsMutex;
QStringList profilesSlotsMessages;  // Guarded by profilesSlotsMutex.

// Qt may call a message handler from any thread, hence the lock. It only stores the text and
// passes nothing on, so messages are not printed while it is installed.
void profilesSlotsHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const std::lock_guard<std::mutex> lock(profilesSlotsMutex);
    profilesSlotsMessages << message;
}

TEST(ProfilesAdminSlots, EverySlotTheFormNamesExistsAndFindsItsSignal)
{
    // Widgets need an application object, so it is obtained before the page is constructed.
    widgets_test::app();
    // Installed only around the construction, because that is when slots are bound by name and Qt
    // warns about one without a matching signal. The previous handler is put back before the
    // checks, so their own output is unaffected.
    const QtMessageHandler previous = qInstallMessageHandler(profilesSlotsHandler);
    auto page = std::make_unique<ProfilesAdminPage>(std::weak_ptr<vms_common::kova_core_client::ImageRequester>());
    qInstallMessageHandler(previous);
    {
        // The block keeps the lock no longer than the loop needs it. Other messages in the list
        // are tolerated; only those naming connectSlotsByName fail the test.
        const std::lock_guard<std::mutex> lock(profilesSlotsMutex);
        for (const QString& message : profilesSlotsMessages) {
            EXPECT_FALSE(message.contains(QStringLiteral("connectSlotsByName"))) << message.toStdString();
        }
    }
    std::set<std::string> slotNames;
    const QMetaObject* meta = page->metaObject();
    // Starting at methodOffset() leaves out everything inherited from QWidget and QObject, so a
    // name counts only if the page class itself declares it. The check is needed besides the
    // warnings, because a slot that does not exist causes none.
    for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
        slotNames.insert(meta->method(index).name().toStdString());
    }
    for (const char* name : {
             "on_btClear_clicked",
             "on_lwProfiles_itemDoubleClicked",
             "on_lwProfiles_itemSelectionChanged",
             "on_rbArecontWindowVisible_clicked",
             "on_rbMotionMaskVisible_clicked",
             "on_rbNoSettingsVisible_clicked",
             "on_rbPavroMaskVisible_clicked",
             "on_searchProfiles_textChanged",
         }) {
        // The set holds each name once however many overloads there are, so the count is 0 or 1.
        EXPECT_EQ(slotNames.count(name), 1u) << name;
    }
}

// QObject::receivers is protected: a pointer to it, named through a subclass, calls it on any object.
struct ProfilesSlotsReceivers : QObject {
    using QObject::receivers;
};

// The signal must be written with SIGNAL(), since receivers() expects the marker character that
// the macro puts in front of the signature.
int profilesSlotsReceiverCount(const QObject& object, const char* signal)
{
    // receivers() is declared in QObject, so the pointer has QObject's member type even when named
    // through the subclass. It can therefore be applied to any object without a cast.
    return (object.*(&ProfilesSlotsReceivers::receivers))(signal);
}

// A new widget of the same kind: what it receives of its own signals is no tab's.
std::unique_ptr<QWidget> profilesSlotsNewOfKind(const QObject& widget)
{
    if (qobject_cast<const QCustomSlider*>(&widget) != nullptr) {
        return std::make_unique<QCustomSlider>();
    }
    if (qobject_cast<const QComboBox*>(&widget) != nullptr) {
        return std::make_unique<QComboBox>();
    }
    if (qobject_cast<const QDoubleSpinBox*>(&widget) != nullptr) {
        return std::make_unique<QDoubleSpinBox>();
    }
    if (qobject_cast<const QSpinBox*>(&widget) != nullptr) {
        return std::make_unique<QSpinBox>();
    }
    if (qobject_cast<const QCheckBox*>(&widget) != nullptr) {
        return std::make_unique<QCheckBox>();
    }
    if (qobject_cast<const QRadioButton*>(&widget) != nullptr) {
        return std::make_unique<QRadioButton>();
    }
    // Whatever matched none of the kinds above is compared with a plain push button, which covers
    // the reset, countries and colour buttons in the table.
    return std::make_unique<QPushButton>();
}

TEST(ProfilesAdminSlots, EveryControlOfATabClassHasOneReceiver)
{
    widgets_test::app();
    auto page = std::make_unique<ProfilesAdminPage>(std::weak_ptr<vms_common::kova_core_client::ImageRequester>());
    // Sliders stand here twice, since their label follows valueChanged while the report follows
    // sliderReleased, and either connection could be missing alone. Spin boxes are listed with the
    // signal they report on: editingFinished for some, valueChanged for the motion boxes and the
    // storage interval.
    const struct {
        const char* widget;
        const char* signal;
    } controls[] = {
        {"btPlavikChangeCountries", SIGNAL(clicked())},
        {"btResetPerspective", SIGNAL(clicked())},
        {"btResetRegion", SIGNAL(clicked())},
        {"cbCameraExposure", SIGNAL(activated(int))},
        {"cbCameraInfraredMode", SIGNAL(activated(int))},
        {"cbCameraResolution", SIGNAL(activated(int))},
        {"cbCroppedResolution", SIGNAL(activated(int))},
        {"cbImageQuality", SIGNAL(activated(int))},
        {"cbPavroSensitivity", SIGNAL(activated(int))},
        {"cbPavroSpeed", SIGNAL(activated(int))},
        {"cxDeviceActive", SIGNAL(clicked())},
        {"cxMivelActive", SIGNAL(clicked())},
        {"cxMotionActive", SIGNAL(clicked())},
        {"cxMotionGrid", SIGNAL(clicked())},
        {"cxPavroActive", SIGNAL(clicked())},
        {"cxPavroUseReferenceImage", SIGNAL(clicked())},
        {"cxPlavikActive", SIGNAL(clicked())},
        {"cxPlavikPerspectiveCorrection", SIGNAL(clicked())},
        {"cxPlavikSendProcessedFrames", SIGNAL(clicked())},
        {"cxSarnelActive", SIGNAL(clicked())},
        {"cxSendFramesWithMotion", SIGNAL(clicked())},
        {"cxStorageActive", SIGNAL(clicked())},
        {"cxThermalActive", SIGNAL(clicked())},
        {"hsFramerate", SIGNAL(sliderReleased())},
        {"hsFramerate", SIGNAL(valueChanged(int))},
        {"hsMivelAvgFaceSize", SIGNAL(sliderReleased())},
        {"hsMivelAvgFaceSize", SIGNAL(valueChanged(int))},
        {"hsMivelMinFaceSize", SIGNAL(sliderReleased())},
        {"hsMivelMinFaceSize", SIGNAL(valueChanged(int))},
        {"hsOSDBarOpacity", SIGNAL(sliderReleased())},
        {"hsOSDBarOpacity", SIGNAL(valueChanged(int))},
        {"hsPlavikConfidence", SIGNAL(sliderReleased())},
        {"hsPlavikConfidence", SIGNAL(valueChanged(int))},
        {"hsStoragePostEvent", SIGNAL(sliderReleased())},
        {"hsStoragePostEvent", SIGNAL(valueChanged(int))},
        {"hsStoragePreEvent", SIGNAL(sliderReleased())},
        {"hsStoragePreEvent", SIGNAL(valueChanged(int))},
        {"hsStoreFactor", SIGNAL(sliderReleased())},
        {"hsStoreFactor", SIGNAL(valueChanged(int))},
        {"pblaOSDTextColor", SIGNAL(clicked())},
        {"rbAvgFaceSize", SIGNAL(clicked())},
        {"rbDeviceMotion", SIGNAL(clicked())},
        {"rbMinFaceSize", SIGNAL(clicked())},
        {"rbPlavikMacro", SIGNAL(clicked())},
        {"rbPlavikPOS", SIGNAL(clicked())},
        {"rbPlavikRecordedFrames", SIGNAL(clicked())},
        {"rbServerMotion", SIGNAL(clicked())},
        {"rbStorageContinuous", SIGNAL(clicked())},
        {"rbStorageMotion", SIGNAL(clicked())},
        {"rbThermalMacro", SIGNAL(clicked())},
        {"rbTypeContinuousPolling", SIGNAL(clicked())},
        {"sbAlarmTimeout", SIGNAL(editingFinished())},
        {"sbConnectionLostSendInterval", SIGNAL(editingFinished())},
        {"sbMotionSensitivity", SIGNAL(valueChanged(int))},
        {"sbMotionThreshold", SIGNAL(valueChanged(double))},
        {"sbPlavikLicensePlateFoundDistance", SIGNAL(editingFinished())},
        {"sbPlavikMatchDistance", SIGNAL(editingFinished())},
        {"sbPlavikMaxCharacterSize", SIGNAL(editingFinished())},
        {"sbPlavikMaxProcessTime", SIGNAL(editingFinished())},
        {"sbPlavikMinCharacterSize", SIGNAL(editingFinished())},
        {"sbPlavikPerspectiveFrameHeight", SIGNAL(editingFinished())},
        {"sbPlavikPerspectiveFrameWidth", SIGNAL(editingFinished())},
        {"sbStorageInterval", SIGNAL(valueChanged(int))},
        {"sbTempPolInterval", SIGNAL(editingFinished())},
        {"sbThermalMaxThreshold", SIGNAL(editingFinished())},
        {"sbThermalMinThreshold", SIGNAL(editingFinished())},
    };
    for (const auto& control : controls) {
        // The search goes by object name through all descendants, so it finds controls on any tab.
        // A name that is not found ends the test here, before the pointer is used.
        const auto* widget = page->findChild<QObject*>(QString::fromLatin1(control.widget));
        ASSERT_NE(widget, nullptr) << control.widget;
        const std::unique_ptr<QWidget> newOne = profilesSlotsNewOfKind(*widget);
        // The difference must be exactly 1, so a lost connection and a doubled one both fail. In
        // the failure text, adding 1 to the signal skips the macro's marker and prints "clicked()"
        // instead of "2clicked()".
        EXPECT_EQ(profilesSlotsReceiverCount(*widget, control.signal) -
                      profilesSlotsReceiverCount(*newOne, control.signal),
                  1)
            << control.widget << " " << control.signal + 1;
    }
}

}  // namespace
