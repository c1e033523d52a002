// Persons of the person database: the text form and its fields, access expiry, the person folder with
// reference images and their encrypted angles (the old single image included), a save that runs out of
// file space, the images as a recording server receives them, and the locked person list.
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

#include "common/base/files/file_functions.h"
#include "common/network/client/nv_message_client.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vms_common::kova_core;
using vexor::test::readFile;
using vexor::test::TempDir;
using vexor::test::writeFile;
namespace fs = std::filesystem;

// Fills up expected texts: 17 values are joined by 16 semicolons, so a text with three values
// brings two of its own and needs separators(14). The count must not be negative, as the cast
// would turn it into a huge size.
std::string separators(int count)
{
    return std::string(static_cast<size_t>(count), ';');
}

// A field's index is its position in FieldNames, and the text form relies on that order. Pinning
// the count, both ends and "notes" at 11 makes a name that is inserted, dropped or moved show up
// here.
TEST(Person, FieldTablesAndANewPerson)
{
    ASSERT_EQ(TPerson::FieldNames.count(), 17);
    EXPECT_EQ(TPerson::FieldNames.lines.front(), "id");
    EXPECT_EQ(TPerson::FieldNames.lines[11], "notes");
    EXPECT_EQ(TPerson::FieldNames.lines.back(), "enableaccessexpirationdate");
    ASSERT_EQ(TPerson::EmptyValues.count(), 17);
    for (const std::string& value : TPerson::EmptyValues.lines) {
        EXPECT_TRUE(value.empty());
    }
    EXPECT_EQ(TPerson::allFieldNames().lines, TPerson::FieldNames.lines);

    // A new person has 17 empty values, which still write 16 separators, and it has no folder
    // until setFolder is called.
    TPerson person;
    EXPECT_EQ(person.id(), 0);
    EXPECT_EQ(person.toText(), separators(16));
    EXPECT_EQ(person.personFolder(), "");
    EXPECT_EQ(TPerson::fieldIndex("notes"), 11);
    // Names are compared with their case, and -1 means that no field has the name.
    EXPECT_EQ(TPerson::fieldIndex("Notes"), -1);
    EXPECT_EQ(TPerson::fieldName(16), "enableaccessexpirationdate");
    // 17 is the first index past the table. A bad index gives an empty name instead of a failure.
    EXPECT_EQ(TPerson::fieldName(17), "");
    EXPECT_EQ(TPerson::fieldName(-1), "");
}

// Each case is read into a new person and written back, so toText shows both the pieces that were
// dropped and the values that no piece reached.
TEST(Person_parser, TextFormFillsTheValuesInOrder)
{
    const std::string twenty = "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20";
    struct Case {
        const char* what;
        std::string text;
        int32_t id;
        std::string toText;
    };
    // Every expected text has 16 separators. For " 5 ; Ann ;;Lee " the four trimmed pieces bring
    // three and 13 are added; for "7;a;" the last empty piece is dropped, so two pieces bring one
    // and 15 are added. The id is held apart from its text: 2147483648 is one more than int32_t
    // can hold, so the id becomes 0 while the text stays as given.
    const Case cases[] = {
        {"three pieces", "12;Ann;Lee", 12, "12;Ann;Lee" + separators(14)},
        {"pieces are trimmed, empty ones kept", " 5 ; Ann ;;Lee ", 5, "5;Ann;;Lee" + separators(13)},
        {"a final empty piece is dropped", "7;a;", 7, "7;a" + separators(15)},
        {"no number: id 0, the text is kept", "abc;X", 0, "abc;X" + separators(15)},
        {"a negative number gives id 0", "-3;X", 0, "-3;X" + separators(15)},
        {"beyond the id range gives id 0", "2147483648;X", 0, "2147483648;X" + separators(15)},
        {"the largest id", "2147483647", 2147483647, "2147483647" + separators(16)},
        {"twenty pieces: the first 17", twenty, 1, "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17"},
        {"empty text", "", 0, separators(16)},
        {"only separators", separators(16), 0, separators(16)},
    };
    for (const Case& c : cases) {
        TPerson person;
        person.fromText(c.text);
        EXPECT_EQ(person.id(), c.id) << c.what;
        EXPECT_EQ(person.toText(), c.toText) << c.what;
    }

    // Fewer pieces than values leave the later values as they were; an empty text changes nothing.
    TPerson filled;
    // Six pieces fill indexes 0 to 5. The second text has two pieces and overwrites indexes 0 and
    // 1, so "Lee" and the address stay. Reusing a person for another line therefore keeps old
    // values wherever that line is shorter.
    filled.fromText("3;Ann;Lee;Main Street;1234;Springfield");
    filled.fromText("4;Bob");
    EXPECT_EQ(filled.toText(), "4;Bob;Lee;Main Street;1234;Springfield" + separators(11));
    filled.fromText("");
    // The id also survives the empty text: it stays 4 and is not reset to 0.
    EXPECT_EQ(filled.id(), 4);
    EXPECT_EQ(filled.field(TPerson::FieldCity), "Springfield");
}

