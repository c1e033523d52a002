// The setup menu's tab bar offscreen, in the main window's layout panel: the tabs of the operator's rights in
// table order, the four tabs that follow the chosen server, the leave question with its Cancel, the
// keyboard's Ctrl+Tab, tabs left out while their pages are not there, and a bar narrower than its tabs (the
// setup mode at 200 %) that scrolls by its arrows and by the keys.
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "common/model/environment/client_environment.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/client_style_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

using setup_test::setupRights;
using setup_test::setupTestApp;

class SetupMenu : public ::testing::Test {
protected:
    SetupMenu()
    {
        setupTestApp();
        panel = std::make_unique<BasicLayoutPanelView>();
        menu.setLayoutPanel(panel.get());
        menu.setTabFrame(panel->tabs());
        menu.setServerPickerFrame(panel->serverPicker());
        menu.setSettingsBarFrame(panel->setupButtons());
        menu.init();
        menu.leaveQuestion = [this] {
            ++questions;
            log.push_back("question");
            return answer;
        };
        menu.onTabShown = [this](const std::string& name) { log.push_back("shown " + name); };
        menu.onTabHidden = [this](const std::string& name) { log.push_back("hidden " + name); };
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const CtrlMenuSetup::Tab& tab : menu.tabs()) {
            out.push_back(tab.name);
        }
        return out;
    }
    std::vector<std::string> captions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < menu.tabBar()->count(); ++i) {
            out.push_back(menu.tabBar()->tabText(i).toStdString());
        }
        return out;
    }
    static std::vector<std::string> without(std::vector<std::string> list, const std::vector<std::string>& gone)
    {
        for (const std::string& name : gone) {
            list.erase(std::remove(list.begin(), list.end(), name), list.end());
        }
        return list;
    }
    void pressKey(int key, Qt::KeyboardModifiers modifiers, bool expectedHandled)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        EXPECT_EQ(menu.handleKey(&event), expectedHandled);
    }

    std::unique_ptr<BasicLayoutPanelView> panel;
    CtrlMenuSetup menu;
    int questions = 0;
    int answer = QMessageBox::Yes;
    std::vector<std::string> log;
};

TEST_F(SetupMenu, AllRightsGiveTheEighteenTabsInTableOrder)
{
    ASSERT_NE(panel->tabs()->layout(), nullptr);
    EXPECT_EQ(menu.tabBar()->parentWidget(), panel->tabs());
    EXPECT_EQ(menu.tabBar()->objectName(), "SetupTabBar");
    EXPECT_FALSE(menu.tabBar()->expanding());
    menu.setRights(setupRights(true, true, true));
    const std::vector<std::string> expected = {
        "Servers",         "Devices",       "Edge Server",  "Citilog", "Profiles", "Calendar",
        "Statistics",      "Server Macros", "POS",          "Layouts", "Monitors", "Viewer Macros",
        "User Management", "Device Groups", "User Schemes", "Plugins", "System",   "Failover"};
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(setupTabNames(), expected);
    EXPECT_EQ(captions(), expected);
    EXPECT_EQ(menu.tabs()[9].page, panel.get());
    // The first tab became current by itself during the build, before its entry existed: asked, nothing
    // entered.
    EXPECT_EQ(log, std::vector<std::string>({"question"}));
    EXPECT_EQ(menu.currentIndex(), 0);
    EXPECT_EQ(menu.currentName(), "");
    menu.showMenu();
    EXPECT_EQ(log, std::vector<std::string>({"question", "shown Servers"}));
    EXPECT_FALSE(menu.tabBar()->drawBase());
}

TEST_F(SetupMenu, RightsPickTheirGroupsAndNoRightsGiveAnEmptyBar)
{
    menu.setRights(setupRights(false, true, false));
    EXPECT_EQ(names(), std::vector<std::string>({"Layouts", "Monitors", "Viewer Macros"}));
    menu.stop();
    menu.setRights(setupRights(false, false, true));
    EXPECT_EQ(names(), std::vector<std::string>(
                           {"User Management", "Device Groups", "User Schemes", "Plugins", "System", "Failover"}));
    EXPECT_EQ(menu.tabBar()->count(), 6) << "the rebuild removed the old tabs from the bar";
    menu.stop();
    log.clear();
    menu.setRights(setupRights(false, false, false));
    EXPECT_TRUE(menu.tabs().empty());
    EXPECT_EQ(menu.tabBar()->count(), 0);
    menu.showMenu();
    EXPECT_TRUE(log.empty()) << "nothing to select";
}

