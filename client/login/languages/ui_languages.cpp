#include "client/login/languages/ui_languages.h"

#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

namespace {

struct UiLanguageRow {
    const char* name;
    const char* displayUtf8;  // nullptr: not offered in the login window
};

// In the order the login window adds them.
const UiLanguageRow kUiLanguageRows[] = {
    {"English", "English"},
    // "русский" with an acute accent (U+0301) after its second letter.
    {"Russian", "\xd1\x80\xd1\x83\xcc\x81\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9"},
    {"Arabic", "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9"},
    {"Cesky", "Cesky"},
    {"Chinese", "\xe4\xb8\xad\xe6\x96\x87"},
    {"Deutsch", "Deutsch"},
    {"Francais", "Francais"},
    {"Italia", "Italiano"},
    {"Nederlands", "Nederlands"},
    {"Polski", "Polski"},
    {"Brasil", "Portugu\xc3\xaas (Brasil)"},
    {"Spanish", "Espa\xc3\xb1ol"},
    {"Taiwan", "\xe8\x87\xba\xe7\x81\xa3\xe4\xba\xba"},
    {"Turkish", "T\xc3\xbcrk\xc3\xa7"
                "e"},
    {"Thai", "\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2"},
    {"Slovak", nullptr},
};

// The one translator of the process; the application holds it at most once.
QTranslator& uiTranslator()
{
    static QTranslator translator;
    return translator;
}

}  // namespace

const char* languageNameForLocale(const QLocale& locale)
{
    if (locale.country() == QLocale::Brazil) {
        return "Brasil";
    }
    if (locale.country() == QLocale::Taiwan) {
        return "Taiwan";
    }
    switch (locale.language()) {
    case QLocale::Russian:
        return "Russian";
    case QLocale::Arabic:
        return "Arabic";
    case QLocale::Czech:
        return "Cesky";
    case QLocale::Chinese:
        return "Chinese";
    case QLocale::German:
        return "Deutsch";
    case QLocale::French:
        return "Francais";
    case QLocale::Italian:
        return "Italia";
    case QLocale::Dutch:
        return "Nederlands";
    case QLocale::Polish:
        return "Polski";
    case QLocale::Spanish:
        return "Spanish";
    case QLocale::Turkish:
        return "Turkish";
    case QLocale::Thai:
        return "Thai";
    case QLocale::Slovak:
        return "Slovak";
    default:
        return "English";
    }
}

const char* defaultLanguageName()
{
    return languageNameForLocale(QLocale::system());
}

std::string currentLanguageName()
{
    using vms_common::kova_core_client::ClientEnvironment;
    using vms_common::kova_core_client::ClientOption;
    const std::string stored = ClientEnvironment::instance().options.getString(ClientOption::DefaultLanguage);
    return stored.empty() ? std::string(defaultLanguageName()) : stored;
}

bool loadTranslation()
{
    QTranslator& translator = uiTranslator();
    QCoreApplication::removeTranslator(&translator);
    const std::string path =
        vms_common::kova_core_client::ClientEnvironment::instance().directories.translationsDirectory +
        currentLanguageName();
    if (!translator.load(QString::fromStdString(path))) {
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

void setLanguage(const std::string& name)
{
    using vms_common::kova_core_client::ClientEnvironment;
    using vms_common::kova_core_client::ClientOption;
    auto& options = ClientEnvironment::instance().options;
    options.setString(ClientOption::DefaultLanguage, name);
    options.save();
    loadTranslation();
}

std::vector<std::pair<QString, QString>> loginLanguageList()
{
    std::vector<std::pair<QString, QString>> rows;
    for (const UiLanguageRow& row : kUiLanguageRows) {
        if (row.displayUtf8) {
            rows.emplace_back(QString::fromUtf8(row.displayUtf8), QString::fromLatin1(row.name));
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rows;
}
