#include "common/translator/translator.h"

#include "tests/common/test_support.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

class TranslatorTest : public ::testing::Test {
protected:
    TranslatorTest() : app_(argc_, argv_) {}

    // Installs the German test catalogue that the build compiled with lrelease.
    void loadCatalogue()
    {
        const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr);
        const std::string qm = std::string(binaryDir) + "/tests/translations/translator_test_de.qm";
        catalogue_ = std::make_unique<QTranslator>();
        ASSERT_TRUE(catalogue_->load(QString::fromStdString(qm))) << qm;
        ASSERT_TRUE(QCoreApplication::installTranslator(catalogue_.get()));
    }

    static inline int argc_ = 1;
    static inline char name_[] = "translator_tests";
    static inline char* argv_[] = {name_, nullptr};
    QCoreApplication app_;
    std::unique_ptr<QTranslator> catalogue_;
    ryx::Translator translator_;
};

struct TranslateCase {
    const char* context;
    const char* text;
    const char* expected;
};

}  // namespace

TEST_F(TranslatorTest, TableHas372UniqueKeysEachFoundAsItsOwnRow)
{
    ASSERT_EQ(ryx::Translator::rowCount(), 372u);
    std::set<std::string> keys;
    for (size_t i = 0; i < ryx::Translator::rowCount(); ++i) {
        const ryx::TranslatorRow& row = ryx::Translator::rows()[i];
        EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key " << row.key;
        // The lookup must give this very row, as a search of the table in its order would.
        const char* source = ryx::Translator::sourceText(row.key);
        ASSERT_NE(source, nullptr) << row.key;
        EXPECT_STREQ(source, row.source) << row.key;
        EXPECT_EQ(translator_.translate("Status", row.key), row.source) << row.key;
    }
    // The viewer-status rows come first.
    EXPECT_STREQ(ryx::Translator::rows()[0].key, "ConnectionLost");
    EXPECT_STREQ(ryx::Translator::rows()[5].key, "ServerConnectionLost");
}

TEST_F(TranslatorTest, WithoutCatalogueRowsGiveTheirEnglishFormAndOtherTextsComeBackUnchanged)
{
    const TranslateCase cases[] = {
        {"Action", "SwitchMultiLayout", "Switch multiLayout"},
        {"Status", "TempHigh", "Temperature high exceeded"},
        {"Clip", "Time range is too large, maximum 4 hours", "time range is too large, maximum 4 hours"},
        {"Status", "NoVideo", "No video"},
        {"Status", "Database", "Database"},
        {"Status", "Camera", "Camera"},
        // Keys compare with regard to case: another case has no row.
        {"Action", "switchmultilayout", "switchmultilayout"},
        {"Status", "tempHigh", "tempHigh"},
        {"Status", "", ""},
        {"General",
         "Gr\xc3\xbc\xc3\x9f"
         "e",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
        {"functions", "Live", "Live access"},
        {"Functions", "Live", "Live access"},
        {"Settings", "MotionThreshold", "Motion Threshold"},
        {"Person", "lastnameprefix", "Lastname prefix"},
        {"General", "cell phone", "Cell phone"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translator_.translate(c.context, c.text), c.expected) << c.context << " / " << c.text;
    }
}

TEST_F(TranslatorTest, WithCatalogueRowsAndContextsAreLookedUpUnderTheirMappedNames)
{
    loadCatalogue();
    const TranslateCase cases[] = {
        {"Status", "Database", "Datenbank"},
        {"Status", "ConnectionLost", "Verbindung verloren"},
        {"Action", "SwitchMultiLayout", "Multi-Layout wechseln"},
        // "functions" and "function" look up "UserGroupFunctions"; another case is not mapped.
        {"functions", "Live", "Live-Zugriff"},
        {"function", "Live", "Live-Zugriff"},
        {"Functions", "Live", "Live access"},
        {"UserGroupFunctions", "Live", "Live-Zugriff"},
        // "fixedLayouts" and "fixedlayout" look up "Layout"; "fixedLayout" is not mapped.
        {"fixedLayouts", "Live 1+12", "Live 1+12 (fest)"},
        {"fixedlayout", "Live 1+12", "Live 1+12 (fest)"},
        {"fixedLayout", "Live 1+12", "Live 1+12"},
        // A key in another context than the catalogue's stays English.
        {"Action", "Database", "Database"},
        // UTF-8 in and out, for a text without a row.
        {"General",
         "Gr\xc3\xbc\xc3\x9f"
         "e",
         "Gr\xc3\xbc\xc3\x9f"
         "e aus K\xc3\xb6"
         "ln"},
        {"Status", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translator_.translate(c.context, c.text), c.expected) << c.context << " / " << c.text;
    }
}

TEST_F(TranslatorTest, ContextEndsWhereItsViewEndsAndWorksThroughTheInterface)
{
    loadCatalogue();
    const char buffer[] = "StatusDatabase";
    const std::string_view context(buffer, 6);  // "Status", not followed by a zero byte
    const vms_common::kova_core_client::ITranslator& core = translator_;
    EXPECT_EQ(core.translate(context, "Database"), "Datenbank");
    EXPECT_EQ(core.translate(std::string_view(buffer, 5), "Database"), "Database");  // "Statu"
}

// ASCII translations are written into the result directly, every other one through Qt's own conversion:
// the texts on both sides of that line, and characters beyond 16 bits, come back byte for byte.
TEST_F(TranslatorTest, TextsAtTheAsciiBoundaryAndBeyondSixteenBitsComeBackByteForByte)
{
    const char* texts[] = {
        "\x7f",  // the last ASCII character
        "abc\xc2\x80",  // U+0080 at the end
        "\xc3\xa9t\xc3\xa9",  // two-byte characters around ASCII
        "\xe2\x82\xac 5",  // a three-byte character first
        "cam \xf0\x9f\x93\xb7 north",  // U+1F4F7: a surrogate pair in the QString
        "",
        // Long texts are narrowed many characters a step: the odd lengths leave a rest after the last
        // step, and a character past ASCII in that rest or deep inside must still be seen.
        "The camera lost its connection to the recording server and is trying again now.",
        "The camera lost its connection to the recording server and is trying again now.\xc3\xa9",
        "The camera lost its connection to the \xc3\xa9 recording server and is trying again now.",
    };
    for (const char* text : texts) {
        EXPECT_EQ(translator_.translate("General", text), text) << text;
        EXPECT_EQ(ryx::Translator::utf8Text(QString::fromUtf8(text)), text) << text;
    }
    loadCatalogue();
    EXPECT_EQ(translator_.translate("General", "Gr\xc3\xbc\xc3\x9f"
                                               "e"),
              "Gr\xc3\xbc\xc3\x9f"
              "e aus K\xc3\xb6"
              "ln");
    EXPECT_EQ(translator_.translate("Status", "Database"), "Datenbank");
}