TEST(Person_parser, SurplusPiecesAreLogged)
{
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    // The logger is shared by the whole process, so the sink is taken out again at the end;
    // otherwise it would go on recording the messages of later tests.
    vms_common::logger::Logger::instance().addSink(sink);
    TPerson person;
    person.fromText("1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17");
    // Exactly 17 pieces is the largest text without a warning. The next one has 19, so the message
    // must count 19 - 17 = 2.
    EXPECT_FALSE(sink->contains("beyond"));
    person.fromText("1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19");
    EXPECT_TRUE(sink->contains("warning", "TPerson::fromText: 2 pieces beyond the 17 fields ignored"));
    vms_common::logger::Logger::instance().removeSink(sink);
}

// A semicolon inside a value would be read back as a separator and shift every later value by one,
// so setField refuses it, along with CR, LF and NUL. It also refuses an index outside the 17
// fields.
TEST(Person, FieldsAreSetOnlyWithTextsTheTextFormCanCarry)
{
    struct Case {
        int32_t index;
        std::string text;
        bool accepted;
    };
    // The NUL case passes its length of 8 explicitly. Built from the bare literal, the string
    // would end at the NUL and hold just "nul", which is an acceptable text.
    const Case cases[] = {
        {TPerson::FieldNotes, "likes coffee, tea", true},
        {TPerson::FieldNotes, "", true},
        {TPerson::FieldNotes, "a;b", false},
        {TPerson::FieldNotes, "line\rbreak", false},
        {TPerson::FieldNotes, "line\nbreak", false},
        {TPerson::FieldNotes, std::string("nul\0byte", 8), false},
        {TPerson::FieldCount, "x", false},
        {-1, "x", false},
    };
    for (const Case& c : cases) {
        TPerson person;
        // Eleven separators stand before "keep", which puts it at index 11, the notes field.
        person.fromText("1;Ann;Lee;;;;;;;;;keep");
        EXPECT_EQ(person.setField(c.index, c.text), c.accepted) << c.index << " '" << c.text << "'";
        // A refused call must leave the old text alone. With index 17 or -1 the notes also stay
        // "keep", so a bad index does not land in another field.
        EXPECT_EQ(person.field(TPerson::FieldNotes), c.accepted && c.index == TPerson::FieldNotes ? c.text : "keep");
        // The text form still has its 17 values, whatever was asked.
        TPerson back;
        back.fromText(person.toText());
        EXPECT_EQ(back.field(TPerson::FieldLastName), "Lee");
    }

    TPerson person;
    // Setting the id field as text also sets the numeric id. The blank in " 42" does not disturb
    // the number, while "x" gives id 0 and is still kept as the field's text.
    EXPECT_TRUE(person.setField(TPerson::FieldId, " 42"));
    EXPECT_EQ(person.id(), 42);
    EXPECT_TRUE(person.setField(TPerson::FieldId, "x"));
    EXPECT_EQ(person.id(), 0);
    EXPECT_EQ(person.field(TPerson::FieldId), "x");
    EXPECT_EQ(person.field(17), "");
    EXPECT_EQ(person.field(-1), "");
    EXPECT_TRUE(person.setField(TPerson::FieldLicensePlate, "AB-12-CD"));
    EXPECT_EQ(person.fieldByName("licenseplate"), "AB-12-CD");
    EXPECT_EQ(person.fieldByName("LicensePlate"), "");

    // setId works the other way round and writes the number into the text field. With -5 the two
    // differ: the text is "-5", but id() reports 0, as it does for a negative number read by
    // fromText.
    person.setId(42);
    EXPECT_EQ(person.id(), 42);
    EXPECT_EQ(person.field(TPerson::FieldId), "42");
    person.setId(-5);
    EXPECT_EQ(person.field(TPerson::FieldId), "-5");
    EXPECT_EQ(person.id(), 0);
}

