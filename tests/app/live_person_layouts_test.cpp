// The live mode over the program's person database and match layouts: both are made by the program's makers,
// join the layouts monitors can show and follow the live mode; on a recording-server stand-in the database
// layout's server choice, the chosen server's person list and the operator's person changes go through the
// live mode's session.
#include "client/app/live_person_layouts.h"

#include "client/app/ctrl_main_viewer.h"
#include "client/app/main_event_dispatcher.h"
#include "client/search/persons/add_person_dialog.h"
#include "client/search/persons/layout_database_view.h"
#include "client/search/persons/match_layout.h"
#include "client/search/persons/match_view.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/server/kova_settings.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/live_mode_test_support.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/postgres_test_server.h"
#include "tests/peers/recording_persons.h"
#include "tests/peers/recording_search.h"
#include "tests/peers/recording_server_link.h"
#include "ui_add_person_dialog.h"
#include "ui_layout_database_view.h"
#include "ui_match_view.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingPersons;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::TNVPacket;

class LivePersonLayouts : public live_test::LiveModeFixture {
protected:
    LivePersonLayouts()
    {
        adjustParts = [](LiveModeParts& parts) {
            parts.layoutDatabase = [](LiveModeParts::Playbacks& p, LayoutControllerContext context) {
                return std::make_unique<LiveLayoutDatabase>(p, std::move(context));
            };
            parts.layoutMatch = [](LiveModeParts::Playbacks& p, LayoutControllerContext context) {
                return std::make_unique<LiveLayoutMatch>(p, std::move(context));
            };
        };
    }
    PersonDatabaseLayout& database()
    {
        return dynamic_cast<LiveLayoutDatabase&>(*viewer->ctrlLayoutDatabase).controller();
    }
    PersonMatchLayout& matches() { return dynamic_cast<LiveLayoutMatch&>(*viewer->ctrlLayoutMatch).controller(); }
    int databaseRows() { return database().view().form().lwPersonList->rowCount(); }
    bool registered(TLayout& layout)
    {
        for (int i = 0; i < viewer->ctrlLayout->hooks().externalLayouts.Count(); ++i) {
            if (viewer->ctrlLayout->hooks().externalLayouts[i] == &layout) {
                return true;
            }
        }
        return false;
    }
    // The server's list as the live mode receives it.
    void receive(const std::vector<std::string>& texts)
    {
        vms_common::kova_core::TPersonList persons(true);
        persons.loadFromList(kova::StringList(texts));
        viewer->personServer().personListReceived(persons);
    }
};

TEST_F(LivePersonLayouts, TheProgramsLayoutsAreMadeRegisteredAndFollowTheLiveMode)
{
    makeAndInit();
    ASSERT_NE(dynamic_cast<LiveLayoutDatabase*>(viewer->ctrlLayoutDatabase.get()), nullptr);
    ASSERT_NE(dynamic_cast<LiveLayoutMatch*>(viewer->ctrlLayoutMatch.get()), nullptr);
    EXPECT_TRUE(registered(database().layout()));
    EXPECT_TRUE(registered(matches().layout()));
    EXPECT_EQ(database().layout().sectionName, "Database");
    EXPECT_EQ(matches().layout().sectionName, "Vexor Match");
    EXPECT_EQ(viewer->ctrlLayoutDatabase->hooks().monitors, monitors.list);
    EXPECT_EQ(viewer->ctrlLayoutMatch->hooks().monitors, monitors.list);

    // A received list reaches both layouts through the live mode's copy.
    receive({"1;Jan;Berg;;;;;;;;van;;;;;;", "2;Ann;Lee;;;;;;;;;;;;;;"});
    EXPECT_EQ(databaseRows(), 2);
    EXPECT_EQ(database().model().items.size(), 2u);
    EXPECT_EQ(matches().model().items.size(), 2u);

    // The live mode's server choice is the index both layouts restore when shown.
    viewer->personServer().selectServerByIndex(-1);
    EXPECT_EQ(database().serverIndex, -1);
    EXPECT_EQ(matches().serverIndex, -1);

    // Setup mode hides the database view, live mode shows it again (on a monitor, as the layout controller
    // shows a layout).
    database().layout().background->show();
    database().layout().callbacks().onShown();
    EXPECT_TRUE(viewer->ctrlLayoutDatabase->isActive());
    viewer->ctrlLayoutDatabase->reloadLayouts(true);
    EXPECT_FALSE(viewer->ctrlLayoutDatabase->isActive());
    viewer->ctrlLayoutDatabase->reloadLayouts(false);
    EXPECT_TRUE(viewer->ctrlLayoutDatabase->isActive());

    // Logout empties the copy and the layouts.
    viewer->logout();
    receive({});
    EXPECT_EQ(databaseRows(), 0);
    viewer.reset();
}

// ---- On a recording-server stand-in

// The person list reply; a server without a site key sends its texts plain.
std::vector<uint8_t> livePersonListReply(const std::vector<std::string>& texts)
{
    TNVPacket packet(0x40010259);
    for (const std::string& text : texts) {
        RecordingServerLink::addCounted(packet, text);
    }
    return NvRecordingServer::packetBytes(packet);
}

