// Parameter sets: container, lookups, copying and the whole-set text form with nested sets.
#include "common/model/param/param_settings.h"

#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/server/kova_settings.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

using namespace vms_common::param;

namespace {

// A set with an integer Width, a nested set Stream1 (text Codec, array Mode) and a boolean Enabled.
std::unique_ptr<TKVSettings> sampleSet()
{
    auto set = std::make_unique<TKVSettings>();
    set->add(new TKVParamInteger("Width", 640, 0, 0));
    auto* stream = new TKVSettings("Stream1");
    stream->add(new TKVParamText("Codec", "H264"));
    auto* mode = new TKVParamArray("Mode");
    mode->addChoice("cbr");
    mode->addChoice("vbr");
    mode->setInteger(1);
    stream->add(mode);
    set->add(stream);
    set->add(new TKVParamBoolean("Enabled", true));
    return set;
}

const char* const sampleText = "name=Width;type=2;id=0;flags=0;value=640\n"
                               "name=Stream1.Codec;type=5;id=0;flags=0;value=H264\n"
                               "name=Stream1.Mode;type=6;id=0;flags=0;list=cbr,vbr;value=vbr\n"
                               "name=Enabled;type=0;id=0;flags=0;value=-1\n";

}  // namespace

TEST(ParamSettings_numbers, WritesNestedSetsUnderDottedNames)
{
    EXPECT_EQ(sampleSet()->toText("", false), sampleText);

    TKVSettings named("Top");
    named.add(new TKVParamInteger("X", 1, 0, 0));
    EXPECT_EQ(named.toText("", false), "name=Top.X;type=2;id=0;flags=0;value=1\n");
    EXPECT_EQ(named.toText("Outer", false), "name=Outer.Top.X;type=2;id=0;flags=0;value=1\n");
}

TEST(ParamSettings_numbers, OnlyModifiedLeavesOutUnmarkedMembers)
{
    auto set = sampleSet();
    // Construction marks every member.
    EXPECT_EQ(set->toText("", true), sampleText);
    for (TKVParam* param : set->params()) {
        param->setModified(false);
    }
    TKVSettings* stream = set->item(1)->asSettings();
    ASSERT_NE(stream, nullptr);
    stream->item(0)->setModified(false);
    stream->item(1)->setModified(false);
    stream->item(0)->setText("MJPEG");
    EXPECT_EQ(set->toText("", true), "name=Stream1.Codec;type=5;id=0;flags=0;value=MJPEG\n");
}

TEST(ParamSettings_parser_numbers, ReadingWrittenTextRebuildsTheStructure)
{
    auto source = sampleSet();
    source->item(0)->setId(5);
    source->item(0)->setFlags(1);
    const std::string text = source->toText("", false);

    TKVSettings rebuilt;
    rebuilt.fromText(text);
    ASSERT_EQ(rebuilt.size(), 3);
    EXPECT_EQ(rebuilt.item(0)->getType(), kvpInteger);
    EXPECT_EQ(rebuilt.item(0)->getId(), 0u);
    EXPECT_EQ(rebuilt.item(0)->getFlags(), 0u);
    TKVSettings* stream = rebuilt.item(1)->asSettings();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getName(), "Stream1");
    ASSERT_EQ(stream->size(), 2);
    EXPECT_EQ(stream->item(1)->getList()->join(","), "cbr,vbr");
    EXPECT_EQ(rebuilt.toText("", false), sampleText);

    // A second read finds every member again.
    rebuilt.fromText(text);
    EXPECT_EQ(rebuilt.size(), 3);
    EXPECT_EQ(stream->size(), 2);
}

TEST(ParamSettings_parser, ExistingMemberKeepsItsKindAndTakesTheLinesNameCase)
{
    auto set = sampleSet();
    set->fromText("name=WIDTH;type=5;value=12abc\r\n\r\nno name here\nname=;value=1");
    EXPECT_EQ(set->size(), 3);
    EXPECT_EQ(set->item(0)->getType(), kvpInteger);
    EXPECT_EQ(set->item(0)->getInteger(), 12);
    EXPECT_EQ(set->item(0)->getName(), "WIDTH");
}

TEST(ParamSettings_parser, CreatesMembersByTypeCode)
{
    TKVSettings set;
    set.fromText("name=Bad;type=11;value=1\n"
                 "name=Untyped;value=1\n"
                 "name=Count;type=2;value=7\n"
                 "name=Bits;type=1;value=0100\n");
    ASSERT_EQ(set.size(), 3);
    EXPECT_EQ(set.item(0)->getType(), kvpNull);
    EXPECT_EQ(set.item(0)->getName(), "Untyped");
    EXPECT_EQ(set.item(1)->getInteger(), 7);
    auto* count = dynamic_cast<TKVParamInteger*>(set.item(1));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getMin(), 0);
    EXPECT_EQ(count->getMax(), 0);
    EXPECT_TRUE(count->isModified());
    EXPECT_EQ(set.item(2)->getText(), "0100");
}

