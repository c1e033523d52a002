// The microphone page: its device and codec choices read back from "localmicrophone.ini" on disk, and
// conversations against python3-websockets over wss (a throw-away authority trusted through SSL_CERT_FILE),
// the ONVIF audio device looked up in the "onvifaudio" collection played by the HTTPS stand-in, the captured
// samples fed by the test and the binary messages compared with ffmpeg's mu-law of the same samples.
#include "client/admin/system_tab_microphone_view.h"
#include "client/admin/system_tab_view.h"
#include "common/http/login/http_current_login.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/messages/message_poster.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/fake_audio_capture.h"
#include "tests/common/child_program.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/ws_peers.h"

#include "ui_system_tab_microphone_view.h"
#include "ui_system_tab_view.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using MicrophoneStatus = std::pair<bool, std::string>;

constexpr char kMicrophoneDevices[] =
    R"({"count":2,"items":[{"id":"a1","name":"Gate","host":"10.0.0.7"},{"id":"b2","name":"Hall","host":"10.0.0.8"}]})";

// A 1 kHz sine at the rate, the same on every channel, as interleaved s16 little-endian bytes.
std::string microphonePageTone(int rate, int channels, int frames)
{
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * 1000.0 * i / rate)));
        for (int c = 0; c < channels; ++c) {
            bytes.push_back(static_cast<char>(sample & 0xFF));
            bytes.push_back(static_cast<char>((sample >> 8) & 0xFF));
        }
    }
    return bytes;
}

// `ffmpeg -f s16le -ar <rate> -ac <channels> -i - -ar 8000 -ac 1 -f mulaw -` of the samples.
std::string microphonePageFfmpegMulaw(const std::string& pcm, int rate, int channels)
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    vexor::test::TempDir folder;
    vexor::test::writeFile(folder.file("in.raw"), pcm);
    const char* path = std::getenv("PATH");
    vexor::test::ChildProgram child(ffmpeg, {"ffmpeg",    "-hide_banner",
                                             "-loglevel", "error",
                                             "-f",        "s16le",
                                             "-ar",       std::to_string(rate),
                                             "-ac",       std::to_string(channels),
                                             "-i",        folder.file("in.raw"),
                                             "-ar",       "8000",
                                             "-ac",       "1",
                                             "-f",        "mulaw",
                                             "-y",        folder.file("out.raw")},
                                    {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")});
    const vexor::test::ChildEnd end = child.wait(60s);
    EXPECT_TRUE(end.ended && end.exitCode == 0) << child.output();
    return vexor::test::readFile(folder.file("out.raw"));
}

bool microphoneWaitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20000);
}

// The program's hand-over to the UI thread as the main controller does it: code 112 runs its function,
// code 122 (the capture state) is recorded in order. The posts wait in a queue under a mutex (which the
// thread sanitizer sees, unlike Qt's own lock) and the UI thread takes them from there; posts still queued
// when the poster goes are dropped.
class MicrophonePosts : public MessagePoster {
public:
    MicrophonePosts() : context_(std::make_unique<Drain>([this] { deliver(); })) { setMessagePoster(this); }
    ~MicrophonePosts() override { setMessagePoster(nullptr); }

    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.emplace_back(code, object);
        }
        // A bare event: the UI thread takes nothing from it but the cue to look at the queue.
        QCoreApplication::postEvent(context_.get(), new QEvent(QEvent::User));
        return true;
    }

    std::vector<MicrophoneStatus> statuses;
    int steps = 0;

private:
    class Drain : public QObject {
    public:
        explicit Drain(std::function<void()> run) : run_(std::move(run)) {}
        bool event(QEvent*) override
        {
            run_();
            return true;
        }

    private:
        std::function<void()> run_;
    };

    void deliver()
    {
        std::pair<int, std::shared_ptr<void>> post;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) {
                return;
            }
            post = std::move(queue_.front());
            queue_.pop_front();
        }
        if (post.first == 112) {
            ++steps;
            (*static_cast<const std::function<void()>*>(post.second.get()))();
        } else if (post.first == SystemTabMicrophoneView::kMicrophoneStatusPost) {
            statuses.push_back(*static_cast<const MicrophoneStatus*>(post.second.get()));
        }
    }

    std::mutex mutex_;
    std::deque<std::pair<int, std::shared_ptr<void>>> queue_;
    std::unique_ptr<Drain> context_;  // goes first: its queued cues with it
};