TEST_F(SetupMenu, ASecondSetRightsKeepsTheTabsAndStopRebuildsThem)
{
    menu.setRights(setupRights(true, false, false));
    ASSERT_EQ(menu.tabs().size(), 9u);
    menu.setRights(setupRights(true, true, true));
    EXPECT_EQ(menu.tabs().size(), 9u) << "built for this login already";
    EXPECT_TRUE(menu.rights().viewerManagement) << "the flags are copied all the same";
    menu.stop();
    EXPECT_FALSE(menu.tabsBuilt());
    EXPECT_EQ(menu.currentIndex(), -1);
    EXPECT_EQ(menu.tabBar()->count(), 9) << "the bar keeps its tabs until the next build";
    menu.setRights(setupRights(true, true, true));
    EXPECT_EQ(menu.tabs().size(), 18u);
    EXPECT_EQ(menu.tabBar()->count(), 18);
}

TEST_F(SetupMenu, CitilogGoesBackBeforeProfilesOrToTheEnd)
{
    menu.setRights(setupRights(true, true, true));
    menu.showOptionalTab("Citilog", false);
    EXPECT_EQ(names(), without(setupTabNames(), {"Citilog"}));
    menu.showOptionalTab("Citilog", true);
    EXPECT_EQ(names(), setupTabNames());
    EXPECT_EQ(captions(), setupTabNames());

    // Without "Profiles" the tab goes to the end.
    CtrlMenuSetup other;
    other.setTabFrame(panel->tabs());
    other.init();
    other.leaveQuestion = [] { return QMessageBox::Yes; };
    other.tabAvailable = [](const std::string& name) { return name != "Profiles"; };
    other.setRights(setupRights(true, false, false));
    other.showOptionalTab("Citilog", false);
    other.showOptionalTab("Citilog", true);
    ASSERT_FALSE(other.tabs().empty());
    EXPECT_EQ(other.tabs().back().name, "Citilog");
    EXPECT_EQ(other.tabBar()->tabText(other.tabBar()->count() - 1), "Citilog");
}

TEST_F(SetupMenu, TheOtherOptionalTabsGoNextToTheirNeighbours)
{
    menu.setRights(setupRights(true, true, true));
    for (const char* name : {"Edge Server", "POS", "Failover"}) {
        menu.showOptionalTab(name, false);
    }
    EXPECT_EQ(names(), without(setupTabNames(), {"Edge Server", "POS", "Failover"}));
    for (const char* name : {"Failover", "POS", "Edge Server"}) {
        menu.showOptionalTab(name, true);
    }
    EXPECT_EQ(names(), setupTabNames());
    menu.showOptionalTab("Layouts", false);
    menu.showOptionalTab("Layouts", true);
    EXPECT_EQ(names(), without(setupTabNames(), {"Layouts"})) << "only the four tabs are inserted";
}

TEST_F(SetupMenu, OptionalTabsNeedABuiltBarAndServerManagement)
{
    menu.showOptionalTab("POS", true);
    EXPECT_TRUE(menu.tabs().empty()) << "before the first build nothing is inserted";
    menu.setRights(setupRights(true, true, true));
    ASSERT_EQ(menu.tabs()[8].name, "POS");
    // The same login without "ServerManagement": the flags are copied, the tabs kept; showing the tab
    // removes it.
    menu.setRights(setupRights(false, true, true));
    menu.showOptionalTab("POS", true);
    const std::vector<std::string> now = names();
    EXPECT_EQ(std::count(now.begin(), now.end(), std::string("POS")), 0);
    EXPECT_EQ(now.size(), 17u);
}

TEST_F(SetupMenu, CancelKeepsTheTabWithoutTabHiddenOrTabShown)
{
    menu.setRights(setupRights(true, true, true));
    menu.showMenu();
    log.clear();
    answer = QMessageBox::Cancel;
    int changes = 0;
    QObject::connect(menu.tabBar(), &QTabBar::currentChanged, [&changes] { ++changes; });
    menu.tabBar()->setCurrentIndex(3);
    EXPECT_EQ(log, std::vector<std::string>({"question"}));
    EXPECT_EQ(menu.tabBar()->currentIndex(), 0);
    EXPECT_EQ(menu.currentIndex(), 0);
    EXPECT_EQ(menu.currentName(), "Servers");
    EXPECT_EQ(changes, 1) << "the bar was set back with its signals blocked";

    answer = QMessageBox::No;
    log.clear();
    menu.tabBar()->setCurrentIndex(3);
    EXPECT_EQ(log, std::vector<std::string>({"question", "hidden Servers", "shown Citilog"}));
    EXPECT_EQ(menu.currentName(), "Citilog");
}

