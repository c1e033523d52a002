// The map image list and detail views of the map editor over the controllers filled from
// tests/data/maps/gen2.ini (one panel with the hall map, its home map, and the store map), with a map
// image of another panel beside them. Files are chosen through the views' chooser seams from pictures the
// test writes into a folder of its own; uploads are recorded from the map image controller's hook.
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/editor/map_panel_image_detail_view.h"
#include "client/maps/editor/map_panel_image_list_view.h"
#include "client/maps/editor/map_panel_image_view.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/views/config/abstract_base_model.h"
#include "common/base/streams/memory_stream.h"
#include "tests/maps/maps_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first three uids must name records that gen2.ini puts in the controllers. The two for the
// other panel exist nowhere but in the record that SetUp appends.
const QString kDetailPanel = QStringLiteral("Y29udHJvbC1wYW5lbC0wMQ==");
const QString kDetailHall = QStringLiteral("aGFsbC1tYXAtdWlkLTAwMQ==");
const QString kDetailStore = QStringLiteral("c3RvcmUtbWFwLXVpZC0wMg==");
const QString kDetailOtherPanel = QStringLiteral("b3RoZXItcGFuZWwtMDAwMDE=");
const QString kDetailOtherMap = QStringLiteral("b3RoZXItbWFwLXVpZC0wMDE=");

// The controllers are shared by the whole test program, so SetUp fills them and TearDown empties
// them. Views are locals of the test bodies and are gone before TearDown runs.
class MapImageDetailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        maps_test::app();
        vms_common::config::LayoutConfigSet set;
        set.readIni(maps_test::fixture("gen2.ini"));
        maps_test::loadControllers(set);
        // The home map of another panel, which nothing here may touch.
        auto other = std::make_shared<vms_common::config::MapImageConfig>();
        other->uid.value = kDetailOtherMap.toStdString();
        other->parentUid.value = kDetailOtherPanel.toStdString();
        other->name.value = "Other";
        other->isHome.value = true;
        // Appended straight to the model after the ini is loaded, so row counts taken later
        // include this record, while a view filtered to kDetailPanel should not list it.
        maps_test::mapImages().configModel()->append(other);
        // A missing stream is recorded as size 0, which keeps both vectors the same length:
        // uploadSizes[i] belongs to uploads[i].
        maps_test::mapImages().imageUploadHook = [this](const std::string& file, TRyxMemoryStream* bytes) {
            uploads.push_back(file);
            uploadSizes.push_back(bytes != nullptr ? bytes->size() : 0);
        };
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder for its pictures.
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // The hook holds this fixture's address and the controller outlives the fixture, so it is
        // dropped here; a later upload would otherwise write into a destroyed object.
        maps_test::mapImages().imageUploadHook = nullptr;
        maps_test::clearControllers();
    }

    // A picture file below the test's folder; its path.
    QString picture(const QString& relative)
    {
        const QString path = folder.path() + QLatin1Char('/') + relative;
        // The relative name may contain folders: for "sub/a.png" the folder "sub" is created
        // first, as saving an image does not create it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and this method
        // returns the path.
        EXPECT_TRUE(widgets_test::solidImage(16, 12, Qt::blue).save(path, "PNG"));
        return path;
    }
    template <typename View>
    void bind(View& view)
    {
        // Filter and panel are set before the controller is attached, so the view already knows
        // which rows are its own when it gets the model.
        view.filterByParent = true;
        view.setParentUid(kDetailPanel);
        view.setConfigCtrl(&maps_test::mapImages());
    }
    // The false argument reads the configuration value; true would read the status, where zoom and
    // scroll are kept.
    bool isHome(const QString& uid) const { return maps_test::mapImages().data(uid, "IsHome", false).toBool(); }
    QString nameOf(const QString& uid) const { return maps_test::mapImages().data(uid, "Name", false).toString(); }

    // gtest builds a new fixture for each test, so pictures of the same name in two tests never
    // meet. The folder is deleted with the fixture.
    QTemporaryDir folder;
    std::vector<std::string> uploads;
    std::vector<uint64_t> uploadSizes;
};