class LivePersonLayoutsOnServer_peer : public LivePersonLayouts {
protected:
    void SetUp() override
    {
        link.state.uniqueId = "11";
        link.answerStartupRequests();
        answerPersons();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        session = std::make_unique<TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server.commandPort(), server.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setReconnectPause(50);
        session->Connection().Client().setConnectTimeoutMs(15000);
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerSettings, 1, 15s));
        serverList.AddServer(session.get());
        servers.servers = {session.get()};
        makeAndInit();
    }
    void TearDown() override
    {
        viewer.reset();
        if (session) {
            session->Connection().Stop();
        }
    }
    // The person-list request gets the server's two persons.
    virtual void answerPersons()
    {
        server.on(0x400300E1, {{livePersonListReply({"1;Jan;Berg;;;;;;;;van;;;;;;", "2;Ann;Lee;;;;;;;;;;;;;;"})}});
    }
    static NvRecordingServer::Options options()
    {
        NvRecordingServer::Options options;
        options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
        return options;
    }
    std::string personText(uint32_t command)
    {
        std::string text;
        server.received(command).front().packet().hasString(vms_common::network::kNVTextFieldId, text);
        return text;
    }

    vexor::test::PostRecorder posts;
    NvRecordingServer server{options()};
    RecordingServerLink link{server};
    std::unique_ptr<TKovaServer> session;
};

