// The calendar screen in the client's style sheet, as a person sees it: today's day cell framed in the
// accent colour, an event's slots filled with it, and the free slots in the two row shades. Kept as
// screenshots/plugins/calendar_x<ratio>.png; the checks are in device pixels, so they hold at scale 2.
#include "client/plugins/calendar/ctrl_plugin_calendar.h"
#include "tests/plugins/plugin_calendar_locale.h"
#include "tests/plugins/plugins_test_app.h"

#include "client/plugins/plugin_api.h"

#include "ui_plugin_calendar_day_widget.h"
#include "ui_plugin_calendar_month_view.h"
#include "ui_plugin_calendar_week_view.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct PcsConfig : IPluginConfigCtrl {
    void setChanged(bool value) override { changed = value; }
    bool isChanged() const override { return changed; }
    bool changed = false;
};

struct PcsMacros : IPluginCalendarMacroCtrl {
    void editServerMacro(int, const std::string&) override {}
    void editViewerMacro(int, const std::string&) override {}
};

QString pcsStyleSheet()
{
    QFile file(QStringLiteral(VEXOR_PLUGINS_TEST_SOURCE "/resources/kova.css"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The colour at a widget-local point of `inside`, read from the page's grab in device pixels.
QColor pcsPixel(const QImage& image, QWidget& page, QWidget& inside, QPoint local, qreal ratio)
{
    const QPoint at = inside.mapTo(&page, local);
    return image.pixelColor(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio));
}

TEST(PluginCalendarScreen, TodayEventAndRowShadesInTheClientStyle)
{
    QApplication& app = plugins_test::application();
    plugins_test::ScopedIcuLocale locale("en_GB");
    const QString style = pcsStyleSheet();
    ASSERT_FALSE(style.isEmpty()) << "resources/kova.css";
    app.setStyleSheet(style);

    kova::PluginApi api(1);  // nobody listens: the read on activation fails and keeps the copy below
    PcsConfig config;
    PcsMacros macros;
    CtrlPluginCalendar calendar(api, config, macros);
    const kova::TDateTime today = kova::TDateTime::now().dateOf();
    vms_common::kova_core::plugin::Event event;
    event.id = 3;
    event.summary = "Noon";
    event.startDayCount = today.value() + 0.5;  // 12:00 to 13:00: rows 24 and 25
    event.endDayCount = today.value() + 13.0 / 24;
    event.rule.frequency = "daily";
    calendar.calendar().events = {event};
    calendar.model().selectedDate = today;
    calendar.view().resize(1013, 700);
    calendar.setActive(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar.view()));

    // Today's cell of the first month.
    ASSERT_FALSE(calendar.master().shownMonths().empty());
    PluginCalendarMonthView& month = calendar.master().shownMonths().front()->view();
    PluginCalendarDayWidget* todayCell = nullptr;
    QTableWidget* days = month.form()->twCalendar;
    for (int row = 0; row < days->rowCount(); ++row) {
        for (int column = 0; column < days->columnCount(); ++column) {
            auto* cell = qobject_cast<PluginCalendarDayWidget*>(days->cellWidget(row, column));
            if (cell != nullptr && cell->day().isToday) {
                todayCell = cell;
            }
        }
    }
    ASSERT_NE(todayCell, nullptr);

    QTableWidget* week = calendar.detail().week().view().form()->tableWidget;
    int todayColumn = -1;
    for (int column = 0; column < 7; ++column) {
        if (week->item(0, column)->data(Qt::UserRole).toString().toStdString() ==
            today.format("yyyy-mm-dd") + " 00:00:00") {
            todayColumn = column;
        }
    }
    ASSERT_GE(todayColumn, 0);
    week->scrollToItem(week->item(24, todayColumn), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();

    const QPixmap grab = calendar.view().grab();
    const qreal ratio = grab.devicePixelRatio();
    const QImage image = grab.toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = QStringLiteral(VEXOR_PLUGINS_TEST_BINARY "/screenshots/plugins");
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/calendar_x%1.png").arg(static_cast<int>(ratio)));

    const QColor accent(0xC2, 0xCD, 0x23);
    QFrame* frame = todayCell->form()->frContainer;
    EXPECT_EQ(pcsPixel(image, calendar.view(), *frame, QPoint(0, frame->height() / 2), ratio), accent)
        << "left border of today's cell";
    EXPECT_EQ(pcsPixel(image, calendar.view(), *frame, QPoint(frame->width() / 2, 0), ratio), accent)
        << "top border of today's cell";
    EXPECT_NE(pcsPixel(image, calendar.view(), *frame, QPoint(frame->width() / 2, frame->height() / 2 + 5), ratio),
              accent);

    QWidget* viewport = week->viewport();
    for (int row : {24, 25}) {
        const QRect slot = week->visualItemRect(week->item(row, todayColumn));
        EXPECT_EQ(pcsPixel(image, calendar.view(), *viewport, QPoint(slot.left() + 3, slot.bottom() - 3), ratio),
                  accent)
            << "event slot " << row;
    }
    const int freeColumn = (todayColumn + 3) % 7;
    for (int row : {22, 23, 26, 27}) {
        const QRect slot = week->visualItemRect(week->item(row, freeColumn));
        const int shade = row % 2 == 0 ? 0x33 : 0x30;
        EXPECT_EQ(pcsPixel(image, calendar.view(), *viewport, slot.center(), ratio), QColor(shade, shade, shade))
            << "free slot " << row;
    }
    // The corner over the week's hour column is the headers' dark grey, not a light square of the platform's.
    const QColor header(0x2d, 0x2d, 0x2d);
    const QPoint corner(week->frameWidth() + week->verticalHeader()->width() / 2,
                        week->frameWidth() + week->horizontalHeader()->height() / 2);
    EXPECT_EQ(pcsPixel(image, calendar.view(), *week, corner, ratio), header) << "the table's corner";
    // The week's headings all in one form: seven of one line count, the weekday names all long or all short.
    std::set<int> lineCounts;
    std::set<bool> shortNames;
    for (int column = 0; column < 7; ++column) {
        const QStringList lines = week->horizontalHeaderItem(column)->text().split('\n');
        lineCounts.insert(lines.size());
        shortNames.insert(lines.first().section(' ', 0, 0).size() <= 3);
    }
    EXPECT_EQ(lineCounts.size(), 1U);
    EXPECT_EQ(shortNames.size(), 1U);
    calendar.setActive(false);
    app.setStyleSheet(QString());
}

}  // namespace