TEST_F(MapImageDetailTest, AddingThreeFilesNamesThemUniquelyAndMakesTheLastCurrent)
{
    MapPanelImageListView list;
    bind(list);
    list.init();
    MapPanelImageView images;
    bind(images);
    std::vector<std::string> requests;
    images.imageFileRequested = [&](const std::string& file) { requests.push_back(file); };
    // Connects the two views as an owner would: a new current map in the list becomes the current
    // one in the image view. Registered before the first setCurrentUid, so the store map goes
    // through it too.
    list.addCurrentUidCallback([&](const QString& uid) { images.setCurrentUid(uid); });
    list.setCurrentUid(kDetailStore);
    // Drops what selecting the store map asked for, so that the check at the end counts nothing
    // but the effect of adding.
    requests.clear();

    // The first and third files share the name a.png but lie in different folders, which forces
    // the clash of names.
    const QStringList paths = {picture(QStringLiteral("a.png")), picture(QStringLiteral("b.png")),
                               picture(QStringLiteral("sub/a.png"))};
    list.chooseFiles = [&](QWidget*, const QString& caption, const QString& start, const QString& filter) {
        EXPECT_EQ(caption, QStringLiteral("Open Images"));
        EXPECT_EQ(start, QStringLiteral("/home/"));
        EXPECT_EQ(filter, QStringLiteral("Image Files (*.png *.jpg *.bmp)"));
        return paths;
    };
    list.findChild<QPushButton*>(QStringLiteral("add"))->click();

    std::vector<QString> names;
    // The two maps from the ini are entered as blanks: their place in the order counts here, not
    // their names. The other panel's map is no child of kDetailPanel and must not show up.
    for (const QModelIndex& uid : maps_test::mapImages().childIndexes(kDetailPanel, false)) {
        names.push_back(uid.data().toString() == kDetailHall || uid.data().toString() == kDetailStore
                            ? QString()
                            : nameOf(uid.data().toString()));
    }
    EXPECT_EQ(names, (std::vector<QString>{QString(), QString(), QStringLiteral("a"), QStringLiteral("b"),
                                           QStringLiteral("a(2)")}));
    // The map's name is made unique but its file name is not: the third map is called "a(2)" and
    // its File is still "a.png", the same as the first one's.
    EXPECT_EQ(nameOf(list.currentUid()), QStringLiteral("a(2)"));
    EXPECT_EQ(maps_test::mapImages().data(list.currentUid(), "File", false).toString(), QStringLiteral("a.png"));
    EXPECT_EQ(uploads, (std::vector<std::string>{"a.png", "b.png", "a.png"}));
    EXPECT_GT(uploadSizes[0], 0U);
    // The panel's image view follows and asks for the third one's picture.
    EXPECT_EQ(images.currentImageFile, QStringLiteral("a.png"));
    // One request for three added files: had the view followed them one by one, "a.png" and
    // "b.png" would come before this entry.
    EXPECT_EQ(requests, std::vector<std::string>{"a.png"});
}

TEST_F(MapImageDetailTest, ACancelledOrRefusedChoiceAddsNothing)
{
    MapPanelImageListView list;
    bind(list);
    list.init();
    list.setCurrentUid(kDetailStore);
    // Counts the maps of all panels, so a row added under a wrong parent would be noticed as well.
    const int before = maps_test::mapImages().configModel()->rowCount();
    QStringList chosen;
    // The list is captured by reference: it is empty for the first call, as after a cancelled
    // dialog, and filled for the second.
    list.chooseFiles = [&](QWidget*, const QString&, const QString&, const QString&) { return chosen; };
    list.on_add_clicked();
    // A name the owner could not keep in its image folder.
    chosen = QStringList{picture(QStringLiteral("back\\slash.png")), QString()};
    // Both entries must be refused, the name with a backslash and the empty path. On Linux a
    // backslash is an ordinary character in a file name, so the picture can really exist.
    list.on_add_clicked();
    EXPECT_EQ(maps_test::mapImages().configModel()->rowCount(), before);
    EXPECT_TRUE(uploads.empty());
    EXPECT_EQ(list.currentUid(), kDetailStore);
}