TEST_F(LivePersonLayoutsOnServer_peer, TheServerChosenInTheDatabaseLayoutGetsItsRequestsAndThePersonChanges)
{
    EXPECT_EQ(viewer->personClient->expirationDays(), 0);
    // Shown, the layout chooses its server: the live mode makes it current and asks for its persons.
    database().layout().callbacks().onShown();
    ASSERT_EQ(viewer->personServer().currentServer, session.get());
    ASSERT_TRUE(server.waitForPacket(0x400300E1, 10s)) << "the person list";
    ASSERT_TRUE(server.waitForPacket(0x400300E4, 10s)) << "the match list";
    session->Lists().settings->lockRead();
    const int days = static_cast<int>(session->Lists().settings->PersonExpirationDate->getValue());
    session->Lists().settings->unlockRead();
    EXPECT_EQ(viewer->personClient->expirationDays(), days);

    // The server's person list arrives through the session and fills the layout.
    ASSERT_TRUE(posts.waitFor(27, 1, 15s));
    viewer->personServer().serverPersonsReceived(session.get());
    ASSERT_EQ(databaseRows(), 2);
    std::vector<int32_t> ids;
    for (const Persona& row : database().model().items) {
        ids.push_back(row.id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
    // A list of a server that is not the chosen one changes nothing.
    TKovaServer other;
    other.Lists().textList->Add(new std::string("9;Zed;Zee;;;;;;;;;;;;;;"));
    viewer->personServer().serverPersonsReceived(&other);
    EXPECT_EQ(databaseRows(), 2);

    // "John" "Doe" added in the dialog goes to the server.
    {
        modal_dialogs::ScopedModalRunner runner([](QDialog& shown) {
            auto* dialog = dynamic_cast<TfoAddPerson*>(&shown);
            if (dialog == nullptr) {
                return 0;
            }
            QTest::keyClicks(dialog->form().edFirstName, "John");
            QTest::keyClicks(dialog->form().edLastName, "Doe");
            dialog->form().btOk->click();
            return shown.result();
        });
        database().view().form().btAdd->click();
    }
    ASSERT_TRUE(server.waitForPacket(0x401100E6, 10s));
    EXPECT_EQ(personText(0x401100E6).substr(0, 11), "0;John;Doe;");

    // Deleting the current person, confirmed, goes to the server with its id.
    QTableWidget& list = *database().view().form().lwPersonList;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (database().view().personIdAt(row) == 2) {
            list.setCurrentCell(row, 1);
        }
    }
    ASSERT_EQ(database().model().currentId(), 2);
    {
        modal_dialogs::ScopedModalRunner runner(
            [](QDialog& shown) { return dynamic_cast<QCustomMessageBox*>(&shown) != nullptr ? QMessageBox::Yes : 0; });
        database().view().form().btDelete->click();
    }
    ASSERT_TRUE(server.waitForPacket(0x401100E8, 10s));
    // The person goes, and its ID image with it.
    for (const uint32_t command : {0x401100E8u, 0x401100EBu}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(server.waitForPacket(command, 10s));
        const TNVPacket removal = server.received(command).front().packet();
        const vms_common::network::NVItem* id = removal.findItem(0x40010258);
        ASSERT_NE(id, nullptr);
        int32_t value = 0;
        std::memcpy(&value, id->data, 4);
        EXPECT_EQ(value, 2);
    }
}

class LiveChoiceMatch : public vms_common::kova_core::TKovaMatch {
public:
    void toPacket(TNVPacket&) override {}
};

int32_t liveMatchIntField(const TNVPacket& packet, uint32_t id)
{
    const vms_common::network::NVItem* item = packet.findItem(id);
    int32_t value = -1;
    if (item != nullptr && item->size >= 4) {
        std::memcpy(&value, item->data, 4);
    }
    return value;
}

TEST_F(LivePersonLayoutsOnServer_peer, TheMatchLayoutShowsItsServersMatchesAndTheChosenOneGoesToThatServer)
{
    matches().layout().background->resize(1280, 800);
    matches().layout().background->show();
    // Shown, the layout chooses its server; the live mode asks it for its matches.
    matches().layout().callbacks().onShown();
    ASSERT_EQ(viewer->personServer().currentServer, session.get());
    ASSERT_TRUE(server.waitForPacket(0x400300E4, 10s));
    {
        kova::TWriteLocker writer(*session->Lists().matches->lock);
        for (int32_t id : {8, 7}) {
            auto match = std::make_unique<LiveChoiceMatch>();
            match->setId(id);
            match->setServerId(11);
            match->setDeviceId(5);
            session->Lists().matches->Add(match.release());
        }
    }
    // Another server's notice shows nothing of this one's list.
    makeDispatchedLiveMode(*viewer)->matchReceived(99);
    EXPECT_EQ(matches().view().rowCount(), 0);
    makeDispatchedLiveMode(*viewer)->matchReceived(11);
    ASSERT_EQ(matches().view().rowCount(), 2);
    // The first refill selects the newest match: its server is told which match the operator looks at.
    ASSERT_TRUE(server.waitForPacket(0x401100ED, 10s));
    EXPECT_EQ(liveMatchIntField(server.received(0x401100ED).front().packet(), 0x4001028F), 8);
}

// A match list of the server's: match i (1 to count) of person i % 3 + 1 at device 5, newest first.
std::vector<uint8_t> liveMatchList(int32_t count)
{
    TNVPacket packet(0x4001028D);
    for (int32_t id = count; id >= 1; --id) {
        const std::string plate = "AB" + std::to_string(id);
        const double day = 46000.0 + id / 1440.0;
        const int32_t device = 5;
        const int32_t person = id % 3 + 1;
        std::vector<uint8_t> bytes(16 + plate.size() + 1 + 4);
        std::memcpy(bytes.data(), &id, 4);
        std::memcpy(bytes.data() + 4, &day, 8);
        std::memcpy(bytes.data() + 12, &device, 4);
        std::memcpy(bytes.data() + 16, plate.c_str(), plate.size() + 1);
        std::memcpy(bytes.data() + 16 + plate.size() + 1, &person, 4);
        packet.addField(0x40070002, bytes.data(), static_cast<int32_t>(bytes.size()),
                        vms_common::network::NVKind::Field);
        RecordingServerLink::addUInt64(packet, 0x401100F4, 11);
    }
    return NvRecordingServer::packetBytes(packet);
}

// An image of the server's: the ID image of a person (0x4001028C) or the scan image of a match (0x40010290).
std::vector<uint8_t> liveImage(uint32_t command, int32_t personId)
{
    static const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xD9};
    TNVPacket packet(command);
    packet.addField(0x00090001, jpeg, sizeof jpeg, vms_common::network::NVKind::Field);
    if (command == 0x4001028C) {
        RecordingServerLink::addInt(packet, 0x40010037, 90);
        RecordingServerLink::addInt(packet, 0x40010258, personId);
    }
    return NvRecordingServer::packetBytes(packet);
}

// The session's thread replaces the match list, the person list, the scan image and hands over ID images
// while the UI thread keeps refilling the layouts from them: the lists and images are shared only under their
// locks (this test is also run under the thread sanitizer).
TEST_F(LivePersonLayoutsOnServer_peer, TheSessionsThreadReplacesListsAndImagesWhileTheUiRefills)
{
    servers.names = {{5, 11, "Gate", "", "", "", ""}};
    for (TLayout* layout : {&database().layout(), &matches().layout()}) {
        layout->background->resize(1280, 800);
        layout->background->show();
        layout->callbacks().onShown();
    }
    ASSERT_EQ(viewer->personServer().currentServer, session.get());
    constexpr int kRounds = 150;
    using Channel = NvRecordingServer::Channel;
    server.pushEvery(Channel::Command, liveMatchList(60), 1ms, kRounds);
    server.pushEvery(
        Channel::Command,
        livePersonListReply({"1;Jan;Berg;;;;;;;;;;;;;;", "2;Ann;Lee;;;;;;;;;;;;;;", "3;Bo;Ray;;;;;;;;;;;;;;"}), 1ms,
        kRounds);
    server.pushEvery(Channel::Command, liveImage(0x4001028C, 1), 1ms, kRounds);
    server.pushEvery(Channel::Command, liveImage(0x40010290, 0), 1ms, kRounds);
    using vms_common::kova_core::TDatabaseImage;
    for (size_t round = 1; round <= kRounds; ++round) {
        ASSERT_TRUE(posts.waitFor(29, round, 15s)) << "round " << round;
        makeDispatchedLiveMode(*viewer)->matchReceived(11);
        if (posts.count(27) > 0) {
            viewer->personServer().serverPersonsReceived(session.get());
        }
        if (posts.count(30) > 0) {
            makeDispatchedLiveMode(*viewer)->plateMatchReceived(11);
        }
        if (auto image = posts.lastObject<TDatabaseImage>(vms_common::kova_core_client::kObjectImage)) {
            viewer->personServer().personResultReceived(image);
        }
    }
    ASSERT_TRUE(posts.waitFor(27, kRounds, 15s));
    ASSERT_TRUE(posts.waitFor(30, kRounds, 15s));
    viewer->personServer().serverPersonsReceived(session.get());
    makeDispatchedLiveMode(*viewer)->matchReceived(11);
    ASSERT_EQ(databaseRows(), 3);
    QTableWidget& table = *matches().view().form().lvMatchList;
    ASSERT_EQ(table.rowCount(), 60);
    EXPECT_EQ(table.item(0, 2)->text(), "Gate");
    EXPECT_EQ(table.item(0, 3)->text(), "Jan Berg") << "match 60 is person 1's";
}

