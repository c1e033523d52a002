// The image export dialog: the destination rule (extension, browse, format switch, person sub-folder,
// the scheme's folder), the length and comment checks that together decide both save buttons, the crop
// selection and its mapping to picture pixels, the lift-privacy right, and a screenshot of the crop
// selector over the preview.
#include "client/export/image/image_export_dialog.h"
#include "client/export/video/export_user_scheme.h"

#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/widgets/pictures/custom_image.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "client/widgets/pictures/image_crop_selector.h"

#include "ui_image_export_dialog.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/files/file_functions.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/export/export_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using vms_common::kova_core_client::OperatorRights;

// One scheme table as the scheme service reads it: id, type, href, name, exportpath.
class ImageExportSchemes : public IUserSchemeService {
public:
    // A count rather than a flag, so a second subscribe without its unsubscribe would show as 2 in
    // SchemeFollowedOnlyWhileShown.
    void subscribe() override { ++subscribed; }
    void unsubscribe() override { --subscribed; }
    // Compares the id with the first column and returns the first match. An unknown id gives
    // rowCount(), one past the last row, and displayData() answers an invalid QVariant for that
    // index.
    int getUserSchemeIndex(const std::string& id) const override
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i][0] == id) {
                return static_cast<int>(i);
            }
        }
        return rowCount();
    }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    // The order here is the order of the strings in `rows`: a column added here also needs a
    // string in the rows and a higher bound in displayData().
    std::vector<std::string> columnNames() const override { return {"id", "type", "href", "name", "exportpath"}; }
    QVariant displayData(int row, int column) const override
    {
        // The column is checked against 5 and not against the row's own length, so a row put into
        // `rows` must hold five strings.
        if (row < 0 || row >= rowCount() || column < 0 || column >= 5) {
            return QVariant();
        }
        return QString::fromStdString(rows[static_cast<size_t>(row)][static_cast<size_t>(column)]);
    }
    // Tests replace the rows directly and nothing is signalled. The dialog hears of the new table
    // through the userScheme().onError() call that the tests make afterwards.
    std::vector<std::vector<std::string>> rows;
    int subscribed = 0;
};

// The client option for one scope.
class ImageExportPersonOption {
public:
    // The options belong to the one ClientEnvironment instance that the whole test process shares,
    // so the old value is read before the new one is written.
    explicit ImageExportPersonOption(bool on)
    {
        auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
        before_ = options.getBool(vms_common::kova_core_client::ClientOption::EnablePersonExportPath);
        options.setBool(vms_common::kova_core_client::ClientOption::EnablePersonExportPath, on);
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // the option does not leak into the tests after it.
    ~ImageExportPersonOption()
    {
        vms_common::kova_core_client::ClientEnvironment::instance().options.setBool(
            vms_common::kova_core_client::ClientOption::EnablePersonExportPath, before_);
    }

private:
    bool before_ = false;
};

// A single-colour picture comes through the lossy JPEG step almost unchanged, which lets the
// screenshot test look for its colour with a small tolerance.
vms_common::kova_core::TDatabaseImage imageExportPicture(int width, int height, QColor colour)
{
    const QByteArray jpeg = widgets_test::encodeImage(widgets_test::solidImage(width, height, colour), "JPEG");
    vms_common::kova_core::TDatabaseImage image;
    image.setJpegData(jpeg.constData(), jpeg.size());
    return image;
}

// The dialog as the controller prepares it, with the scheme "day" pointing at a folder of the test.
class ImageExportDialog : public ::testing::Test, public export_test::WithApp {
protected:
    // Some tests call this a second time to get a new dialog, for a clean state or after changing
    // an option that applyOptions() has to see. `persons` is not emptied by that.
    void SetUp() override
    {
        dialog = std::make_unique<TfoImageExportDlg>();
        dialog->personList = [this] { return &persons; };
        schemes = std::make_shared<ImageExportSchemes>();
        schemes->rows = {{"day", "userscheme", "/x/day", "day", "/srv/exports/"}};
        dialog->setUserSchemeService(schemes);
        dialog->applyOptions();
        dialog->reset();
        dialog->userSchemeId = "day";
        // With code 0 and this text the report stands for a loaded scheme table; from here the
        // destination folder is "/srv/exports/". The service, its rows and the scheme id have to
        // be in place before it.
        dialog->userScheme().onError(0, 1, "load model 'userscheme'");
    }
    Ui_foImageExportDlg& ui() { return *dialog->form(); }
    bool saveEnabled() { return ui().btSaveNormal->isEnabled() && ui().btSaveAndOpen->isEnabled(); }
    // Not the opposite of saveEnabled(): with one button on and the other off both answer false,
    // so a test that asks both also notices buttons that disagree.
    bool saveDisabled() { return !ui().btSaveNormal->isEnabled() && !ui().btSaveAndOpen->isEnabled(); }

