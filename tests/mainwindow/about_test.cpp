// The about page, the system information dialog and the credits dialog.
#include "client/mainwindow/about/kova_about.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/controls/custom_table_widget.h"
#include "common/model/environment/client_environment.h"
#include "common/model/system/system_info_sources.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/platform/platform_devices.h"
#include "common/platform/platform_network.h"
#include "mainwindow_test_support.h"
#include "tests/common/test_support.h"
#include "tests/screen_walk/screen_walk.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBox>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every text of one column of the table.
std::vector<QString> columnTexts(const QTableWidget* table, int column)
{
    std::vector<QString> texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, column);
        // A cell without an item becomes an empty string, so the position in the result stays
        // equal to the row number.
        texts.push_back(item != nullptr ? item->text() : QString());
    }
    return texts;
}

int countOf(const std::vector<QString>& texts, const QString& text)
{
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// Builds the dialog over controlled hardware data where a test needs fixed rows. Tests that create
// the dialog without a reader compare it with what the machine itself reports.
class SystemInfoDialogTest : public ::testing::Test, public mainwindow_test::WithApp {
protected:
    // A prepared dialog whose hardware comes from a cpuinfo of that text in the test's folder (no sysfs).
    std::unique_ptr<TfoSystemInfoDialog> dialogOverCpuinfo(const std::string& cpuinfo)
    {
        vexor::test::writeFile(root.file("cpuinfo"), cpuinfo);
        vexor::platform::SystemDeviceRoots roots;
        roots.cpuinfo = root.file("cpuinfo");
        roots.sysfs = root.file("sys");
        // Ownership is nested: the dialog takes the reader, and the reader takes the sources. The
        // caller holds only the dialog, which has already been prepared and so has its tables
        // filled.
        auto dialog = std::make_unique<TfoSystemInfoDialog>(
            std::make_unique<MachineInfoReader>(std::make_unique<SystemInfoSources>(roots)), nullptr);
        dialog->prepare();
        return dialog;
    }

    // Being a fixture member, the folder outlives the dialogs that the test bodies hold, so a
    // later refresh would still find its cpuinfo.
    vexor::test::TempDir root;
};

TEST_F(SystemInfoDialogTest, CpuRowsAreCpuinfosProcessorBlocksAndDiskRowsAreLsblksDisks)
{
    // Introduces lsblk, which is passed to programOutput below to run the program.
    VEXOR_REQUIRE_PROGRAM(lsblk, "lsblk");
    TfoSystemInfoDialog dialog;
    dialog.prepare();
    const std::vector<QString> kinds = columnTexts(dialog.form()->tableHardwareInfo, 0);

    // One row a processor model, however many logical processors it has.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::vector<std::string> models;
    while (std::getline(cpuinfo, line)) {
        // Calling rfind with position 0 tests for a prefix. The colon is required too, because the
        // next step cuts the line just behind it.
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
            std::string model = line.substr(line.find(':') + 1);
            model.erase(0, model.find_first_not_of(" \t"));
            // Repeated models are dropped. Sixteen processors of one model give sixteen equal
            // lines in cpuinfo but a single expected row.
            if (std::find(models.begin(), models.end(), model) == models.end()) {
                models.push_back(model);
            }
        }
    }
    EXPECT_EQ(countOf(kinds, QStringLiteral("CPU")), static_cast<int>(models.size()));

    // Whole disks, without loop, ram, zram and optical devices, as the hardware list filters them.
    const std::string listed = mainwindow_test::programOutput(lsblk, {"-d", "-n", "-o", "NAME,TYPE"});
    std::istringstream rows(listed);
    int disks = 0;
    std::string name;
    std::string type;
    // The -n option leaves out the heading and -d the partitions, so the words come in pairs of a
    // name and a type, one pair a device.
    while (rows >> name >> type) {
        const bool virtualDisk = name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0;
        // The conditional takes the whole condition on its left, so 1 is added only for a disk
        // that is not virtual. Optical drives have the type rom and drop out by the type test.
        disks += type == "disk" && !virtualDisk ? 1 : 0;
    }
    EXPECT_EQ(countOf(kinds, QStringLiteral("Disk")), disks);
    // Only the five classes are listed.
    for (const QString& kind : kinds) {
        EXPECT_TRUE(kind == "CPU" || kind == "Display driver" || kind == "Printer" || kind == "Raid controller" ||
                    kind == "Disk")
            << kind.toStdString();
    }
}