// 0x4011011D for the file "a,b\n" "c,d\n" with the fields "firstname" and "lastname", the comma (code 2) and
// overwrite: the lines and the names each zero-terminated, the code in four bytes, the flag in one.
const std::vector<uint8_t> kLiveImportPacket = {
    0x64, 0x00, 0x00, 0x00,  // length word 100
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x20,  // command item: 20 words
    0x1D, 0x01, 0x11, 0x40,  // 0x4011011D
    0x04, 0x00, 0x00, 0x20,  // field: 4 words
    0x06, 0x00, 0x11, 0x00,  // 0x110006, text
    'a',  ',',  'b',  '\r', '\n', 'c',  ',',  'd',  '\r', '\n', 0x00, 0x00,  // the lines, zero, fill
    0x07, 0x00, 0x00, 0x20,  // field: 7 words
    0x06, 0x00, 0x11, 0x00,  // 0x110006, text
    'f',  'i',  'r',  's',  't',  'n',  'a',  'm',  'e',  '\r', '\n', 'l',  // the names
    'a',  's',  't',  'n',  'a',  'm',  'e',  '\r', '\n', 0x00, 0x00, 0x00,  // zero, fill
    0x02, 0x00, 0x00, 0x20,  // field: 2 words
    0x05, 0x00, 0x11, 0x40,  // 0x40110005, 32-bit
    0x02, 0x00, 0x00, 0x00,  // the comma
    0x02, 0x00, 0x00, 0x20,  // field: 2 words
    0x02, 0x00, 0x11, 0x40,  // 0x40110002, one byte
    0x01, 0x00, 0x00, 0x00,  // overwrite, fill
};

TEST_F(LivePersonLayoutsOnServer_peer, AnImportFromTheDatabaseLayoutReachesTheChosenServerAsTyped)
{
    database().layout().callbacks().onShown();
    ASSERT_EQ(viewer->personServer().currentServer, session.get());
    vexor::test::TempDir folder;
    vexor::test::writeFile(folder.file("i.csv"), "a,b\nc,d\n");
    database().chooseOpenFile = [&](const QString&, const QString&) {
        return QString::fromStdString(folder.file("i.csv"));
    };
    modal_dialogs::ScopedModalRunner runner(
        [](QDialog& shown) { return dynamic_cast<QCustomMessageBox*>(&shown) != nullptr ? QMessageBox::Yes : 0; });
    Ui_LayoutDatabaseView& form = database().view().form();
    form.btChooseImportFile->click();
    for (int row : {1, 2}) {
        form.lwImportDataField->item(row)->setSelected(true);
    }
    form.btImportAddField->click();
    form.rbImportComma->setChecked(true);
    form.cxOverwriteExistingData->setChecked(true);
    form.btImport->click();
    const std::optional<NvRecordingServer::ReceivedPacket> received = server.waitForPacket(0x4011011D, 10s);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->bytes, kLiveImportPacket);
}

// ---- On a stand-in that keeps its persons in PostgreSQL