std::string microphoneIniValue(const std::string& file, const std::string& key)
{
    const kova::TIniFile ini(file, crypto::settingsIniCipher(), false);
    return ini.readString("settings", key, "<absent>");
}

// ---- Choices kept in localmicrophone.ini

class MicrophonePage : public ::testing::Test {
protected:
    void SetUp() override { adminTestApp(); }

    std::unique_ptr<SystemTabMicrophoneView> makePage(FakeAudioCapture*& fake)
    {
        auto capture = std::make_unique<FakeAudioCapture>();
        fake = capture.get();
        return std::make_unique<SystemTabMicrophoneView>(nullptr, std::move(capture), folder.path() + "/");
    }
    std::string iniFile() const { return folder.file("localmicrophone.ini"); }
    static QStringList items(const QComboBox& box)
    {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i) {
            texts << box.itemText(i);
        }
        return texts;
    }

    vexor::test::TempDir folder;
    vexor::test::TempDir keys;
    vexor::test::ScopedTestKeyFile keyFile{keys};
};

TEST_F(MicrophonePage, FreshSettingsShowTheDefaultDeviceAndTheFirstCodec)
{
    FakeAudioCapture* fake = nullptr;
    const auto page = makePage(fake);
    const auto& form = page->form();
    EXPECT_EQ(page->objectName(), "SystemTabMicrophoneView");
    EXPECT_EQ(page->windowTitle(), "MainWindow");
    EXPECT_EQ(form.label_2->text(), "Microphone");
    EXPECT_EQ(form.laInputDevice->text(), "Input Device:");
    EXPECT_EQ(form.laAudioCodec->text(), "Audio Codec:");
    EXPECT_EQ(items(*form.cbInputDevice), (QStringList{"-", "Mic A", "Mic B"}));
    EXPECT_EQ(form.cbInputDevice->itemData(0).toString(), "");
    EXPECT_EQ(form.cbInputDevice->currentText(), "Mic A");
    EXPECT_EQ(items(*form.cbAudioCodec), (QStringList{"audio/pcm"}));
    EXPECT_EQ(form.cbAudioCodec->currentIndex(), 0);
    EXPECT_EQ(page->inputDevice(), "Mic A");
    EXPECT_FALSE(std::filesystem::exists(iniFile())) << "showing the page writes nothing";
}

// Without an input device the page says that no microphone is attached and offers nothing to choose; one
// device is offered without the note.
TEST_F(MicrophonePage, WithoutAnInputDeviceThePageSaysNoMicrophoneIsFound)
{
    struct Machine {
        const char* name;
        std::vector<std::string> devices;
        std::string defaultDevice;
        bool none;
    };
    for (const Machine& machine :
         {Machine{"no input device", {}, "", true}, Machine{"one input device", {"Mic A"}, "Mic A", false}}) {
        SCOPED_TRACE(machine.name);
        auto capture = std::make_unique<FakeAudioCapture>();
        capture->devices = machine.devices;
        capture->defaultDevice = machine.defaultDevice;
        SystemTabMicrophoneView page(nullptr, std::move(capture), folder.path() + "/");
        page.resize(400, 120);
        page.show();
        const auto& form = page.form();
        EXPECT_EQ(form.laNoMicrophone->text(), "No microphone found");
        EXPECT_EQ(form.laNoMicrophone->isVisible(), machine.none);
        EXPECT_EQ(form.cbInputDevice->isEnabled(), !machine.none);
        EXPECT_EQ(form.cbAudioCodec->isEnabled(), !machine.none);
        if (!machine.none) {
            EXPECT_EQ(items(*form.cbInputDevice), (QStringList{"-", "Mic A"}));
            EXPECT_EQ(form.cbInputDevice->currentText(), "Mic A");
        }
    }
}