    // Declared before `dialog` and so destroyed after it, because the dialog's personList callback
    // hands out this member's address.
    vms_common::kova_core::TPersonList persons{true};
    std::shared_ptr<ImageExportSchemes> schemes;
    std::unique_ptr<TfoImageExportDlg> dialog;
};

// A row fills either `browsed` or `proposed` and leaves the other null; the loop picks its way of
// naming the file by that.
struct ImageExportNameCase {
    const char* what;
    int format;  // 0 PDF, 1 JPEG
    const char* browsed;  // the save-file dialog's answer; null: the controller's proposed name
    const char* proposed;
    const char* folder;
    const char* fileName;
};

TEST_F(ImageExportDialog, DestinationRuleTable)
{
    // Only the part after the last dot is exchanged: "a.b.pdf" loses ".pdf", keeps "a.b" and gets
    // ".pdf" again, while "snap" has nothing to lose and becomes "snap.jpeg". The first row's
    // folder comes from the scheme "day".
    const ImageExportNameCase cases[] = {
        {"proposed name", 0, nullptr, "Gate 3_20240501_080509.pdf", "/srv/exports", "Gate 3_20240501_080509.pdf"},
        {"browsed name gets the format's extension", 0, "/tmp/pick/x.txt", nullptr, "/tmp/pick", "x.pdf"},
        {"only the last dot part goes", 0, "/tmp/pick/a.b.pdf", nullptr, "/tmp/pick", "a.b.pdf"},
        {"browsed in JPEG", 1, "/tmp/pick/x.txt", nullptr, "/tmp/pick", "x.jpeg"},
        {"name without a dot", 1, "/tmp/pick/snap", nullptr, "/tmp/pick", "snap.jpeg"},
    };
    for (const ImageExportNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for the row, so that neither the format nor the folder browsed to in the
        // row before carries over.
        SetUp();
        ui().cbExportType->setCurrentIndex(c.format);
        if (c.browsed != nullptr) {
            QString filter;
            // The callback refers to `filter` and to the row `c`, so the click that runs it has to
            // stay inside this block.
            dialog->chooseFile = [&](QWidget*, const QString&, const QString& f) {
                filter = f;
                return QString::fromUtf8(c.browsed);
            };
            // click() runs the handler before it returns, so `filter` and the path fields are
            // already set on the next line.
            ui().btChangeFilename->click();
            EXPECT_EQ(filter, c.format == 1 ? "JPEG (.jpeg)" : "PDF (.pdf)");
        } else {
            dialog->setFileName(QString::fromUtf8(c.proposed));
        }
        EXPECT_EQ(ui().edFilePath->text().toStdString(), c.folder);
        EXPECT_EQ(ui().edFileName->text().toStdString(), c.fileName);
        EXPECT_EQ(dialog->destinationPath.toStdString(), std::string(c.folder) + "/" + c.fileName);
    }
}

TEST_F(ImageExportDialog, FormatSwitchRenamesInTheSameFolderAndShowsItsPage)
{
    // Switching there and back must end at the name it began with, so the extension is replaced
    // and not appended.
    dialog->setFileName(QStringLiteral("Cam 1_20240101_120000.pdf"));
    ui().cbExportType->setCurrentIndex(1);
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/Cam 1_20240101_120000.jpeg");
    EXPECT_EQ(ui().stackedWidget->currentWidget(), ui().pgJpeg);
    ui().cbExportType->setCurrentIndex(0);
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/Cam 1_20240101_120000.pdf");
    EXPECT_EQ(ui().stackedWidget->currentWidget(), ui().pgPdf);
}

TEST_F(ImageExportDialog, CancelledBrowseChangesNothing)
{
    dialog->setFileName(QStringLiteral("a.pdf"));
    // An empty string is what Qt's file dialogs return when the user cancels.
    dialog->chooseFile = [](QWidget*, const QString&, const QString&) { return QString(); };
    ui().btChangeFilename->click();
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/a.pdf");
}

TEST_F(ImageExportDialog, LengthLimitCountsUtf16UnitsOfFolderAndName)
{
    // The limit is 250 units: a folder of 245 and the name's 5 just fit, 246 and 5 make 251 and do
    // not. With "ü" the folder of 245 units takes 489 bytes and must still fit, so a check that
    // counted bytes would fail here.
    struct LengthCase {
        int folderLength;  // with its leading "/"
        const char* letter;
        bool fits;
    };
    // "n.pdf" is 5 units; the separator is not counted. "ü" is one unit and two bytes.
    const LengthCase cases[] = {{245, "a", true}, {246, "a", false}, {245, "\xC3\xBC", true}, {246, "\xC3\xBC", false}};
    // The cases share one dialog and alternate between fitting and not fitting, so the warning and
    // the buttons also have to recover after a path that was too long.
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.folderLength) + c.letter);
        QString folder = QStringLiteral("/");
        // QString::size() counts UTF-16 units and includes the leading "/", so a length of 245
        // means 244 letters.
        while (folder.size() < c.folderLength) {
            folder += QString::fromUtf8(c.letter);
        }
        dialog->chooseFile = [&](QWidget*, const QString&, const QString&) { return folder + "/n.pdf"; };
        ui().btChangeFilename->click();
        ASSERT_EQ(ui().edFilePath->text(), folder);
        // The dialog is not shown in this test, so isVisible() would be false in every case.
        // isVisibleTo() tells whether the label would appear if the dialog were shown.
        EXPECT_EQ(ui().laWarning->isVisibleTo(dialog.get()), !c.fits);
        EXPECT_EQ(saveEnabled(), c.fits);
        EXPECT_EQ(saveDisabled(), !c.fits);
    }
    EXPECT_EQ(ui().laWarning->text(), "Destination Path Too Long. Please shorten the devicename/filename");
}