class LivePersonDatabase_peer : public LivePersonLayoutsOnServer_peer {
protected:
    static void SetUpTestSuite()
    {
        bool missing = false;
        postgres_ = vexor::test::PostgresTestServer::start(startError_, missing).release();
        missingProgram_ = missing;
    }
    static void TearDownTestSuite()
    {
        delete postgres_;
        postgres_ = nullptr;
    }
    void answerPersons() override
    {
        if (postgres_ == nullptr) {
            if (missingProgram_ && !vexor::test::runningInCi()) {
                GTEST_SKIP() << startError_;
            }
            FAIL() << "PostgreSQL test server: " << startError_;
        }
        persons = std::make_unique<RecordingPersons>(server, connectionText());
        ASSERT_TRUE(persons->ready()) << persons->error();
    }
    void TearDown() override
    {
        LivePersonLayoutsOnServer_peer::TearDown();
        persons.reset();
    }
    static std::string connectionText()
    {
        return "host=127.0.0.1 port=" + std::to_string(postgres_->port()) +
               " dbname=postgres user=" + postgres_->adminUser() + " password=" + postgres_->adminPassword() +
               " sslmode=require";
    }
    // The table's rows as "id;firstname;lastname;lastnameprefix", read by the test's own connection.
    static std::vector<std::string> storedRows()
    {
        std::vector<std::string> rows;
        PGconn* connection = PQconnectdb(connectionText().c_str());
        PGresult* result =
            PQexec(connection, "SELECT id::text, firstname, lastname, lastnameprefix FROM persons ORDER BY id");
        for (int row = 0; PQresultStatus(result) == PGRES_TUPLES_OK && row < PQntuples(result); ++row) {
            rows.push_back(std::string(PQgetvalue(result, row, 0)) + ";" + PQgetvalue(result, row, 1) + ";" +
                           PQgetvalue(result, row, 2) + ";" + PQgetvalue(result, row, 3));
        }
        PQclear(result);
        PQfinish(connection);
        return rows;
    }
    // Waits for the person list the stand-in sends after a change and hands it to the live mode.
    void takeList(size_t lists)
    {
        ASSERT_TRUE(posts.waitFor(27, lists, 15s));
        viewer->personServer().serverPersonsReceived(session.get());
    }
    // Waits for the server to be told of the match with that id (0x401100ED) after the first `after` such
    // messages; how many messages came up to that one, 0 when none came in 10 s.
    size_t waitForChosenMatch(int32_t id, size_t after)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        for (size_t count = after + 1;; ++count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !server.waitForPacketCount(0x401100ED, count, left)) {
                return 0;
            }
            if (liveMatchIntField(server.received(0x401100ED)[count - 1].packet(), 0x4001028F) == id) {
                return count;
            }
        }
    }
    // Runs a statement of the test's own on the server's database.
    static void execute(const char* sql)
    {
        PGconn* connection = PQconnectdb(connectionText().c_str());
        PGresult* result = PQexec(connection, sql);
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(connection);
    }
    // Waits for the session's next ID image (after `images` of them) and hands it to the live mode as the UI
    // thread does.
    std::shared_ptr<vms_common::kova_core::TDatabaseImage> takeImage(size_t images)
    {
        if (!posts.waitFor(vms_common::kova_core_client::kObjectImage, images, 15s)) {
            return nullptr;
        }
        const std::vector<vexor::test::PostRecorder::Post> found =
            posts.posts(vms_common::kova_core_client::kObjectImage);
        auto image = std::static_pointer_cast<vms_common::kova_core::TDatabaseImage>(found[images - 1].object);
        viewer->personServer().personResultReceived(image);
        return image;
    }

    static inline vexor::test::PostgresTestServer* postgres_ = nullptr;
    static inline std::string startError_;
    static inline bool missingProgram_ = false;
    // The recording whose plate reads are the server's matches; it outlives the person stand-in.
    std::unique_ptr<vexor::test::RecordingSearch> recording;
    std::unique_ptr<RecordingPersons> persons;
};

// A JPEG as a camera or a photo program writes it, made by ffmpeg from one of its test sources; empty when
// ffmpeg fails (with its error in the test's output).
std::string liveFfmpegJpeg(const std::string& ffmpeg, const std::string& file, const char* source)
{
    QProcess make;
    make.start(QString::fromStdString(ffmpeg), {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source,
                                                "-frames:v", "1", "-f", "mjpeg", QString::fromStdString(file)});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg: " << make.readAllStandardError().toStdString();
        return {};
    }
    return vexor::test::readFile(file);
}

// A field's data ends at a four-byte boundary: the JPEG as sent, followed by up to three zero fill bytes.
bool liveSameJpeg(const std::string& stored, const std::string& jpeg)
{
    return stored.size() >= jpeg.size() && stored.size() < jpeg.size() + 4 &&
           stored.compare(0, jpeg.size(), jpeg) == 0 &&
           stored.find_first_not_of('\0', jpeg.size()) == std::string::npos;
}

