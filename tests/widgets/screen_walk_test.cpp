// The screen walk that the screen tests share, on small windows with one known fault each; and the design
// fonts every screen is drawn with.
#include "client/widgets/helpers/design_fonts.h"
#include "tests/common/test_support.h"
#include "tests/screen_walk/screen_walk.h"
#include "tests/widgets/widgets_test_support.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using vexor::test::ScreenFault;
using vexor::test::walkScreen;

struct ScreenWalkTest : widgets_test::WithApp, ::testing::Test {
    ScreenWalkTest()
    {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("window"));
        window->resize(400, 300);
    }

    QLabel* label(const QString& name, const QString& text, QRect rect)
    {
        auto* made = new QLabel(text, window.get());
        made->setObjectName(name);
        made->setGeometry(rect);
        return made;
    }

    vexor::test::ScreenWalk show()
    {
        window->show();
        QCoreApplication::processEvents();
        return walkScreen(window.get());
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(ScreenWalkTest, AFittingLabelIsListedAndNotReported)
{
    QLabel* fits = label(QStringLiteral("laName"), QStringLiteral("Camera"), QRect(10, 10, 200, 30));
    const auto walk = show();
    ASSERT_EQ(walk.captions.size(), 1U);
    EXPECT_TRUE(walk.clean()) << walk.problemsText().toStdString();
    EXPECT_EQ(walk.captions[0].path, QStringLiteral("window/laName"));
    EXPECT_EQ(walk.captions[0].textWidth, QFontMetrics(fits->font()).horizontalAdvance(QStringLiteral("Camera")));
    EXPECT_EQ(walk.captions[0].rect, QRect(10, 10, 200, 30));
    EXPECT_TRUE(walk.listing().contains(QStringLiteral("window/laName")));
}

TEST_F(ScreenWalkTest, ALabelNarrowerThanItsTextIsCut)
{
    QLabel* narrow = label(QStringLiteral("laLong"), QStringLiteral("Start of the recording"), QRect(10, 10, 40, 30));
    const auto walk = show();
    ASSERT_EQ(walk.count(ScreenFault::CutText), 1) << walk.listing().toStdString();
    EXPECT_TRUE(walk.problemsText().contains(QStringLiteral("laLong")));
    // Widened to its text it is whole.
    narrow->resize(narrow->sizeHint().width(), 30);
    EXPECT_TRUE(walkScreen(window.get()).clean());
}

TEST_F(ScreenWalkTest, AWrappedLabelTooLowForItsLinesIsCut)
{
    QLabel* wrapped = label(QStringLiteral("laWrapped"),
                            QStringLiteral("The export needs more room on the disk than the folder has left"),
                            QRect(10, 10, 120, 16));
    wrapped->setWordWrap(true);
    EXPECT_EQ(show().count(ScreenFault::CutText), 1);
    wrapped->resize(120, wrapped->heightForWidth(120));
    EXPECT_TRUE(walkScreen(window.get()).clean()) << walkScreen(window.get()).listing().toStdString();
}

TEST_F(ScreenWalkTest, TwoCaptionsOverEachOtherOverlap)
{
    label(QStringLiteral("laFirst"), QStringLiteral("Date"), QRect(10, 10, 100, 20));
    label(QStringLiteral("laSecond"), QStringLiteral("Time"), QRect(12, 12, 100, 20));
    const auto walk = show();
    EXPECT_EQ(walk.count(ScreenFault::Overlap), 1) << walk.listing().toStdString();
    EXPECT_EQ(walk.count(ScreenFault::CutText), 0);
}

TEST_F(ScreenWalkTest, RectanglesThatMeetWithoutTheirTextsDoNotOverlap)
{
    // Two wide labels share most of their rectangles, but the texts stand at their two ends.
    label(QStringLiteral("laLeft"), QStringLiteral("Left"), QRect(10, 10, 300, 20));
    QLabel* right = label(QStringLiteral("laRight"), QStringLiteral("Right"), QRect(20, 10, 300, 20));
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(show().clean());
}

TEST_F(ScreenWalkTest, DesignPlaceholdersAreReported)
{
    struct Case {
        QString text;
        bool placeholder;
    };
    const Case cases[] = {
        {QStringLiteral("TextLabel"), true},     {QStringLiteral("Layout id 888"), true},
        {QStringLiteral("888"), true},           {QStringLiteral("88:88:88"), true},
        {QStringLiteral("12-04-2013"), true},    {QStringLiteral("PushButton"), true},
        {QStringLiteral("aValue"), true},        {QStringLiteral("Layout id 12"), false},
        {QStringLiteral("Camera 1888"), false},  {QStringLiteral("12:34:56"), false},
        {QStringLiteral("Export video"), false}, {QStringLiteral("-"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vexor::test::looksLikePlaceholder(c.text), c.placeholder) << c.text.toStdString();
    }
    EXPECT_TRUE(vexor::test::looksLikePlaceholder(QStringLiteral("Sample"), {QStringLiteral("Sample")}));

    label(QStringLiteral("laLayoutIdValue"), QStringLiteral("888"), QRect(10, 10, 100, 20));
    label(QStringLiteral("laStatus"), QStringLiteral("laStatus"), QRect(10, 40, 100, 20));
    QLabel* hidden = label(QStringLiteral("laHidden"), QStringLiteral("TextLabel"), QRect(10, 70, 100, 20));
    hidden->hide();
    // Its own name in small letters was never filled in; one capitalised word named so is its caption.
    label(QStringLiteral("username"), QStringLiteral("username"), QRect(10, 100, 100, 20));
    label(QStringLiteral("Live"), QStringLiteral("Live"), QRect(10, 130, 100, 20));
    const auto walk = show();
    EXPECT_EQ(walk.count(ScreenFault::Placeholder), 3) << walk.listing().toStdString();
    EXPECT_EQ(walk.problemsText().count(QStringLiteral("\"Live\"")), 0) << walk.problemsText().toStdString();
}

TEST_F(ScreenWalkTest, AButtonNarrowerThanItsTextIsCut)
{
    auto* button = new QPushButton(QStringLiteral("&Export the selection"), window.get());
    button->setObjectName(QStringLiteral("btExport"));
    button->setGeometry(10, 10, 60, 25);
    auto walk = show();
    ASSERT_EQ(walk.count(ScreenFault::CutText), 1) << walk.listing().toStdString();
    // The mnemonic's "&" is not part of the text a person reads.
    EXPECT_EQ(walk.captions[0].text, QStringLiteral("Export the selection"));
    button->resize(button->sizeHint());
    walk = walkScreen(window.get());
    EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
}

TEST_F(ScreenWalkTest, TabsHeaderSectionsAndCellsAreMeasured)
{
    auto* layout = new QVBoxLayout(window.get());
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("General"));
    tabs->addTab(new QWidget, QStringLiteral("Recording"));
    layout->addWidget(tabs);
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Date/Time"), QStringLiteral("Camera")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("2024-05-17 12:34:56")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("Gate")));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("2024-05-17 12:35:07")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("Yard")));
    auto* table = new QTableView;
    table->setObjectName(QStringLiteral("results"));
    table->setModel(&model);
    layout->addWidget(table);
    table->setColumnWidth(0, 40);
    auto walk = show();
    int tabsSeen = 0;
    int sections = 0;
    int cells = 0;
    for (const auto& caption : walk.captions) {
        tabsSeen += caption.kind == vexor::test::CaptionKind::Tab ? 1 : 0;
        sections += caption.kind == vexor::test::CaptionKind::HeaderSection ? 1 : 0;
        cells += caption.kind == vexor::test::CaptionKind::Cell ? 1 : 0;
    }
    EXPECT_EQ(tabsSeen, 2);
    EXPECT_EQ(sections, 2);
    EXPECT_EQ(cells, 4);
    // The Date/Time column: its header and its two cells are cut.
    EXPECT_EQ(walk.count(ScreenFault::CutText), 3) << walk.listing().toStdString();
    table->resizeColumnsToContents();
    walk = walkScreen(window.get());
    EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
}

TEST_F(ScreenWalkTest, IgnoredPathsAreListedButNotReported)
{
    label(QStringLiteral("laElided"), QStringLiteral("A long path name of a folder"), QRect(10, 10, 40, 20));
    vexor::test::ScreenWalkOptions options;
    options.ignored.emplace_back(QStringLiteral("laElided$"));
    window->show();
    const auto walk = walkScreen(window.get(), options);
    EXPECT_TRUE(walk.clean());
    ASSERT_EQ(walk.captions.size(), 1U);
    EXPECT_TRUE(walk.captions[0].cut);
}

TEST_F(ScreenWalkTest, TheListingIsSavedBesideTheScreenshots)
{
    label(QStringLiteral("laName"), QStringLiteral("Camera"), QRect(10, 10, 200, 30));
    const std::string path = show().save("widgets/screen_walk_sample");
    ASSERT_FALSE(path.empty());
    EXPECT_NE(vexor::test::readFile(path).find("window/laName"), std::string::npos);
}

// The windows on the screen: one that has no name and shows nothing is a stray window; a widget embedded in a
// graphics scene is no window of its own, and is walked only while a view of its scene is shown.
struct ShownWindowsTest : widgets_test::WithApp, ::testing::Test {};

// Paints a pattern of its own without a child widget (a picture, a chart).
class ShownWindowsPainted : public QWidget {
protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.fillRect(QRect(10, 10, 20, 20), Qt::yellow);
    }
};

