// What the pointer finds over the camera bars: the events of a nine-column window around it (its ends
// included), a menu when several items lie there, translated event texts, a video tag's five lines, the
// menu closing itself 2 s after it opened once the pointer is outside (clock injected); and the event's
// picture asked of the recording-server stand-in on 127.0.0.1, answered, silent or gone.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/server_link/client_test_support.h"
#include "tests/viewer/timeline_test_panel.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using namespace timeline_test;
using namespace std::chrono_literals;
using vms_common::kova_core_client::TimelineVideoTag;

constexpr uint64_t kTipServer = 4242;
constexpr int32_t kTipDay = static_cast<int32_t>(kJan15);

// W 600, scale 900, the playback moment 11:00:25 UTC, the camera recording since 10:00.
class TimelineTooltips : public ::testing::Test {
protected:
    TimelineTooltips()
    {
        panel.state.rangeStart = kJan15;
        panel.state.rangeEnd = kJan15 + 0.5;
        panel.state.currentDateTime = kJan15 + (11 * 3600 + 25) * kSecond;
        TimelineCameraRow& row = panel.addCamera(kTipServer, 5, "Gate", kJan15 + 10 / 24.0);
        row.kindShown["videotag"] = true;
        panel.makeDetail(600, 200);
        panel.detail->dataCache().setDataService(&feed.client);
        panel.detail->setUtcClock([this] { return utcNow; });
        // The pointer counts as resting at once: each hover here is one move and its rest.
        panel.detail->setHoverRestMs(0);
        panel.grab(label());  // the pixel table, and the days asked for
    }
    ~TimelineTooltips() override
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        while (QGuiApplication::overrideCursor() != nullptr) {
            QGuiApplication::restoreOverrideCursor();
        }
    }

    QWidget* label() const { return panel.detail->findChild<QWidget*>(QStringLiteral("cameraTime")); }
    // The left edge of pixmap column c in the table of the last paint.
    double leftEdge(int column) const { return panel.detail->pixelDateTime()(column, 1); }
    void deliverEvents(const std::vector<std::pair<double, std::string>>& events)
    {
        feed.deliver(kTipServer, 5, "Event", kTipDay, eventDay(events));
        panel.grab(label());
    }
    void hover(QPoint at)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The pointer itself goes there too: a window system's own move while the hover waits for the rest
        // (the pointer entering a window) then tells the same place.
        QCursor::setPos(label()->mapToGlobal(at));
        widgets_test::move(label(), at);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !panel.detail->hoverPending(); }, 5000));
    }
    // The entries the last hover listed (also when a single one went to the tooltip instead).
    QStringList entries() const
    {
        QStringList texts;
        for (const QAction* action : panel.detail->multiEventMenu().actions()) {
            texts << action->text();
        }
        return texts;
    }
    bool menuShown() const { return panel.detail->multiEventMenu().isVisible(); }

    TimelineTestPanel panel;
    TimelineDataFeed feed;
    double utcNow = kJan15 + 1;
};

TEST_F(TimelineTooltips, EventsAtBothEndsOfTheWindowAreListedAndOneColumnFurtherNot)
{
    // Pointer at x 300: from the left edge of column 496 to that of column 505.
    deliverEvents({{leftEdge(495), "Before"},
                   {leftEdge(496), "FirstInside"},
                   {leftEdge(505), "LastInside"},
                   {leftEdge(506), "After"}});
    hover(QPoint(300, 14));
    const QString listed = entries().join(QLatin1Char('|'));
    EXPECT_TRUE(listed.contains(QStringLiteral("FirstInside"))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("LastInside"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("Before"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("After"))) << listed.toStdString();
    EXPECT_TRUE(menuShown());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);

    // Above the event lane of the row (its thumbnail height, or no row at all): nothing.
    hover(QPoint(300, 60));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::OpenHandCursor);
}

TEST_F(TimelineTooltips, TwoEventsAtOneMomentOpenAMenuOfTwo)
{
    const double moment = leftEdge(450) + 10 * kSecond;
    deliverEvents({{moment, "Door open"}, {moment, "Door forced"}});
    hover(QPoint(250, 14));
    ASSERT_EQ(entries().size(), 2);
    EXPECT_TRUE(menuShown());
    EXPECT_EQ(panel.detail->multiEventMenu().objectName(), QStringLiteral("TimeLineMultiEventToolTip"));
    const QString local = QString::fromStdString(kova::TDateTime(moment).utcToLocal().toString(0));
    EXPECT_EQ(entries()[0], local + QStringLiteral(" Door open"));
    EXPECT_EQ(entries()[1], local + QStringLiteral(" Door forced"));
}

