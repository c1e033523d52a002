/*
 * Drives the clip controller against a backend whose result code is set per operation. An add,
 * download or removal goes from the controller to the backend as one call, and the code that comes
 * back decides the clip's status, progress and error code as well as the logged line. A test
 * therefore sets the code before the operation it wants to fail, then looks at the record, the two
 * models, the backend's call list and the log sink. The removal tests add three temporary folders
 * and point XDG_CACHE_HOME at one of them, to see which of a clip's temporary files are deleted.
 */
#include "client/config/controllers/event_clip_config_ctrl.h"

#include "client/config/clip_records.h"
#include "client/views/config/abstract_base_model.h"
#include "tests/common/recording_log_sink.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace config_controllers_test;
using vms_common::config::EventClipConfig;
using vms_common::config::EventClipStatus;
using Strings = std::vector<std::string>;

namespace {

// The clips' backend with a scripted result code per operation.
class ScriptedClipClient : public IClipConfigClient {
public:
    // Leaves the list untouched, so the clips in these tests come from add alone.
    void queryConfigs(std::vector<Record>& /*records*/) override {}
    ConfigResult addConfig(const Record& record) override { return answer("add", record, addCode); }
    ConfigResult removeConfig(const Record& record) override { return answer("remove", record, removeCode); }
    ConfigResult downloadConfig(const Record& record) override { return answer("download", record, downloadCode); }

    // 0 is success and is logged as Ok. The tests use -1, logged as "Clip not found", and -4 as
    // failures.
    int addCode = 0;
    int removeCode = 0;
    int downloadCode = 0;
    Strings calls;

private:
    // The call is noted before the code is returned, so a refused operation still appears in
    // calls, as "add c2" for example. The fixed message lets a test prove that the log line takes
    // its text from the code and not from the server's message.
    ConfigResult answer(const std::string& call, const Record& record, int code)
    {
        calls.push_back(call + " " + record->uid.value);
        return {code, "server message"};
    }
};

class EventClipConfigCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        vms_common::logger::Logger::instance().addSink(sink);
        clips.setClient(&backend);
    }
    // The logger is one instance for the whole process and outlives the fixture, so a sink left on
    // it would go on receiving lines from later tests.
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(sink); }

    // Returns the same record that the controller was given, so a test sees the controller's
    // writes in it directly. The cast selects the overload of add that takes a record; the one
    // that takes a QString creates the record itself.
    std::shared_ptr<EventClipConfig> addClip(const std::string& uid)
    {
        auto clip = std::make_shared<EventClipConfig>();
        clip->uid.value = uid;
        clips.add(std::shared_ptr<vms_common::config::BaseConfig>(clip));
        return clip;
    }

    std::shared_ptr<vexor::test::RecordingLogSink> sink = std::make_shared<vexor::test::RecordingLogSink>();
    // The controller gets this object's address in SetUp. Members are destroyed in reverse order,
    // so declaring the backend before clips keeps it alive until the controller is gone.
    ScriptedClipClient backend;
    QEventClipConfigCtrl clips;
};