TEST_F(SetupMenu, SelectingTheCurrentTabAsksNothing)
{
    menu.setRights(setupRights(true, true, true));
    menu.showMenu();
    log.clear();
    menu.setupTabChange(0);
    EXPECT_TRUE(log.empty());
}

TEST_F(SetupMenu, AMissingLeaveQuestionIsSkippedNotThrown)
{
    menu.leaveQuestion = nullptr;
    menu.setRights(setupRights(true, false, false));
    menu.showMenu();
    EXPECT_NO_THROW(menu.tabBar()->setCurrentIndex(2));
    EXPECT_EQ(menu.currentName(), "Edge Server");
}

TEST_F(SetupMenu, TheLayoutsTabShowsTheLayoutPanelAndGivesItsKeys)
{
    menu.setRights(setupRights(true, true, true));
    menu.showMenu();
    panel->setEnabled(false);
    menu.tabBar()->setCurrentIndex(9);
    EXPECT_EQ(menu.currentName(), "Layouts");
    EXPECT_TRUE(panel->isEnabled());
    log.clear();
    menu.tabBar()->setCurrentIndex(10);
    EXPECT_EQ(log, std::vector<std::string>({"question", "hidden Layouts", "shown Monitors"}));
    EXPECT_FALSE(panel->isHidden()) << "the layout panel itself is never hidden by the menu";
}

// Hands every key press to the menu, as the program's application event filter does, and counts those the
// page is given. A key that keeps coming back fails the test instead of overflowing the stack.
class KeysThroughTheMenu : public QObject {
public:
    KeysThroughTheMenu(CtrlMenuSetup& menu, QObject* page) : menu_(menu), page_(page) {}
    int pageKeys = 0;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        if (object == page_) {
            ++pageKeys;
        }
        if (depth_ >= 4) {
            ADD_FAILURE() << "the key came back to the menu " << depth_ << " times";
            return true;
        }
        ++depth_;
        const bool taken = menu_.handleKey(static_cast<QKeyEvent*>(event));
        --depth_;
        return taken;
    }

private:
    CtrlMenuSetup& menu_;
    QObject* page_;
    int depth_ = 0;
};

// A key typed outside the layouts page is given to the page once: the page's copy passes the application's
// filter again and must go on to the page, not back to it.
TEST_F(SetupMenu, AKeyGivenToTheLayoutsPageIsGivenOnce)
{
    menu.setRights(setupRights(true, true, true));
    menu.showMenu();
    menu.tabBar()->setCurrentIndex(9);
    ASSERT_EQ(menu.currentName(), "Layouts");
    KeysThroughTheMenu keys(menu, panel.get());
    qApp->installEventFilter(&keys);
    QWidget outside;
    QTest::keyClick(&outside, Qt::Key_W);
    qApp->removeEventFilter(&keys);
    EXPECT_EQ(keys.pageKeys, 1);
}

// Typing into an editor on the layouts page (the new layout's name) goes to the editor alone.
TEST_F(SetupMenu, TypingInsideTheLayoutsPageReachesTheEditor)
{
    menu.setRights(setupRights(true, true, true));
    menu.showMenu();
    menu.tabBar()->setCurrentIndex(9);
    ASSERT_EQ(menu.currentName(), "Layouts");
    auto* name = new QLineEdit(panel.get());
    name->show();
    panel->show();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    name->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([name] { return QApplication::focusWidget() == name; }, 5000));
    KeysThroughTheMenu keys(menu, panel.get());
    qApp->installEventFilter(&keys);
    QTest::keyClicks(name, "Walk");
    qApp->removeEventFilter(&keys);
    EXPECT_EQ(name->text(), "Walk");
    EXPECT_EQ(keys.pageKeys, 0);
}