TEST_F(MicrophonePage, ChoosingADeviceStoresItAndRefillsTheCodecsDashKeepsTheDevice)
{
    FakeAudioCapture* fake = nullptr;
    const auto page = makePage(fake);
    auto& form = page->form();
    form.cbInputDevice->setCurrentIndex(2);
    EXPECT_EQ(microphoneIniValue(iniFile(), "inputDevice"), "Mic B");
    EXPECT_EQ(vexor::test::readFile(iniFile()).find("Mic B"), std::string::npos);
    EXPECT_EQ(vexor::test::readFile(iniFile()).find("inputDevice"), std::string::npos) << "stored encrypted";
    EXPECT_EQ(page->inputDevice(), "Mic B");
    EXPECT_EQ(form.cbInputDevice->currentText(), "Mic B");
    EXPECT_EQ(items(*form.cbAudioCodec), (QStringList{"audio/pcm", "audio/x-alaw"}));

    form.cbAudioCodec->setCurrentIndex(1);
    EXPECT_EQ(microphoneIniValue(iniFile(), "audioCodec"), "audio/x-alaw");

    form.cbInputDevice->setCurrentIndex(0);  // "-"
    EXPECT_EQ(microphoneIniValue(iniFile(), "inputDevice"), "");
    EXPECT_EQ(page->inputDevice(), "Mic B") << "the entry \"-\" keeps the device";
    EXPECT_EQ(form.cbInputDevice->currentText(), "Mic B") << "the list shows the device in use";
    EXPECT_EQ(form.cbAudioCodec->currentText(), "audio/x-alaw") << "the stored codec is selected again";
}

TEST_F(MicrophonePage, StoredChoicesAreShownAndCapturedFromAtTheNextStart)
{
    {
        kova::TIniFile ini(iniFile(), crypto::settingsIniCipher(), false);
        ini.writeString("settings", "inputDevice", "Mic B");
        ini.writeString("settings", "audioCodec", "audio/x-alaw");
        ASSERT_TRUE(ini.updateFile());
    }
    FakeAudioCapture* fake = nullptr;
    const auto page = makePage(fake);
    EXPECT_EQ(page->form().cbInputDevice->currentText(), "Mic B");
    EXPECT_EQ(page->inputDevice(), "Mic B");
    EXPECT_EQ(page->form().cbAudioCodec->currentText(), "audio/x-alaw");

    // A stored device that is gone: the default device, shown as such.
    kova::TIniFile ini(iniFile(), crypto::settingsIniCipher(), false);
    ini.writeString("settings", "inputDevice", "USB headset");
    ASSERT_TRUE(ini.updateFile());
    const auto second = makePage(fake);
    EXPECT_EQ(second->inputDevice(), "Mic A");
    EXPECT_EQ(second->form().cbInputDevice->currentText(), "Mic A");
}

// ---- Conversations over wss

class MicrophonePage_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        adminTestApp();
        vms_common::logger::Logger::instance().addSink(log);
        ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options restOptions;
        restOptions.certificate = certificates.file("server.pem");
        restOptions.key = certificates.file("server.key");
        rest = std::make_unique<vexor::test::HttpStandin>(restOptions);
        ASSERT_TRUE(rest->ok());
        ASSERT_TRUE(rest->script("/onvifaudio/v2/devices", 200, kMicrophoneDevices));
        startLoudspeaker();
        CurrentLogin::instance().update([](CurrentLogin::Record& login) {
            login.userName = "operator1";
            login.token = "t0ken";
            login.loginKind = 4;
        });
        ClientUnitOfWork::instance().connect("127.0.0.1", rest->port());
        pointAtLoudspeaker();
    }
    void TearDown() override
    {
        page.reset();
        vms_common::logger::Logger::instance().removeSink(log);
        ClientUnitOfWork::instance().reset();
        CurrentLogin::instance().reset();
    }

    void startLoudspeaker()
    {
        vexor::test::WsStandin::Options options;
        options.certificate = certificates.file("server.pem");
        options.key = certificates.file("server.key");
        options.binaryFile = certificates.file("messages.bin");
        loudspeaker = std::make_unique<vexor::test::WsStandin>(options);
        ASSERT_TRUE(loudspeaker->ok());
    }
    // The user server's endpoint names the loudspeaker stand-in's port with its host, as no port is added.
    void pointAtLoudspeaker()
    {
        const auto rest = ClientUnitOfWork::instance().getHttpInfo(ClientUnitOfWork::kHttpInfo);
        ClientUnitOfWork::instance().setHttpInfo(
            {"https", "127.0.0.1:" + std::to_string(loudspeaker->port()), rest.port}, ClientUnitOfWork::kHttpInfo);
    }
    void makePage()
    {
        auto capture = std::make_unique<FakeAudioCapture>();
        fake = capture.get();
        page = std::make_unique<SystemTabMicrophoneView>(nullptr, std::move(capture), settings.path() + "/");
        page->handshakeTimeout = 10s;  // a loaded machine
    }
    // Waits until the capture state was posted that many times.
    bool waitForStatuses(size_t count)
    {
        return microphoneWaitFor([&] { return posts.statuses.size() >= count; });
    }
    // The loudspeaker's next event line of that kind, while the UI thread goes on running its events.
    std::string heard(const std::string& prefix)
    {
        auto line = std::async(std::launch::async, [&] { return loudspeaker->waitFor(prefix, 20s); });
        const bool ready = QTest::qWaitFor([&] { return line.wait_for(0s) == std::future_status::ready; }, 30000);
        EXPECT_TRUE(ready);
        return line.get();
    }
    bool waitForIdle()
    {
        return microphoneWaitFor([&] { return page->deviceId().empty(); });
    }

    vexor::test::TempDir certificates;
    vexor::test::TempDir settings;
    vexor::test::TempDir keys;
    vexor::test::ScopedTestKeyFile keyFile{keys};
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> rest;
    std::unique_ptr<vexor::test::WsStandin> loudspeaker;
    MicrophonePosts posts;
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
    FakeAudioCapture* fake = nullptr;  // owned by the page
    std::unique_ptr<SystemTabMicrophoneView> page;
};

