// The servers controller's list: the stored text in and out (the loopback rule both ways, default and
// unusable ports, entries that throw, equal or missing ids, a very long host, a byte-order mark, more
// sections than are taken, a text that does not read), the selection and the removals with their reports,
// the lookups of the live mode.
#include "client/admin/servers/ctrl_servers.h"
#include "tests/admin/server_parts_fixture.h"

#include "common/base/ini/ini_file.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/recording_server_link.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServer;

// Logs into a sink of its own while it lives.
class CsLogCapture {
public:
    // The sink is shared with the logger, and this pointer is kept as well, so that a test can
    // read what was logged and the destructor can name the same sink for removal.
    CsLogCapture() : sink(std::make_shared<vexor::test::RecordingLogSink>())
    {
        // The logger is one instance for the whole process, so the sink receives the lines of all
        // code that runs while this object lives. A test therefore creates it before the calls
        // whose lines it looks for.
        vms_common::logger::Logger::instance().addSink(sink);
    }
    // Without the removal the logger would keep the sink after the test, and later tests would go
    // on writing into it.
    ~CsLogCapture() { vms_common::logger::Logger::instance().removeSink(sink); }
    // A copy would share the sink, and the first of the two to be destroyed would remove it from
    // the logger while the other still counts on it.
    CsLogCapture(const CsLogCapture&) = delete;
    CsLogCapture& operator=(const CsLogCapture&) = delete;

    std::shared_ptr<vexor::test::RecordingLogSink> sink;
};