TEST_F(ImageExportDialog, CommentCounterAndPathCheckDecideTogether)
{
    EXPECT_EQ(ui().laCharacterLimit->text(), "0/500");
    struct CommentCase {
        int lines;  // 0: an emptied text
        const char* counter;
        bool red;
    };
    // Up to twelve lines the counter shows the lines used; at thirteen it shows what is left, 12 -
    // 13 = -1, and turns red. An emptied text still counts as one line, unlike the untouched
    // dialog's "0/500" above.
    const CommentCase cases[] = {{12, "(12/12)", false}, {13, "(-1/12)", true}, {0, "(1/12)", false}};
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.counter);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i) {
            lines << QStringLiteral("line %1").arg(i);
        }
        // Going through a one-line text gives each case the same passing start, so the red state
        // left by thirteen lines cannot be mistaken for the next case's result.
        ui().meComments->setPlainText(QStringLiteral("x"));
        ui().meComments->setPlainText(lines.join('\n'));
        EXPECT_EQ(ui().laCharacterLimit->text().toStdString(), c.counter);
        EXPECT_EQ(ui().laCharacterLimit->palette().color(QPalette::WindowText),
                  c.red ? QColor(Qt::red) : QColor(Qt::gray));
        EXPECT_EQ(saveEnabled(), !c.red);
    }

    // Thirteen lines keep both buttons off even when a (passing) path check runs after them.
    QStringList thirteen;
    // Thirteen letters and twelve line breaks are 25 characters, so it is the number of lines that
    // fails here and not the length of the text.
    for (int i = 0; i < 13; ++i) {
        thirteen << QStringLiteral("l");
    }
    ui().meComments->setPlainText(thirteen.join('\n'));
    dialog->setFileName(QStringLiteral("short.pdf"));
    EXPECT_TRUE(saveDisabled());
    // And a path over the limit keeps them off when a passing comment check runs after it.
    ui().meComments->setPlainText(QStringLiteral("fine"));
    // Both checks pass at this point, since "short.pdf" is still the file name. That makes the
    // long name below the one cause of the buttons going off again.
    EXPECT_TRUE(saveEnabled());
    // The name has 264 units and "/srv/exports" another 12, which makes 276 against the limit of
    // 250.
    dialog->setFileName(QString(260, QLatin1Char('n')) + ".pdf");
    ui().meComments->setPlainText(QStringLiteral("still fine"));
    EXPECT_TRUE(saveDisabled());
}

