#include "client/app/app_startup.h"

#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/platform/platform_display.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

constexpr char kStartupWineTahoma[] = "/usr/share/wine/fonts/tahoma.ttf";
constexpr char kStartupWineTahomaBold[] = "/usr/share/wine/fonts/tahomabd.ttf";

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
    if (vexor::platform::readFileLocked(optionsFile, stored) != 0 || stored.empty()) {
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

void applyStartupPalette()
{
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(0, 0, 0, 255)));
    QApplication::setPalette(palette);
}

void routeQtMessagesToLogger()
{
    qInstallMessageHandler(&startupQtMessage);
}

void loadApplicationFonts()
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/fonts/Avenir-Book.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/fonts/Avenir-Heavy.ttf"));
    QFont::insertSubstitution(QStringLiteral("Avenir Book"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Avenir Heavy"), QStringLiteral("DejaVu Sans"));
    // The clock and counter panels' seven-segment digits (fonts-dseg).
    QFont::insertSubstitution(QStringLiteral("Digital Readout ExpUpright"), QStringLiteral("DSEG7 Classic"));
    const int tahoma = QFontDatabase::addApplicationFont(QString::fromLatin1(kStartupWineTahoma));
    QFontDatabase::addApplicationFont(QString::fromLatin1(kStartupWineTahomaBold));
    const QStringList families = tahoma >= 0 ? QFontDatabase::applicationFontFamilies(tahoma) : QStringList();
    if (families.isEmpty()) {
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    } else if (families.front() != QLatin1String("Tahoma")) {
        QFont::insertSubstitution(QStringLiteral("Tahoma"), families.front());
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

void chooseQuickRenderer()
{
    if (!vexor::platform::hasPciDisplayAdapter()) {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }
}
