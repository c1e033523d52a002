// Typed parameters: the clamping and change-flag rules of every kind, their text lines and conversions.
#include "common/model/param/param_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"

using namespace vms_common::param;

namespace {

std::vector<int> maskBytes(const TKVParamMask& mask)
{
    const TRyxMemoryStream* stream = mask.getStream();
    std::vector<int> bytes;
    for (uint64_t i = 0; i < stream->size(); ++i) {
        bytes.push_back(static_cast<unsigned char>(stream->memory()[i]));
    }
    return bytes;
}

TKVParamArray* makeArray(const std::vector<std::string>& choices)
{
    auto* array = new TKVParamArray("Kind");
    for (const std::string& choice : choices) {
        array->addChoice(choice);
    }
    return array;
}

// One row: a fresh parameter, its change flag cleared, one operation; then its text and its flag.
struct FlagCase {
    const char* what;
    std::function<TKVParam*()> make;
    std::function<void(TKVParam&)> change;
    const char* text;
    bool marked;
};

TKVParamInteger* port()
{
    return new TKVParamInteger("CameraPort", 80, 1, 65536);
}
TKVParamFloat* distortion()
{
    return new TKVParamFloat("DistortionCoefficient", 0.0f, -0.0001f, 0.0f);
}
TKVParamFloat* fraction()
{
    return new TKVParamFloat("X", 0.1f, 0.0f, 1.0f);
}
TKVParamDouble* latitude()
{
    return new TKVParamDouble("Latitude", 52.5, -90, 90);
}

const FlagCase flagCases[] = {
    // Integer: bounded setter.
    {"integer equal value", [] { return port(); }, [](TKVParam& p) { p.setInteger(80); }, "80", false},
    {"integer below min", [] { return port(); }, [](TKVParam& p) { p.setText("0"); }, "1", true},
    {"integer above max", [] { return port(); }, [](TKVParam& p) { p.setText("70000"); }, "65536", true},
    {"integer clamped value set again marks again",
     [] {
         auto* p = port();
         p->setValue(70000);
         return p;
     },
     [](TKVParam& p) { p.setInteger(70000); }, "65536", true},
    {"integer no number gives default",
     [] {
         auto* p = port();
         p->setValue(100);
         return p;
     },
     [](TKVParam& p) { p.setText("abc"); }, "80", true},
    {"integer hex text", [] { return port(); }, [](TKVParam& p) { p.setText(" 0x22A"); }, "554", true},
    {"integer without range keeps any value", [] { return new TKVParamInteger("Bw", 0, 0, 0); },
     [](TKVParam& p) { p.setText("-5"); }, "-5", true},
    {"integer reset at default", [] { return port(); }, [](TKVParam& p) { p.reset(); }, "80", false},
    {"integer reset away from default",
     [] {
         auto* p = port();
         p->setValue(90);
         return p;
     },
     [](TKVParam& p) { p.reset(); }, "80", true},
    {"integer setDefault and setMax never mark", [] { return port(); },
     [](TKVParam& p) {
         static_cast<TKVParamInteger&>(p).setDefault(5);
         static_cast<TKVParamInteger&>(p).setMax(100);
     },
     "80", false},
    // Float.
    {"float reset at default still marks", [] { return fraction(); }, [](TKVParam& p) { p.reset(); }, "0.100000", true},
    {"float empty text gives default",
     [] {
         auto* p = fraction();
         p->setValue(0.5f);
         return p;
     },
     [](TKVParam& p) { p.setText(""); }, "0.100000", true},
    {"float above max", [] { return distortion(); }, [](TKVParam& p) { p.setText("0.5"); }, "0.000000", true},
    {"float below min", [] { return distortion(); }, [](TKVParam& p) { p.setFloat(-1.0f); }, "-0.000100", true},
    {"float no number gives 0", [] { return fraction(); }, [](TKVParam& p) { p.setText("abc"); }, "0.000000", true},
    {"float equal value", [] { return fraction(); }, [](TKVParam& p) { p.setFloat(0.1f); }, "0.100000", false},
    // Double.
    {"double reset at default still marks", [] { return latitude(); }, [](TKVParam& p) { p.reset(); },
     "52.50000000000000", true},
    {"double empty text gives 0, not the default", [] { return latitude(); }, [](TKVParam& p) { p.setText(""); },
     "0.00000000000000", true},
    {"double trailing text ignored", [] { return latitude(); }, [](TKVParam& p) { p.setText(" 12.25deg"); },
     "12.25000000000000", true},
    {"double above max", [] { return latitude(); }, [](TKVParam& p) { p.setDouble(100); }, "90.00000000000000", true},
    // Boolean.
    {"boolean TRUE", [] { return new TKVParamBoolean("B", false); }, [](TKVParam& p) { p.setText("TRUE"); }, "-1",
     true},
    {"boolean 1 with blanks", [] { return new TKVParamBoolean("B", false); }, [](TKVParam& p) { p.setText(" 1 "); },
     "-1", true},
    {"boolean unknown word gives default", [] { return new TKVParamBoolean("B", true); },
     [](TKVParam& p) {
         p.setBool(false);
         p.setModified(false);
         p.setText("yes");
     },
     "-1", true},
    {"boolean empty text gives false", [] { return new TKVParamBoolean("B", true); },
     [](TKVParam& p) { p.setText(""); }, "0", true},
    {"boolean equal value", [] { return new TKVParamBoolean("B", true); }, [](TKVParam& p) { p.setText("-1"); }, "-1",
     false},
    {"boolean setDefault never marks", [] { return new TKVParamBoolean("B", false); },
     [](TKVParam& p) { static_cast<TKVParamBoolean&>(p).setDefault(true); }, "0", false},
    // Text.
    {"text same text", [] { return new TKVParamText("T", "abc"); }, [](TKVParam& p) { p.setText("abc"); }, "abc",
     false},
    {"text other text", [] { return new TKVParamText("T", "abc"); }, [](TKVParam& p) { p.setText("abd"); }, "abd",
     true},
    {"text setInteger never marks", [] { return new TKVParamText("T", ""); }, [](TKVParam& p) { p.setInteger(5); }, "5",
     false},
    {"text setBool", [] { return new TKVParamText("T", ""); }, [](TKVParam& p) { p.setBool(true); }, "-1", true},
    {"text setValueAndDefault never marks", [] { return new TKVParamText("T", ""); },
     [](TKVParam& p) { static_cast<TKVParamText&>(p).setValueAndDefault("x"); }, "x", false},
    {"text reset", [] { return new TKVParamText("T", "d"); },
     [](TKVParam& p) {
         p.setText("x");
         p.setModified(false);
         p.reset();
     },
     "d", true},
    // Colour.
    {"colour no number gives default", [] { return new TKVParamColor("C", 255); },
     [](TKVParam& p) { p.setText("abc"); }, "255", false},
    {"colour written signed", [] { return new TKVParamColor("C", 0); }, [](TKVParam& p) { p.setColor(0xFFFFFFFFu); },
     "-1", true},
    // Array.
    {"array choice without regard to case",
     [] {
         return makeArray({"dome", "cam", "Cam"});
     },
     [](TKVParam& p) { p.setText("CAM"); }, "cam", true},
    {"array no such choice keeps index",
     [] {
         return makeArray({"cam", "Cam"});
     },
     [](TKVParam& p) { p.setText("dome"); }, "cam", false},
    {"array setIndexSilently never marks",
     [] {
         return makeArray({"a", "b"});
     },
     [](TKVParam& p) { static_cast<TKVParamArray&>(p).setIndexSilently(1); }, "b", false},
    {"array index outside the list",
     [] {
         return makeArray({"a", "b"});
     },
     [](TKVParam& p) { p.setInteger(5); }, "", true},
    {"array reset with empty default text keeps index",
     [] {
         return makeArray({"a", "b"});
     },
     [](TKVParam& p) {
         p.setInteger(1);
         p.setModified(false);
         p.reset();
     },
     "b", false},
    // Date-time.
    {"date-time setText never marks", [] { return new TKVParamDateTime("D", kova::TDateTime(1.0)); },
     [](TKVParam& p) { p.setText("2.5"); }, "2.500000000000000", false},
    {"date-time empty text gives default", [] { return new TKVParamDateTime("D", kova::TDateTime(1.0)); },
     [](TKVParam& p) {
         p.setText("3");
         p.setText("");
     },
     "1.000000000000000", false},
    {"date-time setDateTime marks on change", [] { return new TKVParamDateTime("D", kova::TDateTime(1.0)); },
     [](TKVParam& p) { p.setDateTime(kova::TDateTime(1.75)); }, "1.750000000000000", true},
    {"date-time reset never marks", [] { return new TKVParamDateTime("D", kova::TDateTime(1.0)); },
     [](TKVParam& p) {
         p.setDateTime(kova::TDateTime(4));
         p.setModified(false);
         p.reset();
     },
     "1.000000000000000", false},
    // Mask.
    {"mask setText never marks", [] { return new TKVParamMask("M", 2); }, [](TKVParam& p) { p.setText("ff00"); },
     "0100", false},
    {"mask assignMask marks", [] { return new TKVParamMask("M", 2); },
     [](TKVParam& p) {
         TRyxMemoryStream source;
         source.write("\x00\x07", 2);
         static_cast<TKVParamMask&>(p).assignMask(&source);
     },
     "0001", true},
    {"mask setMask never marks", [] { return new TKVParamMask("M", 2); },
     [](TKVParam& p) {
         auto* stream = new TRyxMemoryStream();
         stream->write("\x01", 1);
         p.setMask(stream);
     },
     "01", false},
    // Null.
    {"null ignores text", [] { return new TKVParamNull("N"); }, [](TKVParam& p) { p.setText("1"); }, "", false},
};

}  // namespace