TEST_F(ImageExportDialog, SchemeFolderAndItsFallbacks)
{
    const std::string documents = kova::GetSpecialFolder(kova::SpecialFolderDocuments);
    const std::string home = kova::GetSpecialFolder(kova::SpecialFolderProfile);
    struct SchemeCase {
        const char* what;
        const char* id;
        const char* exportPath;  // of scheme "day"
        std::string base;
    };
    // The ".." parts are dropped and not resolved: "/srv/x/../../etc/" stays below its start as
    // "/srv/x/etc/", where resolving it would lead to "/etc/". An id without a row and an empty
    // export path both end in the documents folder.
    const SchemeCase cases[] = {
        {"profile placeholder", "day", "%userprofile%/Documents/", home + "Documents/"},
        {"plain folder", "day", "/srv/x/", "/srv/x/"},
        {"climbing folder", "day", "/srv/x/../../etc/", "/srv/x/etc/"},
        {"no id, no row", "", "/srv/x/", documents},
        {"id without a row", "night", "/srv/x/", documents},
        {"empty folder", "day", "", documents},
    };
    // The table holds the row "day" in each case; for "" and "night" the service answers index 1,
    // one past that row.
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE(c.what);
        schemes->rows = {{"day", "userscheme", "/x/day", "day", c.exportPath}};
        dialog->userSchemeId = c.id;
        // The rows and the id are set first because this report is what makes the dialog take its
        // folder from them.
        dialog->userScheme().onError(0, 1, "load model 'userscheme'");
        EXPECT_EQ(dialog->destinationFolder(), c.base);
    }
    // Other reports leave the folder alone.
    schemes->rows = {{"day", "userscheme", "/x/day", "day", "/srv/other/"}};
    // The expected folder below is the one left by the table's last case, the empty export path. A
    // case added at the end of the table changes what this part has to expect.
    dialog->userSchemeId = "day";
    dialog->userScheme().onError(1, 1, "connection refused");
    EXPECT_EQ(dialog->destinationFolder(), documents);
}

TEST_F(ImageExportDialog, BeforeAnySchemeTheFileGoesToTheDocumentsFolder)
{
    TfoImageExportDlg fresh;
    fresh.applyOptions();
    fresh.setFileName(QStringLiteral("Cam_20240101_120000.pdf"));
    // cleanPath() removes the trailing separator that the special folder comes with, so the "/"
    // added in the comparison is the only one.
    const std::string documents =
        QDir::cleanPath(QString::fromStdString(kova::GetSpecialFolder(kova::SpecialFolderDocuments))).toStdString();
    EXPECT_EQ(fresh.destinationPath.toStdString(), documents + "/Cam_20240101_120000.pdf");
}

