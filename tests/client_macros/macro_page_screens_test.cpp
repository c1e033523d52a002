// The "Macro Rules" dialog and the server macros list as the program draws them with the client's style
// sheet, kept as screenshots under screenshots/vexor_macros/ and checked at their pixels in device pixels,
// so the same checks hold at QT_SCALE_FACTOR=2: the title strip with its accent line, a taken name in red,
// and an inactive macro's row with its "Active" box clear.
#include "client/macros/models/macros_list_model.h"
#include "client/macros/pages/macro_detail_form.h"
#include "client/macros/pages/macro_detail_view.h"
#include "client/macros/pages/macros_list_view.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/common/client_style_sheet.h"
#include "tests/screen_walk/screen_walk.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

QString pageScreenStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

QImage pageScreenshot(QWidget& widget, const QString& name)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder =
        QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/vexor_macros");
    QDir().mkpath(folder);
    const QPixmap pixmap = widget.grab();
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    image.save(folder + QStringLiteral("/%1_x%2.png").arg(name).arg(static_cast<int>(pixmap.devicePixelRatio())));
    return image;
}

bool pageNear(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the colour inside the rectangle, given in logical pixels of the top widget.
int pagePixels(const QImage& shot, const QWidget& top, const QRect& logical, const QColor& colour, int tolerance = 6)
{
    const qreal ratio = static_cast<qreal>(shot.width()) / top.width();
    const QRect area(static_cast<int>(logical.x() * ratio), static_cast<int>(logical.y() * ratio),
                     static_cast<int>(logical.width() * ratio), static_cast<int>(logical.height() * ratio));
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            count += pageNear(shot.pixelColor(x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

QRect inTop(const QWidget& top, const QWidget& child)
{
    return QRect(child.mapTo(&top, QPoint(0, 0)), child.size());
}

class MacroPageScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        qApp->setStyleSheet(pageScreenStyleSheet());
        ASSERT_FALSE(qApp->styleSheet().isEmpty()) << "kova.css not found";
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(MacroPageScreens, TheDialogsTitleStripAndATakenName)
{
    MacroDetailView dialog;
    dialog.initialName = "Gate alarm";
    dialog.prepare();
    dialog.form().edName->setText("Yard light");
    dialog.setNameExists(true);
    dialog.resize(1000, 751);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = pageScreenshot(dialog, QStringLiteral("macro_rules"));
    {
        // The macro rules page: its summary column and buttons: every text whole in its rectangle, none over another, no sample text.
        const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&dialog);
        EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
    }

    const QRect title = inTop(dialog, *dialog.form().laTitleBar);
    EXPECT_GT(pagePixels(shot, dialog, title.adjusted(0, 0, 0, -3), QColor(0x20, 0x20, 0x20)),
              title.width() * title.height() / 2);
    const QRect accent(title.left(), title.bottom() - 1, title.width(), 3);
    EXPECT_GT(pagePixels(shot, dialog, accent, QColor(0xc2, 0xcd, 0x23), 12), title.width() / 2);
    EXPECT_GT(pagePixels(shot, dialog, inTop(dialog, *dialog.form().edName), QColor(255, 0, 0), 60), 10)
        << "the taken name is drawn red";
    EXPECT_TRUE(dialog.form().laNameExists->isVisible());
}

// The dialog as the "+" of a macros page opens it lies inside the screen, title, Name and buttons included,
// at twice the size as well (960x540 of the client's pixels on the X server's full HD screen).
TEST_F(MacroPageScreens, TheDialogLiesInsideTheScreen)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        GTEST_SKIP() << "the offscreen screen (800x600) is narrower than the dialog's least width: "
                        "vexor_macros_page_screens_scale_*_on_xvfb run this case";
    }
    MacroDetailView dialog;
    dialog.initialName = "Gate alarm";
    dialog.prepare();
    QRect frame;
    QRect area;
    std::vector<std::pair<std::string, QRect>> parts;
    const modal_dialogs::ScopedModalRunner answer([&](QDialog& shown) {
        shown.show();
        if (QTest::qWaitForWindowExposed(&shown)) {
            frame = shown.frameGeometry();
            area = shown.screen()->availableGeometry();
            for (QWidget* part : std::initializer_list<QWidget*>{dialog.form().laTitleBar, dialog.form().edName,
                                                                 dialog.form().btOk, dialog.form().btCancel}) {
                parts.emplace_back(part->objectName().toStdString(),
                                   QRect(part->mapToGlobal(QPoint(0, 0)), part->size()));
            }
        }
        shown.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_FALSE(dialog.runModal());
    ASSERT_TRUE(area.isValid());
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                      << " in " << area.width() << "x" << area.height();
    for (const auto& [name, rect] : parts) {
        // Its top and middle on the screen (a button's style may let it reach a pixel or two past its strip).
        EXPECT_TRUE(area.contains(rect.topLeft()) && area.contains(rect.center()))
            << name << " " << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    }
}

TEST_F(MacroPageScreens, AnInactiveMacrosRowHasItsBoxClear)
{
    MacrosAbstractListModel model;
    std::vector<MacroModel> macros(2);
    macros[0].name = "Gate alarm";
    macros[0].id = 7;
    macros[1].name = "Night lights";
    macros[1].id = 9;
    macros[1].active = false;
    macros[1].valid = false;
    model.setMacros(macros);
    MacrosListView list;
    list.setModel(&model);
    list.resize(1000, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QListView* view = list.form().lwMacros;
    // The rows are made on their first paint.
    for (int i = 0; i < 2 && view->indexWidget(view->model()->index(1, 0)) == nullptr; ++i) {
        list.repaint();
        QCoreApplication::processEvents();
    }
    auto* inactive = qobject_cast<MacroView*>(view->indexWidget(view->model()->index(1, 0)));
    ASSERT_NE(inactive, nullptr);
    const QImage shot = pageScreenshot(list, QStringLiteral("server_macros"));
    {
        // The macro list: every text whole in its rectangle, none over another, no sample text.
        const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&list);
        EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
    }
    EXPECT_FALSE(inactive->form().cxMacroActive->isChecked());
    EXPECT_TRUE(qobject_cast<MacroView*>(view->indexWidget(view->model()->index(0, 0)))->isActiveChecked());
    EXPECT_GT(pagePixels(shot, list, inTop(list, *inactive->form().laInvalidMacro), QColor(255, 0, 0), 60), 5)
        << "the invalid notice is drawn red";
    // The list's one-pixel frame: its left and bottom edges, each a column or row of the frame colour.
    const QRect frame = inTop(list, *view);
    const QColor border(0x1f, 0x1f, 0x1f);
    EXPECT_GT(pagePixels(shot, list, QRect(frame.left(), frame.top() + 4, 1, frame.height() - 8), border, 3),
              (frame.height() - 8) * 3 / 4)
        << "the macro list's left border";
    EXPECT_GT(pagePixels(shot, list, QRect(frame.left() + 4, frame.bottom(), frame.width() - 8, 1), border, 3),
              (frame.width() - 8) * 3 / 4)
        << "the macro list's bottom border";
}

}  // namespace