TEST_F(EventClipConfigCtrlTest, ColumnsOfClipsAndTheirStatuses)
{
    // The order counts as well as the names. The six shared columns come first, and "status" lands
    // at index 17, the column number that the failure test below expects.
    const Strings expected{
        "Id",        "Uid",       "ParentUid",       "Tag",           "Name", "SubType",         "fileSize", "serverid",
        "deviceid",  "startdate", "enddate",         "description",   "vca",  "storageLocation", "progress", "clipid",
        "errorcode", "status",    "liftprivacymask", "tempFilePaths", "osmId"};
    Strings headers;
    for (int column = 0; column < clips.configModel()->columnCount(); ++column) {
        headers.push_back(clips.configModel()->headerData(column, Qt::Horizontal).toString().toStdString());
    }
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(clips.configModel()->typeName(), "clip");
    EXPECT_EQ(clips.statusModel()->typeName(), "clipstatus");
    EXPECT_EQ(clips.statusModel()->columnCount(), 7);
    const auto status = std::dynamic_pointer_cast<EventClipStatus>(clips.createStatus("u"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->uid.value, "u");
    EXPECT_FALSE(status->complete.value);
    const auto fresh = std::dynamic_pointer_cast<EventClipConfig>(clips.createConfig());
    // The members have different types, so their defaults are compared as text: the three accepted
    // strings are the printed forms of an empty or zero value.
    for (const auto* member : fresh->members()) {
        EXPECT_TRUE(member->toString() == "" || member->toString() == "0" || member->toString() == "0.000000")
            << member->name();
    }
}

TEST_F(EventClipConfigCtrlTest, AddIsReportedAndLogged)
{
    clips.add(QString());
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_TRUE(sink->contains("debug", "clip: Add - Ok"));
    EXPECT_FALSE(sink->contains("server message"));
    // The add also creates a status record beside the clip.
    EXPECT_EQ(clips.statusModel()->rowCount(), 1);
}

TEST_F(EventClipConfigCtrlTest, AFailedBackendResultMarksTheClipFailedAndOnlyTheStatusWriteIsHeard)
{
    const auto clip = addClip("c1");
    clips.onBackendResult("c1", 0);
    EXPECT_EQ(clip->status.value, 0);
    // The spy is made after the successful result, so it counts the signals of the failing one
    // alone.
    QSignalSpy changed(clips.configModel(), &QAbstractItemModel::dataChanged);
    clips.onBackendResult("c1", -4);
    EXPECT_EQ(clip->progress.value, 100);
    EXPECT_EQ(clip->errorCode.value, -4);
    EXPECT_EQ(clip->status.value, 4);
    // Three fields change (progress, error code, status), but views hear one dataChanged, for
    // column 17, the status. Anything that follows the other two has to read them when the status
    // changes.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().column(), 17);

    // An add the server refuses fails the clip before the line is logged.
    backend.addCode = -1;
    // The backend is asked inside add, so the code must be set before this call, and the returned
    // clip already carries the failure.
    const auto refused = addClip("c2");
    EXPECT_EQ(refused->status.value, 4);
    EXPECT_EQ(refused->errorCode.value, -1);
    EXPECT_TRUE(sink->contains("debug", "clip: Add - Clip not found"));
}

TEST_F(EventClipConfigCtrlTest, DownloadResults)
{
    const auto clip = addClip("c1");
    backend.downloadCode = 0;
    clips.download(clip);
    EXPECT_EQ(clip->status.value, 0);
    EXPECT_TRUE(sink->contains("debug", "clip: Download - Ok"));

    backend.downloadCode = -1;
    // Both spies start after the successful download. The failing one writes the clip's fields
    // without a signal from the config model; what is announced is the single change in the status
    // model, where "complete" turns true. This differs from onBackendResult, which announces the
    // clip's status.
    QSignalSpy statusChanged(clips.statusModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy changed(clips.configModel(), &QAbstractItemModel::dataChanged);
    clips.download(clip);
    EXPECT_EQ(clip->progress.value, 100);
    EXPECT_EQ(clip->errorCode.value, -1);
    EXPECT_EQ(clip->status.value, 4);
    EXPECT_EQ(clips.data(QStringLiteral("c1"), "complete", true), QVariant(true));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(statusChanged.count(), 1);
    EXPECT_TRUE(sink->contains("debug", "clip: Download - Clip not found"));
    EXPECT_EQ(backend.calls, (Strings{"add c1", "download c1", "download c1"}));
}

TEST_F(EventClipConfigCtrlTest, DownloadWithoutTheClipsBackendDoesNothing)
{
    // A second controller without any client comes first, then the same one with a RecordingClient
    // in place of an IClipConfigClient. In both cases download must return without touching the
    // clip, calling the client or logging.
    QEventClipConfigCtrl alone;
    auto clip = std::make_shared<EventClipConfig>();
    alone.add(std::shared_ptr<vms_common::config::BaseConfig>(clip));
    alone.download(clip);
    CallLog log;
    RecordingClient other(log);
    alone.setClient(&other);
    alone.download(clip);
    EXPECT_EQ(clip->status.value, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(sink->contains("Download"));
}

class EventClipRemovalTest : public EventClipConfigCtrlTest {
protected:
    void SetUp() override
    {
        EventClipConfigCtrlTest::SetUp();
        ASSERT_TRUE(storage.isValid() && outside.isValid() && cache.isValid());
        // getenv returns null for an unset variable, which is not the same as one set to empty
        // text, so hadCache keeps the difference for TearDown. The value is copied because setenv
        // may invalidate the returned pointer.
        const char* previous = std::getenv("XDG_CACHE_HOME");
        previousCache = previous ? previous : "";
        hadCache = previous != nullptr;
        setenv("XDG_CACHE_HOME", cache.path().toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        if (hadCache) {
            setenv("XDG_CACHE_HOME", previousCache.c_str(), 1);
        } else {
            unsetenv("XDG_CACHE_HOME");
        }
        EventClipConfigCtrlTest::TearDown();
    }

    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a QString. The file is closed when it goes out of scope, so it is
    // complete on return.
    static QString makeFile(const QTemporaryDir& folder, const QString& name)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("clip");
        return path;
    }

    QTemporaryDir storage;
    QTemporaryDir outside;
    QTemporaryDir cache;
    std::string previousCache;
    bool hadCache = false;
};

TEST_F(EventClipRemovalTest, DeletesTheNamedFilesInsideTheClipsFoldersOnly)
{
    const QString first = makeFile(storage, "part1.tmp");
    const QString second = makeFile(cache, "part2.tmp");
    const QString stranger = makeFile(outside, "keep.tmp");
    const QString target = makeFile(outside, "target.tmp");
    // The link lies inside the storage folder but its target lies outside, so neither the target
    // nor the link may be deleted.
    const QString link = QDir(storage.path()).filePath("link.tmp");
    ASSERT_TRUE(QFile::link(target, link));
    // The text starts with the storage folder, but ".." leads out of it: with folders /tmp/A and
    // /tmp/B it reads /tmp/A/../B/keep.tmp, which is /tmp/B/keep.tmp. Comparing path prefixes
    // without resolving them would accept it.
    const QString sneaky = storage.path() + "/../" + QDir(outside.path()).dirName() + "/keep.tmp";
    const QString missing = QDir(storage.path()).filePath("missing.tmp");

    const auto clip = addClip("c1");
    clip->storageLocation.value = storage.path().toStdString();
    // The field is one comma-separated string. Besides the real files it holds an empty entry, a
    // file that does not exist and a bare relative name, none of which may stop the rest from
    // being handled.
    clip->tempFilePaths.value =
        QStringList{first, "", missing, stranger, second, link, sneaky, "part1.tmp"}.join(',').toStdString();
    clips.remove(QStringLiteral("c1"), false, true);

    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(stranger));
    EXPECT_TRUE(QFile::exists(target));
    // QFile::exists follows links and would answer for the target, so the link itself is tested
    // with isSymLink.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(clips.configModel()->rowCount(), 0);
    EXPECT_EQ(clips.statusModel()->rowCount(), 0);
    EXPECT_EQ(backend.calls.back(), "remove c1");
    EXPECT_TRUE(sink->contains("debug", "clip: Remove - Ok"));
    EXPECT_TRUE(sink->contains("warning", "keep.tmp"));
}

TEST_F(EventClipRemovalTest, AnEmptyListDeletesNothingAndAFailedRemovalStillRemoves)
{
    const QString file = makeFile(storage, "part1.tmp");
    const auto clip = addClip("c1");
    // tempFilePaths stays empty, so a file in the storage folder is kept although the folder
    // itself is known.
    clip->storageLocation.value = storage.path().toStdString();
    backend.removeCode = -4;
    // This is the overload that takes an index. The backend answers -4, yet the row goes: a failed
    // removal is logged but does not keep the clip.
    clips.remove(clips.index(QStringLiteral("c1"), "Uid", false), false, true);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(clips.configModel()->rowCount(), 0);
    EXPECT_TRUE(sink->contains("debug", "clip: Remove - "));
}

}  // namespace