// The logical processors of one model are one row with their count; another model is a row of its own.
TEST_F(SystemInfoDialogTest, TheLogicalProcessorsOfAModelAreOneRowWithTheirCount)
{
    std::string cpuinfo;
    // Each block ends with an empty line, as in the real cpuinfo, so these are sixteen separate
    // processors of one model.
    for (int n = 0; n < 16; ++n) {
        cpuinfo += "processor\t: " + std::to_string(n) + "\nmodel name\t: AMD EPYC\n\n";
    }
    // A seventeenth processor of another model must get its own row. Its expected text has no
    // count, since the count is appended only to a model with several processors.
    cpuinfo += "processor\t: 16\nmodel name\t: Other CPU\n\n";
    const std::unique_ptr<TfoSystemInfoDialog> dialog = dialogOverCpuinfo(cpuinfo);
    EXPECT_EQ(columnTexts(dialog->form()->tableHardwareInfo, 0), (std::vector<QString>{"CPU", "CPU"}));
    EXPECT_EQ(columnTexts(dialog->form()->tableHardwareInfo, 1),
              (std::vector<QString>{"AMD EPYC (16 logical processors)", "Other CPU"}));
}

TEST_F(SystemInfoDialogTest, SystemTableHasTwoComputerRowsAndThreeRowsPerAdapter)
{
    TfoSystemInfoDialog dialog;
    dialog.prepare();
    // A second list, built without the NoRead tag, supplies the expected host name and number of
    // adapters. It is independent of the one the dialog uses.
    vms_common::network::TNetworkAdapterList adapters;
    const QTableWidget* table = dialog.form()->tableSystemInfo;
    // Two adapters, for example, make 3 * 2 + 2 = 8 rows. The test stops here on a mismatch,
    // because item() returns null for a missing row and the checks below dereference it.
    ASSERT_EQ(table->rowCount(), 3 * static_cast<int>(adapters.size()) + 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Computer Name"));
    EXPECT_EQ(table->item(0, 1)->text(), QString::fromStdString(adapters.hostName));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("Domain"));
    for (int i = 0; i < static_cast<int>(adapters.size()); ++i) {
        // Adapter i fills the rows 2 + 3i to 4 + 3i, so the first has rows 2 to 4 and the second
        // rows 5 to 7.
        EXPECT_EQ(table->item(2 + 3 * i, 0)->text(), QStringLiteral("Adapter Name"));
        EXPECT_EQ(table->item(3 + 3 * i, 0)->text(), QStringLiteral("Ip Address"));
        EXPECT_EQ(table->item(4 + 3 * i, 0)->text(), QStringLiteral("DHCP Server Address"));
        // The address cell is filled even for an adapter without an address, which shows 0.0.0.0.
        EXPECT_FALSE(table->item(3 + 3 * i, 1)->text().isEmpty());
    }
}

// Devices from other roots, adapters from a snapshot the test sets.
class SnapshotInfoReader : public SystemInfoReader {
public:
    explicit SnapshotInfoReader(const vexor::platform::SystemDeviceRoots& roots) : machine(roots) {}

    TSystemDeviceInfoList* devices() override { return machine.devices(); }
    // The pointer leads to the member itself, not to a copy. What a test assigns to the snapshot
    // afterwards is therefore what the dialog reads at its next refresh.
    vms_common::network::TNetworkAdapterList* adapters() override { return &snapshot; }

    SystemInfoSources machine;
    // The NoRead tag gives a list that starts without the machine's adapters, so only those the
    // test assigns can appear.
    vms_common::network::TNetworkAdapterList snapshot{vms_common::network::TNetworkAdapterList::NoRead{}};
};