// Keys typed into a modal dialog over the layouts page (New Layout, the question whether to discard its name)
// are the dialog's alone: Return answers it, and the page under it is given nothing.
TEST_F(SetupMenu, KeysOfAModalDialogOverTheLayoutsPageStayInTheDialog)
{
    menu.setRights(setupRights(true, true, true));
    menu.showMenu();
    menu.tabBar()->setCurrentIndex(9);
    ASSERT_EQ(menu.currentName(), "Layouts");
    QDialog dialog;
    auto* name = new QLineEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.setModal(true);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    name->setFocus();
    KeysThroughTheMenu keys(menu, panel.get());
    qApp->installEventFilter(&keys);
    QTest::keyClicks(name, "New");
    QTest::keyClick(name, Qt::Key_Return);
    qApp->removeEventFilter(&keys);
    EXPECT_EQ(keys.pageKeys, 0);
    EXPECT_EQ(name->text(), "New");
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Return reached the dialog's default button";
}

TEST_F(SetupMenu, CtrlTabWrapsBothWays)
{
    menu.setRights(setupRights(true, true, true));
    menu.showMenu();
    menu.tabBar()->setCurrentIndex(17);
    ASSERT_EQ(menu.currentName(), "Failover");
    pressKey(Qt::Key_Tab, Qt::ControlModifier, true);
    EXPECT_EQ(menu.currentName(), "Servers");
    pressKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, true);
    EXPECT_EQ(menu.currentName(), "Failover");
    pressKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, true);
    EXPECT_EQ(menu.currentName(), "System");
    pressKey(Qt::Key_Tab, Qt::ControlModifier, true);
    EXPECT_EQ(menu.currentName(), "Failover");
    // Without Control, or with Alt, the key is not the menu's; a tab without a page widget takes none.
    pressKey(Qt::Key_Tab, Qt::NoModifier, false);
    pressKey(Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier, false);
    EXPECT_EQ(menu.currentName(), "Failover");
    // On "Layouts" the key goes to the layout panel, which does not take it.
    menu.tabBar()->setCurrentIndex(9);
    pressKey(Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier, false);
    EXPECT_EQ(menu.currentName(), "Layouts");
}

TEST_F(SetupMenu, WithPagesAbsentOnlyTheirTabsAreMissing)
{
    const std::vector<std::string> absent = {"Statistics", "Monitors", "POS", "Failover"};
    menu.tabAvailable = [&absent](const std::string& name) {
        return std::find(absent.begin(), absent.end(), name) == absent.end();
    };
    menu.setRights(setupRights(true, true, true));
    EXPECT_EQ(names(), without(setupTabNames(), absent));
    EXPECT_EQ(captions(), without(setupTabNames(), absent));
    menu.showOptionalTab("POS", true);
    EXPECT_EQ(names(), without(setupTabNames(), absent)) << "an optional tab without its page stays out";
}

TEST_F(SetupMenu, RemovingTheCurrentTabCallsTabHiddenBeforeItLeavesTheBar)
{
    menu.setRights(setupRights(true, true, true));
    menu.showMenu();
    menu.tabBar()->setCurrentIndex(8);
    ASSERT_EQ(menu.currentName(), "POS");
    bool stillThere = false;
    menu.onTabHidden = [this, &stillThere](const std::string& name) {
        log.push_back("hidden " + name);
        stillThere = menu.tabs().size() == 18 && menu.tabBar()->count() == 18;
    };
    log.clear();
    menu.showOptionalTab("POS", false);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "hidden POS");
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(menu.tabs().size(), 17u);
}

TEST_F(SetupMenu, TheSettingsBarFrameFollowsTheSetupModeFlag)
{
    auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    panel->show();
    environment.setupMode = true;
    menu.setSettingsBarVisible(true);
    EXPECT_TRUE(panel->setupButtons()->isVisible());
    menu.setupFlag = false;
    menu.setSettingsBarVisible(true);
    EXPECT_FALSE(panel->setupButtons()->isVisible());
    menu.setupFlag = true;
    environment.setupMode = false;
    menu.setSettingsBarVisible(true);
    EXPECT_FALSE(panel->setupButtons()->isVisible());
    menu.stop();
    EXPECT_FALSE(panel->serverPicker()->isVisible());
}

