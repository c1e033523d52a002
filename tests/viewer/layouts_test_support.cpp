#include "tests/viewer/layouts_test_support.h"

#include "client/viewer/layouts/resolution_store.h"
#include "tests/screen_walk/screen_walk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <ostream>

void PrintTo(const Resolution& resolution, std::ostream* out)
{
    *out << resolution.width << " x " << resolution.height;
}

namespace layouts_test {

namespace {

int g_argc = 1;
char g_name[] = "viewer_tests";
char* g_argv[] = {g_name, nullptr};

}  // namespace

QApplication& app()
{
    static QApplication* application = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        return new QApplication(g_argc, g_argv);
    }();
    return *application;
}

std::string saveScreenshot(const QImage& image, const std::string& name)
{
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QString::fromUtf8(binaryDir ? binaryDir : ".") + QStringLiteral("/screenshots/vexor_viewer");
    QDir().mkpath(folder);
    const QString ratio =
        image.devicePixelRatio() != 1 ? QStringLiteral("_x%1").arg(image.devicePixelRatio()) : QString();
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + ratio + QStringLiteral(".png");
    // What a person reads on the screen beside its picture: every caption, its text's width and its rectangle.
    vexor::test::walkShownWindows("vexor_viewer/" + name + ratio.toStdString());
    return image.save(path, "PNG") ? path.toStdString() : std::string();
}

QColor pixelAt(const QImage& image, int x, int y)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

ScratchFolder::ScratchFolder() : dir_(std::make_unique<QTemporaryDir>())
{
}

ScratchFolder::~ScratchFolder() = default;

std::string ScratchFolder::path() const
{
    return dir_->path().toStdString() + "/";
}

void ScratchFolder::write(const std::string& name, const std::string& text) const
{
    QFile file(QString::fromStdString(this->file(name)));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
}

std::string ScratchFolder::read(const std::string& name) const
{
    QFile file(QString::fromStdString(this->file(name)));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::string();
    }
    return file.readAll().toStdString();
}

QStringList ScratchFolder::entries() const
{
    return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace layouts_test
