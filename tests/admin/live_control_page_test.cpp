// The PTZ keyboard page headless, bound to its model as the system tab binds it: what an update from the
// model shows, which callbacks run, and on screen the colours of the connection state and the rows' fit.
#include "client/admin/system_tab_live_control_view.h"
#include "client/views/setup/setup_record_models.h"
#include "tests/admin/admin_test_app.h"

#include "ui_system_tab_live_control_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LiveControlPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.onTypeChanged = [this] {
            calls.push_back("type");
            model.keyboardType = page.keyboardType();
        };
        page.onActiveChanged = [this] {
            calls.push_back("active");
            model.keyboardActive = page.isKeyboardActive();
        };
        page.onPortChanged = [this] {
            calls.push_back("port");
            model.keyboardPort = page.keyboardPort();
        };
        page.onCustomButtonsChanged = [this] {
            calls.push_back("buttons");
            model.customButtons = page.useCustomButtons();
        };
        page.fillKeyboardTypes();
        calls.clear();
        model.addView(&page);
        page.resize(556, 193);
        page.show();
    }
    void TearDown() override { model.removeView(&page); }

    QApplication& app = adminTestApp();  // before the first widget
    SystemTabLiveControlModel model;
    SystemTabLiveControlView page;
    std::vector<std::string> calls;
};

TEST_F(LiveControlPage, FillOffersTheEightTypesAndStartsDisconnected)
{
    const std::vector<std::pair<QString, int>> expected = {
        {"Jortek-Key1001", 8},   {"Jortek-Key1002", 9}, {"Jortek-Key1003", 10}, {"Ryx", 3}, {"DCZ", 5},
        {"StandardJoyStick", 6}, {"Pelco", 7},          {"Hanwha SPC-7000", 11}};
    ASSERT_EQ(page.form().cbKeyboardType->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < page.form().cbKeyboardType->count(); ++i) {
        EXPECT_EQ(page.form().cbKeyboardType->itemText(i), expected[i].first);
        EXPECT_EQ(page.form().cbKeyboardType->itemData(i).toInt(), expected[i].second);
    }
    EXPECT_EQ(page.keyboardType(), 8);
    EXPECT_EQ(page.form().edKeyboardPort->text(), "1");
    EXPECT_FALSE(page.isKeyboardActive());
    EXPECT_EQ(page.form().laKeyboardConnected->text(), "Disconnected");
}

TEST_F(LiveControlPage, ModelUpdateSetsTheWidgetsAndCallsNoCallback)
{
    model.keyboardType = 6;
    model.keyboardActive = true;
    model.keyboardPort = 12;
    model.customButtons = true;
    model.keyboardConnected = true;
    model.notifyViews();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(page.form().cbKeyboardType->currentText(), "StandardJoyStick");
    EXPECT_TRUE(page.isKeyboardActive());
    EXPECT_EQ(page.form().edKeyboardPort->text(), "12");
    EXPECT_TRUE(page.useCustomButtons());
    EXPECT_EQ(page.form().laKeyboardConnected->text(), "Connected");

    // A type no entry offers leaves the selection.
    model.keyboardType = 4;
    model.notifyViews();
    EXPECT_EQ(page.form().cbKeyboardType->currentText(), "StandardJoyStick");
    EXPECT_TRUE(calls.empty());
}