// The bar as drawn, in device pixels: the current tab differs from the others, and every tab carries its
// caption (pixels of the text colour inside its rectangle).
TEST_F(SetupMenu, ScreenOfTheTabBarInTheClientStyle)
{
    const QString css = vexor::test::clientStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    qApp->setStyleSheet(css);
    menu.setRights(setupRights(true, true, true));
    panel->resize(2400, 600);
    panel->show();
    menu.showMenu();
    menu.tabBar()->setCurrentIndex(4);
    QApplication::processEvents();
    QTabBar& bar = *menu.tabBar();
    const QPixmap pixmap = bar.grab();
    const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = pixmap.devicePixelRatio();
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/app");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/setup_tab_bar_x%1.png").arg(static_cast<int>(ratio)));
    EXPECT_EQ(shot.width(), static_cast<int>(std::lround(bar.width() * ratio)));

    const auto meanOf = [&](const QRect& rect) {
        const QRect device(static_cast<int>(rect.x() * ratio), static_cast<int>(rect.y() * ratio),
                           static_cast<int>(rect.width() * ratio), static_cast<int>(rect.height() * ratio));
        double sum = 0;
        int count = 0;
        for (int y = device.top(); y <= device.bottom() && y < shot.height(); ++y) {
            for (int x = device.left(); x <= device.right() && x < shot.width(); ++x) {
                sum += qGray(shot.pixel(x, y));
                ++count;
            }
        }
        return count > 0 ? sum / count : 0.0;
    };
    const auto spread = [&](const QRect& rect) {
        int low = 255;
        int high = 0;
        const QRect device(static_cast<int>(rect.x() * ratio), static_cast<int>(rect.y() * ratio),
                           static_cast<int>(rect.width() * ratio), static_cast<int>(rect.height() * ratio));
        for (int y = device.top(); y <= device.bottom() && y < shot.height(); ++y) {
            for (int x = device.left(); x <= device.right() && x < shot.width(); ++x) {
                low = std::min(low, qGray(shot.pixel(x, y)));
                high = std::max(high, qGray(shot.pixel(x, y)));
            }
        }
        return high - low;
    };
    for (int i = 0; i < bar.count(); ++i) {
        EXPECT_GT(spread(bar.tabRect(i)), 40) << "tab " << i << " shows its caption";
    }
    const double current = meanOf(bar.tabRect(4));
    const double other = meanOf(bar.tabRect(5));
    EXPECT_GT(std::fabs(current - other), 3.0) << "the current tab is drawn apart from the others";
    qApp->setStyleSheet(QString());
}

// The client's style sheet on the application for one case, taken off again however the case ends.
class ClientStyleSheetOn {
public:
    ClientStyleSheetOn() : css_(vexor::test::clientStyleSheet()) { qApp->setStyleSheet(css_); }
    ~ClientStyleSheetOn() { qApp->setStyleSheet(QString()); }
    ClientStyleSheetOn(const ClientStyleSheetOn&) = delete;
    ClientStyleSheetOn& operator=(const ClientStyleSheetOn&) = delete;
    bool loaded() const { return !css_.isEmpty(); }

private:
    QString css_;
};

// The bar's scroll arrow that points that way; null when the bar has none.
QToolButton* setupMenuArrow(const QTabBar& bar, Qt::ArrowType direction)
{
    for (QToolButton* button : bar.findChildren<QToolButton*>()) {
        if (button->arrowType() == direction) {
            return button;
        }
    }
    return nullptr;
}

// The part of the bar its tabs are seen in: all of it, or the part left of its arrows while they show.
QRect setupMenuTabView(const QTabBar& bar)
{
    QRect view = bar.rect();
    for (const QToolButton* button : bar.findChildren<QToolButton*>()) {
        if (button->isVisible()) {
            view.setRight(std::min(view.right(), button->geometry().left() - 1));
        }
    }
    return view;
}