TEST_F(MapImageDetailTest, TheHomeFlagIsExclusiveWithinThePanel)
{
    MapPanelImageDetailView details;
    bind(details);
    details.setCurrentUid(kDetailStore);
    auto* home = details.findChild<QCheckBox*>(QStringLiteral("cbIsHome"));
    ASSERT_TRUE(home->isEnabled());
    EXPECT_FALSE(home->isChecked());
    // Shown first so that the layout has given the check box its height, from which the click
    // point is worked out.
    details.show();
    // A check box reacts on its indicator and text, not on its full width, so the click goes 8
    // pixels from the left edge instead of into the middle.
    QTest::mouseClick(home, Qt::LeftButton, Qt::NoModifier, QPoint(8, home->height() / 2));
    EXPECT_TRUE(isHome(kDetailStore));
    // Setting the store map clears the hall map in the same click, and the search for the old home
    // map stops at the panel's border.
    EXPECT_FALSE(isHome(kDetailHall));
    EXPECT_TRUE(isHome(kDetailOtherMap));
    // Unchecking leaves the panel without a home map.
    QTest::mouseClick(home, Qt::LeftButton, Qt::NoModifier, QPoint(8, home->height() / 2));
    EXPECT_FALSE(isHome(kDetailStore));
    EXPECT_FALSE(isHome(kDetailHall));
    EXPECT_TRUE(isHome(kDetailOtherMap));
}

// With no map image current there is no panel: the flag is off and a click changes no panel's home map
// (an empty panel would select the map images of every panel).
TEST_F(MapImageDetailTest, WithoutACurrentMapTheHomeFlagDoesNothing)
{
    MapPanelImageDetailView details;
    bind(details);
    // "-" is the uid that stands for no map.
    details.setCurrentUid(QStringLiteral("-"));
    EXPECT_FALSE(details.findChild<QCheckBox*>(QStringLiteral("cbIsHome"))->isEnabled());
    // The slot is called directly because a disabled check box ignores clicks. Both values are
    // tried, as setting and clearing may take different paths.
    details.on_cbIsHome_clicked(false);
    details.on_cbIsHome_clicked(true);
    EXPECT_TRUE(isHome(kDetailHall));
    EXPECT_FALSE(isHome(kDetailStore));
    EXPECT_TRUE(isHome(kDetailOtherMap));
}

TEST_F(MapImageDetailTest, TheNameFollowsTypingAndTheFileOnlyTheChooser)
{
    MapPanelImageDetailView details;
    bind(details);
    MapPanelImageView images;
    bind(images);
    std::vector<std::string> requests;
    images.imageFileRequested = [&](const std::string& file) { requests.push_back(file); };
    // Both views are put on the hall map, so a file chosen in the details has to reach the image
    // view through the controller; nothing else connects the two here.
    images.setCurrentUid(kDetailHall);
    details.setCurrentUid(kDetailHall);
    details.show();
    auto* name = details.findChild<QLineEdit*>(QStringLiteral("edMapName"));
    auto* file = details.findChild<QLineEdit*>(QStringLiteral("edMapFile"));
    EXPECT_EQ(name->text(), QStringLiteral("Hall"));
    EXPECT_EQ(file->text(), QStringLiteral("hall.png"));
    EXPECT_TRUE(file->isReadOnly());
    name->setFocus();
    // End moves the cursor behind "Hall" and drops a selection, so the typed X is appended and
    // replaces nothing.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClick(name, 'X');
    // Checked between two keys, without Enter or a change of focus, so the name must be stored on
    // typing and not when editing ends.
    EXPECT_EQ(nameOf(kDetailHall), QStringLiteral("HallX"));
    QTest::keyClick(name, 'Y');
    EXPECT_EQ(nameOf(kDetailHall), QStringLiteral("HallXY"));

    const QString path = picture(QStringLiteral("new plan.png"));
    // Captured by reference and still empty at the first click, which therefore acts as a
    // cancelled dialog.
    QString chosen;
    details.chooseFile = [&](QWidget*, const QString& caption, const QString& start, const QString& filter) {
        EXPECT_EQ(caption, QStringLiteral("Open Image"));
        EXPECT_EQ(start, QStringLiteral("/home/"));
        EXPECT_EQ(filter, QStringLiteral("Image Files (*.png *.jpg *.bmp)"));
        return chosen;
    };
    auto* edit = details.findChild<QPushButton*>(QStringLiteral("pbEditFile"));
    edit->click();  // cancelled
    EXPECT_EQ(maps_test::mapImages().data(kDetailHall, "File", false).toString(), QStringLiteral("hall.png"));
    chosen = path;
    requests.clear();
    edit->click();
    EXPECT_EQ(maps_test::mapImages().data(kDetailHall, "File", false).toString(), QStringLiteral("new plan.png"));
    EXPECT_EQ(file->text(), QStringLiteral("new plan.png"));
    // A single entry also proves that the cancelled click uploaded nothing.
    EXPECT_EQ(uploads, std::vector<std::string>{"new plan.png"});
    // The panel's view shows that image and asks for the new picture.
    EXPECT_EQ(requests, std::vector<std::string>{"new plan.png"});
    // A name the owner could not keep in its image folder is neither uploaded nor stored.
    chosen = picture(QStringLiteral("a..b.png"));
    // "a..b.png" has no separator, yet the two dots inside the name are enough to have it refused.
    edit->click();
    EXPECT_EQ(maps_test::mapImages().data(kDetailHall, "File", false).toString(), QStringLiteral("new plan.png"));
    EXPECT_EQ(uploads.size(), 1U);
}