TEST_F(LivePersonDatabase_peer, AnAddedPersonIsARowOfTheServersDatabaseAndAnEditKeepsItsPrefix)
{
    database().layout().callbacks().onShown();
    ASSERT_EQ(viewer->personServer().currentServer, session.get());
    takeList(1);
    EXPECT_EQ(databaseRows(), 0);
    const auto typeInto = [](const char* first, const char* last) {
        return [first, last](QDialog& shown) {
            auto* dialog = dynamic_cast<TfoAddPerson*>(&shown);
            if (dialog == nullptr) {
                return 0;
            }
            dialog->form().edFirstName->setText(QString());
            QTest::keyClicks(dialog->form().edFirstName, first);
            dialog->form().edLastName->setText(QString());
            QTest::keyClicks(dialog->form().edLastName, last);
            dialog->form().btOk->click();
            return shown.result();
        };
    };
    {
        modal_dialogs::ScopedModalRunner runner(typeInto("John", "Doe"));
        database().view().form().btAdd->click();
    }
    ASSERT_TRUE(persons->waitForChanges(1, 10s)) << persons->error();
    EXPECT_EQ(storedRows(), std::vector<std::string>{"1;John;Doe;"});
    takeList(2);
    ASSERT_EQ(databaseRows(), 1);
    database().view().form().lwPersonList->setCurrentCell(0, 1);
    ASSERT_EQ(database().model().currentId(), 1);

    // A prefix stored by another client stays when this one edits the person.
    {
        PGconn* connection = PQconnectdb(connectionText().c_str());
        PGresult* result = PQexec(connection, "UPDATE persons SET lastnameprefix = 'van' WHERE id = 1");
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(connection);
    }
    session->Commands().SendStartupRequest(KovaServerCommands::StartupPersonList);
    takeList(3);
    {
        modal_dialogs::ScopedModalRunner runner(typeInto("John", "Dover"));
        database().view().form().btEdit->click();
    }
    ASSERT_TRUE(persons->waitForChanges(2, 10s)) << persons->error();
    EXPECT_EQ(storedRows(), std::vector<std::string>{"1;John;Dover;van"});
    takeList(4);
    EXPECT_EQ(database().model().currentId(), 1) << "the current person is kept by id";
}

// The first two values of each record of the CSV file as python3's csv module reads it, "first;last".
std::vector<std::string> livePythonCsvNames(const std::string& file)
{
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, sys\n"
                             "for r in csv.reader(open(sys.argv[1], newline='')):\n"
                             "    print(r[0] + ';' + r[1])\n",
                             QString::fromStdString(file)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        return {"python3 failed: " + python.readAllStandardError().toStdString()};
    }
    std::vector<std::string> names;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty()) {
            names.push_back(line.toStdString());
        }
    }
    return names;
}

TEST_F(LivePersonDatabase_peer, AnImportWithLfLinesArrivesWithCrLfAndOverwriteDeletesTheStoredRowsFirst)
{
    database().layout().callbacks().onShown();
    ASSERT_EQ(viewer->personServer().currentServer, session.get());
    {
        PGconn* connection = PQconnectdb(connectionText().c_str());
        PGresult* result = PQexec(connection, "INSERT INTO persons (firstname, lastname) VALUES ('Old', 'Row')");
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(connection);
    }
    vexor::test::TempDir folder;
    const std::string file = folder.file("people.csv");
    vexor::test::writeFile(file, "Ann,Lee\n\"Bo, Jr\",Ray\nCy,\"O\"\"Neil\"\n");
    database().chooseOpenFile = [&](const QString&, const QString&) { return QString::fromStdString(file); };
    modal_dialogs::ScopedModalRunner runner(
        [](QDialog& shown) { return dynamic_cast<QCustomMessageBox*>(&shown) != nullptr ? QMessageBox::Yes : 0; });
    Ui_LayoutDatabaseView& form = database().view().form();
    form.btChooseImportFile->click();
    for (int row : {1, 2}) {
        form.lwImportDataField->item(row)->setSelected(true);
    }
    form.btImportAddField->click();
    form.rbImportComma->setChecked(true);
    form.cxOverwriteExistingData->setChecked(true);
    form.btImport->click();
    ASSERT_TRUE(persons->waitForChanges(1, 10s)) << persons->error();
    EXPECT_EQ(persons->lastImportText(), "Ann,Lee\r\n\"Bo, Jr\",Ray\r\nCy,\"O\"\"Neil\"\r\n");
    std::vector<std::string> stored;
    PGconn* connection = PQconnectdb(connectionText().c_str());
    PGresult* result = PQexec(connection, "SELECT firstname, lastname FROM persons ORDER BY id");
    for (int row = 0; PQresultStatus(result) == PGRES_TUPLES_OK && row < PQntuples(result); ++row) {
        stored.push_back(std::string(PQgetvalue(result, row, 0)) + ";" + PQgetvalue(result, row, 1));
    }
    PQclear(result);
    PQfinish(connection);
    EXPECT_EQ(stored, livePythonCsvNames(file));
    EXPECT_EQ(stored.size(), 3u) << "the stored row went first";
}