TEST(ParamSettings_parser, IndexedComponentAddressesTheNthNestedSet)
{
    TKVSettings set;
    set.fromText("name=Region.X;type=2;value=1");
    set.fromText("name=Region[1].X;type=2;value=2");
    ASSERT_EQ(set.size(), 2);
    EXPECT_EQ(set.item(1)->getName(), "Region");
    EXPECT_EQ(set.item(1)->asSettings()->item(0)->getInteger(), 2);

    set.fromText("name=Region[1].X;type=2;value=3");
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(set.item(1)->asSettings()->item(0)->getInteger(), 3);
    EXPECT_EQ(set.item(0)->asSettings()->item(0)->getInteger(), 1);

    // Written names carry no index, so reading them back routes both sets' lines to the first.
    TKVSettings copy;
    copy.fromText(set.toText("", false));
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(copy.item(0)->asSettings()->size(), 1);
}

TEST(ParamSettings_parser, DottedNameOnAPlainMemberRenamesIt)
{
    TKVSettings set;
    set.add(new TKVParamText("Codec", "a"));
    set.fromText("name=Codec.Inner;type=5;value=b");
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set.item(0)->getName(), "Inner");
    EXPECT_EQ(set.item(0)->getText(), "b");
}

TEST(ParamSettings_parser, SetLineWithoutDotAddsAnEmptyNamedSet)
{
    // A line that names a set itself must not make the new set read the same line again and again.
    TKVSettings set;
    set.fromText("name=Group;type=9;value=");
    ASSERT_EQ(set.size(), 1);
    ASSERT_NE(set.item(0)->asSettings(), nullptr);
    EXPECT_EQ(set.item(0)->getName(), "Group");
    EXPECT_EQ(set.item(0)->asSettings()->size(), 0);
}

TEST(ParamSettings, Lookups)
{
    auto set = sampleSet();
    EXPECT_EQ(set->findByName(""), set.get());
    EXPECT_EQ(set->findByName(" codec ")->getText(), "H264");
    EXPECT_EQ(set->findByName("stream1"), set->item(1));
    TKVParam* missing = set->findByName("Height");
    EXPECT_EQ(missing, set->nullParam());
    EXPECT_EQ(missing->getName(), "NULL");
    missing->setText("x");
    EXPECT_EQ(missing->getText(), "");

    EXPECT_EQ(set->findById(0), set.get());
    set->setId(1);
    set->item(1)->asSettings()->item(0)->setId(7);
    EXPECT_EQ(set->findById(7)->getName(), "Codec");
    EXPECT_EQ(set->findById(8), nullptr);

    EXPECT_EQ(set->item(-1)->getName(), "NULL");
    EXPECT_EQ(set->item(3), set->nullParam());
}

TEST(ParamSettings, RemoveClearAndReset)
{
    auto set = sampleSet();
    set->removeAt(5);
    set->removeAt(-1);
    EXPECT_EQ(set->size(), 3);
    set->removeAt(0);
    EXPECT_EQ(set->item(0)->getName(), "Stream1");

    set->findByName("Codec")->setText("MJPEG");
    set->reset();
    EXPECT_EQ(set->findByName("Codec")->getText(), "H264");
    set->clear();
    EXPECT_EQ(set->size(), 0);
}

TEST(ParamSettings, CloneAndAssignCopyDeeply)
{
    auto set = sampleSet();
    set->setName("Top");
    std::unique_ptr<TKVParam> copy(set->clone());
    TKVSettings* cloned = copy->asSettings();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(typeid(*cloned), typeid(TKVSettings));
    EXPECT_EQ(cloned->getName(), "Top");
    ASSERT_EQ(cloned->size(), 3);
    EXPECT_NE(cloned->item(1), set->item(1));
    set->findByName("Codec")->setText("changed");
    EXPECT_EQ(cloned->findByName("Codec")->getText(), "H264");

    TKVSettings target;
    target.add(new TKVParamText("Old", ""));
    target.assign(*set);
    EXPECT_EQ(target.toText("", false), set->toText("", false));
    target.assign(target);
    EXPECT_EQ(target.size(), 3);
}