TEST_F(LiveControlPage, PageChangesRunTheirCallbacks)
{
    const int portBefore = model.keyboardPort;
    page.form().cbKeyboardType->setCurrentIndex(5);
    QTest::mouseClick(page.form().cxKeyboardActive, Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, page.form().cxKeyboardActive->height() / 2));
    page.form().edKeyboardPort->setFocus();
    page.form().edKeyboardPort->selectAll();
    QTest::keyClick(page.form().edKeyboardPort, Qt::Key_Backspace);
    const auto reason = [this] { return page.findChild<QLabel*>(QStringLiteral("laKeyboardPortReason")); };
    ASSERT_NE(reason(), nullptr);
    // An empty port is no port: said under the field, the one taken before kept.
    EXPECT_EQ((std::vector<std::string>{"type", "active"}), calls);
    EXPECT_EQ(model.keyboardType, 6);
    EXPECT_TRUE(model.keyboardActive);
    EXPECT_EQ(model.keyboardPort, portBefore);
    EXPECT_EQ(reason()->text(), "Port must be a whole number from 1 to 16");
    EXPECT_FALSE(reason()->isHidden());
    QTest::keyClicks(page.form().edKeyboardPort, "7");
    EXPECT_EQ(model.keyboardPort, 7);
    EXPECT_TRUE(page.form().edKeyboardPort->hasAcceptableInput());
    EXPECT_TRUE(reason()->isHidden());
    QTest::keyClicks(page.form().edKeyboardPort, "99");
    EXPECT_EQ(page.form().edKeyboardPort->text(), "79") << "no third digit";
    EXPECT_FALSE(page.form().edKeyboardPort->hasAcceptableInput()) << "only 1 to 16 is final input";
    EXPECT_EQ(model.keyboardPort, 7) << "79 is not taken";
    EXPECT_FALSE(reason()->isHidden());
    EXPECT_EQ((std::vector<std::string>{"type", "active", "port"}), calls);
}

// The keyboard's state arriving while a refused port is typed leaves the typing and its reason; a port the
// model changed replaces them.
TEST_F(LiveControlPage, ARefreshKeepsARefusedPortBeingTyped)
{
    model.keyboardPort = 3;
    model.notifyViews();
    page.form().edKeyboardPort->setFocus();
    page.form().edKeyboardPort->selectAll();
    QTest::keyClicks(page.form().edKeyboardPort, "0");
    const QLabel* reason = page.findChild<QLabel*>(QStringLiteral("laKeyboardPortReason"));
    ASSERT_NE(reason, nullptr);
    model.keyboardConnected = !model.keyboardConnected;
    model.notifyViews();
    EXPECT_EQ(page.form().edKeyboardPort->text(), "0");
    EXPECT_FALSE(reason->isHidden());
    model.keyboardPort = 5;
    model.notifyViews();
    EXPECT_EQ(page.form().edKeyboardPort->text(), "5");
    EXPECT_TRUE(reason->isHidden());
}

