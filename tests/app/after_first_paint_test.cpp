// Work held until the first window has painted: run once, after that paint and on a later turn of the event
// loop, never for hidden widgets or a child's paint alone, never again for later windows, and not at all once
// the holder is gone.
#include "client/app/after_first_paint.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAfterFirstPaintWaitMs = 10000;

// A window that counts its paints.
class CountedWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class AfterFirstPaintTest : public ::testing::Test {
protected:
    AfterFirstPaintTest() : app_(argc_, argv_) {}

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
};

TEST_F(AfterFirstPaintTest, RunsOnceAfterTheFirstWindowsPaint)
{
    CountedWindow window;
    int runs = 0;
    int paintsAtRun = -1;
    AfterFirstPaint after([&] {
        ++runs;
        paintsAtRun = window.paints;
    });
    app_.installEventFilter(&after);

    // Widgets made and laid out, a child painted on its own: no window has painted yet.
    window.resize(160, 90);
    auto* child = new QWidget(&window);
    child->resize(40, 40);
    QPaintEvent childPaint(QRect(0, 0, 40, 40));
    QCoreApplication::sendEvent(child, &childPaint);
    QCoreApplication::processEvents();
    EXPECT_FALSE(after.ran());
    EXPECT_EQ(runs, 0);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return after.ran(); }, kAfterFirstPaintWaitMs));
    EXPECT_EQ(runs, 1);
    // The window's paint had run when the work came.
    EXPECT_GE(paintsAtRun, 1);

    // Later windows and paints run nothing more.
    CountedWindow second;
    second.resize(100, 50);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    window.repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.paints > 0; }, kAfterFirstPaintWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST_F(AfterFirstPaintTest, GoneBeforeItsTurnItRunsNothing)
{
    int runs = 0;
    auto after = std::make_unique<AfterFirstPaint>([&] { ++runs; });
    app_.installEventFilter(after.get());
    QWidget window;
    window.resize(80, 40);
    // The window's paint comes through the application's filters; the work waits for the next turn.
    QPaintEvent paint(QRect(0, 0, 80, 40));
    QCoreApplication::sendEvent(&window, &paint);
    EXPECT_FALSE(after->ran());
    after.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

}  // namespace