// The blank belongs between two names, so a person with just one of them gets no blank before or
// after it.
TEST(Person, DisplayName)
{
    const struct {
        const char* first;
        const char* last;
        const char* shown;
    } cases[] = {{"Ann", "Lee", "Ann Lee"}, {"Ann", "", "Ann"}, {"", "Lee", "Lee"}, {"", "", ""}};
    for (const auto& c : cases) {
        TPerson person;
        person.setField(TPerson::FieldFirstName, c.first);
        person.setField(TPerson::FieldLastName, c.last);
        EXPECT_EQ(person.displayName(), c.shown);
    }
}

// Builds a time on the full minute, with seconds and milliseconds zero.
kova::TDateTime at(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute)
{
    kova::TDateTime time;
    time.encodeDateTime(year, month, day, hour, minute, 0, 0);
    return time;
}

// The expiry date counts when the switch field reads as true; with any other text, "yes" included,
// access never ends. The two times lie one minute apart on either side of midnight, which pins the
// end of the expiry day exactly.
TEST(Person_parser, AccessLastsThroughTheWholeExpiryDay)
{
    const kova::TDateTime lastMinute = at(2024, 5, 31, 23, 59);
    const kova::TDateTime nextDay = at(2024, 6, 1, 0, 0);
    // Every ordered comparison with NaN is false, so the result depends on which way round the
    // check is written. With the switch on, an undefined time must give no access; with it off,
    // the time does not matter.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* switchText;
        const char* expiry;
        kova::TDateTime date;
        bool access;
    };
    // The time of day in the expiry text is ignored: "2024-05-31 08:00:00" still gives access at
    // 23:59 that day. A text that is no date counts as day 0, so 0.5, noon of that day, has access
    // and 1.0, the start of the next day, has none. An empty expiry with the switch on therefore
    // refuses any present-day time.
    const Case cases[] = {
        {"", "2024-05-31", nextDay, true},
        {"0", "2024-05-31", nextDay, true},
        {"false", "2024-05-31", nextDay, true},
        {"yes", "2024-05-31", nextDay, true},
        {"true", "2024-05-31", lastMinute, true},
        {"true", "2024-05-31", nextDay, false},
        {"1", "2024-05-31", nextDay, false},
        {"-1", "2024-05-31", nextDay, false},
        {" TRUE ", "2024-05-31", nextDay, false},  // bool texts are read after trimming, in any case
        {"t", "2024-05-31", nextDay, false},
        {"on", "2024-05-31", nextDay, false},
        {"true", "2024-05-31 08:00:00", lastMinute, true},
        {"true", "2024-05-31 08:00:00.250", nextDay, false},
        {"true", "2024-06-01", nextDay, true},
        {"true", "31.05.2024", kova::TDateTime(0.5), true},  // no date: day 0, 1899-12-30
        {"true", "31.05.2024", kova::TDateTime(1.0), false},
        {"true", "", lastMinute, false},
        {"true", "2024-05-31", kova::TDateTime(nan), false},
        {"false", "2024-05-31", kova::TDateTime(nan), true},
    };
    for (const Case& c : cases) {
        TPerson person;
        person.setField(TPerson::FieldAccessExpirationDate, c.expiry);
        person.setField(TPerson::FieldEnableAccessExpirationDate, c.switchText);
        EXPECT_EQ(person.hasAccessAt(c.date), c.access)
            << "'" << c.switchText << "' '" << c.expiry << "' " << c.date.value();
    }
}