TEST_F(TimelineTooltips, AnEventAloneShowsItsTextAsStoredAndItsEntryTranslated)
{
    QTranslator catalogue;
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    ASSERT_TRUE(catalogue.load(QString::fromUtf8(binaryDir ? binaryDir : ".") +
                               QStringLiteral("/tests/translations/timeline_test_de.qm")));
    QCoreApplication::installTranslator(&catalogue);
    deliverEvents({{leftEdge(450) + 10 * kSecond, "Motion(Line 1)"}});
    hover(QPoint(250, 14));
    EXPECT_FALSE(menuShown());
    ASSERT_EQ(entries().size(), 1);
    EXPECT_TRUE(entries()[0].endsWith(QStringLiteral(" Bewegung(Linie 1)"))) << entries()[0].toStdString();
    // No server list: no picture, the text as the server sent it.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<br>Motion(Line 1)"));
    QCoreApplication::removeTranslator(&catalogue);
}

TEST_F(TimelineTooltips, MarkupInAnEventTextIsShownAsText)
{
    // The tooltip is rich text (the picture, the line break): a server's text must not add markup to it.
    deliverEvents({{leftEdge(450) + 10 * kSecond, "<img src='file:///etc/passwd'>Door"}});
    hover(QPoint(250, 14));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<br>&lt;img src='file:///etc/passwd'&gt;Door"));
}

TEST_F(TimelineTooltips, AVideoTagAloneShowsItsFiveLines)
{
    TimelineVideoTag tag;
    tag.id = 12;
    tag.start = leftEdge(440);
    tag.dateTime = leftEdge(445);
    tag.end = leftEdge(460);
    tag.title = "Delivery";
    tag.comment = "van at the gate";
    feed.deliver(kTipServer, 5, "videotag", kTipDay, videoTagDay({tag}));
    panel.grab(label());
    hover(QPoint(250, 14));
    const auto local = [](double t) { return QString::fromStdString(kova::TDateTime(t).utcToLocal().toString(0)); };
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Start:%1\r\nVideotag:%2\r\nEnd:%3\r\nTitle:Delivery\r\nComment:van at "
                                               "the gate")
                                    .arg(local(tag.start), local(tag.dateTime), local(tag.end)));
}

TEST_F(TimelineTooltips, TheMenuClosesAtTheFirstTickTwoSecondsAfterItOpenedWithThePointerOutside)
{
    const double moment = leftEdge(450) + 10 * kSecond;
    deliverEvents({{moment, "Door open"}, {moment, "Door forced"}});
    hover(QPoint(250, 14));
    ASSERT_TRUE(menuShown());
    const QRect menu = panel.detail->multiEventMenu().geometry();
    const double opened = utcNow;

    // Inside the menu it stays, however long.
    QCursor::setPos(menu.center());
    utcNow = opened + 10 * kSecond;
    panel.detail->menuTimerTimeout();
    EXPECT_TRUE(menuShown());
    // Outside, not before 2 s have passed since it opened.
    QCursor::setPos(menu.bottomRight() + QPoint(40, 40));
    utcNow = opened + 1.9 * kSecond;
    panel.detail->menuTimerTimeout();
    EXPECT_TRUE(menuShown());
    utcNow = opened + 2.1 * kSecond;
    panel.detail->menuTimerTimeout();
    EXPECT_FALSE(menuShown());
}