TEST_F(LivePersonDatabase_peer, TheDeleteKeyWithTheListFocusedAsksAndRemovesTheRowWithTheFilterFocusedNothing)
{
    {
        PGconn* connection = PQconnectdb(connectionText().c_str());
        PGresult* result =
            PQexec(connection, "INSERT INTO persons (firstname, lastname) VALUES ('Ann', 'Lee'), ('Bob', 'Ray')");
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(connection);
    }
    database().layout().background->resize(1569, 923);
    database().layout().background->show();
    QApplication::setActiveWindow(database().layout().background);
    database().layout().callbacks().onShown();
    takeList(1);
    ASSERT_EQ(databaseRows(), 2);
    QTableWidget& list = *database().view().form().lwPersonList;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (database().view().personIdAt(row) == 2) {
            list.setCurrentCell(row, 1);
        }
    }
    ASSERT_EQ(database().model().currentId(), 2);
    int asked = 0;
    modal_dialogs::ScopedModalRunner runner([&asked](QDialog& shown) {
        ++asked;
        return dynamic_cast<QCustomMessageBox*>(&shown) != nullptr ? QMessageBox::Yes : 0;
    });
    database().view().form().edFilter->setFocus();
    QTest::keyClick(database().view().form().edFilter, Qt::Key_Delete);
    EXPECT_EQ(asked, 0);
    // A marker on the same connection: a removal sent for the filter's key would arrive before it.
    session->Commands().SendStartupRequest(KovaServerCommands::StartupPersonList);
    list.setFocus();
    ASSERT_TRUE(database().view().personListHasFocus());
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(persons->waitForChanges(1, 10s)) << persons->error();
    ASSERT_TRUE(server.waitForPacket(0x401100E8, 10s));
    const std::vector<NvRecordingServer::ReceivedPacket> all = server.received();
    size_t marker = 0;
    size_t removal = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].command == 0x400300E1) {
            marker = i;
        } else if (all[i].command == 0x401100E8 && removal == all.size()) {
            removal = i;
        }
    }
    EXPECT_GT(removal, marker) << "a removal arrived for the filter's key";
    EXPECT_EQ(storedRows(), std::vector<std::string>{"1;Ann;Lee;"});
}

TEST_F(LivePersonDatabase_peer, APickedJpegIsStoredShownThroughTheSessionAndFourTurnsStoreTheirAngles)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    execute("INSERT INTO persons (firstname, lastname) VALUES ('Ann', 'Lee')");
    database().layout().background->resize(1569, 923);
    database().layout().background->show();
    database().layout().callbacks().onShown();
    takeList(1);
    ASSERT_EQ(databaseRows(), 1);
    database().view().form().lwPersonList->setCurrentCell(0, 1);
    ASSERT_EQ(database().model().currentId(), 1);

    vexor::test::TempDir folder;
    const std::string file = folder.file("face.jpg");
    const std::string jpeg = liveFfmpegJpeg(ffmpeg, file, "testsrc=size=320x240");
    ASSERT_FALSE(jpeg.empty());
    database().chooseOpenFile = [&](const QString&, const QString&) { return QString::fromStdString(file); };
    database().view().form().btAddRefImage->click();
    ASSERT_TRUE(persons->waitForChanges(1, 10s)) << persons->error();
    {
        PGconn* connection = PQconnectdb(connectionText().c_str());
        PGresult* result = PQexec(connection, "SELECT jpeg, angle::text FROM person_images WHERE person_id = 1");
        ASSERT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQresultErrorMessage(result);
        ASSERT_EQ(PQntuples(result), 1);
        size_t length = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result, 0, 0)), &length);
        const std::string stored(reinterpret_cast<const char*>(bytes), length);
        EXPECT_TRUE(liveSameJpeg(stored, jpeg)) << "stored " << stored.size() << " bytes for a JPEG of " << jpeg.size();
        EXPECT_STREQ(PQgetvalue(result, 0, 1), "0");
        PQfreemem(bytes);
        PQclear(result);
        PQfinish(connection);
    }

    // The list the stand-in answers the store with keeps the person current, whose ID image the layout asks
    // for again: it comes back from the database through the session and is shown.
    takeList(2);
    ASSERT_EQ(database().model().currentId(), 1);
    const std::shared_ptr<vms_common::kova_core::TDatabaseImage> image = takeImage(1);
    ASSERT_NE(image, nullptr) << "no ID image came through the session";
    EXPECT_EQ(image->secondNumber, 1) << "the person id";
    EXPECT_EQ(image->rotation, 0);
    EXPECT_TRUE(liveSameJpeg(std::string(image->jpegData().memory(), image->jpegData().size()), jpeg));
    EXPECT_FALSE(database().shownImage().pixmap().isNull());
    ASSERT_TRUE(database().view().form().btRotateRefImage->isEnabled());
    for (int turn = 0; turn < 4; ++turn) {
        database().view().form().btRotateRefImage->click();
    }
    ASSERT_TRUE(persons->waitForChanges(5, 10s)) << persons->error();
    EXPECT_EQ(persons->storedAngles(), (std::vector<int32_t>{0, 90, 180, 270, 0}));
}