// A person folder in a temporary base folder, with the test's own key file.
class PersonFolder : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so temp_ exists before keys_ uses it
    // and is destroyed after it. Swapping the two declarations would break this.
    PersonFolder() : keys_(temp_) {}
    std::string base() const { return temp_.path() + "/persons"; }
    // The folder name is the id padded to eight digits, here 00000007 for id 7.
    std::string folder() const { return base() + "/00000007.person"; }
    // The id is set first because setFolder takes the folder name from it; a later setId does not
    // rename the folder. The base is passed with a trailing slash on purpose: baseFolder() must
    // return it without one. The call also creates the folder on disk.
    TPerson personSeven()
    {
        TPerson person;
        person.setId(7);
        EXPECT_TRUE(person.setFolder(base() + "/"));
        return person;
    }
    // A directory is listed in no defined order, so the names are sorted before they are compared.
    // Everything in the folder is listed, so a temporary file left by a save would show up too.
    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Puts four bytes in front of the text and two behind it, so "face" becomes 10 bytes. The text
    // is joined with + because inside one literal a hex escape would swallow following letters
    // such as the "f" of "face".
    static std::string imageBytes(const std::string& text) { return "\xff\xd8\xff\xe0" + text + "\xff\xd9"; }

    TempDir temp_;
    vexor::test::ScopedTestKeyFile keys_;
};

// Image and angle are kept apart: the image as its plain bytes in a file per index, the angles of
// all indexes in one encrypted settings file with a section per index.
TEST_F(PersonFolder, SavesTheImageAndItsEncryptedAngle)
{
    TPerson person = personSeven();
    EXPECT_EQ(person.personFolder(), folder());
    EXPECT_EQ(person.baseFolder(), base());
    ASSERT_TRUE(fs::is_directory(folder()));

    const std::string image = imageBytes("first");
    ASSERT_TRUE(person.SaveReferenceImage(image.data(), static_cast<int64_t>(image.size()), 0, 90));
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"RefImage_0.jpg", "settings.ini"}));
    EXPECT_EQ(readFile(folder() + "/RefImage_0.jpg"), image);
    const std::string stored = readFile(folder() + "/settings.ini");
    EXPECT_EQ(stored.rfind("RYXENC_", 0), 0u);
    // The section name is the image index. Decrypting here checks the stored text itself, not
    // merely that saving and loading agree with each other.
    EXPECT_EQ(crypto::decrypt(stored), "[0]\r\nangle=90\r\n\r\n");

    // Starting from -1 shows that the call really writes its result. For an index without an angle
    // it writes 0 and does not leave the 90 from the call before.
    int32_t angle = -1;
    person.LoadRefImageAngle(0, angle);
    EXPECT_EQ(angle, 90);
    person.LoadRefImageAngle(3, angle);  // never saved
    EXPECT_EQ(angle, 0);

    // A later id does not move the folder; a new image replaces the old one and its angle.
    person.setId(8);
    const std::string second = imageBytes("second");
    ASSERT_TRUE(person.SaveReferenceImage(second.data(), static_cast<int64_t>(second.size()), 0, 270));
    EXPECT_EQ(readFile(folder() + "/RefImage_0.jpg"), second);
    person.LoadRefImageAngle(0, angle);
    EXPECT_EQ(angle, 270);
    // An angle can be saved for an index that has no image, and a negative one comes back
    // unchanged.
    EXPECT_TRUE(person.SaveRefImageAngle(5, -45));
    person.LoadRefImageAngle(5, angle);
    EXPECT_EQ(angle, -45);
    EXPECT_FALSE(fs::exists(base() + "/00000008.person"));

    EXPECT_TRUE(person.deleteReferenceImage(0));
    EXPECT_FALSE(fs::exists(folder() + "/RefImage_0.jpg"));
    EXPECT_TRUE(person.deleteReferenceImage(4));  // none there
    EXPECT_TRUE(person.removeFolder());
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_TRUE(fs::is_directory(base()));
}