TEST_F(MicrophonePage_peer, AToneReadArrivesAsOneMulawMessageEqualToFfmpegs)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    makePage();
    page->setConversationActive(true, "a1");
    const std::string request = heard("REQUEST ");
    EXPECT_NE(request.find(R"("path": "/audio/devices/a1")"), std::string::npos) << request;
    EXPECT_NE(request.find(R"(["Authorization", "Bearer t0ken"])"), std::string::npos) << "the login's token";
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(posts.statuses[0], MicrophoneStatus(true, "Gate : 10.0.0.7"));
    EXPECT_EQ(page->description(), "Gate : 10.0.0.7");
    EXPECT_EQ(fake->startedDevice, "Mic A");

    // A second start with the same device changes nothing.
    page->setConversationActive(true, "a1");
    EXPECT_EQ(fake->starts, 1);

    const std::string pcm = microphonePageTone(8000, 1, 2048);
    ASSERT_EQ(pcm.size(), 4096U);
    fake->feed(pcm);
    EXPECT_EQ(heard("BINARY ").substr(0, 5), "2048 ");
    const std::vector<std::string> messages = loudspeaker->binaryMessages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0], microphonePageFfmpegMulaw(pcm, 8000, 1));

    page->setConversationActive(false, "");
    EXPECT_EQ(heard("CLOSED "), "1000");
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(posts.statuses[1], MicrophoneStatus(false, ""));
    EXPECT_EQ(page->description(), "");
    EXPECT_EQ(page->deviceId(), "");
    EXPECT_EQ(loudspeaker->binaryMessages().size(), 1U);
}

TEST_F(MicrophonePage_peer, StereoAt44100ArrivesConvertedToEightKilohertzMono)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    makePage();
    fake->deviceFormat = {44100, 2};
    page->setConversationActive(true, "a1");
    ASSERT_TRUE(waitForStatuses(1));
    const std::string pcm = microphonePageTone(44100, 2, 4410 * 2);  // 200 ms
    for (size_t offset = 0; offset < pcm.size(); offset += 4096) {  // one read of at most 4096 bytes each
        fake->feed(pcm.substr(offset, 4096));
    }
    const auto sentBytes = [&] {
        size_t total = 0;
        for (const std::string& message : loudspeaker->binaryMessages()) {
            total += message.size();
        }
        return total;
    };
    ASSERT_TRUE(microphoneWaitFor([&] { return sentBytes() > 1500; }));
    std::string sent;
    for (const std::string& message : loudspeaker->binaryMessages()) {
        EXPECT_LE(message.size(), 4096U / 4 * 8000 / 44100 + 8) << "a read gives one message at 8 kHz mono";
        sent += message;
    }
    const std::string expected = microphonePageFfmpegMulaw(pcm, 44100, 2);
    ASSERT_GT(sent.size(), 1500U);
    ASSERT_LE(sent.size(), expected.size());
    EXPECT_EQ(sent, expected.substr(0, sent.size()));
}

