// The client settings pages headless: the options each page writes are read back from the file on disk by
// a second options object, as the login and the media service would read them.
#include "client/admin/system_tab_dual_login_view.h"
#include "client/admin/system_tab_video_decoder_view.h"
#include "common/media_service/media_service.h"
#include "common/model/options/client_options.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/test_support.h"

#include "ui_system_tab_dual_login_view.h"
#include "ui_system_tab_video_decoder_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::VexorClientOptions;

namespace {

class ClientPagesOptions {
public:
    ClientPagesOptions() { options.setDirectory(folder.path()); }

    // A fresh options object on the same file.
    std::unique_ptr<VexorClientOptions> onDisk() const
    {
        auto stored = std::make_unique<VexorClientOptions>();
        stored->setDirectory(folder.path());
        stored->load();
        return stored;
    }

    vexor::test::TempDir folder;
    VexorClientOptions options;
};

// A click on a check box's indicator (a box without text is wider than its indicator).
void clickCheckBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

class DualLoginPage : public ::testing::Test {
protected:
    void SetUp() override { adminTestApp(); }
    ClientPagesOptions files;
};

TEST_F(DualLoginPage, SwitchingDualLoginOnTurnsAutomaticLoginOffInTheSameSave)
{
    files.options.setBool(ClientOption::AutoAdminLogon, true);
    ASSERT_TRUE(files.options.save());
    SystemTabDualLoginView page(nullptr, &files.options);
    page.show();

    clickCheckBox(page.form().cxDualLogin);
    auto stored = files.onDisk();
    EXPECT_TRUE(stored->getBool(ClientOption::EnableDualLogin));
    EXPECT_FALSE(stored->getBool(ClientOption::AutoAdminLogon));

    // Switching it off again leaves the automatic login as it is.
    files.options.setBool(ClientOption::AutoAdminLogon, true);
    clickCheckBox(page.form().cxDualLogin);
    stored = files.onDisk();
    EXPECT_FALSE(stored->getBool(ClientOption::EnableDualLogin));
    EXPECT_TRUE(stored->getBool(ClientOption::AutoAdminLogon));
}

TEST_F(DualLoginPage, ReadsItsOptionsAtConstruction)
{
    files.options.setBool(ClientOption::EnableDualLogin, true);
    files.options.setBool(ClientOption::EnableAutoLogout, true);
    files.options.setInt(ClientOption::AutoLogoutInterval, 17);
    SystemTabDualLoginView page(nullptr, &files.options);
    EXPECT_TRUE(page.form().cxDualLogin->isChecked());
    EXPECT_TRUE(page.form().cxAutoLogout->isChecked());
    EXPECT_EQ(page.form().sbLogoutInterval->value(), 17);
    EXPECT_EQ(page.form().sbLogoutInterval->suffix(), " minutes");
}

TEST_F(DualLoginPage, IntervalIsStoredAndShownAsReadBack)
{
    struct Case {
        const char* typed;
        int stored;
    };
    // The option's own range is 1 to 1440 minutes, the box's too; a typed 0 is refused and the value
    // before it (5) is stored again.
    for (const Case& c : {Case{"120", 120}, Case{"1440", 1440}, Case{"0", 5}}) {
        SCOPED_TRACE(c.typed);
        files.options.setInt(ClientOption::AutoLogoutInterval, 5);
        SystemTabDualLoginView page(nullptr, &files.options);
        page.show();
        QSpinBox* box = page.form().sbLogoutInterval;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(files.onDisk()->getInt(ClientOption::AutoLogoutInterval), c.stored);
        EXPECT_EQ(box->value(), c.stored);
    }
}

TEST_F(DualLoginPage, AutoLogoutAloneLeavesTheInterval)
{
    files.options.setInt(ClientOption::AutoLogoutInterval, 33);
    ASSERT_TRUE(files.options.save());
    SystemTabDualLoginView page(nullptr, &files.options);
    page.show();
    page.form().sbLogoutInterval->setValue(44);  // shown, never confirmed
    clickCheckBox(page.form().cxAutoLogout);
    auto stored = files.onDisk();
    EXPECT_TRUE(stored->getBool(ClientOption::EnableAutoLogout));
    EXPECT_EQ(stored->getInt(ClientOption::AutoLogoutInterval), 33);
}

TEST_F(DualLoginPage, SingleSignOnDisablesDualLoginAtEveryShow)
{
    SystemTabDualLoginView page(nullptr, &files.options);
    page.show();
    EXPECT_TRUE(page.form().cxDualLogin->isEnabled());
    page.hide();
    files.options.setBool(ClientOption::EnableSSO, true);
    page.show();
    EXPECT_FALSE(page.form().cxDualLogin->isEnabled());
    EXPECT_FALSE(page.form().cxDualLogin->isChecked()) << "the state itself is not changed";
    page.hide();
    files.options.setBool(ClientOption::EnableSSO, false);
    page.show();
    EXPECT_TRUE(page.form().cxDualLogin->isEnabled());
}

// Keeps the decoder names it was given.
class DecoderRecordingMedia : public vms_common::kova_core_client::IMediaService {
public:
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> start(vms_common::kova_core::StreamRequest&) override
    {
        return {};
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    vms_common::kova_core_client::DateTimeRange getDateTimeRange() override { return {}; }
    void setVideoDecoder(const std::string& name) override { decoders.push_back(name); }

    std::vector<std::string> decoders;
};

class VideoDecoderPage : public ::testing::Test {
protected:
    void SetUp() override { adminTestApp(); }