TEST_F(SystemInfoDialogTest, WithoutNetworkAdaptersOnlyTheTwoComputerRowsAreShown)
{
    // This local folder hides the fixture's member of the same name. Neither cpuinfo nor sys is
    // created in it, which is why the hardware table is expected to be empty at the end.
    vexor::test::TempDir root;
    vexor::platform::SystemDeviceRoots roots;
    roots.cpuinfo = root.file("cpuinfo");
    roots.sysfs = root.file("sys");
    auto owned = std::make_unique<SnapshotInfoReader>(roots);
    // The reference is taken before the pointer moves into the dialog. Moving a unique_ptr leaves
    // the object where it is, so the reference stays valid as long as the dialog keeps its reader.
    SnapshotInfoReader& reader = *owned;
    reader.snapshot.hostName = "viewer-7";
    reader.snapshot.domainName = "site.example";
    vexor::platform::NetworkInterface wired;
    wired.name = "eth0";
    wired.addresses = {"10.1.2.3"};
    wired.masks = {"255.255.255.0"};
    wired.dhcpServer = "10.1.2.1";
    vexor::platform::NetworkInterface unaddressed;
    unaddressed.name = "wlan0";
    reader.snapshot.assign({wired, unaddressed});
    TfoSystemInfoDialog dialog(std::move(owned), nullptr);
    dialog.prepare();
    const QTableWidget* table = dialog.form()->tableSystemInfo;
    EXPECT_EQ(columnTexts(table, 1), (std::vector<QString>{"viewer-7", "site.example", "eth0", "10.1.2.3", "10.1.2.1",
                                                           "wlan0", "0.0.0.0", ""}));

    // The adapters went away: the rows of the earlier ones go too.
    reader.snapshot.assign({});
    // Refreshing has to shrink the table as well as fill it: the eight rows of two adapters become
    // the two computer rows, with no cell left over from before.
    dialog.refresh();
    EXPECT_EQ(columnTexts(table, 0), (std::vector<QString>{"Computer Name", "Domain"}));
    EXPECT_EQ(columnTexts(table, 1), (std::vector<QString>{"viewer-7", "site.example"}));
    EXPECT_TRUE(columnTexts(dialog.form()->tableHardwareInfo, 0).empty());
}

TEST_F(SystemInfoDialogTest, DevicesFromOtherRootsAndColumnWidthsFollowResizes)
{
    const std::unique_ptr<TfoSystemInfoDialog> made = dialogOverCpuinfo("processor\t: 0\nmodel name\t: Test CPU A\n\n"
                                                                        "processor\t: 1\nmodel name\t: Test CPU B\n\n");
    TfoSystemInfoDialog& dialog = *made;
    EXPECT_EQ(columnTexts(dialog.form()->tableHardwareInfo, 0), (std::vector<QString>{"CPU", "CPU"}));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.minimumSize(), QSize(900, 500));

    dialog.resize(1200, 600);
    dialog.show();
    // Showing and resizing take effect through events, so these are delivered before the widths
    // are measured.
    QCoreApplication::processEvents();
    // The last column stretches over what is left.
    for (QTableWidget* table : {dialog.form()->tableSystemInfo, dialog.form()->tableHardwareInfo}) {
        // The first column takes half the table's width less 80 pixels: a table 1100 pixels wide
        // would give 550 - 80 = 470.
        EXPECT_EQ(table->columnWidth(0), table->width() / 2 - 80);
    }
    // A second size shows that the width is computed again on a resize and not just at the first
    // showing.
    dialog.resize(1500, 600);
    QCoreApplication::processEvents();
    for (QTableWidget* table : {dialog.form()->tableSystemInfo, dialog.form()->tableHardwareInfo}) {
        EXPECT_EQ(table->columnWidth(0), table->width() / 2 - 80);
    }
    const QImage picture = mainwindow_test::grab(dialog);
    mainwindow_test::saveScreenshot(picture, "system_information");
    dialog.hide();
}

// Stands in for the user profile dialog and counts its runs instead of opening a window. The count
// lives in the test, since the page receives the dialog as a unique_ptr and the test keeps no
// access to it.
class RecordingProfileDlg : public IUserProfileDlg {
public:
    explicit RecordingProfileDlg(int& runs) : runs_(runs) {}
    int exec() override { return ++runs_; }

private:
    int& runs_;
};

class AboutPageTest : public ::testing::Test, public mainwindow_test::WithApp {
protected:
    // The factory is set through a free function and would outlast the test, while the lambda
    // given to it refers to the test's local variables. Resetting it in the destructor also covers
    // a test that an assertion ended early.
    ~AboutPageTest() override { setUserProfileDlgFactory(nullptr); }
};