// The keyboard's state arriving while the user has selected the port to type over leaves the selection: the
// key typed next replaces the port instead of joining it ("1" and "0" made "10", a port taken without a word).
TEST_F(LiveControlPage, ARefreshBetweenSelectingAndTypingKeepsTheSelection)
{
    model.keyboardPort = 1;
    model.notifyViews();
    page.form().edKeyboardPort->setFocus();
    page.form().edKeyboardPort->selectAll();
    model.keyboardConnected = !model.keyboardConnected;
    model.notifyViews();
    EXPECT_EQ(page.form().edKeyboardPort->selectedText(), "1");
    QTest::keyClicks(page.form().edKeyboardPort, "0");
    EXPECT_EQ(page.form().edKeyboardPort->text(), "0");
    const QLabel* reason = page.findChild<QLabel*>(QStringLiteral("laKeyboardPortReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_FALSE(reason->isHidden());
}

TEST_F(LiveControlPage, OneRuleHidesTheCustomButtonsRow)
{
    struct Case {
        int type;
        bool shown;
    };
    for (const Case& c :
         {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{4, true}, Case{5, false}, Case{6, true},
          Case{7, false}, Case{8, true}, Case{9, false}, Case{10, false}, Case{11, false}, Case{12, true}}) {
        SCOPED_TRACE(c.type);
        model.keyboardType = c.type;
        model.notifyViews();
        EXPECT_EQ(page.form().frCustomButtons->isVisible(), c.shown);
    }
    // Choosing on the page applies the same rule, so "Pelco" keeps the row hidden across a later update.
    model.keyboardType = 6;
    model.notifyViews();
    page.form().cbKeyboardType->setCurrentText("Pelco");
    EXPECT_FALSE(page.form().frCustomButtons->isVisible());
    model.notifyViews();
    EXPECT_FALSE(page.form().frCustomButtons->isVisible());
    page.form().cbKeyboardType->setCurrentText("StandardJoyStick");
    EXPECT_TRUE(page.form().frCustomButtons->isVisible());
}

// A serial port that is switched on but whose keyboard is not connected says what is missing: a keyboard
// that answers there. Joysticks have no port, and a keyboard switched off is simply disconnected.
TEST_F(LiveControlPage, TheConnectionSaysWhenNoKeyboardAnswersOnItsPort)
{
    struct Case {
        int type;
        bool active;
        int port;
        bool connected;
        const char* shown;
    };
    const Case cases[] = {
        {3, true, 1, false, "No keyboard answers on COM1"},
        {7, true, 4, false, "No keyboard answers on COM4"},
        {5, true, 2, false, "No keyboard answers on COM2"},
        {9, true, 3, false, "No keyboard answers on COM3"},
        {3, false, 1, false, "Disconnected"},
        {6, true, 1, false, "Disconnected"},
        {3, true, 1, true, "Connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.active ? " on" : " off") + " port " + std::to_string(c.port));
        model.keyboardType = c.type;
        model.keyboardActive = c.active;
        model.keyboardPort = c.port;
        model.keyboardConnected = c.connected;
        model.notifyViews();
        EXPECT_EQ(page.form().laKeyboardConnected->text(), c.shown);
    }
}

TEST_F(LiveControlPage, ConnectionStateShowsGreenOrRedOnScreen)
{
    QLabel* state = page.form().laKeyboardConnected;
    const QRect text = state->rect();
    model.keyboardConnected = true;
    model.notifyViews();
    QImage shot = adminScreenshot(page, "ptz_keyboard_connected");
    EXPECT_GT(adminCountPixels(shot, page, *state, text, QColor(0, 128, 0), 40), 5);
    EXPECT_EQ(adminCountPixels(shot, page, *state, text, QColor(255, 0, 0), 40), 0);

    model.keyboardConnected = false;
    model.notifyViews();
    shot = adminScreenshot(page, "ptz_keyboard_disconnected");
    EXPECT_EQ(state->text(), "Disconnected");
    EXPECT_GT(adminCountPixels(shot, page, *state, text, QColor(255, 0, 0), 40), 5);
    EXPECT_EQ(adminCountPixels(shot, page, *state, text, QColor(0, 128, 0), 40), 0);
}

TEST_F(LiveControlPage, RowsFitUnclippedInTheClientStyle)
{
    const QString css = adminStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    app.setStyleSheet(css);
    model.keyboardType = 6;  // the custom-buttons row shown: all five rows
    model.notifyViews();
    page.resize(556, 400);
    QApplication::processEvents();
    EXPECT_LE(page.height(), 196) << "the page never grows taller";
    const QImage shot = adminScreenshot(page, "ptz_keyboard_rows");
    auto& form = page.form();
    for (QFrame* row :
         {form.frActive, form.frKeyboardConnected, form.frKeyboardType, form.frPort, form.frCustomButtons}) {
        SCOPED_TRACE(row->objectName().toStdString());
        EXPECT_GE(row->height(), row->minimumSizeHint().height());
        EXPECT_LE(row->mapTo(&page, QPoint(0, row->height())).y(), page.height());
    }
    for (QWidget* field : std::vector<QWidget*>{form.cbKeyboardType, form.edKeyboardPort}) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_GE(field->height(), 25);
    }
    // The lowest row's check box is drawn whole: its indicator's grey frame, 60 pixels around at scale 1.
    QCheckBox* lowest = form.cbCustomButtons;
    EXPECT_GE(adminCountPixels(shot, page, *lowest, lowest->rect(), QColor(0x99, 0x99, 0x99), 12), 56);
    app.setStyleSheet(QString());
}

}  // namespace