// The picture of an event, asked of the recording-server stand-in with the session's own request.
class TimelineTooltips_peer : public TimelineTooltips {
protected:
    void SetUp() override
    {
        link.state.uniqueId = std::to_string(kTipServer);
        link.state.cameras = {{5, "Gate", "10.0.0.5", false}};
        link.answerStartupRequests();
        session = vexor::test::makeLinkSession(server);
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupDeviceList);
        ASSERT_TRUE(posts.waitFor(3));
        ASSERT_EQ(session->ServerId(), kTipServer);
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(session.get());
        }
        panel.detail->setServers(&servers);
        deliverEvents({{leftEdge(450) + 10 * kSecond, "Door open"}});
    }
    void TearDown() override { session->Connection().Stop(); }

    // The image reply: one record holding a JPEG (frame type 0) of 320 x 180.
    static std::vector<uint8_t> jpegReply(double time)
    {
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        const std::string jpeg = jpegBytes(picture);
        std::string record(22, '\0');
        const int32_t type = 0;
        const auto size = static_cast<uint32_t>(jpeg.size());
        std::memcpy(&record[0], &time, 8);
        std::memcpy(&record[14], &type, 4);
        std::memcpy(&record[18], &size, 4);
        record += jpeg;
        vms_common::network::TNVPacket packet(0x40030119);
        packet.addField(0x4003011B, record.data(), static_cast<int32_t>(record.size()),
                        vms_common::network::NVKind::Field);
        return vexor::test::NvRecordingServer::packetBytes(packet);
    }
    // Milliseconds the hover took on the UI thread.
    long long timedHover(QPoint at)
    {
        const auto start = std::chrono::steady_clock::now();
        hover(at);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

    vexor::test::PostRecorder posts;
    vexor::test::NvRecordingServer server{vexor::test::linkServerOptions()};
    vexor::test::RecordingServerLink link{server};
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> session;
    vms_common::kova_core_client::TKovaServerList servers{false};
};

TEST_F(TimelineTooltips_peer, TheTooltipHoldsTheServersPictureAsJpegAndAsksForItOnce)
{
    server.on(0x40030118, {{jpegReply(leftEdge(450) + 10 * kSecond)}});
    hover(QPoint(250, 14));
    const QString tip = QToolTip::text();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("<img src='data:image/jpeg;base64,"))) << tip.left(80).toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("height='90' width='160'>"))) << tip.left(80).toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("<br>Door open")));
    // The picture decodes as the JPEG it says it is, 160 wide.
    const int start = tip.indexOf(QLatin1Char(',')) + 1;
    const QByteArray base64 = tip.mid(start, tip.indexOf(QLatin1Char('\''), start) - start).toLatin1();
    const QImage decoded = QImage::fromData(QByteArray::fromBase64(base64), "JPEG");
    EXPECT_EQ(decoded.width(), 160);

    // Moving on over the same event shows the same picture without asking again.
    hover(QPoint(251, 14));
    EXPECT_EQ(QToolTip::text(), tip);
    EXPECT_EQ(server.received(0x40030118).size(), 1u);
    // The request: the device and the event's moment.
    const auto sent = server.received(0x40030118);
    ASSERT_EQ(sent.size(), 1u);
    const auto packet = sent[0].packet();
    ASSERT_GE(packet.items().size(), 2u);
    int32_t device = 0;
    std::memcpy(&device, packet.items()[0].data, 4);
    EXPECT_EQ(device, 5);

    // Unmasked pictures are other pictures: asked for anew.
    panel.detail->setUnmaskedPictures(true);
    hover(QPoint(250, 14));
    EXPECT_TRUE(server.waitForPacketCount(0x40030118, 2, 5s));
}

// The hover waits for the picture only as long as the view's own time-out, then shows the text alone. What
// the session saw decides it, not wall-time margins that a busy machine overruns: the request reached the
// server, and the session gave up because nothing answered (not for another reason, and not because an
// answer came). The clock only shows that the wait was a real one and far from the session's default.
TEST_F(TimelineTooltips_peer, ASilentServerHoldsTheUiThreadNoLongerThanTheTimeOut)
{
    const int sessionDefaultMs = vms_common::kova_core_client::KovaServerImageRequest::Request().timeoutMs;
    ASSERT_LT(2 * TimelineCameraDetailView::kPictureTimeoutMs, sessionDefaultMs);
    const long long took = timedHover(QPoint(250, 14));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<br>Door open"));
    EXPECT_TRUE(server.waitForPacketCount(0x40030118, 1, 5s)) << "the picture was never asked for";
    EXPECT_EQ(session->ImageRequests().ErrorText(), "Server did not respond");
    // The wait cannot end before its deadline; with the session's default the UI thread would be held 5 s.
    EXPECT_GE(took, TimelineCameraDetailView::kPictureTimeoutMs - 50);
    EXPECT_LT(took, sessionDefaultMs);
}

TEST_F(TimelineTooltips_peer, ADisconnectedServerGivesTheTextOnly)
{
    session->Connection().Stop();
    hover(QPoint(250, 14));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<br>Door open"));
    EXPECT_TRUE(server.received(0x40030118).empty());
    // No request was begun, so the hover waited for no answer: one begun on the stopped link would end at its
    // deadline with this text.
    EXPECT_EQ(session->ImageRequests().ErrorText(), "");
}

}  // namespace
