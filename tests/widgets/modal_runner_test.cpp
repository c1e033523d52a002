// Dialogs run modally without a parent widget: transient for the window that was active when they were run,
// so that a window manager keeps them above it, and inside the screen however large their form.
#include "client/widgets/dialogs/modal_runner.h"

#include "tests/widgets/widgets_test_support.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(ModalRunner, AParentlessDialogIsTransientForTheActiveWindowAndInsideTheScreen)
{
    widgets_test::app();
    QWidget opener;
    opener.resize(400, 300);
    opener.show();
    opener.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    QDialog dialog;
    // Larger than any screen the tests run on: the form must be shrunk to its screen.
    dialog.resize(area.width() + 600, area.height() + 400);
    QWindow* transientParent = nullptr;
    QRect shown;
    const modal_dialogs::ScopedModalRunner runner([&](QDialog& running) {
        running.show();
        transientParent = running.windowHandle() != nullptr ? running.windowHandle()->transientParent() : nullptr;
        shown = running.frameGeometry();
        running.hide();
        return 0;
    });
    EXPECT_EQ(modal_dialogs::runModal(dialog), 0);
    EXPECT_EQ(transientParent, opener.windowHandle());
    EXPECT_TRUE(area.contains(shown)) << shown.width() << "x" << shown.height() << " in " << area.width() << "x"
                                      << area.height();
}

// A dialog made frameless by flags of its own is a plain window to Qt, whose transient parent would never
// reach a window manager: it runs as a dialog, frameless still.
TEST(ModalRunner, AFramelessDialogRunsAsADialogTransientForItsOpener)
{
    widgets_test::app();
    QWidget opener;
    opener.resize(400, 300);
    opener.show();
    opener.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    QDialog dialog;
    dialog.setWindowFlags(Qt::FramelessWindowHint);
    ASSERT_EQ(dialog.windowType(), Qt::Window);
    Qt::WindowType type = Qt::Widget;
    QWindow* transientParent = nullptr;
    const modal_dialogs::ScopedModalRunner runner([&](QDialog& running) {
        running.show();
        type = running.windowType();
        transientParent = running.windowHandle()->transientParent();
        running.hide();
        return 0;
    });
    modal_dialogs::runModal(dialog);
    EXPECT_EQ(type, Qt::Dialog);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(transientParent, opener.windowHandle());
}

// A dialog with a parent widget is its parent's already: it keeps that owner.
TEST(ModalRunner, ADialogWithAParentKeepsItsOwner)
{
    widgets_test::app();
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QDialog dialog(&owner);
    QWindow* transientParent = nullptr;
    const modal_dialogs::ScopedModalRunner runner([&](QDialog& running) {
        running.show();
        transientParent = running.windowHandle()->transientParent();
        running.hide();
        return 1;
    });
    EXPECT_EQ(modal_dialogs::runModal(dialog), 1);
    EXPECT_EQ(transientParent, owner.windowHandle());
}

}  // namespace