// Loading an angle reports no error: whatever cannot be read gives 0. An unencrypted settings file
// is still accepted, so its 180 is read. The other contents fail at different stages, from
// decryption to the key name and the number.
TEST_F(PersonFolder, UnreadableAnglesReadAsZero)
{
    TPerson person = personSeven();
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"plain ini with a number", "[0]\r\nangle=180\r\n"},
        {"no number", "[0]\r\nangle=abc\r\n"},
        {"another key", "[0]\r\nrotation=90\r\n"},
        {"not an ini", "\x01\x02garbage"},
        {"encrypted with other keys", "RYXENC_\x02" + std::string(40, 'x')},
    };
    for (const auto& c : cases) {
        writeFile(folder() + "/settings.ini", c.content);
        // With -1 as the start value, a load that gives up without writing its result would fail
        // the test.
        int32_t angle = -1;
        person.LoadRefImageAngle(0, angle);
        EXPECT_EQ(angle, std::string(c.what) == "plain ini with a number" ? 180 : 0) << c.what;
    }
}

// The old single "RefImage.jpg" becomes image 0, and only when image 0 is read, written or deleted.
TEST_F(PersonFolder, OldSingleImageBecomesImageZeroOnly)
{
    using vms_common::network::TNVPacket;
    const std::string legacy = imageBytes("legacy");
    const std::string legacyPath = folder() + "/RefImage.jpg";
    auto imageSent = [](TPerson& person, int32_t index) {
        TNVPacket packet(0x40010258);
        person.LoadReferenceImage(packet, index);
        packet.finish();
        TNVPacket back{vms_common::network::NVStreamHandle()};
        EXPECT_TRUE(back.setStream(packet.takeStream()));
        const auto* item = back.findItem(0x00090001);
        return item ? std::string(reinterpret_cast<const char*>(item->data), static_cast<size_t>(item->size))
                    : std::string("<none>");
    };

    {  // reading another index leaves it alone; reading index 0 moves it
        // All blocks share one folder on disk. Each ends with removeFolder, and personSeven
        // creates the folder anew for the next, so no block sees the files of another.
        TPerson person = personSeven();
        writeFile(legacyPath, legacy);
        EXPECT_EQ(imageSent(person, 2), "");
        EXPECT_TRUE(fs::exists(legacyPath));
        EXPECT_FALSE(fs::exists(folder() + "/RefImage_2.jpg"));
        // The field may carry padding bytes after the image, so just the first legacy.size() bytes
        // are compared.
        EXPECT_EQ(imageSent(person, 0).substr(0, legacy.size()), legacy);
        EXPECT_FALSE(fs::exists(legacyPath));
        EXPECT_EQ(readFile(folder() + "/RefImage_0.jpg"), legacy);
        ASSERT_TRUE(person.removeFolder());
    }
    {  // deleting another index keeps it; deleting index 0 disposes of it
        TPerson person = personSeven();
        writeFile(legacyPath, legacy);
        EXPECT_TRUE(person.deleteReferenceImage(1));
        EXPECT_EQ(readFile(legacyPath), legacy);
        // The old file has to go together with image 0. If it stayed, the next read of index 0
        // would turn it into image 0 again and bring the deleted picture back.
        EXPECT_TRUE(person.deleteReferenceImage(0));
        EXPECT_FALSE(fs::exists(legacyPath));
        EXPECT_FALSE(fs::exists(folder() + "/RefImage_0.jpg"));
        ASSERT_TRUE(person.removeFolder());
    }
    {  // writing another index keeps it; writing index 0 replaces it
        TPerson person = personSeven();
        writeFile(legacyPath, legacy);
        const std::string fresh = imageBytes("fresh");
        ASSERT_TRUE(person.SaveReferenceImage(fresh.data(), static_cast<int64_t>(fresh.size()), 3, 0));
        EXPECT_EQ(readFile(legacyPath), legacy);
        // The old file must disappear here as well, or it would come back as image 0 once the
        // fresh one was deleted.
        ASSERT_TRUE(person.SaveReferenceImage(fresh.data(), static_cast<int64_t>(fresh.size()), 0, 0));
        EXPECT_FALSE(fs::exists(legacyPath));
        EXPECT_EQ(readFile(folder() + "/RefImage_0.jpg"), fresh);
        ASSERT_TRUE(person.removeFolder());
    }
    {  // an image 0 that exists is never replaced by the old one
        TPerson person = personSeven();
        writeFile(legacyPath, legacy);
        const std::string current = imageBytes("current");
        writeFile(folder() + "/RefImage_0.jpg", current);
        EXPECT_EQ(imageSent(person, 0).substr(0, current.size()), current);
        EXPECT_EQ(readFile(folder() + "/RefImage_0.jpg"), current);
        ASSERT_TRUE(person.removeFolder());
    }
}