TEST_F(MapImageDetailTest, TheFormsAsDesignedAndTranslated)
{
    MapPanelImageDetailView details;
    EXPECT_EQ(details.objectName(), QStringLiteral("MapPanelImageDetailView"));
    EXPECT_EQ(details.windowTitle(), QStringLiteral("Form"));
    // Equal minimum and maximum fix the form's height at 81 pixels.
    EXPECT_EQ(details.minimumHeight(), 81);
    EXPECT_EQ(details.maximumHeight(), 81);
    EXPECT_EQ(details.styleSheet(), QStringLiteral("#MapPanelImageDetailView{background-color: transparent;}"));
    auto* frame = details.findChild<QFrame*>(QStringLiteral("paMap"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->sizeIncrement(), QSize(0, 90));
    struct Row {
        const char* name;
        const char* className;
        QSize minimum;
        const char* text;
    };
    const std::vector<Row> rows = {
        {"laMapName", "QLabel", QSize(90, 0), "Map name"},   {"edMapName", "QLineEdit", QSize(179, 25), ""},
        {"laMapFile", "QLabel", QSize(90, 0), "Map File"},   {"edMapFile", "QLineEdit", QSize(150, 25), ""},
        {"pbEditFile", "QPushButton", QSize(25, 25), "..."}, {"cbIsHome", "QCheckBox", QSize(0, 0), "Set as home map"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = details.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(widget->parentWidget(), frame);
        EXPECT_EQ(widget->minimumSize(), row.minimum);
        // The text is read as a Qt property, so one loop serves labels, line edits, the button and
        // the check box without casts.
        EXPECT_EQ(widget->property("text").toString(), QString::fromLatin1(row.text));
    }
    EXPECT_EQ(details.findChild<QWidget*>(QStringLiteral("pbEditFile"))->maximumSize(), QSize(25, 25));
    MapPanelImageListView list;
    auto* label = list.findChild<QLabel*>(QStringLiteral("laName"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Images"));

    QTranslator catalogue;
    // Without the variable the catalogue is looked for below the working directory, as
    // "./tests/translations/maps_test_markers.qm".
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    ASSERT_TRUE(catalogue.load(QString::fromUtf8(binaryDir ? binaryDir : ".") +
                               QStringLiteral("/tests/translations/maps_test_markers.qm")));
    QCoreApplication::installTranslator(&catalogue);
    QEvent change(QEvent::LanguageChange);
    // Sent directly to both views, so they have changed their texts before the checks, without an
    // event loop running.
    QCoreApplication::sendEvent(&details, &change);
    QCoreApplication::sendEvent(&list, &change);
    EXPECT_EQ(details.findChild<QLabel*>(QStringLiteral("laMapName"))->text(), QStringLiteral("XX:Map name"));
    EXPECT_EQ(details.findChild<QLabel*>(QStringLiteral("laMapFile"))->text(), QStringLiteral("XX:Map File"));
    EXPECT_EQ(details.findChild<QCheckBox*>(QStringLiteral("cbIsHome"))->text(), QStringLiteral("XX:Set as home map"));
    // The dots and the window title must stay as they are although the catalogue is installed.
    EXPECT_EQ(details.findChild<QPushButton*>(QStringLiteral("pbEditFile"))->text(), QStringLiteral("..."));
    EXPECT_EQ(details.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(label->text(), QStringLiteral("XX:Images"));
    // The translator is installed for the whole application; taking it out gives the tests that
    // follow their plain texts again.
    QCoreApplication::removeTranslator(&catalogue);
}

}  // namespace
