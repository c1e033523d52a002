// Shared pieces of the layout tests: the one application object of the test process (offscreen), a
// folder of the test's own, screenshots, and picture pixels read in logical coordinates.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <iosfwd>
#include <memory>
#include <string>

class QApplication;
class QTemporaryDir;
struct Resolution;

// Test failures name a resolution as "<width> x <height>".
void PrintTo(const Resolution& resolution, std::ostream* out);

namespace layouts_test {

QApplication& app();

struct WithApp {
    WithApp() { app(); }
};

// Saves the picture under <build>/screenshots/vexor_viewer/<name>.png (<name>_x2.png for a picture of
// device-pixel ratio 2); the path, or "" when it failed.
std::string saveScreenshot(const QImage& image, const std::string& name);

// The colour at a logical point of a picture, whatever its device-pixel ratio.
QColor pixelAt(const QImage& image, int x, int y);

// A folder that goes with the object, its path ending in "/".
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const;
    std::string file(const std::string& name) const { return path() + name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    // The names of the files in the folder.
    QStringList entries() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace layouts_test