TEST_F(MicrophonePage_peer, AnotherDeviceStopsTheRunningConversationFirst)
{
    makePage();
    page->setConversationActive(true, "a1");
    EXPECT_NE(heard("REQUEST ").find("/audio/devices/a1"), std::string::npos);
    ASSERT_TRUE(waitForStatuses(1));

    page->setConversationActive(true, "b2");
    EXPECT_EQ(heard("CLOSED "), "1000") << "A's channel ends before B's opens";
    EXPECT_NE(heard("REQUEST ").find("/audio/devices/b2"), std::string::npos);
    ASSERT_TRUE(waitForStatuses(3));
    EXPECT_EQ(posts.statuses,
              (std::vector<MicrophoneStatus>{{true, "Gate : 10.0.0.7"}, {false, ""}, {true, "Hall : 10.0.0.8"}}));
    // A's end was posted as a step too, before B's connection; it ran and left B alone.
    EXPECT_EQ(page->deviceId(), "b2");
    EXPECT_TRUE(fake->active());
    fake->feed(microphonePageTone(8000, 1, 2048));
    EXPECT_EQ(heard("BINARY ").substr(0, 5), "2048 ");
}

TEST_F(MicrophonePage_peer, AnUnknownDeviceStillOpensItsChannelWithTheIdAsOnePathSegment)
{
    makePage();
    page->setConversationActive(true, "");
    EXPECT_EQ(page->deviceId(), "");
    EXPECT_TRUE(log->contains("needs the id of an ONVIF audio device")) << "no id, no conversation";
    page->setConversationActive(true, "zz/9?x");
    const std::string request = heard("REQUEST ");
    EXPECT_NE(request.find(R"("path": "/audio/devices/zz%2F9%3Fx")"), std::string::npos) << request;
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(posts.statuses[0], MicrophoneStatus(true, " : "));
}

// The lookup runs in the background: a user server that answers late holds neither the UI thread nor the
// conversation, which goes on after the time-out without the device's name.
TEST_F(MicrophonePage_peer, ALateLookupGivesWayToTheTimeOut)
{
    ASSERT_TRUE(rest->script("/onvifaudio/v2/devices", 200, kMicrophoneDevices, "{}", 3000));
    makePage();
    page->lookupTimeoutMs = 200;
    page->setConversationActive(true, "a1");
    EXPECT_EQ(page->deviceId(), "a1") << "the start returned at once";
    EXPECT_NE(heard("REQUEST ").find("/audio/devices/a1"), std::string::npos);
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(posts.statuses[0], MicrophoneStatus(true, " : "));
    EXPECT_TRUE(log->contains("the ONVIF audio devices did not arrive within 200 ms"));
    // The late answer fills the collection and changes nothing of the running conversation.
    ASSERT_TRUE(microphoneWaitFor([&] { return log->contains("cmd: reload onvifaudio"); }));
    EXPECT_EQ(page->description(), " : ");
    EXPECT_EQ(posts.statuses.size(), 1U);
}

// Choosing another input device while talking goes on capturing from the new device.
TEST_F(MicrophonePage_peer, ChoosingAnotherDeviceWhileTalkingCapturesFromIt)
{
    makePage();
    page->setConversationActive(true, "a1");
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(fake->startedDevice, "Mic A");
    page->form().cbInputDevice->setCurrentIndex(2);
    EXPECT_EQ(fake->startedDevice, "Mic B");
    EXPECT_EQ(fake->starts, 2);
    EXPECT_TRUE(fake->active());
    fake->feed(microphonePageTone(8000, 1, 2048));
    EXPECT_EQ(heard("BINARY ").substr(0, 5), "2048 ");
    QCoreApplication::processEvents();
    EXPECT_EQ(posts.statuses.size(), 1U) << "the indicator stays";
}

TEST_F(MicrophonePage_peer, AServerThatGoesAwayStopsTheCapture)
{
    makePage();
    page->setConversationActive(true, "a1");
    ASSERT_TRUE(waitForStatuses(1));
    loudspeaker.reset();
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(posts.statuses[1], MicrophoneStatus(false, ""));
    EXPECT_FALSE(fake->active());
    EXPECT_TRUE(waitForIdle());
}

TEST_F(MicrophonePage_peer, ACaptureErrorIsLoggedAndHidesTheIndicatorTheChannelStaysOpen)
{
    makePage();
    page->setConversationActive(true, "a1");
    ASSERT_TRUE(waitForStatuses(1));
    fake->fail(FakeAudioCapture::CaptureError::io);
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(posts.statuses[1], MicrophoneStatus(false, ""));
    EXPECT_TRUE(log->contains("An error occurred during read of audio device"));
    EXPECT_EQ(page->deviceId(), "a1") << "the channel stays until the next stop";
    page->setConversationActive(false, "");
    EXPECT_EQ(heard("CLOSED "), "1000");
    EXPECT_EQ(posts.statuses.size(), 2U) << "no second hide";
}