TEST_F(AboutPageTest, ShowsThreeVersionNumbersAndHidesTheBuildRow)
{
    TfoKovaAbout about;
    about.prepare();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(about.form()->laVersionValue->text())
                    .hasMatch())
        << about.form()->laVersionValue->text().toStdString();
    EXPECT_EQ(about.form()->laVersionValue->text(),
              QString::fromStdString(vms_common::kova_core_client::ClientEnvironment::instance().versionInfo.version));
    about.show();
    // A child of a hidden window is never visible, so this check means something only after the
    // page has been shown.
    EXPECT_FALSE(about.form()->frBuild->isVisible());
    // Qt::Popup consists of several bits, among them the one that any window has. Comparing with
    // the full mask demands all of them, where a test for non-zero would pass for an ordinary
    // window.
    EXPECT_EQ(about.windowFlags() & (Qt::Popup | Qt::FramelessWindowHint), Qt::Popup | Qt::FramelessWindowHint);
    about.hide();
}

TEST_F(AboutPageTest, UserProfileBeforeAnyShowingPassesAnEmptyMapAndFunction)
{
    int runs = 0;
    std::vector<std::pair<MenuRights, bool>> seen;
    // For the logout function only whether it can be called is recorded, because std::function
    // objects cannot be compared with each other.
    setUserProfileDlgFactory([&](const MenuRights& rights, std::function<void()> logout, QWidget*) {
        seen.emplace_back(rights, static_cast<bool>(logout));
        return std::make_unique<RecordingProfileDlg>(runs);
    });
    TfoKovaAbout about;
    // The button is clicked before prepare, show or any assignment, so the page's initial values
    // are what reaches the factory.
    about.form()->userprofile->click();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].first.empty());
    EXPECT_FALSE(seen[0].second);
    EXPECT_EQ(runs, 1);

    // The page hands over its fields as they are at the click: changing them on the same page is
    // enough for the second dialog to receive the new rights and a callable logout.
    about.menuRights = {{"Live", true}};
    about.logoutFunction = [] {};
    about.form()->userprofile->click();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, (MenuRights{{"Live", true}}));
    EXPECT_TRUE(seen[1].second);
}

TEST_F(AboutPageTest, SystemInfoWhileTheDialogIsVisibleDoesNothing)
{
    TfoKovaAbout about;
    about.prepare();
    // The page hands out the very dialog that its button opens, so emptying the table here tells
    // whether the click refreshed it.
    TfoSystemInfoDialog& dialog = about.systemInfoDialog();
    dialog.show();
    // A refresh would fill the table again.
    dialog.form()->tableSystemInfo->setRowCount(0);
    about.form()->btShowSystemInfo->click();
    EXPECT_EQ(dialog.form()->tableSystemInfo->rowCount(), 0);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();

    // While hidden: refreshed, then run modally (closed by Close once it runs).
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.form()->btClose->click(); });
    // This click returns only once the modal dialog has closed. The closing timer therefore has to
    // be queued before it, or the test would wait here forever.
    about.form()->btShowSystemInfo->click();
    // The table was emptied above, so at least the two computer rows show that this click did
    // refresh it.
    EXPECT_GE(dialog.form()->tableSystemInfo->rowCount(), 2);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AboutPageTest, ScreenshotOfThePageWithTheClientsStyle)
{
    TfoKovaAbout about;
    about.prepare();
    about.show();
    const QImage picture = mainwindow_test::grab(about);
    mainwindow_test::saveScreenshot(picture, "about_page");
    {
        // The "V" about panel: every text whole in its rectangle, none over another, no sample text.
        const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&about);
        EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
    }
    // The page's own background away from its frames and buttons.
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(0, 0)).name(), QStringLiteral("#474747"));
    // The opposite corner is the last pixel inside the page, hence the 1 taken off width and
    // height.
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(about.width() - 1, about.height() - 1)).name(),
              QStringLiteral("#474747"));
    about.hide();
}

