// The search requests as the recording servers read them, typed in from the message definitions: the
// "getevents" XML of the events and licence-plate tabs (compared after xmllint's canonical form, so pugixml's
// empty-element style does not matter), its counted text field, the POS filter's 56 bytes and the intercom
// search's two times.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest/QTest>

#include <cstring>

#include "client/search/search_events_tab.h"
#include "client/search/search_intercom_tab.h"
#include "client/search/search_plavik_tab.h"
#include "client/search/search_pos_tab.h"
#include "common/model/analytics/messages/event_search_request.h"
#include "tests/search/search_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_events_form.h"
#include "ui_search_plavik_form.h"
#include "ui_search_pos_form.h"

namespace {

using namespace search_test;

// One hour apart on a summer day, so local time has no change between them. Several tests pass
// them in reverse order to see that the request still puts the earlier one first.
const kova::TDateTime kRequestEarly("2024-05-01 09:00:00");
const kova::TDateTime kRequestLate("2024-05-01 10:00:00");

// Selects the rows of the table whose item data (user role) is one of the texts, in the given order, as a
// Ctrl+click does.
void requestSelectByData(QTableWidget* table, const std::vector<QString>& wanted)
{
    // The selections below only add rows, so whatever was selected before would stay in the
    // request without this.
    table->clearSelection();
    for (const QString& text : wanted) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->data(Qt::UserRole).toString() == text) {
                // Select without Clear keeps the rows already taken; Rows widens the one index to
                // its whole row.
                table->selectionModel()->select(table->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }
}

// The same selection by the text shown in the first column, used for the device tables. If several
// rows show the same text, all of them are selected; a text that no row shows is passed over
// silently.
void requestSelectByText(QTableWidget* table, const std::vector<QString>& wanted)
{
    table->clearSelection();
    for (const QString& text : wanted) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == text) {
                table->selectionModel()->select(table->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }
}

// gtest builds this fixture anew for every test, so each one starts with an empty capture. The
// tests drive a tab's form, call buildAndSendSearch() and then read what the capture's sender was
// given.
class SearchRequests : public ::testing::Test, public widgets_test::WithApp {
protected:
    // The forms show local time: a zone with daylight saving, the range outside its changes.
    widgets_test::ScopedTimeZone zone{"Europe/Amsterdam"};
    RequestCapture capture;

    // The XML of the request's counted text field, with the command and the length prefix checked.
    std::string requestXml(const SentRequest& sent)
    {
        // EXPECT and not ASSERT: the function returns a string, and gtest's fatal assertions need
        // a void one.
        EXPECT_EQ(sent.command, 0x400300D4u);
        EXPECT_EQ(sent.parsed->items().size(), 1u);
        return countedText(*sent.parsed);
    }