TEST_F(ShownWindowsTest, AWindowWithoutNameOrContentIsAStrayWindow)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        int strays;
    };
    const Case cases[] = {
        {"unnamed_empty", [] { return std::make_unique<QWidget>(); }, 1},
        {"unnamed_empty_dialog", [] { return std::unique_ptr<QWidget>(std::make_unique<QDialog>()); }, 1},
        {"unnamed_hidden_child",
         [] {
             auto window = std::make_unique<QWidget>();
             (new QLabel(QStringLiteral("Camera"), window.get()))->hide();
             return window;
         },
         1},
        {"named_empty",
         [] {
             auto window = std::make_unique<QWidget>();
             window->setObjectName(QStringLiteral("VideoSurface"));
             return window;
         },
         0},
        {"unnamed_with_label",
         [] {
             auto window = std::make_unique<QWidget>();
             new QLabel(QStringLiteral("Camera"), window.get());
             return window;
         },
         0},
        {"unnamed_painted", [] { return std::unique_ptr<QWidget>(std::make_unique<ShownWindowsPainted>()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make();
        window->resize(200, 120);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const auto walk = vexor::test::walkShownWindows(std::string("widgets/shown_windows_") + c.name);
        EXPECT_EQ(walk.count(ScreenFault::StrayWindow), c.strays) << walk.problemsText().toStdString();
        EXPECT_EQ(walk.problemsText().contains(QStringLiteral("stray window: an unnamed empty window")), c.strays > 0)
            << walk.problemsText().toStdString();
        window->hide();
        EXPECT_EQ(vexor::test::walkShownWindows("widgets/shown_windows_hidden").count(ScreenFault::StrayWindow), 0);
    }
}

TEST_F(ShownWindowsTest, AWidgetInAGraphicsSceneIsWalkedOnlyWhileItsViewIsShown)
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.setObjectName(QStringLiteral("gvPicture"));
    view.resize(300, 200);
    auto* inner = new QWidget;
    auto* caption = new QLabel(QStringLiteral("Lens circle"), inner);
    caption->setObjectName(QStringLiteral("laCircle"));
    caption->setGeometry(5, 5, 40, 20);
    QGraphicsProxyWidget* proxy = scene.addWidget(inner);
    inner->show();
    // Qt counts the embedded widget as a shown top-level widget, though no window of it is on the screen.
    ASSERT_TRUE(inner->isVisible());
    ASSERT_TRUE(inner->isWindow());
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    const std::string listing =
        std::string(binaryDir != nullptr ? binaryDir : ".") + "/screenshots/widgets/shown_windows_scene_walk.txt";

    auto walk = vexor::test::walkShownWindows("widgets/shown_windows_scene");
    EXPECT_TRUE(walk.clean()) << walk.problemsText().toStdString();
    EXPECT_EQ(vexor::test::readFile(listing).find("laCircle"), std::string::npos) << vexor::test::readFile(listing);

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    walk = vexor::test::walkShownWindows("widgets/shown_windows_scene");
    // Its caption is walked with the view: too narrow for its text, it is cut.
    EXPECT_EQ(walk.count(ScreenFault::CutText), 1) << walk.problemsText().toStdString();
    EXPECT_EQ(walk.count(ScreenFault::StrayWindow), 0) << walk.problemsText().toStdString();
    EXPECT_NE(vexor::test::readFile(listing).find("== embedded  (QWidget)"), std::string::npos)
        << vexor::test::readFile(listing);

    // An empty unnamed widget in a shown scene is the scene's picture, not a stray window.
    caption->hide();
    EXPECT_TRUE(vexor::test::walkShownWindows("widgets/shown_windows_scene").clean());
    proxy->hide();
    walk = vexor::test::walkShownWindows("widgets/shown_windows_scene");
    EXPECT_EQ(vexor::test::readFile(listing).find("embedded"), std::string::npos) << vexor::test::readFile(listing);
}

// The designs' faces map to installed faces of like widths; DejaVu Sans, the face they fell back to, is the
// wider one that cut their texts.
struct DesignFontsTest : widgets_test::WithApp, ::testing::Test {};

QString designFontsFamilyOf(const QString& family, bool bold = false)
{
    QFont font(family);
    font.setBold(bold);
    return QFontInfo(font).family();
}

int designFontsWidthOf(const QString& family)
{
    QFont font(family);
    font.setPixelSize(11);
    return QFontMetrics(font).horizontalAdvance(QStringLiteral("Export video  Start time  Date/Time  12:34:56"));
}

TEST_F(DesignFontsTest, TheShippedTableMapsEveryFaceTheFormsName)
{
    const auto aliases = vexor::ui::designFontAliases();
    QStringList families;
    for (const auto& alias : aliases) {
        families.append(alias.family);
        EXPECT_FALSE(alias.faces.isEmpty()) << alias.family.toStdString();
    }
    for (const char* named : {"Tahoma", "MS Shell Dlg 2", "Sans Serif", "Avenir Book", "Avenir Heavy", "Ubuntu",
                              "Digital Readout ExpUpright"}) {
        EXPECT_TRUE(families.contains(QString::fromLatin1(named))) << named;
    }
}

TEST_F(DesignFontsTest, ATextThatIsNotAFontconfigFileGivesNoAliases)
{
    EXPECT_TRUE(vexor::ui::designFontAliases(QStringLiteral("<fontconfig><alias><family>A</family>")).empty());
    EXPECT_TRUE(vexor::ui::designFontAliases(QStringLiteral("not xml at all")).empty());
    const auto one = vexor::ui::designFontAliases(
        QStringLiteral("<fontconfig><alias><family>A</family><prefer><family>B</family><family>C</family>"
                       "</prefer></alias><alias><family>Lonely</family></alias></fontconfig>"));
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(one[0].family, QStringLiteral("A"));
    EXPECT_EQ(one[0].faces, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(DesignFontsTest, DesignFacesResolveToTheirStandIns)
{
    if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) && !vexor::test::runningInCi()) {
        GTEST_SKIP() << "fonts-wine is not installed";
    }
    ASSERT_TRUE(vexor::ui::installDesignFonts());
    EXPECT_EQ(designFontsFamilyOf(QStringLiteral("Tahoma")), QStringLiteral("Tahoma"));
    EXPECT_EQ(designFontsFamilyOf(QStringLiteral("Tahoma"), true), QStringLiteral("Tahoma"));
    EXPECT_EQ(designFontsFamilyOf(QStringLiteral("MS Shell Dlg 2")), QStringLiteral("Tahoma"));
    EXPECT_EQ(designFontsFamilyOf(QStringLiteral("Avenir Book")), QStringLiteral("DejaVu Sans Condensed"));
    EXPECT_EQ(designFontsFamilyOf(QStringLiteral("Avenir Heavy"), true), QStringLiteral("DejaVu Sans Condensed"));
    EXPECT_EQ(designFontsFamilyOf(QStringLiteral("Ubuntu")), QStringLiteral("DejaVu Sans Condensed"));
    EXPECT_EQ(designFontsFamilyOf(QStringLiteral("Digital Readout ExpUpright")), QStringLiteral("DSEG7 Classic"));
    // The stand-ins are narrower than the face the designs fell back to, by about an eighth.
    const int fallback = designFontsWidthOf(QStringLiteral("DejaVu Sans"));
    EXPECT_LT(designFontsWidthOf(QStringLiteral("Tahoma")) * 100, fallback * 93);
    EXPECT_LT(designFontsWidthOf(QStringLiteral("Avenir Book")) * 100, fallback * 93);
    // The forms' default face and size is the application's.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QApplication::font().pointSize(), 8);
    // A second call changes nothing.
    EXPECT_TRUE(vexor::ui::installDesignFonts());
    EXPECT_EQ(designFontsFamilyOf(QStringLiteral("MS Shell Dlg 2")), QStringLiteral("Tahoma"));
}

TEST_F(DesignFontsTest, FontconfigSeesTheSameAliases)
{
    if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) && !vexor::test::runningInCi()) {
        GTEST_SKIP() << "fonts-wine is not installed";
    }
    ASSERT_TRUE(vexor::ui::installDesignFonts());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("MS Shell Dlg 2"));
    ASSERT_NE(pattern, nullptr);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    ASSERT_NE(match, nullptr);
    FcChar8* family = nullptr;
    ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(family), "Tahoma");
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}

}  // namespace