TEST_F(MicrophonePage_peer, AFormatTheConverterCannotTakeRefusesTheStart)
{
    makePage();
    fake->deviceFormat = {0, 1};
    page->setConversationActive(true, "a1");
    EXPECT_NE(heard("REQUEST "), "");
    EXPECT_TRUE(waitForIdle());
    EXPECT_EQ(heard("CLOSED "), "1000");
    EXPECT_FALSE(fake->active());
    EXPECT_TRUE(log->contains("cannot be converted"));
    QCoreApplication::processEvents();
    for (const MicrophoneStatus& status : posts.statuses) {
        EXPECT_FALSE(status.first) << "never shown as capturing";
    }
}

TEST_F(MicrophonePage_peer, AnUntrustedCertificateSendsNothing)
{
    vexor::test::TempDir other;
    ASSERT_TRUE(vexor::test::makeTestCertificates(other.path(), "IP:127.0.0.1,DNS:localhost"));
    // The page's clients trust only the other authority: the lookup fails too and the channel still ends
    // in the TLS handshake.
    vexor::test::ScopedEnv otherTrust("SSL_CERT_FILE", other.file("ca.pem").c_str());
    makePage();
    page->setConversationActive(true, "a1");
    EXPECT_TRUE(waitForIdle());
    EXPECT_TRUE(log->contains("ERROR on_ssl_handshake"));
    EXPECT_EQ(fake->starts, 0);
    EXPECT_TRUE(posts.statuses.empty());
    EXPECT_TRUE(loudspeaker->binaryMessages().empty());
    // The stand-in saw no upgrade: the TLS handshake ended first.
    EXPECT_EQ(loudspeaker->waitFor("REQUEST ", 100ms), "");
}

// Start, stop and destroy from the UI thread while the websocket thread reports states and errors.
TEST_F(MicrophonePage_peer, StartsStopsAndDestructionWhileTheChannelChangesState)
{
    for (int round = 0; round < 6; ++round) {
        makePage();
        page->setConversationActive(true, round % 2 == 0 ? "a1" : "b2");
        if (round % 3 == 0) {
            ASSERT_TRUE(microphoneWaitFor([&] { return fake->active(); })) << round;
            fake->feed(microphonePageTone(8000, 1, 2048));
        }
        if (round % 3 == 1) {
            page->setConversationActive(true, "a1");
            page->setConversationActive(false, "");
        }
        page.reset();  // steps still queued for it must do nothing
        QCoreApplication::processEvents();
    }
    makePage();
    page->setConversationActive(true, "a1");
    ASSERT_TRUE(microphoneWaitFor([&] { return fake->active(); }));
}

// ---- On screen

TEST(MicrophonePageScreen, InTheSystemPageInTheClientStyle)
{
    QApplication& app = adminTestApp();
    const QString css = adminStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    app.setStyleSheet(css);
    vexor::test::TempDir folder;
    SystemTabView system;
    auto* microphone = new SystemTabMicrophoneView(nullptr, std::make_unique<FakeAudioCapture>(), folder.path() + "/");
    system.microphoneLayout()->addWidget(microphone);
    system.resize(900, 600);
    system.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&system));
    const QImage shot = adminScreenshot(system, "microphone_page");
    const auto& form = microphone->form();
    const QColor text(0xbb, 0xbb, 0xbb);
    EXPECT_GT(adminCountPixels(shot, system, *form.label_2, form.label_2->rect(), text, 30), 10);
    EXPECT_GT(adminCountPixels(shot, system, *form.laInputDevice, form.laInputDevice->rect(), text, 30), 10);
    // The device box: the chosen device's text on the box's dark face, lit bottom edge.
    QComboBox& box = *form.cbInputDevice;
    EXPECT_GT(adminCountPixels(shot, system, box, box.rect(), text, 30), 10);
    EXPECT_GT(adminCountPixels(shot, system, box, box.rect(), QColor(0x30, 0x30, 0x30), 6), box.width() * 4);
    EXPECT_GT(adminCountPixels(shot, system, box, QRect(4, box.height() - 1, box.width() - 8, 1),
                               QColor(0x74, 0x74, 0x74), 12),
              box.width() / 2);
    EXPECT_EQ(adminCountPixels(shot, system, box, box.rect(), QColor(0xc2, 0xcd, 0x23), 20), 0) << "not focused";
    app.setStyleSheet(QString());
}

}  // namespace
