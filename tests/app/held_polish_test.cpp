// The polish of widgets made hidden before the first window: held until a window has painted, then done over
// the following turns of the event loop, so that every widget ends up styled as if polished at once.
#include "client/app/held_polish.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kHeldPolishWaitMs = 10000;

class HeldPolishTest : public ::testing::Test {
protected:
    HeldPolishTest() : app_(argc_, argv_)
    {
        // A font only the style sheet gives: a widget carries it once it is polished.
        app_.setStyleSheet(QStringLiteral("QLabel { font-size: 31px; }"));
        app_.installEventFilter(&held_);
    }

    static bool polished(const QWidget* widget) { return widget->testAttribute(Qt::WA_WState_Polished); }

    // What the event loop does with the requests posted so far.
    static void runPostedEvents()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // A window shown and painted: the moment the held requests are let go.
    void showFirstWindow()
    {
        first_ = std::make_unique<QWidget>();
        first_->resize(120, 60);
        first_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first_.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return held_.released(); }, kHeldPolishWaitMs));
    }

    bool waitForNonePending()
    {
        return QTest::qWaitFor([this] { return held_.pending() == 0; }, kHeldPolishWaitMs);
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    HeldPolish held_;
    std::unique_ptr<QWidget> first_;
};

TEST_F(HeldPolishTest, HiddenWidgetsArePolishedOnlyOnceTheFirstWindowHasPainted)
{
    auto form = std::make_unique<QWidget>();
    auto* label = new QLabel(QStringLiteral("Camera"), form.get());
    runPostedEvents();
    EXPECT_FALSE(polished(form.get()));
    EXPECT_FALSE(polished(label));
    EXPECT_EQ(held_.pending(), 2u);
    EXPECT_NE(label->font().pixelSize(), 31);

    showFirstWindow();
    ASSERT_TRUE(waitForNonePending());
    EXPECT_TRUE(polished(form.get()));
    EXPECT_TRUE(polished(label));
    EXPECT_EQ(label->font().pixelSize(), 31);

    // Once let go, nothing more is held: a widget made now is polished by its own request.
    auto later = std::make_unique<QLabel>(QStringLiteral("Later"));
    runPostedEvents();
    EXPECT_EQ(held_.pending(), 0u);
    EXPECT_TRUE(polished(later.get()));
    EXPECT_EQ(later->font().pixelSize(), 31);
}

// A held widget that is shown before its turn is styled by its show; one that is deleted before its turn is
// passed over.
TEST_F(HeldPolishTest, AHeldWidgetShownIsStyledAtOnceAndADeletedOneIsPassedOver)
{
    auto shown = std::make_unique<QLabel>(QStringLiteral("Shown"));
    auto* gone = new QLabel(QStringLiteral("Gone"));
    const QPointer<QLabel> goneWatch(gone);
    auto kept = std::make_unique<QLabel>(QStringLiteral("Kept"));
    runPostedEvents();
    ASSERT_EQ(held_.pending(), 3u);
    ASSERT_FALSE(polished(shown.get()));

    shown->show();
    EXPECT_TRUE(polished(shown.get()));
    EXPECT_EQ(shown->font().pixelSize(), 31);
    delete gone;
    ASSERT_TRUE(goneWatch.isNull());

    // The shown label's paint lets the others go.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return held_.released(); }, kHeldPolishWaitMs));
    ASSERT_TRUE(waitForNonePending());
    EXPECT_TRUE(polished(kept.get()));
    EXPECT_EQ(kept->font().pixelSize(), 31);
}

// With no time for a slice at all, every turn still polishes one widget: the held ones are all done.
TEST_F(HeldPolishTest, EveryTurnPolishesAtLeastOneWidget)
{
    app_.removeEventFilter(&held_);
    HeldPolish none(0);
    app_.installEventFilter(&none);
    std::vector<std::unique_ptr<QLabel>> labels;
    for (int n = 0; n < 5; ++n) {
        labels.push_back(std::make_unique<QLabel>(QString::number(n)));
    }
    runPostedEvents();
    ASSERT_EQ(none.pending(), 5u);
    none.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return none.pending() == 0; }, kHeldPolishWaitMs));
    for (const std::unique_ptr<QLabel>& label : labels) {
        EXPECT_TRUE(polished(label.get()));
    }
}

}  // namespace