// How many device pixels of the bar's picture inside the rectangle (logical) stand apart from the
// rectangle's most common grey, as an arrow's or a glyph's do.
int setupMenuMarks(QTabBar& bar, const QRect& rect)
{
    const QPixmap pixmap = bar.grab();
    const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = pixmap.devicePixelRatio();
    const QRect device(static_cast<int>(rect.x() * ratio), static_cast<int>(rect.y() * ratio),
                       static_cast<int>(rect.width() * ratio), static_cast<int>(rect.height() * ratio));
    std::map<int, int> levels;
    for (int y = std::max(0, device.top()); y <= device.bottom() && y < shot.height(); ++y) {
        for (int x = std::max(0, device.left()); x <= device.right() && x < shot.width(); ++x) {
            ++levels[qGray(shot.pixel(x, y))];
        }
    }
    if (levels.empty()) {
        return 0;
    }
    const int background = std::max_element(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first;
    int marks = 0;
    for (const auto& [level, count] : levels) {
        marks += std::abs(level - background) >= 60 ? count : 0;
    }
    return marks;
}

// A small arrow's worth of pixels at the picture's ratio: none at all is a blank button.
int setupMenuArrowMarks(const QTabBar& bar)
{
    const int ratio = static_cast<int>(std::lround(bar.devicePixelRatioF()));
    return 6 * ratio * ratio;
}

// The menu's window narrower than its tabs, as the setup mode is at 200 % on a monitor of full-HD size.
class SetupMenuNarrow : public SetupMenu {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(style.loaded());
        menu.setRights(setupRights(true, true, true));
        panel->resize(700, 600);
        panel->show();
        menu.showMenu();
        QApplication::processEvents();
        bar = menu.tabBar();
        ASSERT_NE(bar, nullptr);
        left = setupMenuArrow(*bar, Qt::LeftArrow);
        right = setupMenuArrow(*bar, Qt::RightArrow);
        ASSERT_TRUE(left != nullptr && right != nullptr);
        ASSERT_TRUE(right->isVisible()) << "the tabs are wider than the bar: it scrolls";
    }

    bool inView(int index) const { return setupMenuTabView(*bar).contains(bar->tabRect(index)); }

    ClientStyleSheetOn style;
    QTabBar* bar = nullptr;
    QToolButton* left = nullptr;
    QToolButton* right = nullptr;
};

TEST_F(SetupMenuNarrow, TheArrowsAreDrawnAndBringEveryTabIntoViewToBeClicked)
{
    const int last = bar->count() - 1;
    ASSERT_FALSE(inView(last));
    EXPECT_TRUE(right->isEnabled());
    EXPECT_GE(setupMenuMarks(*bar, right->geometry()), setupMenuArrowMarks(*bar)) << "the right arrow is drawn";

    // Each click scrolls on by a tab, until the last one is seen whole and the arrow has no further to go.
    int clicks = 0;
    while (!inView(last) && clicks <= last) {
        QTest::mouseClick(right, Qt::LeftButton);
        ++clicks;
    }
    EXPECT_TRUE(inView(last)) << "after " << clicks << " clicks";
    EXPECT_GT(clicks, 1);
    EXPECT_FALSE(right->isEnabled());
    ASSERT_TRUE(left->isEnabled());
    EXPECT_GE(setupMenuMarks(*bar, left->geometry()), setupMenuArrowMarks(*bar)) << "the left arrow is drawn";

    const QPixmap scrolled = bar->grab();
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/app");
    QDir().mkpath(folder);
    scrolled.save(folder +
                  QStringLiteral("/setup_tab_bar_scrolled_x%1.png").arg(static_cast<int>(scrolled.devicePixelRatio())));

    // A tab the arrows brought into view is taken by a click at its place.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(last).center());
    EXPECT_EQ(menu.currentName(), menu.tabs()[static_cast<size_t>(last)].name);

    clicks = 0;
    while (!inView(0) && clicks <= last) {
        QTest::mouseClick(left, Qt::LeftButton);
        ++clicks;
    }
    EXPECT_TRUE(inView(0)) << "after " << clicks << " clicks";
    EXPECT_FALSE(left->isEnabled());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    EXPECT_EQ(menu.currentName(), "Devices");
}

// The tab the keys make current is scrolled into view, going on past the bar's end and back round.
TEST_F(SetupMenuNarrow, TheTabCtrlTabMakesCurrentIsSeenWhole)
{
    const int count = bar->count();
    for (const auto& [key, modifiers] : {std::pair(Qt::Key_Tab, Qt::KeyboardModifiers(Qt::ControlModifier)),
                                         std::pair(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier)}) {
        for (int press = 0; press <= count; ++press) {
            pressKey(key, modifiers, true);
            const int current = bar->currentIndex();
            ASSERT_GE(current, 0);
            EXPECT_EQ(menu.currentName(), menu.tabs()[static_cast<size_t>(current)].name);
            EXPECT_TRUE(inView(current)) << "tab " << menu.currentName() << " at " << bar->tabRect(current).left()
                                         << ".." << bar->tabRect(current).right() << ", seen to "
                                         << setupMenuTabView(*bar).right();
        }
    }
}

}  // namespace
