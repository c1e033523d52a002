#include "client/widgets/helpers/design_fonts.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QXmlStreamReader>

// Q_INIT_RESOURCE must be used outside any namespace: the table is a resource of this static library.
static void designFontsInitResource()
{
    Q_INIT_RESOURCE(widgets);
}

namespace vexor::ui {

namespace {

constexpr const char* kDesignFontsTable = ":/design/vexor-fonts.conf";
constexpr const char* kDesignFontsDefaultFamily = "MS Shell Dlg 2";
constexpr int kDesignFontsDefaultPointSize = 8;
// Debian's Wine fonts (fonts-wine): the Tahoma faces the forms and the style sheet name.
constexpr const char* kDesignFontsWineFaces[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                                 "/usr/share/wine/fonts/tahomabd.ttf"};

QByteArray designFontsTableText()
{
    designFontsInitResource();
    QFile file(QString::fromLatin1(kDesignFontsTable));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

}  // namespace

std::vector<DesignFontAlias> designFontAliases(const QString& fontconfigText)
{
    std::vector<DesignFontAlias> aliases;
    QXmlStreamReader reader(fontconfigText);
    bool inFontconfig = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        if (reader.name() == QLatin1String("fontconfig")) {
            inFontconfig = true;
            continue;
        }
        if (!inFontconfig || reader.name() != QLatin1String("alias")) {
            continue;
        }
        DesignFontAlias alias;
        // <alias><family>design</family><prefer><family>face</family>...</prefer></alias>
        bool inPrefer = false;
        while (!(reader.isEndElement() && reader.name() == QLatin1String("alias")) && !reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("prefer")) {
                inPrefer = true;
            } else if (reader.isEndElement() && reader.name() == QLatin1String("prefer")) {
                inPrefer = false;
            } else if (reader.isStartElement() && reader.name() == QLatin1String("family")) {
                const QString family = reader.readElementText().trimmed();
                if (family.isEmpty()) {
                    continue;
                }
                if (inPrefer) {
                    alias.faces.append(family);
                } else if (alias.family.isEmpty()) {
                    alias.family = family;
                }
            }
        }
        if (!alias.family.isEmpty() && !alias.faces.isEmpty()) {
            aliases.push_back(std::move(alias));
        }
    }
    if (reader.hasError()) {
        return {};
    }
    return aliases;
}

std::vector<DesignFontAlias> designFontAliases()
{
    return designFontAliases(QString::fromUtf8(designFontsTableText()));
}

bool installDesignFonts()
{
    static bool wineLoaded = false;
    if (!wineLoaded) {
        for (const char* face : kDesignFontsWineFaces) {
            QFontDatabase::addApplicationFont(QString::fromLatin1(face));
        }
        wineLoaded = true;
    }
    const QByteArray table = designFontsTableText();
    const std::vector<DesignFontAlias> aliases = designFontAliases(QString::fromUtf8(table));
    if (aliases.empty()) {
        return false;
    }
    static bool fontconfigLoaded = false;
    if (!fontconfigLoaded) {
        // Fontconfig users (and Qt's fall-backs for faces it does not know) see the same aliases.
        FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(table.constData()),
                                       FcTrue);
        fontconfigLoaded = true;
    }
    // The forms were laid out for the default face of their dialogs at 8 points ("MS Shell Dlg 2", Tahoma);
    // without it a platform's own default (12 points offscreen, 9 under X) would not fit them.
    QFont defaultFont(QString::fromLatin1(kDesignFontsDefaultFamily));
    defaultFont.setPointSize(kDesignFontsDefaultPointSize);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::setFont(defaultFont);
    } else {
        QGuiApplication::setFont(defaultFont);
    }
    const QStringList installed = QFontDatabase().families();
    for (const DesignFontAlias& alias : aliases) {
        QStringList faces;
        for (const QString& face : alias.faces) {
            if (face != alias.family && installed.contains(face, Qt::CaseInsensitive)) {
                faces.append(face);
            }
        }
        // A design face that is installed itself (Tahoma from Wine's fonts) needs no stand-in; Qt looks at the
        // substitutions only for faces it does not have.
        QFont::removeSubstitutions(alias.family);
        if (!faces.isEmpty()) {
            QFont::insertSubstitutions(alias.family, faces);
        }
    }
    return true;
}

}  // namespace vexor::ui
