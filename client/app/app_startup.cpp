#include "client/app/app_startup.h"

#include "client/widgets/helpers/dark_palette.h"
#include "client/widgets/helpers/design_fonts.h"

#include "common/base/ini/ini_file.h"
#include "common/base/scaling/layout_scaler.h"
#include "common/base/text/text_conversions.h"
#include "common/platform/platform_display.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPalette>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

#include <cerrno>

namespace {

void startupQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    auto& log = vms_common::logger::Logger::instance();
    const std::string text = message.toStdString();
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        log.debug(text);
        break;
    case QtWarningMsg:
        log.warning(text);
        break;
    case QtCriticalMsg:
        log.error(text);
        break;
    case QtFatalMsg:
        log.critical(text);
        log.flush();
        break;
    }
}

}  // namespace

std::string readKeyFileEntry(const std::string& optionsFile)
{
    std::string stored;
    const int error = vexor::platform::readFileLocked(optionsFile, stored);
    if (error != 0 && error != ENOENT && error != ENOTDIR) {
        vms_common::logger::Logger::instance().errorf("%s: %s is refused, no key file is named: %s", "readKeyFileEntry",
                                                      optionsFile.c_str(),
                                                      vexor::platform::receivedFileRefusal(error).c_str());
    }
    if (error != 0 || stored.empty()) {
        return {};
    }
    std::string text = stored;
    if (crypto::hasEncryptedPrefix(stored)) {
        const std::optional<std::string> plain = crypto::tryDecrypt(stored);
        if (!plain) {
            return {};
        }
        text = *plain;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    return kova::trim(ini.readString("KeyFile", "Value", ""));
}

void applyScreenDensity(const QScreen* screen)
{
    if (screen == nullptr) {
        return;
    }
    const qreal logical = screen->logicalDotsPerInchY();
    vexor::platform::setScreenLogicalDpiY(qRound(logical));
    FontSize::setScreenDpi(qRound(logical * screen->devicePixelRatio()));
}

void applyStartupPalette()
{
    // The dark theme's colours where the style sheet does not reach.
    QPalette palette = vexor::ui::darkPalette(QApplication::palette());
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(0, 0, 0, 255)));
    QApplication::setPalette(palette);
}

void routeQtMessagesToLogger()
{
    qInstallMessageHandler(&startupQtMessage);
}

void loadApplicationFonts()
{
    // DejaVu Sans, compiled in: the last stand-in of the designs' faces where no other is installed.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/fonts/Avenir-Book.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/fonts/Avenir-Heavy.ttf"));
    if (!vexor::ui::installDesignFonts()) {
        vms_common::logger::Logger::instance().warning("the design fonts' table could not be read");
    }
}

QString styleSheetText()
{
    QFile file(QStringLiteral(":kova.css"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray data = file.readAll();
    const int zero = data.indexOf('\0');
    if (zero >= 0) {
        data.truncate(zero);
    }
    return QString::fromUtf8(data);
}

void chooseQuickRenderer(const std::string& pciDevicesFolder)
{
    if (!vexor::platform::hasPciDisplayAdapter(pciDevicesFolder)) {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // Nothing then draws with OpenGL: the software pages paint like widgets. Windows that could hold
        // OpenGL children would make the windowing system load the OpenGL driver (Mesa's software renderer
        // with LLVM, a tenth of the time to the login window) with the first window, for no use.
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    }
}