namespace {

// One record that reaches its members through typed pointers: the record, the base class view of it,
// one of those pointers and its name, and how to change that member.
template <typename Record>
void expectMembersStayThroughTheBase(Record& record, TKVParam* typed, const std::string& name,
                                     const std::string& otherText)
{
    SCOPED_TRACE(name);
    vexor::test::ScopedLogCapture capture;
    TKVSettings& base = record;
    const int32_t count = base.size();
    const TKVParam* first = base.item(0);
    base.clear();
    base.removeAt(0);
    EXPECT_EQ(base.size(), count);
    EXPECT_EQ(base.item(0), first);
    EXPECT_EQ(base.findByName(name), typed);
    EXPECT_TRUE(capture->contains("error", "the record refers to them"));

    // A plain set with the record's members, one of them changed: its values are taken, not its members.
    std::unique_ptr<TKVParam> plain(record.clone());
    plain->asSettings()->findByName(name)->setText(otherText);
    static_cast<TKVParam&>(record).assign(*plain->asSettings());
    EXPECT_EQ(base.size(), count);
    EXPECT_EQ(base.findByName(name), typed);
    EXPECT_EQ(typed->getText(), otherText);
}

}  // namespace

TEST(ParamSettings, RecordsWithTypedMembersKeepThemThroughTheBaseClass)
{
    {
        vms_common::kova_core::TProcessSettings settings;
        expectMembersStayThroughTheBase(settings, settings.motionSensitivity(), "MotionSensitivity", "42");
        // The record's own typed member holds the assigned value.
        EXPECT_EQ(settings.motionSensitivity()->getText(), "42");
    }
    {
        vms_common::kova_core::TDeviceSettings settings;
        expectMembersStayThroughTheBase(settings, settings.CameraUid, "CameraUid", "uid-of-another");
        // The record's own typed member holds the assigned value.
        EXPECT_EQ(settings.CameraUid->getText(), "uid-of-another");
    }
    {
        vms_common::kova_core::TKovaSettings settings;
        expectMembersStayThroughTheBase(settings, settings.DaysToStoreMatches, "DaysToStoreMatches", "30");
        // The record's own typed member holds the assigned value.
        EXPECT_EQ(settings.DaysToStoreMatches->getText(), "30");
    }
}

namespace {

// A set that copies a prototype's members into one block, as the fixed-catalogue records do.
class BlockCopiedSet : public TKVSettings {
public:
    explicit BlockCopiedSet(const TKVSettings& prototype) { addCopiesOf(prototype); }
    BlockCopiedSet(const BlockCopiedSet&) = delete;
    BlockCopiedSet& operator=(const BlockCopiedSet&) = delete;
};

}  // namespace

// A copy of a set whose members are block copies themselves takes the prototype's block layout; members
// outside that block (a nested set, one added later) are cloned. Every copy holds its own values, and its
// block members stay until the set ends.
TEST(ParamSettings, BlockCopiesOfBlockCopiesKeepKindsValuesAndTheirOwnMembers)
{
    const std::unique_ptr<TKVSettings> plain = sampleSet();
    BlockCopiedSet first(*plain);
    first.add(new TKVParamText("Added", "later"));
    first.findByName("Width")->setInteger(320);
    BlockCopiedSet second(static_cast<const TKVSettings&>(first));
    ASSERT_EQ(second.size(), 4);
    for (int32_t i = 0; i < second.size(); ++i) {
        SCOPED_TRACE(i);
        const TKVParam& copy = *second.item(i);
        const TKVParam& source = *first.item(i);
        EXPECT_NE(&copy, &source);
        EXPECT_EQ(typeid(copy), typeid(source));
        EXPECT_EQ(second.item(i)->getName(), first.item(i)->getName());
    }
    EXPECT_EQ(second.toText("", false), first.toText("", false));
    EXPECT_EQ(second.findByName("Width")->getInteger(), 320);
    EXPECT_EQ(second.findByName("Codec")->getText(), "H264");
    EXPECT_EQ(second.findByName("Added")->getText(), "later");

    second.findByName("Width")->setInteger(100);
    second.findByName("Added")->setText("changed");
    second.findByName("Codec")->setText("MJPEG");
    EXPECT_EQ(first.findByName("Width")->getInteger(), 320);
    EXPECT_EQ(first.findByName("Added")->getText(), "later");
    EXPECT_EQ(first.findByName("Codec")->getText(), "H264");

    vexor::test::ScopedLogCapture capture;
    second.clear();
    second.removeAt(0);
    EXPECT_EQ(second.size(), 4);
    EXPECT_TRUE(capture->contains("error", "the record refers to them"));
}