TEST_F(LivePersonDatabase_peer, PlateReadsOfTheRecordingListAsMatchesTheNewOneOnTopWithItsScanImage)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    execute("INSERT INTO persons (firstname, lastname, licenseplate) VALUES ('John', 'Doe', 'AB-12 CD'), "
            "('Ann', 'Lee', 'XY99ZZ')");
    vexor::test::TempDir folder;
    const std::string face = liveFfmpegJpeg(ffmpeg, folder.file("face.jpg"), "testsrc=size=320x240");
    const std::string scan = liveFfmpegJpeg(ffmpeg, folder.file("scan.jpg"), "smptebars=size=352x288");
    ASSERT_FALSE(face.empty() || scan.empty());
    {
        // John's ID image, stored as another client stores it.
        PGconn* connection = PQconnectdb(connectionText().c_str());
        const char* values[1] = {face.data()};
        const int lengths[1] = {static_cast<int>(face.size())};
        const int formats[1] = {1};
        PGresult* result =
            PQexecParams(connection, "INSERT INTO person_images (person_id, jpeg, angle) VALUES (1, $1, 0)", 1, nullptr,
                         values, lengths, formats, 0);
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(connection);
    }
    servers.names = {{5, 11, "Gate", "", "", "", ""}, {6, 11, "Yard", "", "", "", ""}};
    recording = std::make_unique<vexor::test::RecordingSearch>(server, 11);
    using Event = vexor::test::RecordingSearch::Event;
    const double minute = 1.0 / (24 * 60);
    const double base = vexor::test::RecordingSearch::dayCount(2026, 3, 1, 8, 0, 0);
    recording->setEvents({Event{base, 5, "LicensePlateFound", "ab12cd,imageId=3"},  // John's: match 1
                          Event{base + minute, 5, "Motion", "AB12CD"},  // not a plate read
                          Event{base + 2 * minute, 6, "LicensePlateFound", "QQ11QQ"},  // nobody's
                          Event{base + 3 * minute, 6, "PlavikLicensePlateFound", "XY99ZZ"}});  // Ann's: match 3
    persons->matchPlateReads(recording.get(), 11);

    matches().layout().background->resize(1280, 800);
    matches().layout().background->show();
    matches().layout().callbacks().onShown();
    ASSERT_EQ(viewer->personServer().currentServer, session.get());
    // A marker on the same connection: once its list came, every match list asked for before it came too.
    session->Commands().SendStartupRequest(KovaServerCommands::StartupPersonList);
    takeList(2);
    const size_t asked = server.received(0x400300E4).size();
    ASSERT_GE(asked, 1u);
    ASSERT_TRUE(posts.waitFor(29, asked, 15s));
    makeDispatchedLiveMode(*viewer)->matchReceived(11);

    QTableWidget& table = *matches().view().form().lvMatchList;
    const auto row = [&table](int r) {
        std::vector<std::string> texts;
        for (int column = 0; column < 4; ++column) {
            texts.push_back(table.item(r, column) != nullptr ? table.item(r, column)->text().toStdString() : "-");
        }
        return texts;
    };
    const auto local = [](int minutes) {
        return QDateTime(QDate(2026, 3, 1), QTime(8, minutes), Qt::UTC)
            .toLocalTime()
            .toString("dd-MM-yyyy hh:mm:ss")
            .toStdString();
    };
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(row(0), (std::vector<std::string>{"Plavik", local(3), "Yard", "Ann Lee"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"Plavik", local(0), "Gate", "John Doe"}));
    // The first refill selects the newest match, which goes back to the server.
    const size_t newest = waitForChosenMatch(3, 0);
    ASSERT_EQ(newest, 1u) << "the first match the server is told of";

    // John's match chosen: his ID image comes from the server's database through the session.
    table.setCurrentCell(1, 0);
    const size_t johns = waitForChosenMatch(1, newest);
    ASSERT_NE(johns, 0u);
    const std::shared_ptr<vms_common::kova_core::TDatabaseImage> image = takeImage(1);
    ASSERT_NE(image, nullptr) << "no ID image came through the session";
    EXPECT_EQ(image->secondNumber, 1);
    EXPECT_TRUE(liveSameJpeg(std::string(image->jpegData().memory(), image->jpegData().size()), face));
    EXPECT_FALSE(matches().referenceImage().pixmap().isNull());
    EXPECT_EQ(matches().view().form().edLastName_2->text(), "Doe");

    // A new read of John's plate: the server pushes the match and its scan image; the match lists on top and
    // John's earlier match stays the chosen one.
    EXPECT_EQ(persons->addPlateRead(Event{base + 10 * minute, 5, "LicensePlateFound", "AB12CD"}, scan), 4);
    ASSERT_TRUE(posts.waitFor(29, asked + 1, 15s));
    makeDispatchedLiveMode(*viewer)->matchReceived(11);
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(row(0), (std::vector<std::string>{"Plavik", local(10), "Gate", "John Doe"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"Plavik", local(0), "Gate", "John Doe"}));
    EXPECT_EQ(table.currentRow(), 2);
    ASSERT_TRUE(posts.waitFor(30, 1, 15s));
    makeDispatchedLiveMode(*viewer)->plateMatchReceived(11);
    const QPixmap shown = matches().scanImage().pixmap();
    ASSERT_FALSE(shown.isNull()) << "the scan image";
    EXPECT_EQ(persons->addPlateRead(Event{base + 11 * minute, 6, "LicensePlateFound", "ZZ00ZZ"}, scan), 0)
        << "a read of nobody's plate is no match";
}

}  // namespace