TEST_F(ImageExportDialog, PersonSubFolderIsAddedOnceAcrossSaves)
{
    ImageExportPersonOption option(true);
    // The dialog from the fixture's own SetUp() was prepared before the option was switched on;
    // this second one runs applyOptions() with it set.
    SetUp();
    for (const char* text : {"1;Ann;Lee;;;;;;;;;;R12;;;;", "2;Bob;Ray;;;;;;;;;;../up;;;;"}) {
        auto* person = new vms_common::kova_core::TPerson();
        person->fromText(text);
        persons.Add(person);
    }
    // The persons were added after SetUp() had reset the dialog, so the box has to be filled
    // again. It then has three entries: "-" and the two persons.
    dialog->reset();
    ASSERT_EQ(ui().cbPersonList->count(), 3);
    EXPECT_EQ(ui().cbPersonList->itemText(1), "R12, Ann Lee");
    EXPECT_EQ(ui().cbPersonList->currentIndex(), 0);
    dialog->setFileName(QStringLiteral("Gate_20240501_080509.pdf"));

    // Checked with "-": no sub-folder.
    ui().cxPersonExportPath->click();
    EXPECT_TRUE(ui().cbPersonList->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/Gate_20240501_080509.pdf");

    ui().cbPersonList->setCurrentIndex(1);
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/R12/Gate_20240501_080509.pdf");
    // Two saves in a row must leave the path as it is; a sub-folder added at each save would give
    // "/srv/exports/R12/R12/".
    ui().btSaveNormal->click();
    ui().btSaveAndOpen->click();
    EXPECT_TRUE(dialog->openAfterSave);
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/R12/Gate_20240501_080509.pdf");
    EXPECT_EQ(dialog->personExportPath(), "R12");

    // A reference from the database is a single safe name.
    ui().cbPersonList->setCurrentIndex(2);
    // The second person's reference is "../up". Its climbing part goes, and the file stays one
    // folder below the scheme's folder.
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/up/Gate_20240501_080509.pdf");

    // The person stays selected in the box, so it is the check box alone that takes the sub-folder
    // out of the path.
    ui().cxPersonExportPath->click();
    EXPECT_FALSE(ui().cbPersonList->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/Gate_20240501_080509.pdf");
}

TEST_F(ImageExportDialog, WithoutTheOptionNoPersonFolder)
{
    ImageExportPersonOption option(false);
    SetUp();
    auto* person = new vms_common::kova_core::TPerson();
    person->fromText("1;Ann;Lee;;;;;;;;;;R12;;;;");
    persons.Add(person);
    dialog->reset();
    EXPECT_FALSE(ui().cxPersonExportPath->isVisibleTo(dialog.get()));
    // The hidden box is checked and a person chosen from code, to show that the option itself
    // decides and not just the box being out of the user's reach.
    ui().cxPersonExportPath->setChecked(true);
    ui().cbPersonList->setCurrentIndex(1);
    dialog->setFileName(QStringLiteral("a.pdf"));
    EXPECT_EQ(dialog->destinationPath.toStdString(), "/srv/exports/a.pdf");
}

TEST_F(ImageExportDialog, QualityAndResetKeepsTheChoices)
{
    ui().cbExportType->setCurrentIndex(1);
    ui().hsQuality->setValue(1);
    EXPECT_EQ(dialog->quality, 1);
    EXPECT_EQ(ui().laQualityNumber->text(), "1%");
    ui().cxIncludePrePostImages->setChecked(true);
    ui().meComments->setPlainText("note");
    dialog->openAfterSave = true;
    // The format and the quality outlast a reset and serve the next export; the pre/post images
    // choice, the comment and openAfterSave start afresh.
    dialog->reset();
    EXPECT_EQ(dialog->exportType(), 1);
    EXPECT_EQ(dialog->quality, 1);
    EXPECT_FALSE(dialog->includePrePostImages());
    EXPECT_FALSE(dialog->openAfterSave);
    EXPECT_EQ(dialog->comments(), "");
}

TEST_F(ImageExportDialog, CommentsAreUtf8Lines)
{
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // and the "d" of "Süd" is one.
    ui().meComments->setPlainText(QString::fromUtf8("Kamera S\xC3\xBC"
                                                    "d\nzweite Zeile"));
    EXPECT_EQ(dialog->comments(), "Kamera S\xC3\xBC"
                                  "d\nzweite Zeile");
}

TEST_F(ImageExportDialog, EventRowsFollowTheType)
{
    // An empty type hides the name's row as well as its own.
    dialog->setEventType("");
    EXPECT_FALSE(ui().laEventTypeValue->isVisibleTo(dialog.get()));
    EXPECT_FALSE(ui().laEventNameValue->isVisibleTo(dialog.get()));
    dialog->setEventType("QuiroRule2");
    dialog->setEventValue("person");
    EXPECT_TRUE(ui().laEventTypeValue->isVisibleTo(dialog.get()));
    EXPECT_EQ(ui().laEventTypeValue->text(), "QuiroRule2");
    EXPECT_EQ(ui().laEventNameValue->text(), "person");
}

// Picture 400 x 200 shown at 200 x 100 (the label is two pixels larger each way).
class ImageExportCrop : public ImageExportDialog {
protected:
    // A failed ASSERT in SetUp() makes gtest skip the test body, so the crop tests can rely on
    // `label` and on the factor of 2 between shown and real pixels.
    void SetUp() override
    {
        ImageExportDialog::SetUp();
        label = dialog->preview().label();
        ASSERT_NE(label, nullptr);
        // The size is fixed before the picture is set, which makes the scaling independent of the
        // layout and the fonts of the machine.
        label->setFixedSize(202, 102);
        dialog->setImage(imageExportPicture(400, 200, QColor(128, 128, 128)));
        ASSERT_EQ(label->shownSize(), QSize(200, 100));
    }
    // Belongs to the dialog; a further SetUp() replaces the dialog and fetches this pointer anew.
    QCustomImage* label = nullptr;
};

TEST_F(ImageExportCrop, FirstSelectionInsetAndHalfSizeMapping)
{
    // The selector does not exist until cropping is first switched on, so callers have to expect
    // null here.
    EXPECT_EQ(dialog->cropSelector(), nullptr);
    ui().pbCropImage->click();
    ASSERT_TRUE(dialog->isCropEnabled());
    ImageCropSelector* selector = dialog->cropSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->geometry(), label->pictureRect());
    // A QRect built from two points includes both corners: 10 to 189 is 180 wide and 10 to 89 is
    // 80 high, an inset of 10 on each side of the 200 x 100 picture.
    EXPECT_EQ(selector->cropRect, QRect(QPoint(10, 10), QPoint(189, 89)));
    // 180 x 80 shown pixels at factor 2.
    EXPECT_EQ(dialog->cropRect(), QRect(20, 20, 360, 160));

    // Press and drag over the preview replace the selection.
    const QPoint origin = selector->pos();
    // The mouse events go to the label, so the selector's position is added to reach picture
    // coordinates. The drag runs from the lower right to the upper left, and the selection must
    // still come out with its corners in order: 100 x 50 shown pixels, 200 x 100 in the picture.
    widgets_test::press(label, origin + QPoint(109, 69));
    widgets_test::move(label, origin + QPoint(10, 20), Qt::LeftButton);
    widgets_test::release(label, origin + QPoint(10, 20));
    EXPECT_EQ(selector->cropRect, QRect(QPoint(10, 20), QPoint(109, 69)));
    EXPECT_EQ(dialog->cropRect(), QRect(20, 40, 200, 100));

    // Off hides the selector and leaves the preview's mouse alone; on again shows the same selection.
    ui().pbCropImage->click();
    EXPECT_FALSE(selector->isVisibleTo(label));
    widgets_test::press(label, origin + QPoint(1, 1));
    widgets_test::move(label, origin + QPoint(50, 50), Qt::LeftButton);
    ui().pbCropImage->click();
    EXPECT_TRUE(selector->isVisibleTo(label));
    // The selector is hidden and shown again rather than rebuilt, which is how the selection
    // survives the switch.
    EXPECT_EQ(dialog->cropSelector(), selector);
    EXPECT_EQ(dialog->cropRect(), QRect(20, 40, 200, 100));
}

TEST_F(ImageExportCrop, TallPictureUsesTheWidthFactor)
{
    // 100 x 400 shown at 25 x 100: whole-number quotients 4 and 4, so the height's factor (4).
    dialog->setImage(imageExportPicture(100, 400, QColor(90, 90, 90)));
    // The height limits the scaling: 400 goes into 100 at a factor of 4, and the width follows
    // with 100 / 4 = 25.
    ASSERT_EQ(label->shownSize(), QSize(25, 100));
    ui().pbCropImage->click();
    // Columns 2 to 11 and rows 3 to 22 are 10 x 20 shown pixels; times 4 that is 40 x 80, starting
    // at (8, 12).
    dialog->cropSelector()->cropRect = QRect(QPoint(2, 3), QPoint(11, 22));
    EXPECT_EQ(dialog->cropRect(), QRect(8, 12, 40, 80));
}

TEST_F(ImageExportDialog, LiftPrivacyMaskFollowsTheRight)
{
    int requests = 0;
    dialog->liftPrivacyMaskChanged = [&] { ++requests; };
    // A run that ends at once: the box's state is decided when the dialog starts.
    auto runOnce = [&] {
        // execDialog() blocks in its own event loop, so the closing call is queued beforehand and
        // delivered once that loop runs. Called directly it would come before the dialog had
        // started.
        QMetaObject::invokeMethod(
            dialog.get(), [&] { dialog->done(0); }, Qt::QueuedConnection);
        EXPECT_FALSE(dialog->execDialog());
    };
    // Checked first, so that the run without the right has to clear the box as well as disable it.
    ui().cbLiftPrivacyMask->setChecked(true);
    dialog->setUserSettings(OperatorRights("", "", 0));
    runOnce();
    EXPECT_FALSE(ui().cbLiftPrivacyMask->isEnabled());
    EXPECT_FALSE(dialog->liftPrivacyMask());

    dialog->setUserSettings(OperatorRights("[LiftPrivacyMask]\r\nx=1\r\n", "", 0));
    runOnce();
    EXPECT_TRUE(ui().cbLiftPrivacyMask->isEnabled());
    ui().cbLiftPrivacyMask->click();
    EXPECT_TRUE(dialog->liftPrivacyMask());
    ui().cbLiftPrivacyMask->click();
    EXPECT_FALSE(dialog->liftPrivacyMask());
    // The two clicks are the only changes reported; neither setChecked() above nor the clearing at
    // the start of a run counts.
    EXPECT_EQ(requests, 2);
}

TEST_F(ImageExportDialog, SchemeFollowedOnlyWhileShown)
{
    ASSERT_TRUE(export_test::showAndWait(*dialog));
    EXPECT_EQ(schemes->subscribed, 1);
    dialog->hide();
    EXPECT_EQ(schemes->subscribed, 0);
}

class ImageExportDialogScreenshot : public ::testing::Test, public export_test::WithApp {};

TEST_F(ImageExportDialogScreenshot, CropSelectorDarkensOutsideTheSelection)
{
    // This dialog gets no scheme service and no person list, since the test is about painting
    // alone.
    TfoImageExportDlg dialog;
    dialog.applyOptions();
    dialog.reset();
    dialog.setCameraName("Gate 3");
    dialog.setServerName("Recorder North");
    dialog.setOperatorName("op1");
    dialog.setImage(imageExportPicture(640, 360, QColor(240, 240, 240)));
    ASSERT_TRUE(export_test::showAndWait(dialog));
    dialog.form()->pbCropImage->click();
    ImageCropSelector* selector = dialog.cropSelector();
    ASSERT_NE(selector, nullptr);
    selector->cropRect = QRect(QPoint(60, 40), QPoint(159, 119));
    // Assigning cropRect directly does not repaint the selector, so the new selection has to be
    // painted before the window's pixels are read.
    selector->update();
    dialog.repaint();
    QApplication::processEvents();
    const QImage shot = export_test::windowPixels(dialog);
    ASSERT_FALSE(shot.isNull());
    export_test::saveScreenshot(shot, "image_export_crop");

    const QRect area = export_test::areaIn(dialog, *selector);
    // The selection spans (60, 40) to (159, 119). This sample keeps ten pixels away from each of
    // its edges, so the outline does not disturb the count.
    const QRect inside(area.topLeft() + QPoint(70, 50), QSize(80, 60));
    const QRect outside(area.topLeft() + QPoint(2, 2), QSize(40, 30));
    // The rectangles are in logical pixels and the screenshot in device pixels, so areas grow with
    // the square of the ratio and the length of a line with the ratio itself.
    const double ratio = shot.devicePixelRatio();
    const int insidePixels = static_cast<int>(inside.width() * inside.height() * ratio * ratio);
    // The picture stays bright inside the selection and is darkened (alpha 200 of black) outside it.
    EXPECT_GT(export_test::pixelsNear(shot, inside, QColor(240, 240, 240), 20), insidePixels * 9 / 10);
    // Black at alpha 200 leaves 55/255 of the picture's brightness: 240 * 55 / 255 is about 52.
    EXPECT_GT(export_test::pixelsNear(shot, outside, QColor(52, 52, 52), 20),
              static_cast<int>(outside.width() * outside.height() * ratio * ratio * 0.9));
    // The outline in #c3ce1a along the selection's top edge.
    const QRect edge(area.topLeft() + QPoint(70, 39), QSize(60, 2));
    // The sample is two rows high, around the selection's top at y = 40, and 60 pixels wide. Half
    // of one row in the outline's colour is enough.
    EXPECT_GT(export_test::pixelsNear(shot, edge, QColor(0xc3, 0xce, 0x1a), 40), static_cast<int>(30 * ratio));
}

}  // namespace