// A person with an id but without setFolder has no place for files. Saving reports failure, while
// loading an angle still gives 0 and removing the missing folder counts as success.
TEST_F(PersonFolder, WithoutAFolderNothingIsWritten)
{
    TPerson person;
    person.setId(7);
    const std::string image = imageBytes("x");
    EXPECT_FALSE(person.SaveReferenceImage(image.data(), static_cast<int64_t>(image.size()), 0, 90));
    EXPECT_FALSE(person.SaveRefImageAngle(0, 90));
    EXPECT_EQ(person.referenceImagePath(0), "");
    int32_t angle = 5;
    person.LoadRefImageAngle(0, angle);
    EXPECT_EQ(angle, 0);
    EXPECT_TRUE(person.removeFolder());
    // An empty folder name joined with "/RefImage_0.jpg" would be a path in the root directory, so
    // this checks that no image ended up there.
    EXPECT_FALSE(fs::exists("/RefImage_0.jpg"));
}

TEST_F(PersonFolder, RemovalFollowsNoSymbolicLink)
{
    const std::string outside = temp_.path() + "/outside";
    ASSERT_TRUE(fs::create_directory(outside));
    writeFile(outside + "/keep.jpg", "keep");

    TPerson person = personSeven();
    // Removing the folder has to delete this entry as a link. Descending into it would delete
    // keep.jpg, which lies outside the person folder.
    fs::create_directory_symlink(outside, folder() + "/linked");
    writeFile(folder() + "/RefImage_0.jpg", "x");
    EXPECT_TRUE(person.removeFolder());
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_EQ(readFile(outside + "/keep.jpg"), "keep");

    // A person folder that is itself a link: the link goes, not what it points at.
    fs::create_directory_symlink(outside, folder());
    EXPECT_TRUE(person.removeFolder());
    // symlink_status looks at the link itself, so a link left behind would be noticed even if its
    // target had gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder())));
    EXPECT_EQ(readFile(outside + "/keep.jpg"), "keep");
}

// The environment variable wins. Without it the path is derived from the running test program, two
// levels up: /build/tests/model_tests gives /build/bin/person_image_helper.
std::string helperPath()
{
    if (const char* bin = std::getenv("VEXOR_BINARY_DIR")) {
        return std::string(bin) + "/bin/person_image_helper";
    }
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "person_image_helper").string();
}