    // Compares two documents in canonical form and prints the raw one on a mismatch. It has to
    // stay void, since GTEST_SKIP returns from the function it stands in; the calling test then
    // goes on after the call, which is why the tests make it their last step.
    void expectSameXml(const std::string& actual, const std::string& expected)
    {
        bool skipped = false;
        const std::string left = canonicalXml(actual, &skipped);
        if (skipped) {
            GTEST_SKIP() << "xmllint is missing";
        }
        // The first call has already told whether xmllint is there, so this one does not ask
        // again.
        EXPECT_EQ(left, canonicalXml(expected, nullptr)) << actual;
    }
};

// Covers every section filled at once. The devices come out ordered by server and not as selected:
// Gate (server 7, id 2) is picked first, yet Yard (server 3, id 5) is written before it.
TEST_F(SearchRequests, EventsTabWritesTheGetEventsDocument)
{
    CtrlSearchEvents tab;
    tab.setRequestSender(capture.sender());
    auto cameras = cameraList({{7, 2, "Gate", "North"}, {3, 5, "Yard", "North"}, {7, 9, "Hall", "South"}});
    tab.form()->setDeviceList(cameras.get());
    tab.refreshEventTypes();
    // The range is set with the fields' signals blocked: the later time first stays as it is.
    tab.setDateTimeRange(kRequestLate, kRequestEarly);
    requestSelectByData(tab.form()->widgets()->lvSignals, {"Motion", "GenericEvent"});
    requestSelectByText(tab.form()->widgets()->lvDevices, {"Gate", "Yard"});
    // Each line becomes one value, with both kinds of quotes taken out: "gate 'north'" in double
    // quotes gives gate north. The break after "third" adds no empty value, and the markup
    // characters must arrive escaped.
    tab.form()->widgets()->meEventText->setPlainText(QString::fromUtf8("\"gate 'north'\"\r\nbarrier <&> 2\nthird\n"));

    ASSERT_TRUE(tab.buildAndSendSearch());
    // Fatal, because the next lines index the first request.
    ASSERT_EQ(capture.requests.size(), 1u);
    EXPECT_EQ(capture.requests[0].serverId, 0u);
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<getevents>\n"
                                 "\t<timestamps>\n"
                                 "\t\t<start>2024-05-01 09:00:00.000</start>\n"
                                 "\t\t<end>2024-05-01 10:00:00.000</end>\n"
                                 "\t</timestamps>\n"
                                 "\t<eventtext>\n"
                                 "\t\t<value>gate north</value>\n"
                                 "\t\t<value>barrier &lt;&amp;&gt; 2</value>\n"
                                 "\t\t<value>third</value>\n"
                                 "\t</eventtext>\n"
                                 "\t<signals>\n"
                                 "\t\t<signal>\n"
                                 "\t\t\t<name>Motion</name>\n"
                                 "\t\t</signal>\n"
                                 "\t\t<signal>\n"
                                 "\t\t\t<name>GenericEvent</name>\n"
                                 "\t\t</signal>\n"
                                 "\t</signals>\n"
                                 "\t<devices>\n"
                                 "\t\t<device>\n"
                                 "\t\t\t<id>5</id>\n"
                                 "\t\t\t<serverid>3</serverid>\n"
                                 "\t\t</device>\n"
                                 "\t\t<device>\n"
                                 "\t\t\t<id>2</id>\n"
                                 "\t\t\t<serverid>7</serverid>\n"
                                 "\t\t</device>\n"
                                 "\t</devices>\n"
                                 "</getevents>\n";
    expectSameXml(requestXml(capture.requests[0]), expected);
}

// With no choice made, the search is still sent and all three sections stay in the document as
// empty elements.
TEST_F(SearchRequests, EventsTabWithNothingChosenStillAsksWithEmptySections)
{
    CtrlSearchEvents tab;
    tab.setRequestSender(capture.sender());
    tab.setDateTimeRange(kRequestEarly, kRequestLate);
    tab.form()->widgets()->lvSignals->clearSelection();
    // Only quotes, blanks and line breaks: no value at all.
    tab.form()->widgets()->meEventText->setPlainText(QString::fromUtf8(" \"' \r\n\n"));

    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    expectSameXml(requestXml(capture.requests[0]),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<getevents>\n\t<timestamps>\n"
                  "\t\t<start>2024-05-01 09:00:00.000</start>\n\t\t<end>2024-05-01 10:00:00.000</end>\n"
                  "\t</timestamps>\n\t<eventtext />\n\t<signals />\n\t<devices />\n</getevents>\n");
}

TEST_F(SearchRequests, PlateTabWithoutFiltersSendsZeroTimesAndNoDevices)
{
    CtrlSearchPlavik tab;
    tab.setRequestSender(capture.sender());
    auto cameras = cameraList({{5, 1, "Lane 1"}, {2, 4, "Lane 2"}});
    tab.form()->setDeviceList(cameras.get());
    // With the device filter off, the document has no devices element at all, unlike the events
    // tab, which writes an empty one.
    tab.form()->widgets()->cxDevices->setChecked(false);
    // Shows the clean-up of a typed plate: outer blanks and the hyphen go, letters become capitals
    // and the inner blank stays, so the value is "AB12 CD".
    tab.form()->widgets()->edLicensePlate->setText(QStringLiteral(" ab-12 cd "));

    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    EXPECT_EQ(capture.requests[0].serverId, 0u);
    // 1899-12-30 is how a day count of 0 reads as a date; both times carry it when the time filter
    // is off.
    std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<getevents>\n\t<timestamps>\n"
                           "\t\t<start>1899-12-30 00:00:00.000</start>\n\t\t<end>1899-12-30 00:00:00.000</end>\n"
                           "\t</timestamps>\n\t<eventtext>\n\t\t<value>AB12 CD</value>\n\t</eventtext>\n\t<signals>\n";
    // The six signal names are sent in this order although the test chooses none.
    for (const char* name : {"LicensePlateFound", "LicensePlateNotRead", "LicensePlateNotFound", "LicensePlateMatch",
                             "PlavikLicensePlateFound", "PlavikMatch"}) {
        expected += std::string("\t\t<signal>\n\t\t\t<name>") + name + "</name>\n\t\t</signal>\n";
    }
    expected += "\t</signals>\n</getevents>\n";
    expectSameXml(requestXml(capture.requests[0]), expected);
}

TEST_F(SearchRequests, PlateTabWithTimeAndDevicesExchangesTimesAndSortsByServer)
{
    CtrlSearchPlavik tab;
    tab.setRequestSender(capture.sender());
    auto cameras = cameraList({{5, 1, "Lane 1"}, {2, 4, "Lane 2"}, {9, 3, "Lane 3"}});
    tab.form()->setDeviceList(cameras.get());
    // click() emits clicked as a user's press does; setChecked() would only emit toggled.
    tab.form()->widgets()->cxStartDateTime->click();
    tab.setDateTimeRange(kRequestLate, kRequestEarly);
    requestSelectByText(tab.form()->widgets()->lvDevices, {"Lane 1", "Lane 2"});

    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    const std::string xml = requestXml(capture.requests[0]);
    bool skipped = false;
    const std::string canonical = canonicalXml(xml, &skipped);
    if (skipped) {
        GTEST_SKIP() << "xmllint is missing";
    }
    EXPECT_NE(canonical.find("<start>2024-05-01 09:00:00.000</start>"), std::string::npos) << xml;
    EXPECT_NE(canonical.find("<end>2024-05-01 10:00:00.000</end>"), std::string::npos) << xml;
    // Canonical XML writes an empty element as a start and an end tag, so the short form could not
    // be found here.
    EXPECT_NE(canonical.find("<eventtext></eventtext>"), std::string::npos) << xml;
    // Lane 2 (server 2, id 4) comes before Lane 1 (server 5, id 1), and the unselected Lane 3 is
    // absent. Canonical form keeps the white space between elements, so the tabs and line breaks
    // have to match as well.
    const std::string devices =
        "<devices>\n\t\t<device>\n\t\t\t<id>4</id>\n\t\t\t<serverid>2</serverid>\n\t\t</device>\n"
        "\t\t<device>\n\t\t\t<id>1</id>\n\t\t\t<serverid>5</serverid>\n\t\t</device>\n\t</devices>";
    EXPECT_NE(canonical.find(devices), std::string::npos) << xml;
}

TEST_F(SearchRequests, CountedTextFieldHoldsTheDocumentsLength)
{
    TNVPacket packet(0);
    vms_common::kova_core::EventSearchRequest request(&packet);
    request.eventText = "x";
    request.build();
    packet.finish();
    const std::string xml = request.documentText();
    // Command item: descriptor, command id; then the field: descriptor, id, the length word and the text.
    const auto* bytes = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    // Six words from byte 20 on. The first, the command item's own descriptor, is not checked.
    uint32_t words[6] = {};
    std::memcpy(words, bytes + 20, sizeof words);
    EXPECT_EQ(words[1], 0x400300D4u);
    // The descriptor holds 2 in its top four bits and below them the words that follow: one for
    // the id, then the length word and the text rounded up to whole words. A text of 10 bytes
    // would give 1 + (4 + 10 + 3) / 4 = 5.
    EXPECT_EQ(words[2], (2u << 28) | static_cast<uint32_t>(1 + (4 + xml.size() + 3) / 4));
    EXPECT_EQ(words[3], 0x40110014u);
    // The length counts the text alone, without the padding.
    EXPECT_EQ(words[4], static_cast<uint32_t>(xml.size()));
    // The text starts after five words of 4 bytes, at byte 40.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 20 + 20, xml.size()), xml);
}

TEST_F(SearchRequests, ControlCharactersAndBrokenUtf8NeverReachTheDocument)
{
    TNVPacket packet(0);
    vms_common::kova_core::EventSearchRequest request(&packet);
    // The pieces are split because b and c are hex digits and would be drawn into the escape
    // before them. They make 14 bytes; the length of 15 takes in the literal's closing zero as one
    // more control character. Of the rest only \xc3\xa4 is valid: \xff never occurs in UTF-8,
    // \xed\xa0\x80 encodes a surrogate and \xef\xbf\xbe is U+FFFE, which XML does not allow.
    request.eventText = std::string("a\x01"
                                    "b\x1f\xc3\xa4\xff\xed\xa0\x80"
                                    "c\xef\xbf\xbe",
                                    15);
    request.signalNames = {std::string("Mo\x02tion")};
    const std::string xml = request.documentText();
    bool skipped = false;
    const std::string canonical = canonicalXml(xml, &skipped);
    if (skipped) {
        GTEST_SKIP() << "xmllint is missing";
    }
    EXPECT_NE(canonical.find("<value>ab\xc3\xa4"
                             "c</value>"),
              std::string::npos)
        << canonical;
    EXPECT_NE(canonical.find("<name>Motion</name>"), std::string::npos) << canonical;
}

TEST_F(SearchRequests, PosFilterOfAFreshTab)
{
    CtrlSearchPOS tab;
    tab.setRequestSender(capture.sender());
    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    EXPECT_EQ(capture.requests[0].command, 0x400300F6u);
    EXPECT_EQ(capture.requests[0].serverId, 0u);
    // The bytes in memory order, packed without gaps: the 8-byte ticket starts at byte 44. "Any"
    // is written as all ones for the token but as zero for the ticket.
    EXPECT_EQ(hex(fieldBytes(*capture.requests[0].parsed, 0x4001003F)),
              "0000000000000000"  // start
              "0000000000000000"  // end
              "00000000"  // pump
              "00000000"  // kind
              "ffffffff"  // reserved
              "00000000"  // code
              "00000000"  // reserved
              "00000000"  // reserved
              "ffffffff"  // filling token: any
              "0000000000000000"  // ticket: any
              "00000000");  // reserved
}

TEST_F(SearchRequests, PosFilterOfFillingEndedPumpTokenAndTicket)
{
    CtrlSearchPOS tab;
    tab.setRequestSender(capture.sender());
    Ui_foKovaSearchPOS* ui = tab.form()->widgets();
    ui->cxEventType->click();
    ui->cbEventType->setCurrentIndex(3);
    // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it itself.
    emit ui->cbEventType->activated(3);
    ui->sePump->setValue(7);
    ui->cxPump->click();
    ui->cxFillingToken->click();
    // Typed key by key, so the field treats the text as an operator's input; setText() would pass
    // by a validator. The leading blanks do not change the number sent.
    QTest::keyClicks(ui->edFillingToken, QStringLiteral("  42"));
    ui->cxTicket->click();
    QTest::keyClicks(ui->edTicket, QStringLiteral("123"));

    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    // Numbers are little-endian: 42 is 0x2a and 123 is 0x7b, each with its low byte first.
    EXPECT_EQ(hex(fieldBytes(*capture.requests[0].parsed, 0x4001003F)),
              "0000000000000000"
              "0000000000000000"
              "07000000"  // pump 7
              "01000000"  // kind 1
              "ffffffff"
              "02000000"  // code 2: FillingEnded
              "00000000"
              "00000000"
              "2a000000"  // token 42
              "7b00000000000000"  // ticket 123
              "00000000");
}

TEST_F(SearchRequests, IntercomSearchSendsTheEarlierTimeFirst)
{
    CtrlSearchIntercom tab;
    tab.setRequestSender(capture.sender());
    tab.setDateTimeRange(kRequestLate, kRequestEarly);
    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    const SentRequest& sent = capture.requests[0];
    EXPECT_EQ(sent.command, 0x4003010Cu);
    // No server chosen: every server.
    EXPECT_EQ(sent.serverId, 0u);
    const std::vector<vms_common::network::NVItem>& items = sent.parsed->items();
    ASSERT_EQ(items.size(), 2u);
    double times[2] = {};
    // Both times travel under the same id, so only their order tells the start from the end.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(items[i].id, 0x40010002u);
        // Fatal, so that the copy below reads exactly the 8 bytes of a double.
        ASSERT_EQ(items[i].size, 8);
        std::memcpy(&times[i], items[i].data, 8);
    }
    // The values are days, so the tolerance of 1e-9 is about 86 microseconds.
    EXPECT_NEAR(times[0], kRequestEarly.value(), 1e-9);
    EXPECT_NEAR(times[1], kRequestLate.value(), 1e-9);
}

// Three ways to fail: no sender set, a sender that answers false, and a tab after detach().
TEST_F(SearchRequests, WithoutASenderNothingIsSent)
{
    CtrlSearchIntercom intercom;
    EXPECT_FALSE(intercom.buildAndSendSearch());
    CtrlSearchPOS pos;
    pos.setRequestSender(capture.sender(false));
    EXPECT_FALSE(pos.buildAndSendSearch());
    pos.detach();
    EXPECT_FALSE(pos.buildAndSendSearch());
    // The one request is the POS tab's first try: the capture records it although its sender
    // answers false, and the try after detach() adds nothing.
    EXPECT_EQ(capture.requests.size(), 1u);
}

}  // namespace