// A loopback port that refuses connections: bound, never listening, for as long as the object lives.
class CsClosedPort {
public:
    // Binding to port 0 lets the system pick a free port, and getsockname then tells which one it
    // was. Because listen is never called, a connection to it is refused, and because the socket
    // stays bound, no other program can take the port in the meantime. If a step fails, port()
    // stays 0, so users check for that first.
    CsClosedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        // Zero initialisation leaves sin_port at 0, which is the request for a port of the
        // system's choice.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The order matters: before a successful bind there is no port to read. getsockname writes
        // the bound address over the requested one and takes the length as both input and output.
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            // The port is in network byte order in the address and is turned round to a plain
            // number here.
            port_ = ntohs(address.sin_port);
        }
    }
    ~CsClosedPort()
    {
        // A failed socket call leaves -1, which must not be passed to close.
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // A copy would close the same descriptor twice, and the second close could hit a descriptor
    // opened since.
    CsClosedPort(const CsClosedPort&) = delete;
    CsClosedPort& operator=(const CsClosedPort&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// Copies the session pointers under the list's read lock and releases the lock on return, so
// callers may go on to calls that lock the list themselves. The pointers stay owned by the
// controller: after a reload or a removal they must be fetched again. Tests index the result by
// row.
std::vector<TKovaServer*> csSessions(CtrlServers& servers)
{
    kova::TReadLocker reader(*servers.serverList()->lock);
    return std::vector<TKovaServer*>(servers.serverList()->begin(), servers.serverList()->end());
}

// Gives the hosts in row order, so comparing with it checks the number of sessions and their order
// together.
std::vector<std::string> csHosts(CtrlServers& servers)
{
    std::vector<std::string> hosts;
    for (TKovaServer* server : csSessions(servers)) {
        hosts.push_back(server->Host());
    }
    return hosts;
}

// The text handed to onSaveServerList, read back as an ini.
struct CsStored {
    // Counted apart from the text, so that a store that did not happen can be told from one that
    // handed over an empty text.
    int saves = 0;
    std::string text;
    // Parses the text of the latest store anew at each call; a result kept in a variable does not
    // follow later stores.
    kova::TIniFile ini() const
    {
        kova::TIniFile parsed(nullptr, false);
        parsed.setText(text);
        return parsed;
    }
};

// The handler keeps a reference to the caller's record, which must therefore live as long as
// stores can happen. Each store replaces the text, so just the last one can be read.
void csRecordSaves(CtrlServers& servers, CsStored& stored)
{
    servers.onSaveServerList = [&stored](const std::string& text) {
        ++stored.saves;
        stored.text = text;
    };
}

// A generated id is exactly 32 lower-case hexadecimal digits. An id from the test texts, such as
// "same" with its 4 characters, fails on the length alone.
bool csIsFreshId(const std::string& id)
{
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The sessions as the controller ties them, with a making step that throws for one host, as a failing entry
// would.
struct CsThrowingSessions {
    using TKovaServer = vms_common::kova_core_client::TKovaServer;

    std::vector<std::string> hosts() { return serverSessionHosts(sessions); }

    // The hooks and the transcode settings must be declared before the sessions: members are
    // initialised in the order of declaration, and the initialiser of the sessions uses both. The
    // test assigns a hook after construction and expects it to be called, so the sessions have to
    // see these very objects and not earlier values.
    CtrlServersHooks hooks;
    TranscodeSettings transcode;
    // The second group holds the steps of the load: reading the ini, making a session, connecting
    // it, and a last one that does nothing here. The lambdas refer to the member that is just
    // being built, which is fine because they use it when called and not before. They hold this,
    // so the object has to stay where it was made.
    ServerSessionList sessions{{transcode, hooks.onSignalViewer, hooks.onServerText, hooks.onEventText, hooks.onSignal,
                                hooks.onSaveServerList, hooks.onServerRemoved},
                               {[this](kova::TIniFile& ini) { sessions.loadFromIni(ini); },
                                [this](const std::string& host, int command, int stream) {
                                    // One fixed host fails and the others go through to the real
                                    // step, so a single text can hold good entries before and
                                    // after the bad one.
                                    if (host == "10.9.9.9") {
                                        throw std::runtime_error("no session for this entry");
                                    }
                                    return sessions.addNewServer(host, command, stream);
                                },
                                [this](TKovaServer* server) { sessions.connectServer(server); }, [] {}}};
};

TEST(CtrlServersList_parser, TheUserServersOwnServerIsStoredUnderTheLoopbackAddressAndFoundFromAnyComputer)
{
    CtrlServers servers;
    CsStored stored;
    csRecordSaves(servers, stored);
    // The host has to be known before the load, since it is the load that replaces the loopback
    // names by it.
    servers.sessions().setUserServerHost("10.1.2.3");
    // A list as another client stored it: its user server's recording server under both loopback names.
    servers.sessions().loadServerList("[127.0.0.1]\r\nid=aaaa\r\nDescription=First\r\nUserId=u1\r\n\r\n"
                                      "[localhost]\r\nDescription=Second\r\nUsername=n2\r\n\r\n"
                                      "[10.0.0.7]\r\nid=bbbb\r\nDescription=Other\r\n\r\n");
    // An assertion that ends the test, because the next line takes the session at index 1.
    ASSERT_EQ(csHosts(servers), (std::vector<std::string>{"10.0.0.7", "10.1.2.3"}));
    TKovaServer* own = csSessions(servers)[1];
    EXPECT_EQ(own->UniqueId(), "aaaa");
    EXPECT_EQ(own->GetDescription(), "Second") << "the loopback host name's keys win over the address's";
    EXPECT_EQ(own->GetLoginAs().userId, "u1");
    EXPECT_EQ(own->GetLoginAs().username, "n2");
    // The login data carry a host of their own, which has to be the replaced one too and not the
    // loopback name of the section.
    EXPECT_EQ(own->GetLoginAs().host, "10.1.2.3");

    servers.sessions().saveServerList();
    ASSERT_EQ(stored.saves, 1);
    const kova::TIniFile written = stored.ini();
    std::vector<std::string> sections = written.getSections();
    // The order of the sections in the stored text is not part of what is checked, so it is made
    // definite before the comparison.
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, (std::vector<std::string>{"10.0.0.7", "127.0.0.1"}));
    EXPECT_EQ(written.readString("127.0.0.1", "id", ""), "aaaa");
    EXPECT_EQ(written.readString("127.0.0.1", "Description", ""), "Second");
    EXPECT_EQ(written.readString("10.0.0.7", "id", ""), "bbbb");
    // The fallback "absent" can come back just when the key is missing, so this tells a key that
    // was not written from one written with the default port.
    EXPECT_EQ(written.readString("127.0.0.1", "StreamPort", "absent"), "absent") << "the default is not written";

    // The stored text on a computer whose user server is another: the entry keeps the loopback address.
    CtrlServers other;
    other.sessions().setUserServerHost("10.8.8.8");
    other.sessions().loadServerList(stored.text);
    EXPECT_EQ(csHosts(other), (std::vector<std::string>{"10.0.0.7", "10.8.8.8"}));
}

// With no host to put in their place, the two loopback names are not merged either: they stay two
// sessions with their own ids, and both sections are written back.
TEST(CtrlServersList_parser, WithoutAUserServerHostTheLoopbackSectionsKeepTheirNames)
{
    CtrlServers servers;
    CsStored stored;
    csRecordSaves(servers, stored);
    servers.sessions().loadServerList("[127.0.0.1]\r\nid=aaaa\r\n\r\n[localhost]\r\nid=bbbb\r\n\r\n");
    EXPECT_EQ(csHosts(servers), (std::vector<std::string>{"127.0.0.1", "localhost"}));
    servers.sessions().saveServerList();
    EXPECT_TRUE(stored.ini().sectionExists("127.0.0.1"));
    EXPECT_TRUE(stored.ini().sectionExists("localhost")) << "no server without a host, none lost";
}

TEST(CtrlServersList_parser_numbers, PortsDefaultTo51410And51411AndTheCommandPortIsTheControllers)
{
    // The two ports are judged separately: with 0 and 65535 the command port falls back to 51410
    // while the stream port keeps 65535, the highest port there is. The other bad values are text
    // that is no number, a negative one, 70000 beyond the range, a number of twenty digits that
    // overflows 64 bits, and a fraction. A bad value gives the default and is neither cut down nor
    // wrapped.
    const struct {
        const char* keys;
        uint32_t command;
        uint32_t stream;
    } cases[] = {
        {"", 51410, 51411},
        {"CommandPort=6000\r\nStreamPort=6001\r\n", 6000, 6001},
        {"CommandPort=NaN\r\nStreamPort=nan\r\n", 51410, 51411},
        {"CommandPort=-1\r\nStreamPort=70000\r\n", 51410, 51411},
        {"CommandPort=0\r\nStreamPort=65535\r\n", 51410, 65535},
        {"CommandPort=99999999999999999999\r\nStreamPort=1.5\r\n", 51410, 51411},
    };
    // The connection attempt further down goes to this port on the same machine and is refused, so
    // the test needs no server.
    const CsClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    for (const auto& c : cases) {
        // The port given to the controller is the one its connections use for commands. A new
        // controller for each case keeps the sessions of the previous case out.
        CtrlServers servers(closed.port());
        servers.sessions().loadServerList(std::string("[127.0.0.1]\r\nid=aaaa\r\n") + c.keys + "\r\n");
        ASSERT_EQ(csSessions(servers).size(), 1U) << c.keys;
        TKovaServer* server = csSessions(servers)[0];
        // Before connecting, the session shows the command port from the text; connectServer then
        // replaces it by the controller's. For the second case that is 6000 first and the closed
        // port afterwards, while the stream port remains 6001.
        EXPECT_EQ(server->CommandPort(), c.command) << c.keys;
        EXPECT_EQ(server->StreamPort(), c.stream) << c.keys;
        // The port is replaced by the call itself, so the check below does not depend on a
        // connection coming about.
        servers.sessions().connectServer(server);
        EXPECT_EQ(server->CommandPort(), static_cast<uint32_t>(closed.port())) << "the stored port is not used";
        EXPECT_EQ(server->StreamPort(), c.stream) << c.keys;
    }
}

// Takes the stream port through a full round: text, session, stored text and a second controller.
// The entry without the key shows that storing does not add the default to it.
TEST(CtrlServersList_parser_numbers, AStoredStreamPortSurvivesTheNextStore)
{
    CtrlServers servers;
    CsStored stored;
    csRecordSaves(servers, stored);
    servers.sessions().loadServerList("[10.0.0.1]\r\nid=a\r\nStreamPort=6001\r\n\r\n[10.0.0.2]\r\nid=b\r\n\r\n");
    servers.sessions().saveServerList();
    const kova::TIniFile written = stored.ini();
    EXPECT_EQ(written.readString("10.0.0.1", "StreamPort", ""), "6001");
    EXPECT_FALSE(written.valueExists("10.0.0.2", "StreamPort")) << "an entry without one stays without";
    CtrlServers again;
    again.sessions().loadServerList(stored.text);
    EXPECT_EQ(csSessions(again)[0]->StreamPort(), 6001U);
}

// The exception ends the one entry and not the load. Its section is kept aside with its keys and
// written out again by the next store, so an entry that fails on this computer is not lost from
// the user's list.
TEST(CtrlServersList_parser, AnEntryThatThrowsIsLoggedAndStoredBackAsItCame)
{
    CsLogCapture log;
    CsThrowingSessions servers;
    CsStored stored;
    servers.hooks.onSaveServerList = [&stored](const std::string& text) {
        ++stored.saves;
        stored.text = text;
    };
    servers.sessions.loadServerList(
        "[10.0.0.1]\r\nid=one\r\n\r\n[10.9.9.9]\r\nid=bad\r\nUsername=kept\r\nPort=5000\r\n\r\n"
        "[10.0.0.2]\r\nid=two\r\n\r\n");
    EXPECT_TRUE(log.sink->contains("loadFromIni failed with exception: no session for this entry"));
    // The failing host has no session, although its section is still remembered for the store.
    EXPECT_EQ(servers.hosts(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"})) << "the entries after it load";
    servers.sessions.saveServerList();
    ASSERT_EQ(stored.saves, 1);
    const kova::TIniFile written = stored.ini();
    // Nothing in the session list can supply these keys, so they must come from the section as it
    // was read.
    EXPECT_EQ(written.readString("10.9.9.9", "id", ""), "bad");
    EXPECT_EQ(written.readString("10.9.9.9", "Username", ""), "kept");
    EXPECT_EQ(written.readString("10.9.9.9", "Port", ""), "5000");
    EXPECT_EQ(written.readString("10.0.0.2", "id", ""), "two");
}

// The selection goes by id, so two servers with one id could not be told apart: selecting the
// second row would lead back to the first. The load therefore replaces the later duplicate and
// fills the missing id.
TEST(CtrlServersList_parser, EqualOrMissingIdsGetFreshOnesSoThatEveryServerCanBeSelected)
{
    CsLogCapture log;
    CtrlServers servers;
    servers.sessions().loadServerList(
        "[10.0.0.1]\r\nid=same\r\n\r\n[10.0.0.2]\r\nid=same\r\n\r\n[10.0.0.3]\r\nDescription=No id\r\n\r\n");
    const std::vector<TKovaServer*> sessions = csSessions(servers);
    ASSERT_EQ(sessions.size(), 3U);
    EXPECT_EQ(sessions[0]->UniqueId(), "same") << "the first keeps its id";
    EXPECT_TRUE(csIsFreshId(sessions[1]->UniqueId())) << sessions[1]->UniqueId();
    EXPECT_TRUE(csIsFreshId(sessions[2]->UniqueId())) << sessions[2]->UniqueId();
    // Both were generated in the same load, so they have to differ from each other and not just
    // from the stored one.
    EXPECT_NE(sessions[1]->UniqueId(), sessions[2]->UniqueId());
    EXPECT_TRUE(log.sink->contains("warning", "[10.0.0.2] has the id of another server"));
    int changes = 0;
    servers.onSelectedServerChanged = [&changes] { ++changes; };
    // Nothing is selected at the start, so rows 0, 1 and 2 are three real changes and the counter
    // ends at 3. Reading the row back after each one shows that its id leads to that row and no
    // other.
    for (int row = 0; row < 3; ++row) {
        servers.model().select(row);
        EXPECT_EQ(servers.model().selectedRow(), row);
        EXPECT_EQ(servers.model().selectedServer(), sessions[static_cast<size_t>(row)]);
    }
    EXPECT_EQ(changes, 3);
}

// Checks that a host of this length is cut nowhere on its way through the parser, the session, the
// login data and the stored text.
TEST(CtrlServersList_parser, AHostOfAHundredThousandCharactersLoadsAndIsStoredBack)
{
    const std::string host(100000, 'h');
    CtrlServers servers;
    CsStored stored;
    csRecordSaves(servers, stored);
    servers.sessions().loadServerList("[" + host +
                                      "]\r\nid=long\r\nDescription=d\r\n\r\n[10.0.0.1]\r\nid=short\r\n\r\n");
    ASSERT_EQ(csSessions(servers).size(), 2U);
    // The long host stands first in the text but is row 1: the rows do not follow the order of the
    // sections here.
    EXPECT_EQ(csSessions(servers)[1]->Host(), host);
    EXPECT_EQ(csSessions(servers)[1]->GetLoginAs().host, host);
    servers.sessions().saveServerList();
    EXPECT_EQ(stored.ini().readString(host, "id", ""), "long");
    EXPECT_EQ(stored.ini().readString("10.0.0.1", "id", ""), "short");
}

TEST(CtrlServersList_parser, AByteOrderMarkIsNotPartOfTheFirstHost)
{
    CtrlServers servers;
    // The three escapes are the UTF-8 byte-order mark. The bracket after them is no hexadecimal
    // digit, so it ends the last escape and does not become part of it.
    servers.sessions().loadServerList("\xEF\xBB\xBF[10.0.0.5]\r\nid=x1\r\n\r\n");
    EXPECT_EQ(csHosts(servers), (std::vector<std::string>{"10.0.0.5"}));
}

// Sessions are made for the first 1024 sections at most, while the store has to return all 1030,
// the six extra ones from their text as it was read. Otherwise storing a list that is too long
// would cut it for good.
TEST(CtrlServersList_parser, SectionsBeyondTheLimitAreLoggedAndStoredBackUnchanged)
{
    CsLogCapture log;
    CtrlServers servers;
    CsStored stored;
    csRecordSaves(servers, stored);
    std::string text;
    for (int i = 0; i < 1030; ++i) {
        text += "[10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "]\r\nid=id" + std::to_string(i) +
                "\r\nUsername=u" + std::to_string(i) + "\r\n\r\n";
    }
    servers.sessions().loadServerList(text);
    EXPECT_EQ(csSessions(servers).size(), CtrlServers::kMaxServerSections);
    EXPECT_TRUE(log.sink->contains("error", "the server list has 1030 sections; the 6 beyond 1024"));
    servers.sessions().saveServerList();
    const kova::TIniFile written = stored.ini();
    EXPECT_EQ(written.getSections().size(), 1030U);
    for (int i = 0; i < 1030; ++i) {
        const std::string section = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        // Ends the test at the first wrong section, where a plain expectation could report more
        // than a thousand of them.
        ASSERT_EQ(written.readString(section, "id", ""), "id" + std::to_string(i)) << section;
        ASSERT_EQ(written.readString(section, "Username", ""), "u" + std::to_string(i)) << section;
    }
}

// A text that cannot be read empties the sessions and blocks storing, since the empty list would
// otherwise be stored over the good one. The block stays until a later text reads. The steps build
// on each other: a good list, an unreadable one, then a readable enciphered one.
TEST(CtrlServersList_parser, AListThatDoesNotReadIsNeverStoredOverUntilAListLoads)
{
    vexor::test::TempDir folder;
    // Uses the folder, so it is declared after it and is destroyed before it.
    vexor::test::ScopedTestKeyFile keys(folder);
    CsLogCapture log;
    CtrlServers servers;
    CsStored stored;
    csRecordSaves(servers, stored);
    const std::string list = "[10.0.0.1]\r\nid=one\r\n\r\n";
    servers.sessions().loadServerList(list);
    ASSERT_EQ(csSessions(servers).size(), 1U);

    // Enciphered with keys this computer does not have.
    const std::optional<std::string> foreign = crypto::encrypt(list, crypto::KeySet::local);
    ASSERT_TRUE(foreign.has_value());
    servers.sessions().loadServerList(*foreign);
    // The sessions of the earlier list do not stay in place when the new text fails.
    EXPECT_TRUE(csSessions(servers).empty());
    EXPECT_TRUE(log.sink->contains("error", "does not read as a list"));
    // The call is made although nothing may come of it: the hook is not reached, so the count
    // remains 0, and the text of the list is empty as well.
    servers.sessions().saveServerList();
    EXPECT_EQ(stored.saves, 0) << "an empty list would replace the user's list on the user server";
    EXPECT_EQ(servers.sessions().serverListText(), "");

    // The site key set's form reads; storing is allowed again, in plain text.
    const std::optional<std::string> site = crypto::encrypt(list, crypto::KeySet::site);
    ASSERT_TRUE(site.has_value());
    servers.sessions().loadServerList(*site);
    EXPECT_EQ(csHosts(servers), (std::vector<std::string>{"10.0.0.1"}));
    // The text that read has lifted the block, so this is the first store to reach the hook.
    servers.sessions().saveServerList();
    ASSERT_EQ(stored.saves, 1);
    EXPECT_EQ(stored.ini().readString("10.0.0.1", "id", ""), "one");
    // The list arrived enciphered and is handed on without the prefix that marks an enciphered
    // text.
    EXPECT_FALSE(crypto::hasEncryptedPrefix(stored.text));
}

TEST(CtrlServersList, ANewServerHasAFreshIdItsHostAsDescriptionAndIsNotConnected)
{
    CtrlServers servers;
    servers.sessions().setClientIdentity(77, "Desk");
    TKovaServer* added = nullptr;
    {
        // The caller takes the write lock around the insertion. The inner scope releases it before
        // csSessions below asks for the same lock to read.
        kova::TWriteLocker writer(*servers.serverList()->lock);
        added = servers.sessions().addNewServer("10.0.0.9", 51410, 51411);
    }
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(csIsFreshId(added->UniqueId()));
    EXPECT_EQ(added->Host(), "10.0.0.9");
    EXPECT_EQ(added->GetDescription(), "10.0.0.9");
    // The usual HTTPS port, which the new session has without being given one; the call passes
    // just the command and stream ports.
    EXPECT_EQ(added->OpenApiPort(), 443U);
    EXPECT_FALSE(added->Connection().IsConnected());
    EXPECT_EQ(csSessions(servers), std::vector<TKovaServer*>{added});
}

// ---- selection and removal

struct CsRemovals {
    // In the order of the reports, with repeats kept, so a server reported twice would show up.
    std::vector<uint64_t> ids;
    // Whether the session of the id was still listed when it was reported.
    std::vector<bool> listed;
};

void csRecordRemovals(CtrlServers& servers, CsRemovals& removals)
{
    // The lookup runs inside the report itself. A session taken off the list before its report
    // would leave false here, and a receiver could then no longer look up the server it is told
    // about.
    servers.onServerRemoved = [&servers, &removals](uint64_t id) {
        removals.ids.push_back(id);
        kova::TReadLocker reader(*servers.serverList()->lock);
        removals.listed.push_back(servers.serverList()->FindById(id) != nullptr);
    };
}

// Gives consecutive numbers in row order: three sessions from 11 on get 11, 12 and 13. The numbers
// belong to the sessions, so after a reload the new ones must be numbered again before reports are
// compared.
void csNumberSessions(CtrlServers& servers, uint64_t first)
{
    for (TKovaServer* server : csSessions(servers)) {
        server->serverId = first++;
    }
}

// All three addresses lie in the loopback range, so they are different hosts that never lead off
// this machine. They ascend, which makes a, b and c the rows 0, 1 and 2.
const char* const kCsThreeServers =
    "[127.0.0.21]\r\nid=a\r\n\r\n[127.0.0.22]\r\nid=b\r\n\r\n[127.0.0.23]\r\nid=c\r\n\r\n";

// The counter follows the real changes: 0 for the empty list, 1 for a, still 1 when a is selected
// again, 2 for c and 3 when the selection is cleared. The two calls that throw add nothing to it.
TEST(CtrlServersSelection, TheFirstServerIsSelectedOnceAndARowOutsideTheListThrows)
{
    CtrlServers servers;
    int changes = 0;
    servers.onSelectedServerChanged = [&changes] { ++changes; };
    servers.selectFirstServer();
    EXPECT_EQ(changes, 0) << "an empty list selects nothing";
    servers.sessions().loadServerList(kCsThreeServers);
    servers.selectFirstServer();
    EXPECT_EQ(servers.model().selectedId(), "a");
    EXPECT_EQ(changes, 1);
    servers.model().select(0);
    EXPECT_EQ(changes, 1) << "the selected row again changes nothing";
    // With three servers the valid arguments run from -1 to 2, so 3 and -2 are the nearest values
    // outside on either side.
    EXPECT_THROW(servers.model().select(3), std::out_of_range);
    EXPECT_THROW(servers.model().select(-2), std::out_of_range);
    servers.selectLastServer();
    EXPECT_EQ(servers.model().selectedId(), "c");
    // -1 is the row for no selection: it is accepted, and it counts as a change because c was
    // selected.
    servers.model().select(-1);
    EXPECT_EQ(servers.model().selectedId(), "");
    EXPECT_EQ(servers.model().selectedServer(), nullptr);
    EXPECT_EQ(changes, 3);
    // The selection is an id: it survives a reload of the same list.
    servers.model().select(1);
    // The reload replaces the sessions by new ones, so a remembered pointer would lead nowhere;
    // the id b is found again in row 1.
    servers.sessions().loadServerList(kCsThreeServers);
    EXPECT_EQ(servers.model().selectedRow(), 1);
}

// After a removal the selection stays at the same row if there still is one, else it moves to the
// new last row, else it is cleared. Removing c from a, b, c selects b in row 1; removing a brings
// b up to row 0; removing b leaves nothing.
TEST(CtrlServersSelection, ARemovedServerIsReportedStoredAndTheNeighbourSelected)
{
    const CsClosedPort closed;
    CtrlServers servers(closed.port());
    CsStored stored;
    csRecordSaves(servers, stored);
    CsRemovals removals;
    csRecordRemovals(servers, removals);
    servers.sessions().loadServerList(kCsThreeServers);
    // From here a is 11, b is 12 and c is 13, which explains the order 13, 11, 12 of the reports
    // further down.
    csNumberSessions(servers, 11);

    servers.removeServerAndReselect(csSessions(servers)[2]);
    EXPECT_EQ(removals.ids, std::vector<uint64_t>{13});
    EXPECT_EQ(removals.listed, std::vector<bool>{true});
    EXPECT_EQ(csHosts(servers), (std::vector<std::string>{"127.0.0.21", "127.0.0.22"}));
    EXPECT_EQ(servers.model().selectedId(), "b") << "the new last row";
    // The removal stores the list by itself, once and after the server is gone, as the missing
    // section shows.
    ASSERT_EQ(stored.saves, 1);
    EXPECT_FALSE(stored.ini().sectionExists("127.0.0.23"));
    EXPECT_TRUE(stored.ini().sectionExists("127.0.0.22"));

    // The sessions are fetched again for each removal, because an earlier result would still hold
    // the pointer to the removed one.
    servers.removeServerAndReselect(csSessions(servers)[0]);
    EXPECT_EQ(servers.model().selectedId(), "b") << "the row below";
    servers.removeServerAndReselect(csSessions(servers)[0]);
    EXPECT_EQ(servers.model().selectedId(), "") << "none is left";
    EXPECT_EQ(removals.ids, (std::vector<uint64_t>{13, 11, 12}));

    // A session that is not listed (already gone) changes nothing.
    TKovaServer stranger;
    // The session is a local object, so neither call may delete it. Both have to find that it is
    // not in the list and leave without a report.
    servers.removeServerAndReselect(&stranger);
    servers.sessions().deleteServer(&stranger);
    EXPECT_EQ(removals.ids.size(), 3U);
}

// Two ways of emptying the list, a reload and clearServers, both report each old session while it
// can still be found. Clearing the empty list again adds no report, so the count stays at 4.
TEST(CtrlServersSelection, TheLogoutReportsEveryServerBeforeItGoesAndAReloadToo)
{
    CtrlServers servers;
    CsRemovals removals;
    csRecordRemovals(servers, removals);
    servers.sessions().loadServerList(kCsThreeServers);
    csNumberSessions(servers, 21);
    servers.sessions().loadServerList("[127.0.0.24]\r\nid=d\r\n\r\n");
    EXPECT_EQ(removals.ids, (std::vector<uint64_t>{21, 22, 23}));
    // The reloaded session is a new one without a number from the first round, so it gets 31 to be
    // recognised in the reports.
    csNumberSessions(servers, 31);
    servers.sessions().clearServers();
    EXPECT_EQ(removals.ids, (std::vector<uint64_t>{21, 22, 23, 31}));
    EXPECT_EQ(removals.listed, (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(csSessions(servers).empty());
    servers.sessions().clearServers();
    EXPECT_EQ(removals.ids.size(), 4U);
}

// The receiver calls back into the sessions in the middle of a reload, so the report must come at
// a moment when the list can be read and is still whole. If the old servers went one by one
// between the reports, the last store would hold a shortened list.
TEST(CtrlServersSelection, AReceiverOfTheRemovalsMayStoreTheListDuringAReload)
{
    CtrlServers servers;
    CsStored stored;
    csRecordSaves(servers, stored);
    servers.onServerRemoved = [&servers](uint64_t) { servers.sessions().saveServerList(); };
    servers.sessions().loadServerList(kCsThreeServers);
    servers.sessions().loadServerList("[127.0.0.24]\r\nid=d\r\n\r\n");
    // One store for each of the three old servers. The first load replaced an empty list and so
    // reported nothing.
    EXPECT_EQ(stored.saves, 3);
    EXPECT_TRUE(stored.ini().sectionExists("127.0.0.23")) << "the list as it was before the reload";
    // After the reload the same call writes the new list, so the old one was not kept back for
    // later stores.
    servers.sessions().saveServerList();
    EXPECT_EQ(stored.ini().getSections(), std::vector<std::string>{"127.0.0.24"});
}

// ---- the live mode's lookups

TEST(CtrlServersLookups, AServerStandsForItselfOnLoopbackElseForTheListedServerOfItsHost)
{
    CtrlServers servers;
    servers.sessions().loadServerList("[10.0.0.7]\r\nid=a\r\n\r\n[127.0.0.1]\r\nid=b\r\n\r\n");
    // The session in the list, as opposed to the separate object with the same host made below;
    // the check on identity needs both.
    TKovaServer* listed = csSessions(servers)[0];
    ASSERT_EQ(listed->Host(), "10.0.0.7");
    TKovaServer remote;
    remote.SetHost("10.0.0.7");
    TKovaServer loopback;
    loopback.SetHost("127.0.0.5");
    TKovaServer unknown;
    unknown.SetHost("10.9.9.9");
    EXPECT_EQ(servers.sessions().resolveServer(&remote), listed);
    EXPECT_EQ(servers.sessions().resolveServer(&loopback), &loopback);
    EXPECT_EQ(servers.sessions().resolveServer(&unknown), nullptr);
    EXPECT_EQ(servers.sessions().resolveServer(nullptr), nullptr);
    // Until their settings name another, servers are their own management servers.
    EXPECT_EQ(servers.sessions().managementServers(), csSessions(servers));
    // Neither of the two sessions has been connected, so there is none that could be unready and
    // the answer is true.
    EXPECT_TRUE(servers.sessions().allConnectedServersReady()) << "servers that are not connected do not count";
}

// Server 5 gets the devices 1 and 2, server 6 the devices 3 and 4. Because the device numbers run
// on across the servers, entry i has to be device i + 1, which checks the order and the link to
// the server in one loop.
TEST(CtrlServersLookups, TheNameListsHoldEveryDeviceOfEveryServerInListOrder)
{
    CtrlServers servers;
    servers.sessions().loadServerList("[10.0.0.1]\r\nid=a\r\n\r\n[10.0.0.2]\r\nid=b\r\n\r\n");
    csNumberSessions(servers, 5);
    int nextId = 1;
    for (TKovaServer* server : csSessions(servers)) {
        // Devices are added between lock and unlock of the device list itself; the lock of the
        // server list does not stand in for it.
        server->Lists().devices->lock();
        for (int i = 0; i < 2; ++i) {
            auto* device = new vms_common::kova_core::TDeviceSettings();
            device->id->setValue(nextId);
            device->LocationName->setText("Hall " + std::to_string(nextId));
            device->CameraAddress->setText("10.1.1." + std::to_string(nextId));
            device->StreamUri->setText("rtsp://cam" + std::to_string(nextId));
            server->Lists().devices->add(device);
            ++nextId;
        }
        server->Lists().devices->unlock();
    }
    ServerSessionList::DeviceNames names(true);
    // An entry that is already there before the collection: with it kept the count below would be
    // 5, so 4 shows that the collection replaces the contents instead of adding to them.
    names.Add(new vms_common::kova_core_types::TDeviceNameLookup());
    {
        // The collection writes into a list of the caller, who holds that list's write lock for
        // the call.
        kova::TWriteLocker writer(*names.lock);
        servers.sessions().collectDevices(names);
    }
    ASSERT_EQ(names.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const vms_common::kova_core_types::TDeviceNameLookup& name = *names[static_cast<size_t>(i)];
        EXPECT_EQ(name.deviceId, i + 1);
        EXPECT_EQ(name.serverId, i < 2 ? 5U : 6U);
        EXPECT_EQ(name.location, "Hall " + std::to_string(i + 1));
        EXPECT_EQ(name.address, "10.1.1." + std::to_string(i + 1));
        EXPECT_EQ(name.streamUri, "rtsp://cam" + std::to_string(i + 1));
        EXPECT_EQ(name.name, name.address) << "a device without a name shows its address";
        EXPECT_EQ(name.type, "");
    }
    ServerSessionList::DeviceNames ioNames(true);
    servers.sessions().collectIoDevices(ioNames);
    // The four devices were given no inputs or outputs, so none of them may show up in this list.
    EXPECT_EQ(ioNames.Count(), 0);
}

// The names collected again after each kind of change of the servers' device lists: the same names as
// read from the lists at that moment, never those of an earlier collection.
TEST(CtrlServersLookups, TheNameListsFollowEveryChangeOfTheDeviceLists)
{
    using Change = std::function<void(CtrlServers&)>;
    const auto camera = [](int id, const std::string& name) {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        device->id->setValue(id);
        device->CameraName->setText(name);
        return device;
    };
    // The change runs between lock and unlock, so it must not lock the same list again, and it has
    // to return normally for the unlock to be reached.
    const auto withDevices = [](TKovaServer& server, const std::function<void(TDeviceSettingsList&)>& change) {
        server.Lists().devices->lock();
        change(*server.Lists().devices);
        server.Lists().devices->unlock();
    };
    // Every entry starts from the same two servers: Gate and Yard as devices 1 and 2 of server 5,
    // Hall as device 3 of server 6. The entries give no expected names; those are read from the
    // lists after the change. To cover another kind of change, adding an entry is enough.
    const std::vector<std::pair<std::string, Change>> changes{
        {"nothing", [](CtrlServers&) {}},
        {"a camera renamed",
         [&](CtrlServers& servers) {
             // Index 1 is Yard, so the text of one device changes while the number of devices and
             // the list stay the same.
             withDevices(*csSessions(servers)[0],
                         [](TDeviceSettingsList& list) { list.get(1)->CameraName->setText("Renamed"); });
         }},
        {"a camera added",
         [&](CtrlServers& servers) {
             withDevices(*csSessions(servers)[1], [&](TDeviceSettingsList& list) { list.add(camera(9, "Added")); });
         }},
        {"a camera removed",
         [&](CtrlServers& servers) {
             withDevices(*csSessions(servers)[0], [](TDeviceSettingsList& list) { list.remove(list.get(0)); });
         }},
        {"a server numbered again", [](CtrlServers& servers) { csSessions(servers)[1]->serverId = 77; }},
        {"a server removed", [](CtrlServers& servers) { servers.sessions().removeServer(csSessions(servers)[0]); }},
        {"the servers loaded again",
         [&](CtrlServers& servers) {
             // Replaces both sessions by one on another host, with its own number and device, so
             // that 8/4 New is all that may be left.
             servers.sessions().loadServerList("[10.0.0.3]\r\nid=c\r\n\r\n");
             csNumberSessions(servers, 8);
             withDevices(*csSessions(servers)[0], [&](TDeviceSettingsList& list) { list.add(camera(4, "New")); });
         }},
    };
    // Starts with a new empty list at each call, so an outdated name in the result can have come
    // just from something the controller kept.
    const auto collect = [](CtrlServers& servers) {
        ServerSessionList::DeviceNames names(true);
        // Declared after the names, so the lock is released before the list it belongs to is
        // destroyed.
        kova::TWriteLocker writer(*names.lock);
        servers.sessions().collectDevices(names);
        std::vector<std::string> lines;
        for (const vms_common::kova_core_types::TDeviceNameLookup* name : names) {
            lines.push_back(std::to_string(name->serverId) + "/" + std::to_string(name->deviceId) + " " + name->name);
        }
        return lines;
    };
    // What the lists hold now, read from the devices' settings themselves.
    const auto listed = [](CtrlServers& servers) {
        std::vector<std::string> lines;
        for (TKovaServer* server : csSessions(servers)) {
            server->Lists().devices->lockShared();
            for (int32_t i = 0; i < server->Lists().devices->count(); ++i) {
                const vms_common::kova_core::TDeviceSettings& device = *server->Lists().devices->get(i);
                lines.push_back(std::to_string(server->ServerId()) + "/" + std::to_string(device.id->getValue()) + " " +
                                device.getDisplayName());
            }
            server->Lists().devices->unlockShared();
        }
        return lines;
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // A new controller for each entry keeps the changes from adding up and starts without
        // names from an earlier collection.
        CtrlServers servers;
        servers.sessions().loadServerList("[10.0.0.1]\r\nid=a\r\n\r\n[10.0.0.2]\r\nid=b\r\n\r\n");
        csNumberSessions(servers, 5);
        withDevices(*csSessions(servers)[0], [&](TDeviceSettingsList& list) {
            list.add(camera(1, "Gate"));
            list.add(camera(2, "Yard"));
        });
        withDevices(*csSessions(servers)[1], [&](TDeviceSettingsList& list) { list.add(camera(3, "Hall")); });
        // Apart from checking the start, this first collection is needed for the test: without it
        // there would be no earlier names that could wrongly turn up after the change.
        EXPECT_EQ(collect(servers), (std::vector<std::string>{"5/1 Gate", "5/2 Yard", "6/3 Hall"}));
        change(servers);
        const std::vector<std::string> now = listed(servers);
        EXPECT_EQ(collect(servers), now);
        // Covers the collection that finds nothing changed since the last one and may use what
        // that one left behind.
        EXPECT_EQ(collect(servers), now) << "collected again without a change";
    }
}

// A list as the server sent it, parsed by its session: its names come with it, read where it was parsed;
// those of a list changed since are not used.
TEST(CtrlServersLookups, TheNamesOfAReceivedListAreThoseOfItsRecordsUntilItChanges)
{
    vexor::test::PostRecorder posts;
    // Hands bytes to the session as a received packet. The assertion inside leaves the lambda and
    // not the test, and it needs the lambda to return nothing.
    const auto dispatch = [](TKovaServer& session, const std::vector<uint8_t>& bytes) {
        vms_common::network::TNVPacket packet{vms_common::network::makeOwnedNVStream()};
        auto stream = vms_common::network::makeOwnedNVStream();
        stream->write(bytes.data(), static_cast<int>(bytes.size()));
        ASSERT_TRUE(packet.setStream(std::move(stream)));
        session.Dispatch().DispatchPacket(packet);
    };
    const auto collect = [](CtrlServers& servers) {
        ServerSessionList::DeviceNames names(true);
        kova::TWriteLocker writer(*names.lock);
        servers.sessions().collectDevices(names);
        std::vector<std::string> lines;
        for (const vms_common::kova_core_types::TDeviceNameLookup* name : names) {
            lines.push_back(std::to_string(name->serverId) + "/" + std::to_string(name->deviceId) + " " + name->name +
                            " " + name->location + " " + name->address);
        }
        return lines;
    };
    CtrlServers servers;
    servers.sessions().loadServerList("[10.0.0.1]\r\nid=a\r\n\r\n[10.0.0.2]\r\nid=b\r\n\r\n");
    csNumberSessions(servers, 5);
    TKovaServer& received = *csSessions(servers)[0];
    RecordingServerLink::State state;
    // The replies go through the session's own dispatch, so the device list is parsed and its
    // names are made as for a real connection, which adding devices by hand would not do.
    dispatch(received, RecordingServerLink::serverSettingsReply(state));
    dispatch(received, RecordingServerLink::deviceListReply(RecordingServerLink::makeCameras(2)));
    ASSERT_TRUE(received.Lists().ReceivedDeviceNames() != nullptr);
    TKovaServer& built = *csSessions(servers)[1];
    // The second server's device is added by hand, so one collection has to join the names from a
    // received list with those read from the settings.
    built.Lists().devices->lock();
    auto* hall = new vms_common::kova_core::TDeviceSettings();
    hall->id->setValue(3);
    hall->CameraName->setText("Hall");
    built.Lists().devices->add(hall);
    built.Lists().devices->unlock();
    // Read back after the replies have been handled instead of assuming the 5 given above.
    const std::string server = std::to_string(received.ServerId());
    // The hand-made device has neither location nor address, so its line ends in the two
    // separating spaces. The received cameras stand with number 2 before number 1.
    const std::vector<std::string> arrived{server + "/2 Camera 0002 Hall 10.0.0.3",
                                           server + "/1 Camera 0001 Hall 10.0.0.2", "6/3 Hall  "};
    // The first list filled takes the entries made beside the records, the next copies the names.
    EXPECT_EQ(collect(servers), arrived);
    // The same call once more on purpose: taking the entries the first time must not leave the
    // second collection without names.
    EXPECT_EQ(collect(servers), arrived);

    // Renamed after the list arrived: the names read where it was parsed are stale.
    received.Lists().devices->lock();
    // Index 1 is camera 1, the second line of the expected result. Its location and address stay
    // as they came, and the other camera keeps its name.
    received.Lists().devices->get(1)->CameraName->setText("Renamed");
    received.Lists().devices->unlock();
    EXPECT_EQ(collect(servers), (std::vector<std::string>{server + "/2 Camera 0002 Hall 10.0.0.3",
                                                          server + "/1 Renamed Hall 10.0.0.2", "6/3 Hall  "}));
}

TEST(CtrlServersLookups, TheDiscoveryResultsAreKeptInOrder)
{
    CtrlServers servers;
    CtrlServers::DeviceDescriptions found(true);
    found.Add(new vms_common::kova_core::TDeviceDescription("Recorder A", "192.168.1.10"));
    found.Add(new vms_common::kova_core::TDeviceDescription("Recorder B", "192.168.1.11"));
    {
        // The read lock of the results is held by the caller during the call and released before
        // the comparison, which then reads what the screens kept for themselves.
        kova::TReadLocker reader(*found.lock);
        servers.screens().discoveryFinished(found);
    }
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(servers.screens().discovered(),
              (std::vector<Pair>{{"Recorder A", "192.168.1.10"}, {"Recorder B", "192.168.1.11"}}));
}

}  // namespace