// A save that runs out of file space (the file size limit) keeps the old image and angle and says so.
TEST_F(PersonFolder, FailedSaveKeepsTheOldImageAndAngle)
{
    VEXOR_REQUIRE_PROGRAM(prlimit, "prlimit");
    ASSERT_TRUE(fs::exists(helperPath())) << helperPath();
    TPerson person = personSeven();
    const std::string old = imageBytes("old");
    ASSERT_TRUE(person.SaveReferenceImage(old.data(), static_cast<int64_t>(old.size()), 0, 90));
    // 200006 bytes are well above the limit of 65536, so the image cannot be written completely.
    const std::string big = imageBytes(std::string(200000, 'b'));
    writeFile(temp_.file("big.jpg"), big);

    // The save runs in a helper process because the limit applies to a whole process; set here, it
    // would also hit the files this test writes. The values after the base folder are person id,
    // image index and new angle.
    const int status = kova::executeProcessAndWait(
        prlimit, {"--fsize=65536", "--", helperPath(), keys_.path(), base(), "7", "0", "180", temp_.file("big.jpg")});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile(folder() + "/RefImage_0.jpg"), old);
    int32_t angle = 0;
    person.LoadRefImageAngle(0, angle);
    EXPECT_EQ(angle, 90);
    // The failed save must not leave a partly written file beside the two good ones.
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"RefImage_0.jpg", "settings.ini"}));

    // The same save without the limit goes through.
    EXPECT_EQ(kova::executeProcessAndWait(helperPath(), {keys_.path(), base(), "7", "0", "180", temp_.file("big.jpg")}),
              0);
    EXPECT_EQ(readFile(folder() + "/RefImage_0.jpg"), big);
    person.LoadRefImageAngle(0, angle);
    EXPECT_EQ(angle, 180);
}

// Adds nothing to the fixture; it gives the test that needs a server a suite name of its own, so
// that it can be filtered separately.
class PersonFolder_peer : public PersonFolder {};

// The three fields of a reference image as the recording server receives them.
TEST_F(PersonFolder_peer, ImageFieldsArriveAtTheRecordingServer)
{
    using namespace vms_common::network;
    using vexor::test::NvRecordingServer;
    TPerson person = personSeven();
    const std::string image = imageBytes("face");  // 10 bytes: padded on the wire
    // 450 is more than a full turn and is expected to arrive as 450, so neither saving nor sending
    // may reduce it.
    ASSERT_TRUE(person.SaveReferenceImage(image.data(), static_cast<int64_t>(image.size()), 1, 450));

    NvRecordingServer::Options options;
    // The same hash goes into the server's account and the client's credentials, so the login
    // matches without the plain password being given to either.
    const std::string hash = crypto::hashPassword("secret");
    options.accounts = {{"op", hash, "", "uid-1", false}};
    NvRecordingServer server(options);
    NVMessageClient client(false, false);
    client.setName("PersonImageClient");
    client.setPort(server.commandPort());
    client.setReconnectPause(50);
    client.setCredentials("op", hash);
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    constexpr uint32_t kCommand = 0x40010258;
    // Index 1 has an image and index 2 has none. The second packet must still carry all three
    // fields, with an empty image and angle 0.
    for (int32_t index : {1, 2}) {
        TNVPacket packet(kCommand);
        person.LoadReferenceImage(packet, index);
        ASSERT_TRUE(client.send(packet));
    }
    // Both packets must have been counted before the client is stopped, since stopping it earlier
    // could cut off one still on its way.
    ASSERT_TRUE(server.waitForPacketCount(kCommand, 2, std::chrono::seconds(5)));
    client.stop();

    const auto received = server.received(kCommand);
    ASSERT_EQ(received.size(), 2u);
    // The entries follow the order of sending, as received[i] is compared with expected[i].
    const struct {
        std::string image;
        int32_t angle;
        int32_t index;
    } expected[] = {{image, 450, 1}, {"", 0, 2}};
    for (size_t i = 0; i < 2; ++i) {
        const TNVPacket packet = received[i].packet();
        ASSERT_EQ(packet.items().size(), 3u);
        const NVItem& imageItem = packet.items()[0];
        EXPECT_EQ(imageItem.id, 0x00090001u);
        const std::string sent(reinterpret_cast<const char*>(imageItem.data), static_cast<size_t>(imageItem.size));
        // The field is padded to whole words on the wire.
        EXPECT_EQ(sent.size(), (expected[i].image.size() + 3) / 4 * 4);
        // The 10 image bytes arrive as (10 + 3) / 4 * 4 = 12, so the comparison stops after the 10
        // that were saved. An empty image stays at 0 bytes.
        EXPECT_EQ(sent.substr(0, expected[i].image.size()), expected[i].image);
        EXPECT_EQ(packet.items()[1].id, 0x40010037u);
        EXPECT_EQ(packet.items()[1].size, 4);
        // The value is read as unsigned and cast back, because angles are signed and may be
        // negative.
        EXPECT_EQ(static_cast<int32_t>(nvItemUInt(packet.items()[1])), expected[i].angle);
        EXPECT_EQ(packet.items()[2].id, 0x40010038u);
        EXPECT_EQ(packet.items()[2].size, 4);
        EXPECT_EQ(static_cast<int32_t>(nvItemUInt(packet.items()[2])), expected[i].index);
    }
}