// The page is as high as its rows: no dark band below the buttons, and the version's caption stands clear of
// the border, whole, rather than cut at the top edge.
TEST_F(AboutPageTest, ThePageFitsItsRowsAndTheVersionStandsClearOfTheBorder)
{
    TfoKovaAbout about;
    about.prepare();
    about.show();
    const QImage picture = mainwindow_test::grab(about);
    mainwindow_test::saveScreenshot(picture, "about_page_fitted");
    QLabel* caption = about.form()->laVersion;
    // The caption's own coordinates are relative to its parent. Mapping them to the page makes the
    // distance to the page's border measurable, however deep the label is nested.
    const QPoint captionAt = caption->mapTo(&about, QPoint(0, 0));
    EXPECT_GE(captionAt.y(), 3) << "the caption is below the border";
    EXPECT_GE(caption->height(), caption->fontMetrics().height());
    // The text's advance in the label's own font is the least width that shows it whole, in
    // whichever font the machine supplies.
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
    const QWidget* last = about.form()->btShowCredits;
    // Mapping the point at the button's height gives the first pixel row below it, so the page's
    // height minus this value is the gap. A page 300 high with the button ending at 290 leaves 10.
    const int lastBottom = last->mapTo(&about, QPoint(0, last->height())).y();
    EXPECT_LE(about.height() - lastBottom, 16) << "nothing but a margin below the last button";
    // The page's dark background fills no band: in the lower third, most pixels are the buttons' and frames'.
    const double ratio = picture.devicePixelRatio();
    int dark = 0;
    int all = 0;
    // The picture is measured in device pixels, so the two border pixels are multiplied by the
    // ratio: at ratio 2, four are skipped on each side. For a picture 300 high the scan starts at
    // row 200.
    for (int y = static_cast<int>(picture.height() * 2 / 3); y < picture.height() - static_cast<int>(2 * ratio); ++y) {
        for (int x = static_cast<int>(2 * ratio); x < picture.width() - static_cast<int>(2 * ratio); ++x) {
            dark += picture.pixelColor(x, y).name() == QStringLiteral("#0f0f0f") ? 1 : 0;
            ++all;
        }
    }
    EXPECT_LT(dark, all / 2) << dark << " of " << all << " pixels of the lower third are the empty background";
    about.hide();
}

// A list as the build writes it beside the program, of two components whose copyright files the test
// writes, the second with a homepage a description could hold that is no web address.
class CreditsTest : public ::testing::Test, public mainwindow_test::WithApp {
protected:
    // The files have to exist before a test builds a dialog, because the list is read at
    // construction. The zlib entry gathers the edge cases: no licences, angle brackets in the
    // summary and an address with another scheme.
    CreditsTest()
    {
        vexor::test::writeFile(folder.file("qt-copyright"), "Files: *\nLicense: LGPL-3 or GPL-2\n\nThe Qt text.\n");
        vexor::test::writeFile(folder.file("zlib-copyright"), "The zlib text.\n");
        const std::string list = "[{\"name\": \"qtbase-opensource-src\", \"summary\": \"Qt 5 core module\", "
                                 "\"homepage\": \"https://www.qt.io/developers/\", \"packages\": [\"libqt5core5a\"], "
                                 "\"licences\": [\"LGPL-3 or GPL-2\", \"BSD-3-clause\"], \"copyright\": \"" +
                                 folder.file("qt-copyright") +
                                 "\"}, {\"name\": \"zlib\", \"summary\": \"compression <library>\", "
                                 "\"homepage\": \"javascript:alert(1)\", \"packages\": [\"zlib1g\"], "
                                 "\"licences\": [], \"copyright\": \"" +
                                 folder.file("zlib-copyright") + "\"}]";
        vexor::test::writeFile(folder.file("credits.json"), list);
    }
    QString manifest() { return QString::fromStdString(folder.file("credits.json")); }

    vexor::test::TempDir folder;
};

