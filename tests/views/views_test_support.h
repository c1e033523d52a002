// Shared pieces of the model tests: the one application object of the test process (offscreen), a watch
// that runs QAbstractItemModelTester over a model and fails the test on any of its complaints, the German
// test catalogue, screenshots, and camera records.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QAbstractItemModel;
class QAbstractItemModelTester;
class QApplication;
class QImage;
class QTranslator;

namespace vms_common::kova_core {
class TDeviceSettings;
}

namespace views_test {

QApplication& app();

struct WithApp {
    WithApp() { app(); }
};

// Runs QAbstractItemModelTester over the model for its lifetime; every complaint it logs fails the
// current test.
class ModelWatch {
public:
    explicit ModelWatch(QAbstractItemModel* model);
    ~ModelWatch();
    ModelWatch(const ModelWatch&) = delete;
    ModelWatch& operator=(const ModelWatch&) = delete;

    // Complaints seen so far.
    int complaints() const;

private:
    std::unique_ptr<QAbstractItemModelTester> tester_;
    int complaintsAtStart_;
};

// Installs the tests' German catalogue (contexts KovaSearch, Signal, Dorsk, Videotag, VideoTagLayout,
// QObject, SensitBayModel, IntercomStationModel) for its lifetime.
class GermanCatalogue {
public:
    GermanCatalogue();
    ~GermanCatalogue();
    bool loaded() const { return loaded_; }

private:
    std::unique_ptr<QTranslator> translator_;
    bool loaded_ = false;
};

// Saves the picture under <build>/screenshots/views/<name>.png (<name>_x2.png for a picture of device-pixel
// ratio 2); the path, or "" when it failed.
std::string saveScreenshot(const QImage& image, const std::string& name);

// A camera record of a server with its id, name, uid and the optional texts.
std::unique_ptr<vms_common::kova_core::TDeviceSettings> camera(uint64_t serverId, int32_t id, const std::string& name,
                                                               const std::string& uid,
                                                               const std::string& address = std::string(),
                                                               const std::string& location = std::string(),
                                                               const std::string& type = "Unknown");

}  // namespace views_test