TEST(TypedParams_numbers, ClampingAndChangeFlagTable)
{
    for (const FlagCase& row : flagCases) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<TKVParam> param(row.make());
        param->setModified(false);
        row.change(*param);
        EXPECT_EQ(param->getText(), row.text);
        EXPECT_EQ(param->isModified(), row.marked);
    }
}

// Number texts from a server's device text: only a decimal prefix is a number, and no NaN or infinity
// ever gets past a range.
TEST(TypedParams_parser_numbers, OnlyDecimalTextsAreNumbers)
{
    const struct {
        const char* text;
        float ranged;  // range [-1, 1], default 0.5
        double unranged;  // no range
        double dayCount;
    } cases[] = {
        {"nan", 0.0f, 0.0, 0.0},
        {"NaN(123)", 0.0f, 0.0, 0.0},
        {"-nan", 0.0f, 0.0, 0.0},
        {"inf", 0.0f, 0.0, 0.0},
        {"-Infinity", 0.0f, 0.0, 0.0},
        {"0x1p3", 0.0f, 0.0, 0.0},
        {"  -0.25abc", -0.25f, -0.25, -0.25},
        {"+.5e1", 1.0f, 5.0, 5.0},
        {"7.e", 1.0f, 7.0, 7.0},
        {"1e400", 1.0f, std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
        {"-1e400", -1.0f, -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()},
        {"1e-400", 0.0f, 0.0, 0.0},
        {"e5", 0.0f, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        TKVParamFloat ranged("DistortionCoefficient", 0.5f, -1.0f, 1.0f);
        ranged.setText("0.75");
        ranged.setText(c.text);
        EXPECT_EQ(ranged.getValue(), c.ranged) << c.text;
        TKVParamDouble unranged("Scale", 3.0, 0.0, 0.0);
        unranged.setText(c.text);
        EXPECT_EQ(unranged.getDouble(), c.unranged) << c.text;
        TKVParamDateTime date("Since", kova::TDateTime(1.0));
        date.setText(c.text);
        EXPECT_EQ(date.getDateTime().value(), c.dayCount) << c.text;
    }
    // A float text beyond the float range is the largest float, then the range.
    TKVParamFloat unrangedFloat("F", 0.0f, 0.0f, 0.0f);
    unrangedFloat.setText("1e39");
    EXPECT_EQ(unrangedFloat.getValue(), std::numeric_limits<float>::max());
}

TEST(TypedParams_numbers, NaNNeverPassesTheBoundedSetters)
{
    const float nanFloat = std::numeric_limits<float>::quiet_NaN();
    const double nanDouble = std::numeric_limits<double>::quiet_NaN();
    TKVParamFloat ranged("F", 0.5f, 0.0f, 1.0f);
    ranged.setModified(false);
    ranged.setFloat(nanFloat);
    EXPECT_EQ(ranged.getValue(), 0.5f);
    EXPECT_FALSE(ranged.isModified());
    TKVParamFloat unrangedFloat("F", 0.5f, 0.0f, 0.0f);
    unrangedFloat.setValue(nanFloat);
    EXPECT_EQ(unrangedFloat.getValue(), 0.5f);
    TKVParamDouble ranged2("D", 2.0, 1.0, 3.0);
    ranged2.setDouble(nanDouble);
    EXPECT_EQ(ranged2.getDouble(), 2.0);
    TKVParamDouble unranged("D", 2.0, 0.0, 0.0);
    unranged.setValue(-nanDouble);
    EXPECT_EQ(unranged.getDouble(), 2.0);
}

TEST(TypedParams, EveryConstructorMarksAndSetsBaseFields)
{
    std::vector<std::unique_ptr<TKVParam>> params;
    params.emplace_back(new TKVParamBoolean());
    params.emplace_back(new TKVParamInteger(" Width ", 1, 0, 0));
    params.emplace_back(new TKVParamFloat());
    params.emplace_back(new TKVParamDouble());
    params.emplace_back(new TKVParamColor());
    params.emplace_back(new TKVParamText());
    params.emplace_back(new TKVParamArray());
    params.emplace_back(new TKVParamDateTime());
    params.emplace_back(new TKVParamMask());
    params.emplace_back(new TKVParamNull());
    const int types[] = {0, 2, 8, 10, 7, 5, 6, 3, 1, 4};
    for (std::size_t i = 0; i < params.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(params[i]->isModified());
        EXPECT_TRUE(params[i]->getExtraFlag());
        EXPECT_EQ(params[i]->getId(), 0u);
        EXPECT_EQ(params[i]->getFlags(), 0u);
        EXPECT_EQ(params[i]->getType(), types[i]);
        EXPECT_EQ(params[i]->getAttribute(), types[i] == kvpText ? -1 : 1);
    }
    EXPECT_EQ(params[1]->getName(), "Width");
    EXPECT_EQ(params[1]->getAlias(), "Width");
    TKVParamText twoNames(" Name ", " Other ", "x", 7);
    EXPECT_EQ(twoNames.getAlias(), "Other");
    EXPECT_EQ(twoNames.getAttribute(), 7);
}

// A name given later leaves the alias with the text it had; copies and assignments take both texts, whether
// they were the parameter's own or shared, and keep them after the source has gone.
TEST(TypedParams, NamesAndAliasesThroughRenamesCopiesAndSharing)
{
    auto renamedLongName = std::make_unique<TKVParamText>("AParameterWithALongName", "v");
    renamedLongName->setName(" Renamed ");
    EXPECT_EQ(renamedLongName->getName(), "Renamed");
    EXPECT_EQ(renamedLongName->getAlias(), "AParameterWithALongName");

    auto shared = std::make_unique<TKVParamInteger>("SharedParameterName", 1, 0, 0);
    shared->shareNames();
    TKVParamInteger sharedCopy(*shared);
    auto twoNames = std::make_unique<TKVParamText>("FirstOfTwoLongNames", "SecondOfTwoLongNames", "x", 7);
    twoNames->shareNames();
    TKVParamText twoCopy(*twoNames);
    twoCopy.setName("Third");
    TKVParamText assigned("Before", "");
    assigned = *renamedLongName;
    renamedLongName.reset();
    shared.reset();
    twoNames.reset();

    EXPECT_EQ(assigned.getName(), "Renamed");
    EXPECT_EQ(assigned.getAlias(), "AParameterWithALongName");
    EXPECT_EQ(sharedCopy.getName(), "SharedParameterName");
    EXPECT_EQ(sharedCopy.getAlias(), "SharedParameterName");
    EXPECT_EQ(twoCopy.getName(), "Third");
    EXPECT_EQ(twoCopy.getAlias(), "SecondOfTwoLongNames");
    assigned = twoCopy;
    EXPECT_EQ(assigned.getName(), "Third");
    EXPECT_EQ(assigned.getAlias(), "SecondOfTwoLongNames");
    sharedCopy.setName("SharedParameterName");
    EXPECT_EQ(sharedCopy.getAlias(), "SharedParameterName");

    // A parameter without a name, with and without an alias of its own.
    TKVParamText unnamed("", "AliasOfAnUnnamedParameter", "x", 1);
    TKVParamText unnamedCopy(unnamed);
    unnamedCopy.setName("Named");
    TKVParamBoolean plain;
    plain.setName(" Plain ");
    EXPECT_EQ(unnamed.getName(), "");
    EXPECT_EQ(unnamed.getAlias(), "AliasOfAnUnnamedParameter");
    EXPECT_EQ(unnamedCopy.getName(), "Named");
    EXPECT_EQ(unnamedCopy.getAlias(), "AliasOfAnUnnamedParameter");
    EXPECT_EQ(plain.getName(), "Plain");
    EXPECT_EQ(plain.getAlias(), "");
}

// A text's default goes with its copies, whether it was the parameter's own or shared, stays after the
// source has gone, and a default given to one copy is that copy's alone.
TEST(TypedParams, TextDefaultsThroughCopiesAssignmentsAndSharing)
{
    auto shared = std::make_unique<TKVParamText>("Codec", "A default longer than a short text");
    shared->shareDefault();
    auto own = std::make_unique<TKVParamText>("Own", "own default");
    TKVParamText sharedCopy(*shared);
    TKVParamText ownCopy(*own);
    TKVParamText assigned("Assigned", "before");
    assigned = *own;
    TKVParamText emptied("Emptied", "x");
    emptied.setValueAndDefault("");
    shared.reset();
    own->setDefault("changed");
    own.reset();

    EXPECT_EQ(sharedCopy.getDefault(), "A default longer than a short text");
    EXPECT_EQ(ownCopy.getDefault(), "own default");
    EXPECT_EQ(assigned.getDefault(), "own default");
    EXPECT_EQ(emptied.getDefault(), "");
    sharedCopy.setDefault("its own");
    TKVParamText second(sharedCopy);
    sharedCopy.setText("v");
    sharedCopy.reset();
    EXPECT_EQ(sharedCopy.getText(), "its own");
    EXPECT_EQ(second.getDefault(), "its own");
    assigned = TKVParamText("Empty", "");
    EXPECT_EQ(assigned.getDefault(), "");
    EXPECT_EQ(TKVParamText().getDefault(), "");
}

TEST(TypedParams, TextGetBoolAcceptsTheBoolTexts)
{
    const std::pair<const char*, bool> rows[] = {{"-1", true}, {"1", true},    {" TRUE ", true}, {"true", true},
                                                 {"0", false}, {"yes", false}, {"t", false},     {"", false}};
    for (const auto& [text, expected] : rows) {
        TKVParamText param("T", text);
        EXPECT_EQ(param.getBool(), expected) << text;
    }
    TKVParamText number("T", " 0x10z");
    EXPECT_EQ(number.getInteger(), 16);
    TKVParamText none("T", "abc");
    EXPECT_EQ(none.getInteger(), 0);
}

TEST(TypedParams_numbers, TextLine)
{
    TKVParamInteger width("Width", 640, 0, 0);
    EXPECT_EQ(width.toText("Stream1", false), "name=Stream1.Width;type=2;id=0;flags=0;value=640\n");
    width.setId(12);
    width.setFlags(3);
    EXPECT_EQ(width.toText("", false), "name=Width;type=2;id=12;flags=3;value=640\n");
    width.setModified(false);
    EXPECT_EQ(width.toText("", true), "");
    EXPECT_EQ(width.toText("", false), "name=Width;type=2;id=12;flags=3;value=640\n");

    TKVParamArray kind("Kind");
    kind.addChoice("cam");
    kind.addChoice("dome");
    kind.setInteger(1);
    EXPECT_EQ(kind.toText("", false), "name=Kind;type=6;id=0;flags=0;list=cam,dome;value=dome\n");

    TKVParamNull null("N");
    EXPECT_EQ(null.toText("", false), "name=N;type=4;id=0;flags=0;value=\n");

    // Nothing is escaped.
    TKVParamText text("T", "a;b");
    EXPECT_EQ(text.toText("", false), "name=T;type=5;id=0;flags=0;value=a;b\n");
}

TEST(TypedParams_numbers, FromTextTakesNameAndValueOnly)
{
    TKVParamInteger width("Width", 0, 0, 0);
    width.setId(1);
    width.setFlags(2);
    width.fromText("name=Width;type=2;id=7;flags=3;value=12");
    EXPECT_EQ(width.getName(), "Width");
    EXPECT_EQ(width.getValue(), 12);
    EXPECT_EQ(width.getId(), 1u);
    EXPECT_EQ(width.getFlags(), 2u);

    width.fromText("type=2;value=13");
    EXPECT_EQ(width.getName(), "");
    EXPECT_EQ(width.getValue(), 13);

    // The field name is case-sensitive; blanks around fields go.
    TKVParamText text("T", "old");
    text.fromText(" name = Label ; Value=x ");
    EXPECT_EQ(text.getName(), "Label");
    EXPECT_EQ(text.getText(), "");
    text.fromText("name=Label;value= a b ;rest");
    EXPECT_EQ(text.getText(), "a b");
}

TEST(TypedParams, ArrayFromTextReplacesChoices)
{
    TKVParamArray kind("Kind");
    kind.addChoice("x");
    kind.fromText("");
    EXPECT_EQ(kind.choiceCount(), 1);
    kind.fromText("name=Mode;type=6;list= a , b ,c;value=B");
    EXPECT_EQ(kind.getName(), "Mode");
    ASSERT_EQ(kind.choiceCount(), 3);
    EXPECT_EQ(kind.getList()->lines[1], "b");
    EXPECT_EQ(kind.getIndex(), 1);
    EXPECT_EQ(kind.getText(), "b");
}

TEST(TypedParams, ArraySetListCopiesAndIgnoresNull)
{
    TKVParamArray kind("Kind");
    kova::StringList list;
    list.lines = {"one", "two"};
    list.delimiter = "|";
    kind.setList(&list);
    kind.setList(nullptr);
    ASSERT_EQ(kind.choiceCount(), 2);
    EXPECT_EQ(kind.getList()->delimiter, "|");
    list.lines.clear();
    EXPECT_EQ(kind.choiceCount(), 2);
}

TEST(TypedParams, MaskText)
{
    TKVParamMask mask("Motion", 4);
    EXPECT_EQ(mask.getText(), "00000000");
    mask.setText("ff0001");
    EXPECT_EQ(maskBytes(mask), (std::vector<int>{255, 0, 1, 0}));
    EXPECT_EQ(mask.getText(), "01000100");

    mask.setText("0102030405");
    EXPECT_EQ(maskBytes(mask).size(), 5u);

    // A pair that does not begin with a hexadecimal digit gives a zero byte.
    mask.setText("zz7f");
    EXPECT_EQ(maskBytes(mask), (std::vector<int>{0, 127, 0, 0}));
}

TEST(TypedParams, CloneCopiesEverythingButMaskFlag)
{
    TKVParamInteger width("Width", 5, 1, 10);
    width.setValue(7);
    width.setModified(false);
    width.setId(4);
    std::unique_ptr<TKVParam> copy(width.clone());
    auto* typed = dynamic_cast<TKVParamInteger*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getValue(), 7);
    EXPECT_EQ(typed->getDefault(), 5);
    EXPECT_EQ(typed->getMax(), 10);
    EXPECT_EQ(typed->getId(), 4u);
    EXPECT_FALSE(typed->isModified());

    TKVParamMask mask("M", 3);
    mask.setText("010001");
    mask.setModified(false);
    std::unique_ptr<TKVParam> maskCopy(mask.clone());
    EXPECT_TRUE(maskCopy->isModified());
    EXPECT_EQ(maskCopy->getText(), "010001");
    EXPECT_NE(maskCopy->getMask(), mask.getMask());

    TKVParamArray kind("Kind");
    kind.addChoice("a");
    kind.addChoice("b");
    kind.setInteger(1);
    std::unique_ptr<TKVParam> kindCopy(kind.clone());
    kind.clearChoices();
    EXPECT_EQ(kindCopy->getText(), "b");
}

TEST(TypedParams, AssignmentCopiesBaseAndValueButKeepsType)
{
    TKVParamText source(" Src ", "value");
    source.setId(9);
    source.setModified(false);
    TKVParamText target("Dst", "");
    target = source;
    EXPECT_EQ(target.getName(), "Src");
    EXPECT_EQ(target.getText(), "value");
    EXPECT_EQ(target.getId(), 9u);
    EXPECT_FALSE(target.isModified());
    EXPECT_EQ(target.getType(), kvpText);
}

TEST(TypedParams, FindByNameAndId)
{
    TKVParamInteger width("Width", 0, 0, 0);
    EXPECT_EQ(width.findByName("  width  "), &width);
    EXPECT_EQ(width.findByName("height"), nullptr);
    width.setId(3);
    EXPECT_EQ(width.findById(3), &width);
    EXPECT_EQ(width.findById(4), nullptr);
}

TEST(TypedParams, KindsWithoutAValueAnswerNeutrally)
{
    TKVParamInteger width("Width", 3, 0, 0);
    EXPECT_FALSE(width.getBool());
    EXPECT_EQ(width.getFloat(), 0.0f);
    EXPECT_EQ(width.getMask(), nullptr);
    EXPECT_EQ(width.getList(), nullptr);
    EXPECT_EQ(width.asSettings(), nullptr);
    width.setModified(false);
    width.setBool(true);
    width.setDouble(4.0);
    EXPECT_EQ(width.getValue(), 3);
    EXPECT_FALSE(width.isModified());
}

TEST(TypedParams_numbers, NumberTextsIgnoreTheLocale)
{
    TKVParamFloat ratio("R", 0.5f, 0, 0);
    EXPECT_EQ(ratio.getText(), "0.500000");
    ratio.setText("0.25");
    EXPECT_EQ(ratio.getValue(), 0.25f);
    TKVParamDouble lon("L", 0, 0, 0);
    lon.setText("4.5");
    EXPECT_EQ(lon.getText(), "4.50000000000000");
    TKVParamDateTime when("D", kova::TDateTime(0));
    when.setText("45000.5");
    EXPECT_EQ(when.getText(), "45000.500000000000000");
}