    // Filled and selected before the callback is installed, as the setup mode does it.
    void build(SystemTabVideoDecoderView& page)
    {
        page.setDecoderTypes(videoDecoderChoices());
        page.setCurrentDecoderType(QString::fromStdString(files.options.getString(ClientOption::VideoDecoderType)));
        page.onDecoderChosen = [this](const QString& name) { applyVideoDecoderChoice(files.options, &media, name); };
    }

    ClientPagesOptions files;
    DecoderRecordingMedia media;
};

TEST_F(VideoDecoderPage, OffersSoftwareThenExactlyFfmpegsHardwareDeviceTypes)
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        ASSERT_FALSE(vexor::test::runningInCi()) << "ffmpeg is missing";
        GTEST_SKIP() << "ffmpeg is missing";
    }
    QProcess lister;
    lister.start(QString::fromStdString(ffmpeg), {"-hide_banner", "-init_hw_device", "list"});
    ASSERT_TRUE(lister.waitForFinished(60000));
    QStringList expected{"software"};
    const QStringList lines = QString::fromUtf8(lister.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {  // after "Supported hardware device types:"
        expected.append(lines[i].trimmed());
    }
    ASSERT_TRUE(lines.value(0).startsWith("Supported hardware device types")) << lines.join('|').toStdString();
    EXPECT_EQ(videoDecoderChoices(), expected);

    SystemTabVideoDecoderView page;
    page.setDecoderTypes(expected);
    ASSERT_EQ(page.form().cbVideoDecoder->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page.form().cbVideoDecoder->itemText(i), expected[i]);
        EXPECT_EQ(page.form().cbVideoDecoder->itemData(i).toString(), expected[i]);
    }
}

// A machine without a hardware decoder device is told so on the page; one with a device is not.
TEST_F(VideoDecoderPage, WithoutAHardwareDeviceThePageSaysNoHardwareDecoderIsFound)
{
    struct Machine {
        const char* name;
        QStringList devices;
        bool none;
    };
    for (const Machine& machine :
         {Machine{"no hardware device", {}, true}, Machine{"a VA-API device", {"vaapi"}, false}}) {
        SCOPED_TRACE(machine.name);
        SystemTabVideoDecoderView page;
        build(page);
        page.setHardwareDevices(machine.devices);
        page.resize(500, 80);
        page.show();
        EXPECT_EQ(page.form().laNoHardwareDecoder->isVisible(), machine.none);
        EXPECT_EQ(page.form().laNoHardwareDecoder->text(), "No hardware decoder found: video is decoded in software");
    }
}

TEST_F(VideoDecoderPage, UnknownStoredNameShowsSoftwareAndKeepsTheOption)
{
    files.options.setString(ClientOption::VideoDecoderType, "dxva2");
    ASSERT_TRUE(files.options.save());
    SystemTabVideoDecoderView page;
    build(page);
    EXPECT_EQ(page.form().cbVideoDecoder->currentText(), "software");
    EXPECT_TRUE(media.decoders.empty()) << "filling and selecting store nothing";
    EXPECT_EQ(files.onDisk()->getString(ClientOption::VideoDecoderType), "dxva2");

    // Choosing "software" now stores it and switches the media service.
    if (page.form().cbVideoDecoder->count() > 1) {
        page.form().cbVideoDecoder->setCurrentIndex(1);
        page.form().cbVideoDecoder->setCurrentIndex(0);
    } else {
        page.setDecoderTypes({"software", "x"});
        page.form().cbVideoDecoder->setCurrentIndex(1);
        page.form().cbVideoDecoder->setCurrentIndex(0);
    }
    EXPECT_EQ(files.onDisk()->getString(ClientOption::VideoDecoderType), "software");
    ASSERT_FALSE(media.decoders.empty());
    EXPECT_EQ(media.decoders.back(), "software");
}

TEST_F(VideoDecoderPage, KnownStoredNameIsSelectedAndUnknownNameLeavesTheSelection)
{
    SystemTabVideoDecoderView page;
    page.setDecoderTypes({"software", "vaapi", "vdpau"});
    page.setCurrentDecoderType("vdpau");
    EXPECT_EQ(page.form().cbVideoDecoder->currentIndex(), 2);
    page.setCurrentDecoderType("d3d11va");
    EXPECT_EQ(page.form().cbVideoDecoder->currentIndex(), 2);
    QString chosen = "none";
    page.onDecoderChosen = [&](const QString& name) { chosen = name; };
    page.setDecoderTypes({});
    EXPECT_EQ(chosen, "") << "no current entry gives an empty name";
}

}  // namespace