// Makes a line for fromText with the id, the given first name, "Lee" as last name and a reference
// built from the id, such as "ref9" for 9.
std::string personLine(int32_t id, const std::string& name)
{
    return std::to_string(id) + ";" + name + ";Lee;;;;;;;;;;ref" + std::to_string(id) + ";;;;";
}

// Ids need not be unique in the list: with 4 present twice, the lookup returns the one that was
// loaded first.
TEST(PersonList, FindsTheFirstPersonOfAnId)
{
    TPersonList persons(true);
    // An empty list has no person even for id 0, the id that a person without a number has.
    EXPECT_EQ(persons.findById(0), nullptr);
    kova::StringList lines;
    lines.add(personLine(4, "Ann"));
    lines.add(personLine(9, "Bob"));
    lines.add(personLine(4, "Cid"));
    // An empty line is not skipped, which is why four lines give a count of 4.
    lines.add("");
    persons.loadFromList(lines);
    ASSERT_EQ(persons.Count(), 4);
    ASSERT_NE(persons.findById(4), nullptr);
    EXPECT_EQ(persons.findById(4)->field(TPerson::FieldFirstName), "Ann");
    EXPECT_EQ(persons.findById(9)->field(TPerson::FieldReference), "ref9");
    EXPECT_EQ(persons.findById(0), persons[3]);  // the empty line is a person with id 0
    EXPECT_EQ(persons.findById(5), nullptr);

    // Loading replaces the whole list and adds nothing to it: the count falls to 1 and id 4 is
    // gone. An empty list of lines then leaves no persons.
    kova::StringList fewer;
    fewer.add(personLine(9, "Bob"));
    persons.loadFromList(fewer);
    ASSERT_EQ(persons.Count(), 1);
    EXPECT_EQ(persons.findById(4), nullptr);
    persons.loadFromList(kova::StringList());
    EXPECT_EQ(persons.Count(), 0);
}

// Readers hold the read lock across a lookup and the use of its result while another thread refills.
TEST(PersonList, ReadersUnderTheReadLockSeeWholeLists)
{
    TPersonList persons(true);
    kova::StringList first;
    kova::StringList second;
    // All 50 persons of one list share a first name, so comparing the first with the last is
    // enough to detect a list that is half old and half new.
    for (int32_t id = 1; id <= 50; ++id) {
        first.add(personLine(id, "First"));
        second.add(personLine(id, "Second"));
    }
    // The list is filled before the readers start because they count a person they cannot find as
    // a mixed list.
    persons.loadFromList(first);
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                // The lock covers both lookups and the use of the pointers, because a refill may
                // replace the persons they point to. It is released at the end of each round so
                // that the refilling thread gets its turn.
                kova::TReadLocker reader(*persons.lock);
                const TPerson* a = persons.findById(1);
                const TPerson* b = persons.findById(50);
                if (!a || !b || a->field(TPerson::FieldFirstName) != b->field(TPerson::FieldFirstName)) {
                    ++mixed;
                }
            }
        });
    }
    // No lock is taken here, so loadFromList has to keep the readers out by itself. The list
    // starts as "First" and i = 0 loads "Second", so each of the 200 refills changes the names.
    for (int i = 0; i < 200; ++i) {
        persons.loadFromList(i % 2 == 0 ? second : first);
    }
    // The readers use locals of this test by reference, so they must be stopped and joined before
    // it ends.
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(mixed, 0);
}

}  // namespace