// One page a listed component, named after it, with its summary and licences; its copyright text is read
// when its page is first shown, and an address that is no web address is no link.
TEST_F(CreditsTest, APageEachListedComponentWithItsLicencesAndItsCopyrightText)
{
    ufoCreditsDialog credits(nullptr, manifest());
    QToolBox* box = credits.form()->toolBox;
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("qtbase-opensource-src"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("zlib"));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(credits.form()->licenceLabels[0]->text(), QStringLiteral("License: LGPL-3 or GPL-2, BSD-3-clause"));
    EXPECT_EQ(credits.form()->licenceLabels[1]->text(), QStringLiteral("License: see the copyright text below"));
    EXPECT_EQ(credits.form()->texts[0]->toPlainText(),
              QStringLiteral("Files: *\nLicense: LGPL-3 or GPL-2\n\nThe Qt text.\n"));
    EXPECT_TRUE(credits.form()->texts[0]->isReadOnly());
    EXPECT_TRUE(credits.form()->texts[1]->toPlainText().isEmpty()) << "read when its page is shown";
    // Changing the current page is what triggers reading its file. The text was still empty one
    // line above, and page 0 had its text at once because it is the page shown first.
    box->setCurrentIndex(1);
    EXPECT_EQ(credits.form()->texts[1]->toPlainText(), QStringLiteral("The zlib text.\n"));
    // Both pages use the same object names for their labels, so the search starts from the page's
    // own widget and not from the dialog.
    const QLabel* qtLink = box->widget(0)->findChild<QLabel*>(QStringLiteral("homepage"));
    const QLabel* zlibLink = box->widget(1)->findChild<QLabel*>(QStringLiteral("homepage"));
    ASSERT_NE(qtLink, nullptr);
    ASSERT_NE(zlibLink, nullptr);
    EXPECT_TRUE(qtLink->text().contains(QStringLiteral("href=\"https://www.qt.io/developers/\"")));
    // A rejected address leaves the label empty, so it is not shown as plain text either.
    EXPECT_TRUE(zlibLink->text().isEmpty());
    const QLabel* summary = box->widget(1)->findChild<QLabel*>(QStringLiteral("summary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("compression <library>"));
    // Plain text format makes the label show the angle brackets. As rich text, the word between
    // them would be taken for a tag and vanish.
    EXPECT_EQ(summary->textFormat(), Qt::PlainText);
}

// Without the build's list the dialog says so on its one page instead of naming components of its own.
TEST_F(CreditsTest, WithoutTheListItsOnePageSaysWhy)
{
    const QString missing = QString::fromStdString(folder.file("none.json"));
    ufoCreditsDialog credits(nullptr, missing);
    // The page has to exist before widget(0) is used, as an empty tool box would return null.
    ASSERT_EQ(credits.form()->toolBox->count(), 1);
    const QLabel* summary = credits.form()->toolBox->widget(0)->findChild<QLabel*>(QStringLiteral("summary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("The list of components was not found: ") + missing);
    // This file exists but its JSON stops in the middle, so it takes the other path: found, yet
    // not readable. Its message is compared by its beginning only, since the rest depends on the
    // file and the error.
    vexor::test::writeFile(folder.file("broken.json"), "{\"name\": ");
    ufoCreditsDialog broken(nullptr, QString::fromStdString(folder.file("broken.json")));
    ASSERT_EQ(broken.form()->toolBox->count(), 1);
    EXPECT_TRUE(broken.form()
                    ->toolBox->widget(0)
                    ->findChild<QLabel*>(QStringLiteral("summary"))
                    ->text()
                    .startsWith(QStringLiteral("The list of components cannot be read: ")));
}

// The list the build wrote beside the client names what it links here: Qt, FFmpeg and OpenSSL, each with
// its copyright file, and none of the components of other systems' builds.
TEST_F(CreditsTest, TheBuildsListNamesWhatTheClientLinksOnThisSystem)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    ASSERT_NE(binary, nullptr) << "run by ctest, which names the build folder";
    const QString list = QString::fromUtf8(binary) + QStringLiteral("/bin/credits.json");
    QString error;
    const std::vector<CreditsComponent> components = readCreditsManifest(list, &error);
    // An empty list would make the loop below pass without checking anything, so it ends the test
    // and prints the reader's error.
    ASSERT_FALSE(components.empty()) << error.toStdString();
    std::vector<QString> names;
    for (const CreditsComponent& component : components) {
        names.push_back(component.name);
        EXPECT_TRUE(QFile::exists(component.copyrightFile)) << component.name.toStdString();
    }
    // The comparison is exact and case-sensitive. That is why boost is listed with its version
    // below, and Winpcap in two spellings.
    const auto listed = [&](const char* name) {
        return std::find(names.begin(), names.end(), QString::fromLatin1(name)) != names.end();
    };
    for (const char* linked : {"qtbase-opensource-src", "ffmpeg", "openssl", "boost1.74", "opencv", "curl"}) {
        EXPECT_TRUE(listed(linked)) << linked;
    }
    for (const char* foreign : {"Winpcap", "winpcap", "gsoap", "live555", "dlib", "zbar", "glew", "googletest"}) {
        EXPECT_FALSE(listed(foreign)) << foreign;
    }
    ufoCreditsDialog credits(nullptr, list);
    // Counting the pages ties the dialog to the reader: each component read from the file gets one
    // page, none merged or left out.
    EXPECT_EQ(credits.form()->toolBox->count(), static_cast<int>(components.size()));
}

TEST_F(CreditsTest, FramelessWithASizeGripAndCloseAccepts)
{
    ufoCreditsDialog credits(nullptr, manifest());
    credits.prepare();
    EXPECT_TRUE(credits.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(credits.minimumSize(), QSize(515, 400));
    EXPECT_NE(credits.form()->paResize->layout(), nullptr);
    credits.resize(800, 700);
    credits.show();
    const QImage picture = mainwindow_test::grab(credits);
    mainwindow_test::saveScreenshot(picture, "credits");
    credits.form()->btClose->click();
    // The value 1 is QDialog::Accepted, so the button accepts the dialog. Rejecting it would give
    // 0.
    EXPECT_EQ(credits.result(), 1);
}

}  // namespace

namespace {

// Prefixes every text of the listed contexts, so a test sees which texts were translated again.
class PrefixTranslator : public QTranslator {
public:
    explicit PrefixTranslator(std::vector<std::string> contexts) : contexts_(std::move(contexts)) {}
    // A translator without a loaded file counts as empty, and installTranslator then sends no
    // language change. Returning false is what makes the tests below work.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        for (const std::string& listed : contexts_) {
            if (listed == context) {
                return QStringLiteral("DE:") + QString::fromUtf8(sourceText);
            }
        }
        // A null string means that this translator has no entry, so Qt goes on to other
        // translators and at last to the source text. Contexts outside the list therefore stay as
        // they are.
        return QString();
    }

private:
    std::vector<std::string> contexts_;
};

TEST_F(CreditsTest, ALanguageChangeRetranslatesTitleCloseAndTheLicenceCaptions)
{
    ufoCreditsDialog credits(nullptr, manifest());
    PrefixTranslator translator({"ufoCreditsDialog"});
    // The dialog is built before the translator is installed. Its texts start in the source
    // language, and the prefix can come only from handling the language change.
    QCoreApplication::installTranslator(&translator);
    // The application posts the language change to its windows.
    QCoreApplication::processEvents();
    EXPECT_EQ(credits.windowTitle(), QStringLiteral("DE:Credits"));
    EXPECT_EQ(credits.form()->laTitleBar->text(), QStringLiteral("DE:Credits"));
    EXPECT_EQ(credits.form()->btClose->text(), QStringLiteral("DE:Close"));
    // Only the caption is translated. The licence names come from the list and have to be put in
    // again unchanged when the label is rebuilt.
    EXPECT_EQ(credits.form()->licenceLabels[0]->text(), QStringLiteral("DE:License: LGPL-3 or GPL-2, BSD-3-clause"));
    EXPECT_EQ(credits.form()->licenceLabels[1]->text(), QStringLiteral("DE:License: see the copyright text below"));
    // A component's name is its package's, never translated.
    EXPECT_EQ(credits.form()->toolBox->itemText(0), QStringLiteral("qtbase-opensource-src"));
    // A translator applies to the whole application, so it is taken out before other tests compare
    // source texts.
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(AboutPageTest, ALanguageChangeRetranslatesTheShownPage)
{
    TfoKovaAbout about;
    about.prepare();
    about.show();
    // The context is the form's name without the leading T of the class. The translator matches
    // contexts exactly, so with the class name no text would get the prefix.
    PrefixTranslator translator({"foKovaAbout"});
    QCoreApplication::installTranslator(&translator);
    // The application posts the language change to its windows.
    QCoreApplication::processEvents();
    EXPECT_EQ(about.form()->laVersion->text(), QStringLiteral("DE:Client version"));
    EXPECT_EQ(about.form()->btShowSystemInfo->text(), QStringLiteral("DE:System info"));
    EXPECT_EQ(about.form()->btShowCredits->text(), QStringLiteral("DE:Credits"));
    EXPECT_EQ(about.form()->userprofile->text(), QStringLiteral("DE:User Profile"));
    QCoreApplication::removeTranslator(&translator);
    about.hide();
}

}  // namespace
