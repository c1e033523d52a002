// What the operator sees of the viewer macros: the message box a macro opens, grabbed offscreen, shows the
// critical icon for "Info" (the kinds compare exactly) and the information icon for "info", with the
// macro's text; a second box is not stacked on an open one.
#include "tests/client_macros/macro_runtime_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using macro_runtime_test::macroAction;
using vms_common::kova_core::TAction;

// Mean absolute difference per channel, 0 to 255, of two pictures of one size.
double screensMeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32).scaled(x.size());
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

// The style's icon as the box paints it, over the box's own background.
QImage screensIcon(QWidget& box, QMessageBox::Icon icon, const QSize& size)
{
    const QStyle::StandardPixmap kind =
        icon == QMessageBox::Critical ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
    QImage image(size * box.devicePixelRatioF(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(box.devicePixelRatioF());
    image.fill(box.palette().color(box.backgroundRole()));
    QPainter painter(&image);
    const QIcon standard = box.style()->standardIcon(kind, nullptr, &box);
    painter.drawPixmap(0, 0, standard.pixmap(size));
    return image;
}

struct ShownBox {
    QImage iconArea;
    QImage critical;
    QImage information;
    QString text;
};

class MacroRuntimeScreens : public ::testing::Test, protected macro_runtime_test::MacroRuntimeFixture {
protected:
    // Runs the message box action; while the box is open, grabs it and closes it.
    ShownBox showBox(const std::string& kind, const std::string& text)
    {
        ShownBox shown;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(icon, nullptr);
            if (label) {
                shown.text = label->text();
            }
            // A second box of a macro while this one is open shows nothing.
            TAction again = macroAction("showmessagebox", "info");
            run("Nested", {&again});
            const QImage whole = box->grab().toImage();
            const QRect place(icon->mapTo(box, QPoint(0, 0)), icon->size());
            const QImage saved =
                whole.copy(QRect(place.topLeft() * whole.devicePixelRatio(), place.size() * whole.devicePixelRatio()));
            saved.save(QDir(QString::fromLocal8Bit(qgetenv("VEXOR_BINARY_DIR")))
                           .filePath(QString::fromStdString("macro_message_box_" + kind + ".png")));
            shown.iconArea = saved;
            shown.critical = screensIcon(*box, QMessageBox::Critical, icon->size());
            shown.information = screensIcon(*box, QMessageBox::Information, icon->size());
            box->close();
        });
        TAction action = macroAction("showmessagebox", kind);
        action.setString("extravalue", text);
        run("A", {&action});
        return shown;
    }
};

TEST_F(MacroRuntimeScreens, TheMessageBoxShowsTheIconOfItsExactKind)
{
    struct Case {
        std::string kind;
        bool critical;
    };
    for (const Case& c : {Case{"Info", true}, Case{"info", false}}) {
        const ShownBox shown = showBox(c.kind, "Door " + c.kind);
        ASSERT_FALSE(shown.iconArea.isNull()) << c.kind;
        EXPECT_EQ(shown.text.toStdString(), "Door " + c.kind);
        const double toCritical = screensMeanDifference(shown.iconArea, shown.critical);
        const double toInformation = screensMeanDifference(shown.iconArea, shown.information);
        const double matching = c.critical ? toCritical : toInformation;
        const double other = c.critical ? toInformation : toCritical;
        EXPECT_LT(matching, 3.0) << c.kind;
        EXPECT_GT(other, matching + 10.0) << c.kind;
        EXPECT_EQ(lines("macro 'A', action 'showmessagebox' with value '" + c.kind + "' executed").size(), 1u);
    }
    EXPECT_EQ(lines("MACRO: message box of macro 'Nested' not shown, one is open: ").size(), 2u);
}

// While a box of an action is open, its event loop delivers the posted calls of the queue: the command
// API's box actions queued meanwhile are not shown (at most one box at a time, never one inside another's
// loop, where each one grew the UI thread's stack), and its other actions wait for the box to close.
TEST_F(MacroRuntimeScreens, CommandApiBoxesNeverOpenInsideAnOpenBox)
{
    for (const char* name : {"showsystemwarningdialog", "showmessagebox"}) {
        log.sink().clear();
        int mostOpen = 0;
        bool queuedInside = false;
        size_t waitingInside = 0;
        const auto openBoxes = [] {
            int open = 0;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                open += qobject_cast<QDialog*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
            }
            return open;
        };
        // Inside the first box: 50 more box actions and a layout change of the command API, then the call
        // the queue posted, as the box's event loop runs it.
        QTimer::singleShot(0, [&] {
            mostOpen = std::max(mostOpen, openBoxes());
            std::vector<TAction> more(50, macroAction(name));
            std::vector<TAction*> actions;
            for (TAction& each : more) {
                actions.push_back(&each);
            }
            TAction layout = macroAction("switchlayout", "Desk");
            actions.push_back(&layout);
            run("API", actions, {}, false);
            handler().execute();
            waitingInside = queued();
            queuedInside = true;
        });
        // Another timer counts the boxes and closes the top one (a box opened inside the first one's loop
        // blocks the first timer).
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            mostOpen = std::max(mostOpen, openBoxes());
            if (queuedInside || openBoxes() > 1) {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    box->close();
                }
            }
        });
        closer.start();
        TAction first = macroAction(name);
        run("API", {&first});
        closer.stop();
        EXPECT_EQ(mostOpen, 1) << name;
        EXPECT_EQ(waitingInside, 1u) << name << ": the layout change waited for the box";
        EXPECT_EQ(queued(), 0u) << name;
        EXPECT_EQ(lines("not shown, one is open").size(), 50u) << name;
        EXPECT_EQ(lines("macro 'API', action 'switchlayout' with value 'Desk'").size(), 1u) << name;
    }
}

}  // namespace
