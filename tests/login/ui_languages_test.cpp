#include "client/login/languages/ui_languages.h"

#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

std::string uiTranslationsFolder()
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/tests/login_translations/";
}

// A test's options file in its own folder, the test translations, and an application to install into.
class UiLanguages : public ::testing::Test {
protected:
    UiLanguages()
    {
        if (!QCoreApplication::instance()) {
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        }
        auto& env = ClientEnvironment::instance();
        env.options.setDirectory(folder_.path());
        env.options.setString(ClientOption::DefaultLanguage, "");
        env.directories.translationsDirectory = uiTranslationsFolder();
    }

    static QString logOut() { return QCoreApplication::translate("TCtrlMain", "Log out"); }

    vexor::test::TempDir folder_;
    static inline int argc_ = 1;
    static inline char name_[] = "login_tests";
    static inline char* argv_[] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

struct LocaleCase {
    const char* locale;
    const char* language;
};

TEST(UiLanguageNames, FollowCountryThenLanguage)
{
    for (const LocaleCase& c :
         {LocaleCase{"pt_BR", "Brasil"}, LocaleCase{"pt_PT", "English"}, LocaleCase{"zh_TW", "Taiwan"},
          LocaleCase{"zh_CN", "Chinese"}, LocaleCase{"zh_HK", "Chinese"}, LocaleCase{"sk_SK", "Slovak"},
          LocaleCase{"de_AT", "Deutsch"}, LocaleCase{"ru_RU", "Russian"}, LocaleCase{"ar_EG", "Arabic"},
          LocaleCase{"cs_CZ", "Cesky"}, LocaleCase{"fr_CA", "Francais"}, LocaleCase{"it_IT", "Italia"},
          LocaleCase{"nl_BE", "Nederlands"}, LocaleCase{"pl_PL", "Polski"}, LocaleCase{"es_MX", "Spanish"},
          LocaleCase{"tr_TR", "Turkish"}, LocaleCase{"th_TH", "Thai"}, LocaleCase{"ja_JP", "English"},
          LocaleCase{"C", "English"}}) {
        EXPECT_STREQ(languageNameForLocale(QLocale(QString::fromLatin1(c.locale))), c.language) << c.locale;
    }
}

// Run only as the child of SystemLocaleDecides, with the locale in its environment: prints what the
// process makes of its system locale.
TEST_F(UiLanguages, DISABLED_ChildPrintsTheSystemLanguage)
{
    const bool loaded = loadTranslation();
    std::printf("language=%s current=%s loaded=%d text=%s\n", defaultLanguageName(), currentLanguageName().c_str(),
                int(loaded), logOut().toUtf8().constData());
    std::fflush(stdout);
    // With no stored choice the system's language is the current one, and a loaded translation is in use
    // (the parent sees a failure here as the child's exit code).
    EXPECT_EQ(currentLanguageName(), defaultLanguageName());
    EXPECT_EQ(loaded, logOut() != QStringLiteral("Log out"));
}

TEST(UiLanguageNames, SystemLocaleDecidesInItsOwnProcess)
{
    struct Case {
        const char* lang;
        const char* output;
    };
    for (const Case& c : {
             Case{"pt_BR.UTF-8", "language=Brasil current=Brasil loaded=0 text=Log out"},
             Case{"pt_PT.UTF-8", "language=English current=English loaded=0 text=Log out"},
             Case{"zh_TW.UTF-8", "language=Taiwan current=Taiwan loaded=0 text=Log out"},
             Case{"zh_CN.UTF-8", "language=Chinese current=Chinese loaded=0 text=Log out"},
             Case{"de_DE.UTF-8", "language=Deutsch current=Deutsch loaded=1 text=Abmelden"},
             Case{"sk_SK.UTF-8", "language=Slovak current=Slovak loaded=1 text=Odhl\xc3\xa1si\xc5\xa5"},
         }) {
        std::vector<std::string> environment{std::string("LANG=") + c.lang};
        for (const char* name : {"HOME", "TMPDIR", "VEXOR_BINARY_DIR", "PATH"}) {
            if (const char* value = std::getenv(name)) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
        vexor::test::ChildProgram child("/proc/self/exe",
                                        {"login_tests", "--gtest_also_run_disabled_tests",
                                         "--gtest_filter=UiLanguages.DISABLED_ChildPrintsTheSystemLanguage"},
                                        environment);
        ASSERT_TRUE(child.started());
        const vexor::test::ChildEnd end = child.wait(std::chrono::seconds(30));
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.exitCode, 0) << child.output();
        EXPECT_NE(child.output().find(c.output), std::string::npos) << c.lang << ": " << child.output();
    }
}

TEST_F(UiLanguages, StoredChoiceWinsOverTheSystemLocale)
{
    ClientEnvironment::instance().options.setString(ClientOption::DefaultLanguage, "Deutsch");
    EXPECT_EQ(currentLanguageName(), "Deutsch");
    ClientEnvironment::instance().options.setString(ClientOption::DefaultLanguage, "");
    EXPECT_EQ(currentLanguageName(), defaultLanguageName());
    // Asking does not store the default.
    EXPECT_EQ(ClientEnvironment::instance().options.getString(ClientOption::DefaultLanguage), "");
}

TEST_F(UiLanguages, SetLanguageWritesTheOptionsFileThenLoads)
{
    const std::string file = folder_.file("VexorClient.ini");
    setLanguage("Deutsch");
    EXPECT_NE(vexor::test::readFile(file).find("Deutsch"), std::string::npos);
    EXPECT_EQ(logOut(), QStringLiteral("Abmelden"));

    // A name without a file: still stored and written; the old translation is gone.
    setLanguage("Klingon");
    EXPECT_NE(vexor::test::readFile(file).find("Klingon"), std::string::npos);
    EXPECT_EQ(currentLanguageName(), "Klingon");
    EXPECT_EQ(logOut(), QStringLiteral("Log out"));

    setLanguage("Deutsch");
    EXPECT_TRUE(loadTranslation());  // loading again replaces, never stacks
    EXPECT_EQ(logOut(), QStringLiteral("Abmelden"));
    setLanguage("English");
    EXPECT_EQ(logOut(), QStringLiteral("Log out"));
}

TEST(UiLanguageNames, LoginListIsSortedByDisplayText)
{
    const auto rows = loginLanguageList();
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(row.second.toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Cesky", "Deutsch", "English", "Spanish", "Francais", "Italia",
                                               "Nederlands", "Polski", "Brasil", "Turkish", "Russian", "Arabic", "Thai",
                                               "Chinese", "Taiwan"}));
    const QString russian = rows[10].first;
    const char16_t expected[] = {0x0440, 0x0443, 0x0301, 0x0441, 0x0441, 0x043A, 0x0438, 0x0439};
    ASSERT_EQ(russian.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(russian.at(i).unicode(), expected[i]) << i;
    }
    EXPECT_EQ(rows[8].first, QString::fromUtf8("Portugu\xc3\xaas (Brasil)"));
    EXPECT_EQ(rows[3].first, QString::fromUtf8("Espa\xc3\xb1ol"));
    EXPECT_EQ(rows[14].first, QString::fromUtf8("\xe8\x87\xba\xe7\x81\xa3\xe4\xba\xba"));
}

}  // namespace
