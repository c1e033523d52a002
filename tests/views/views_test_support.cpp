#include "tests/views/views_test_support.h"

#include "common/model/devices/device_settings.h"
#include "tests/screen_walk/screen_walk.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTranslator>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace views_test {

namespace {

int g_argc = 1;
char g_name[] = "views_tests";
char* g_argv[] = {g_name, nullptr};

std::atomic<int> g_complaints{0};
QtMessageHandler g_previousHandler = nullptr;

// The tester reports under the category "qt.modeltest"; everything else goes on to Qt's handler.
void countModelTestMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category != nullptr && std::strcmp(context.category, "qt.modeltest") == 0) {
        ++g_complaints;
        ADD_FAILURE() << "QAbstractItemModelTester: " << message.toStdString();
        return;
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, message);
    }
}

}  // namespace

QApplication& app()
{
    static QApplication* application = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        auto* created = new QApplication(g_argc, g_argv);
        g_previousHandler = qInstallMessageHandler(countModelTestMessages);
        return created;
    }();
    return *application;
}

ModelWatch::ModelWatch(QAbstractItemModel* model) : complaintsAtStart_(g_complaints.load())
{
    app();
    tester_ =
        std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
}

ModelWatch::~ModelWatch() = default;

int ModelWatch::complaints() const
{
    return g_complaints.load() - complaintsAtStart_;
}

GermanCatalogue::GermanCatalogue() : translator_(std::make_unique<QTranslator>())
{
    app();
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    const QString path =
        QString::fromUtf8(binaryDir ? binaryDir : ".") + QStringLiteral("/tests/translations/views_test_de.qm");
    loaded_ = translator_->load(path) && QCoreApplication::installTranslator(translator_.get());
}

GermanCatalogue::~GermanCatalogue()
{
    if (loaded_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
}

std::string saveScreenshot(const QImage& image, const std::string& name)
{
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QString::fromUtf8(binaryDir ? binaryDir : ".") + QStringLiteral("/screenshots/views");
    QDir().mkpath(folder);
    // Pictures of a screen with a device-pixel ratio above 1 keep the ratio in their name.
    const QString suffix =
        image.devicePixelRatio() > 1 ? QStringLiteral("_x%1").arg(image.devicePixelRatio()) : QString();
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + suffix + QStringLiteral(".png");
    // What a person reads on the screen beside its picture: every caption, its text's width and its rectangle.
    vexor::test::walkShownWindows("views/" + name + suffix.toStdString());
    return image.save(path, "PNG") ? path.toStdString() : std::string();
}

std::unique_ptr<vms_common::kova_core::TDeviceSettings> camera(uint64_t serverId, int32_t id, const std::string& name,
                                                               const std::string& uid, const std::string& address,
                                                               const std::string& location, const std::string& type)
{
    auto record = std::make_unique<vms_common::kova_core::TDeviceSettings>();
    record->serverId = serverId;
    record->id->setValue(id);
    record->CameraName->setText(name);
    record->CameraUid->setText(uid);
    record->CameraAddress->setText(address);
    record->LocationName->setText(location);
    record->CameraType->setText(type);
    return record;
}

}  // namespace views_test
