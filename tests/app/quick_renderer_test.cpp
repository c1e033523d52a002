// The display scan's choice of renderers: without a display adapter Qt Quick renders in software and the
// widgets' windows are plain raster surfaces (on a real X server Qt otherwise makes them able to hold OpenGL
// children and loads the OpenGL driver with the first one); a Qt Quick page still shows on such a window.
// With an adapter nothing changes. The process-wide choices go back as they were after each case.
#include "client/app/app_startup.h"
#include "tests/common/test_support.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlError>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class QuickRenderer : public ::testing::Test {
protected:
    QuickRenderer()
        : own_(QCoreApplication::instance() == nullptr ? std::make_unique<QApplication>(argc_, argv_) : nullptr),
          backend_(QQuickWindow::sceneGraphBackend()),
          raster_(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets))
    {
    }
    ~QuickRenderer() override
    {
        QQuickWindow::setSceneGraphBackend(backend_);
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, raster_);
    }

    // A PCI device tree of one device of this class.
    std::string devices(const std::string& pciClass)
    {
        std::filesystem::create_directories(root_.file("0000:00:02.0"));
        vexor::test::writeFile(root_.file("0000:00:02.0/class"), pciClass);
        return root_.path();
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    std::unique_ptr<QApplication> own_;
    const QString backend_;
    const bool raster_;
    vexor::test::TempDir root_;
};

// Whether Qt Quick has started its scene graph in this process (an earlier case of the batch showed a page):
// the backend is then fixed and a request for another is ignored.
bool quickRendererSceneGraphStarted()
{
    const QString requested = QQuickWindow::sceneGraphBackend();
    QQuickWindow::setSceneGraphBackend(QStringLiteral("probe"));
    const bool started = QQuickWindow::sceneGraphBackend() != QStringLiteral("probe");
    QQuickWindow::setSceneGraphBackend(requested);
    return started;
}

// The surface type of a top-level widget's window once shown.
QSurface::SurfaceType quickRendererShownSurface()
{
    QWidget window;
    window.resize(120, 80);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return window.windowHandle() != nullptr ? window.windowHandle()->surfaceType() : QSurface::OpenGLSurface;
}

TEST_F(QuickRenderer, WithoutAnAdapterQuickRendersInSoftwareOnRasterWindows)
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    const bool started = quickRendererSceneGraphStarted();
    chooseQuickRenderer(devices("0x020000\n"));  // a network controller
    if (!started) {
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    }
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
    EXPECT_EQ(quickRendererShownSurface(), QSurface::RasterSurface);
}

TEST_F(QuickRenderer, WithAnAdapterTheRenderersStayQtsOwn)
{
    if (!quickRendererSceneGraphStarted()) {
        QQuickWindow::setSceneGraphBackend(QString());
    }
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    const QString backend = QQuickWindow::sceneGraphBackend();
    const QSurface::SurfaceType before = quickRendererShownSurface();
    chooseQuickRenderer(devices("0x030000\n"));  // VGA
    EXPECT_EQ(QQuickWindow::sceneGraphBackend(), backend);
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
    EXPECT_EQ(quickRendererShownSurface(), before);
}

TEST_F(QuickRenderer, AQuickPageShowsOnARasterWindow)
{
    if (quickRendererSceneGraphStarted() && QQuickWindow::sceneGraphBackend() != QStringLiteral("software")) {
        GTEST_SKIP() << "an earlier case of this process started Qt Quick with another renderer";
    }
    chooseQuickRenderer(devices("0x060000\n"));  // a bridge
    vexor::test::writeFile(root_.file("page.qml"),
                           "import QtQuick 2.15\n"
                           "Rectangle { color: \"#ff0000\"\n"
                           "  Rectangle { x: 40; y: 0; width: 40; height: 80; color: \"#0000ff\" } }\n");
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setStyleSheet(QStringLiteral("background: #00ff00"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* page = new QQuickWidget(&window);
    page->setResizeMode(QQuickWidget::SizeRootObjectToView);
    page->setSource(QUrl::fromLocalFile(QString::fromStdString(root_.file("page.qml"))));
    layout->addWidget(page);
    window.setGeometry(100, 100, 120, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(page->status(), QQuickWidget::Ready)
        << (page->errors().isEmpty() ? std::string() : page->errors().first().toString().toStdString());
    EXPECT_EQ(window.windowHandle()->surfaceType(), QSurface::RasterSurface);

    // The screen as the windowing system shows it: the page's two halves inside the window's green margin.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QImage shot;
    const auto near = [](QRgb pixel, QRgb colour) {
        return std::abs(qRed(pixel) - qRed(colour)) + std::abs(qGreen(pixel) - qGreen(colour)) +
                   std::abs(qBlue(pixel) - qBlue(colour)) <=
               30;
    };
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    const bool drawn = QTest::qWaitFor(
        [&] {
            shot =
                screen->grabWindow(0, origin.x(), origin.y(), 120, 120).toImage().convertToFormat(QImage::Format_RGB32);
            return shot.width() == 120 && near(shot.pixel(40, 60), qRgb(255, 0, 0)) &&
                   near(shot.pixel(80, 60), qRgb(0, 0, 255)) && near(shot.pixel(8, 60), qRgb(0, 255, 0));
        },
        20000);
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/app");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/quick_page_on_raster_window.png"));
    EXPECT_TRUE(drawn) << "the page's colours did not show on the screen";
}

}  // namespace
