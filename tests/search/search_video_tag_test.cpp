// The video-tag list, offscreen: title, status and strict time filters over one table, the current row kept
// when the tags are replaced, release and edit only with the operator's functions, the edit dialog's texts
// and what Save reports, the one- and four-panel pages, and a picture of the list with its filters set.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/search/tags/search_video_tag_layout.h"
#include "client/widgets/pickers/date_time_range_picker.h"
#include "client/widgets/pickers/multi_select_combo_box.h"
#include "common/media/tags/video_tag.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/screen_walk/screen_walk.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_tagged_video_form.h"
#include "ui_search_video_tag_layout.h"

namespace {

using vms_common::kova_storage::VideoTag;

// Without the last two arguments a tag belongs to server 7 and device 3, which the fixture's
// lookup turns into "Recorder 7" and "Camera 3". The event time is set equal to the start.
std::shared_ptr<VideoTag> videoTag(uint64_t id, const std::string& title, int status, const char* start,
                                   const char* end, uint64_t serverId = 7, int32_t deviceId = 3)
{
    auto tag = std::make_shared<VideoTag>();
    tag->id = id;
    tag->title = title;
    tag->comment = "comment " + std::to_string(id);
    tag->status = status;
    tag->serverId = serverId;
    tag->deviceId = deviceId;
    tag->setStartTime(kova::TDateTime(std::string(start)));
    tag->setEventTime(kova::TDateTime(std::string(start)));
    tag->setEndTime(kova::TDateTime(std::string(end)));
    return tag;
}

class SearchVideoTags : public ::testing::Test, public widgets_test::WithApp {
protected:
    SearchVideoTags()
    {
        // Answers from the ids alone, without any server, and is installed before the first tags
        // so that it is there whenever the list asks for names.
        list.onDeviceInfo = [](uint64_t serverId, int32_t deviceId) {
            return VideoTagDeviceNames{serverId, "Recorder " + std::to_string(serverId), deviceId,
                                       "Camera " + std::to_string(deviceId)};
        };
        list.connectSignals();
        rights(true, true);
        // Chosen so that the filters overlap without matching: "abc" in either case fits tags 1
        // and 3, status 2 fits tags 2 and 3, and only tag 3 has both. The tags start an hour apart
        // in the order of their ids and last ten minutes each, so row n holds tag n + 1 while
        // nothing is filtered.
        tags = {videoTag(1, "ABC gate", 1, "2024-05-01 09:00:00", "2024-05-01 09:10:00"),
                videoTag(2, "yard", 2, "2024-05-01 10:00:00", "2024-05-01 10:10:00"),
                videoTag(3, "abc hall", 2, "2024-05-01 11:00:00", "2024-05-01 11:10:00"),
                videoTag(4, "dock", 1, "2024-05-01 12:00:00", "2024-05-01 12:10:00"),
                videoTag(5, "roof", 0, "2024-05-01 13:00:00", "2024-05-01 13:10:00")};
        list.setVideoTags(tags);
    }

    // Only replaces the settings and does not ask the list to refresh its buttons, so a test that
    // changes the rights selects a row afterwards before it looks at them.
    void rights(bool release, bool update)
    {
        auto granted = std::make_shared<vms_common::kova_core_client::OperatorRights>("", "", 0);
        granted->deleteVideoTag = release;
        granted->updateVideoTag = update;
        list.settings = granted;
    }

    Ui_VideoTagLayout* ui() { return list.widgets(); }
    // The ids of the rows left by the filters. Column 0 carries the tag itself under the edit
    // role. A set is returned, so the order of the rows is not checked by its users.
    std::set<uint64_t> shown()
    {
        std::set<uint64_t> ids;
        for (int row = 0; row < list.proxy().rowCount(); ++row) {
            ids.insert(list.proxy().index(row, 0).data(Qt::EditRole).value<std::shared_ptr<VideoTag>>()->id);
        }
        return ids;
    }

    // Declared before the list, so the zone is set before the widget is built and put back only
    // after it is gone. Time texts then do not depend on the machine's own zone.
    widgets_test::ScopedTimeZone zone{"UTC"};
    VideoTagLayoutWidget list;
    std::vector<std::shared_ptr<VideoTag>> tags;
};

TEST_F(SearchVideoTags, StatusFilterItemsAndTheirTexts)
{
    ASSERT_EQ(ui()->cbStatusFilter->count(), 3);
    EXPECT_EQ(ui()->cbStatusFilter->itemText(0), QStringLiteral("No Filter"));
    EXPECT_EQ(ui()->cbStatusFilter->itemText(2), QStringLiteral("InActive"));
    // The item's data differs from its shown text in one letter's case. The data has the spelling
    // a tag's status is shown with, as in the edit dialog's "Inactive".
    EXPECT_EQ(ui()->cbStatusFilter->itemData(2).toString(), QStringLiteral("Inactive"));
    EXPECT_EQ(ui()->btDateTimeFilter->text(), QStringLiteral("Start & end time"));
    EXPECT_EQ(ui()->twVideoTag->horizontalHeader()->objectName(), QStringLiteral("VideoTagTableHeader"));
}

TEST_F(SearchVideoTags, TitleStatusAndStrictTimeFiltersWorkAsOneTable)
{
    // Tag 5, whose status is 0, is shown as well while no status is chosen.
    EXPECT_EQ(shown(), (std::set<uint64_t>{1, 2, 3, 4, 5}));
    ui()->cbStatusFilter->setCurrentIndex(2);  // "InActive"
    EXPECT_EQ(shown(), (std::set<uint64_t>{2, 3}));
    // The filters add up: "yard" is inactive but lacks the text, and "ABC gate" has it but is
    // active, so only tag 3 passes both.
    ui()->leTitleFilter->setText(QStringLiteral("abc"));
    EXPECT_EQ(shown(), (std::set<uint64_t>{3}));
    // With the status filter off, "ABC gate" comes back, which shows that the title is matched
    // without regard to case.
    ui()->cbStatusFilter->setCurrentIndex(0);  // "No Filter"
    EXPECT_EQ(shown(), (std::set<uint64_t>{1, 3}));
    // Emptied so that the time range is tested by itself.
    ui()->leTitleFilter->clear();

    // Strictly inside at both ends: tag 2 starts exactly at the start, tag 4 ends exactly at the end.
    list.setTimeRange(kova::TDateTime(std::string("2024-05-01 10:00:00")),
                      kova::TDateTime(std::string("2024-05-01 12:10:00")));
    EXPECT_EQ(shown(), (std::set<uint64_t>{3}));
    // The button doubles as the display of the range, one end per line, and returns to its own
    // caption when the range is cleared.
    EXPECT_EQ(ui()->btDateTimeFilter->text(), QStringLiteral("2024-05-01 10:00:00.000\n2024-05-01 12:10:00.000"));
    list.clearTimeRange();
    EXPECT_EQ(ui()->btDateTimeFilter->text(), QStringLiteral("Start & end time"));
    EXPECT_EQ(shown(), (std::set<uint64_t>{1, 2, 3, 4, 5}));
}

TEST_F(SearchVideoTags, PickedRangeIsAppliedAndACancelledOneChangesNothing)
{
    // The cast is to a reference, so opening any other kind of dialog throws and fails the test.
    // Returning 1 stands for an accepted dialog, 0 for a cancelled one.
    list.runDialog = [](QDialog& dialog) {
        auto& picker = dynamic_cast<DateTimeRangePicker&>(dialog);
        picker.setStart(kova::TDateTime(std::string("2024-05-01 08:00:00")));
        picker.setEnd(kova::TDateTime(std::string("2024-05-01 11:30:00")));
        return 1;
    };
    list.pickTimeRange();
    // Tag 3 ends at 11:10, before the limit of 11:30; tag 4 starts at 12:00 and falls out.
    EXPECT_EQ(shown(), (std::set<uint64_t>{1, 2, 3}));
    // Cancelling must leave the earlier range in force: dropping it would bring tags 4 and 5 back.
    list.runDialog = [](QDialog&) { return 0; };
    list.pickTimeRange();
    EXPECT_EQ(shown(), (std::set<uint64_t>{1, 2, 3}));
}

TEST_F(SearchVideoTags, ReplacingTheTagsKeepsTheCurrentRowWithinTheNewOnes)
{
    list.selectRow(4);
    ASSERT_EQ(list.currentRow(), 4);
    // Row 4 no longer exists among four tags, so the current row moves to the last one, 3, and the
    // release button stays usable because a row is still selected.
    list.setVideoTags({tags[0], tags[1], tags[2], tags[3]});
    EXPECT_EQ(list.currentRow(), 3);
    EXPECT_TRUE(ui()->pbReleaseVideoTag->isEnabled());

    // A new list has no earlier row to keep, so its first tags leave it without a selection. It is
    // also given no settings, so selecting a row has to work without any rights.
    VideoTagLayoutWidget fresh;
    fresh.onDeviceInfo = list.onDeviceInfo;
    fresh.connectSignals();
    fresh.setVideoTags(tags);
    EXPECT_EQ(fresh.currentRow(), -1);
    EXPECT_FALSE(fresh.getSelectedVideoTag());
    // A negative row selects the last one.
    fresh.selectRow(-1);
    // With five tags, -1 ends on row 4.
    EXPECT_EQ(fresh.currentRow(), 4);
}

// Before its first tags the panel shows none of its form's sample texts ("laTaggedStorageStatus").
TEST_F(SearchVideoTags, AFreshPanelShowsNoSampleTexts)
{
    // The fixture's own list already has its tags, so an untouched one is needed here.
    VideoTagLayoutWidget fresh;
    const QList<QLabel*> labels = fresh.findChildren<QLabel*>();
    // Without this the loop below would pass on an empty list of labels.
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels) {
        EXPECT_FALSE(vexor::test::looksLikePlaceholder(label->text()))
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
}

// One combination of the two functions an operator may hold; they are granted independently of
// each other.
struct VideoTagRightsCase {
    bool release;
    bool update;
};

class SearchVideoTagsRights : public SearchVideoTags, public ::testing::WithParamInterface<VideoTagRightsCase> {};

TEST_P(SearchVideoTagsRights, ReleaseAndEditFollowTheOperatorsFunctions)
{
    // Set before the row is selected, since it is the selection that brings the buttons in line
    // with the rights.
    rights(GetParam().release, GetParam().update);
    int dialogs = 0;
    list.runDialog = [&](QDialog&) {
        ++dialogs;
        return 0;
    };
    list.selectRow(1);
    EXPECT_EQ(ui()->pbReleaseVideoTag->isEnabled(), GetParam().release);
    EXPECT_EQ(ui()->pbUpdate->isEnabled(), GetParam().update);
    // A double click opens the dialog only with "UpdateVideoTag".
    emit ui()->twVideoTag->doubleClicked(ui()->twVideoTag->currentIndex());
    // The signal is emitted by hand, so the disabled button cannot be what keeps the dialog
    // closed: the right itself is checked on this path. The dialog returns 0, so nothing is saved.
    EXPECT_EQ(dialogs, GetParam().update ? 1 : 0);
}

// All four combinations are run; the two mixed ones would fail if a button followed the other
// button's function.
INSTANTIATE_TEST_SUITE_P(Functions, SearchVideoTagsRights,
                         ::testing::Values(VideoTagRightsCase{false, false}, VideoTagRightsCase{true, false},
                                           VideoTagRightsCase{false, true}, VideoTagRightsCase{true, true}));

TEST_F(SearchVideoTags, EditDialogShowsTheTagAndSaveReportsItsTexts)
{
    // Stays empty unless the callback runs, which is how the Close case below is told from a Save.
    std::vector<std::string> reported;
    list.onUpdateVideoTag = [&](const std::string& title, const std::string& comment) { reported = {title, comment}; };
    // Sorted by time: row 1 is tag 2.
    list.selectRow(1);
    // Compares the pointers: the list hands back the same tag object it was given, not a copy with
    // equal values.
    ASSERT_EQ(list.getSelectedVideoTag(), tags[1]);
    // Runs inside the click on the update button, so the dialog is checked as the list filled it,
    // before any text is changed.
    list.runDialog = [&](QDialog& dialog) {
        auto& edit = dynamic_cast<TfoTaggedVideoList&>(dialog);
        Ui_foTaggedVideoList* form = edit.widgets();
        EXPECT_TRUE(edit.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(form->leTitle->text(), QStringLiteral("yard"));
        EXPECT_EQ(form->meComment->toPlainText(), QStringLiteral("comment 2"));
        EXPECT_EQ(form->laStartValue->text().toStdString(), tags[1]->startText);
        EXPECT_EQ(form->laEndValue->text().toStdString(), tags[1]->endText);
        EXPECT_EQ(form->laStatusValue->text(), QStringLiteral("Inactive"));
        EXPECT_EQ(form->laServerIdValue->text(), QStringLiteral("7"));
        EXPECT_EQ(form->laServerNameValue->text(), QStringLiteral("Recorder 7"));
        EXPECT_EQ(form->laDeviceIdValue->text(), QStringLiteral("3"));
        EXPECT_EQ(form->laDeviceNameValue->text(), QStringLiteral("Camera 3"));
        // Only the title is changed; the comment must then be reported as it was, not left out or
        // emptied.
        form->leTitle->setText(QStringLiteral("yard east"));
        form->btSave->click();
        return dialog.result();
    };
    ui()->pbUpdate->click();
    EXPECT_EQ(reported, (std::vector<std::string>{"yard east", "comment 2"}));

    // Close reports nothing; Save with unchanged texts still reports them.
    reported.clear();
    // Close returns through the same path as Save, so the dialog's result alone keeps the callback
    // from running.
    list.runDialog = [](QDialog& dialog) {
        dynamic_cast<TfoTaggedVideoList&>(dialog).widgets()->btClose->click();
        return dialog.result();
    };
    ui()->pbUpdate->click();
    EXPECT_TRUE(reported.empty());
    list.runDialog = [](QDialog& dialog) {
        dynamic_cast<TfoTaggedVideoList&>(dialog).widgets()->btSave->click();
        return dialog.result();
    };
    ui()->pbUpdate->click();
    // The title is "yard" again although "yard east" was saved before: the list only reports the
    // texts and leaves the tag alone, and the callback in this test does not change it either.
    EXPECT_EQ(reported, (std::vector<std::string>{"yard", "comment 2"}));
}

// One row of the form: the caption's object name, class and text, the same for the value beside
// it, and how many columns the value covers. The value's text is compared only where the value is
// a label.
struct TaggedVideoRow {
    const char* label;
    const char* labelClass;
    const char* labelText;
    const char* value;
    const char* valueClass;
    const char* valueText;
    int span;
};

// Marks every text it translates with its context, so a test sees which texts go through which context.
class TaggedVideoMarkingTranslator : public QTranslator {
public:
    // A translator with no file loaded reports itself empty; this one does have texts to give, so
    // it says otherwise.
    bool isEmpty() const override { return false; }
    // "Close" in the context foTaggedVideoList becomes "[foTaggedVideoList]Close", while a text
    // that is set without translation stays bare.
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        return QStringLiteral("[%1]%2").arg(QLatin1String(context), QString::fromUtf8(source));
    }
};

// The tag dialog's form: its rows in order with their kinds, texts and spans, the frames around them, the
// button row, and which texts are translated in the form's context.
TEST_F(SearchVideoTags, EditDialogFormHasItsRowsInOrder)
{
    // Taken straight after construction, so the value labels still carry the form's own sample
    // texts; init() replaces them further down.
    TfoTaggedVideoList dialog;
    Ui_foTaggedVideoList* form = dialog.widgets();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tagged video"));
    EXPECT_EQ(dialog.size(), QSize(580, 483));
    EXPECT_TRUE(dialog.styleSheet().isEmpty());
    EXPECT_EQ(form->laTitleBar->metaObject()->className(), std::string("QCustomLabel"));
    EXPECT_EQ(form->laTitleBar->text(), QStringLiteral("Tagged video"));
    EXPECT_EQ(form->laTitleBar->minimumHeight(), 30);
    EXPECT_EQ(form->laTitleBar->alignment(), Qt::AlignCenter);
    // The position in this list is also the expected row in the grid, so a new row has to be
    // entered at its place.
    const std::vector<TaggedVideoRow> rows = {
        {"laStart", "QCustomLabel", "Start", "laStartValue", "QCustomLabel", "aStart", 2},
        {"laVideoTagDate", "QLabel", "VideoTag", "laVideoTagDateValue", "QLabel", "aVideoTag", 1},
        {"laEnd", "QCustomLabel", "End", "laEndValue", "QCustomLabel", "aEnd", 2},
        {"laStatus", "QCustomLabel", "Status", "laStatusValue", "QCustomLabel", "aStatus", 2},
        {"laServerId", "QLabel", "Server ID", "laServerIdValue", "QLabel", "server id", 2},
        {"laServerName", "QLabel", "Server name", "laServerNameValue", "QLabel", "server name", 2},
        {"laDeviceId", "QLabel", "Device ID", "laDeviceIdValue", "QLabel", "device id", 2},
        {"laDeviceName", "QLabel", "Device name", "laDeviceNameValue", "QLabel", "device name", 2},
        {"label", "QLabel", "Title", "leTitle", "QLineEdit", "", 2},
        {"laComment", "QCustomLabel", "Comment", "meComment", "QCustomPlainTextEdit", "", 2},
    };
    auto* frame = dialog.findChild<QFrame*>(QStringLiteral("frTaggedVideo"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget()->objectName(), QStringLiteral("frameBorder"));
    auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("fieldsLayout"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->verticalSpacing(), 9);
    // The grid sits in a raised frame of its own inside frTaggedVideo, which in turn lies in
    // frameBorder.
    auto* fields = qobject_cast<QFrame*>(grid->parentWidget());
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->parentWidget(), frame);
    EXPECT_EQ(fields->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(fields->frameShadow(), QFrame::Raised);
    for (size_t row = 0; row < rows.size(); ++row) {
        const TaggedVideoRow& expected = rows[row];
        SCOPED_TRACE(expected.label);
        auto* label = dialog.findChild<QWidget*>(QLatin1String(expected.label));
        auto* value = dialog.findChild<QWidget*>(QLatin1String(expected.value));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(value, nullptr);
        // The exact class name is compared because a cast to QLabel would also accept a class
        // derived from it, and the two kinds could not be told apart.
        EXPECT_EQ(label->metaObject()->className(), std::string(expected.labelClass));
        EXPECT_EQ(value->metaObject()->className(), std::string(expected.valueClass));
        EXPECT_EQ(qobject_cast<QLabel*>(label)->text(), QLatin1String(expected.labelText));
        // The title and comment rows hold edit fields, so the cast gives null and their text is
        // left to the separate checks after the loop.
        if (auto* text = qobject_cast<QLabel*>(value)) {
            EXPECT_EQ(text->text(), QLatin1String(expected.valueText));
        }
        int at = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(grid->indexOf(label), &at, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(at, static_cast<int>(row));
        EXPECT_EQ(column, 0);
        grid->getItemPosition(grid->indexOf(value), &at, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(at, static_cast<int>(row));
        EXPECT_EQ(column, 1);
        // The value of laVideoTagDate covers one column where the others cover two.
        EXPECT_EQ(columnSpan, expected.span);
    }
    EXPECT_EQ(form->leTitle->minimumHeight(), 25);
    EXPECT_TRUE(form->laComment->alignment().testFlag(Qt::AlignTop));
    EXPECT_TRUE(form->meComment->toPlainText().isEmpty());
    auto* line = dialog.findChild<QFrame*>(QStringLiteral("line"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
    // The buttons centred between two spacers, Save first.
    auto* buttons = dialog.findChild<QFrame*>(QStringLiteral("frButtons"));
    // Looked up by name, then checked through the layout, whose items come in the order they are
    // shown. An item is either a spacer or a widget, so a null spacerItem() would mean that
    // something else stands there.
    ASSERT_NE(buttons, nullptr);
    QLayout* row = buttons->layout();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 4);
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(1)->widget(), form->btSave);
    EXPECT_EQ(row->itemAt(2)->widget(), form->btClose);
    EXPECT_NE(row->itemAt(3)->spacerItem(), nullptr);
    EXPECT_EQ(row->contentsMargins().bottom(), 9);
    EXPECT_EQ(form->btClose->metaObject()->className(), std::string("QCustomPushButton"));
    for (QPushButton* button : std::vector<QPushButton*>{form->btSave, form->btClose}) {
        EXPECT_EQ(button->minimumSize(), QSize(75, 25));
    }
    // Translated in the form's context, the window title too, but for three placeholders.
    TaggedVideoMarkingTranslator marking;
    // Installed only around one retranslateUi call, which sets the form's texts again: what passes
    // through translation gets the mark, and the rest stands out by lacking it.
    QCoreApplication::installTranslator(&marking);
    form->retranslateUi(&dialog);
    QCoreApplication::removeTranslator(&marking);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("[foTaggedVideoList]Tagged video"));
    EXPECT_EQ(form->laStartValue->text(), QStringLiteral("aStart"));
    EXPECT_EQ(form->laEndValue->text(), QStringLiteral("aEnd"));
    EXPECT_EQ(form->laStatusValue->text(), QStringLiteral("aStatus"));
    EXPECT_EQ(form->laVideoTagDateValue->text(), QStringLiteral("[foTaggedVideoList]aVideoTag"));
    EXPECT_EQ(form->laTitleBar->text(), QStringLiteral("[foTaggedVideoList]Tagged video"));
    EXPECT_EQ(form->laDeviceNameValue->text(), QStringLiteral("[foTaggedVideoList]device name"));
    EXPECT_EQ(form->btClose->text(), QStringLiteral("[foTaggedVideoList]Close"));
    // Sets the plain texts again now that the marking translator is removed, so the checks after
    // it do not see marked ones.
    form->retranslateUi(&dialog);

    // Made ready for a tag: the first four values show "-", the rest is empty.
    dialog.init();
    // The "-" stands for a value that a tag has yet to fill, and it replaces sample texts such as
    // "aStart".
    for (QLabel* shown :
         std::vector<QLabel*>{form->laStartValue, form->laVideoTagDateValue, form->laEndValue, form->laStatusValue}) {
        EXPECT_EQ(shown->text(), QStringLiteral("-")) << shown->objectName().toStdString();
    }
    for (QLabel* empty :
         {form->laServerIdValue, form->laServerNameValue, form->laDeviceIdValue, form->laDeviceNameValue}) {
        EXPECT_TRUE(empty->text().isEmpty()) << empty->objectName().toStdString();
    }
    EXPECT_TRUE(form->leTitle->text().isEmpty());
}

TEST_F(SearchVideoTags, EditDialogOfAServerlessTagShowsTheEmptyNames)
{
    // Server 0 and device 0 mark a tag that belongs to no server. The fixture's lookup would
    // answer "Recorder 0" and "Camera 0" for them, so the empty names below show that no such
    // answer reaches the dialog.
    list.setVideoTags({videoTag(9, "all", 1, "2024-05-01 09:00:00", "2024-05-01 09:10:00", 0, 0)});
    list.selectRow(0);
    // The expectations sit inside the callback and would be skipped without a word if the dialog
    // never opened; this flag turns that into a failure.
    bool checked = false;
    list.runDialog = [&](QDialog& dialog) {
        Ui_foTaggedVideoList* form = dynamic_cast<TfoTaggedVideoList&>(dialog).widgets();
        EXPECT_EQ(form->laServerIdValue->text(), QStringLiteral("0"));
        EXPECT_EQ(form->laServerNameValue->text(), QString());
        EXPECT_EQ(form->laDeviceNameValue->text(), QString());
        checked = true;
        return 0;
    };
    list.editTag();
    EXPECT_TRUE(checked);
}

TEST_F(SearchVideoTags, PanelButtonSwitchesBetweenOneAndFourPanels)
{
    int changes = 0;
    list.onLayoutTypeChanged = [&] { ++changes; };
    EXPECT_EQ(list.layoutType(), 1);
    ui()->pbChangeLayoutType->click();
    // The layout type counts from 1 and the page index from 0, so type 2 goes with page 1.
    EXPECT_EQ(list.layoutType(), 2);
    EXPECT_EQ(ui()->swVideoLayout->currentIndex(), 1);
    ui()->pbChangeLayoutType->click();
    EXPECT_EQ(list.layoutType(), 1);
    EXPECT_EQ(ui()->swVideoLayout->currentIndex(), 0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.singlePanelWidget(), ui()->w1x1);
    EXPECT_EQ(list.quadPanelWidget(0), ui()->w2x2_1);
    EXPECT_EQ(list.quadPanelWidget(3), ui()->w2x2_4);
    // An index beyond the four panels falls back to the first one.
    EXPECT_EQ(list.quadPanelWidget(7), ui()->w2x2_1);
}

// The panel switch shows the program's drawn pictures: the four-panel one on the one-panel page, the one-panel
// one on the four-panel page, each green while the pointer is over the button.
TEST_F(SearchVideoTags, PanelSwitchShowsItsPictureForThePageAndThePointer)
{
    QPushButton* button = ui()->pbChangeLayoutType;
    // Compares the button's icon with a named picture from the resources, pixel by pixel at the
    // picture's own size. Both are brought to one format first, as images in different formats do
    // not compare equal. The expected picture is returned for the comparison at the end.
    const auto shows = [&](const char* name) {
        const QString path = QStringLiteral(":/decoder/images/decoder/") + QLatin1String(name);
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
        // A missing resource is caught here by name instead of showing up as a puzzling mismatch
        // below.
        EXPECT_FALSE(expected.isNull()) << name;
        const QImage shown = button->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, expected) << name;
        return expected;
    };
    // Sends the event straight to the button, so the result does not depend on where the real
    // pointer is.
    const auto hover = [&](QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(button, &event);
    };
    const QImage grid = shows("decoder2x2_grey.png");
    hover(QEvent::Enter);
    const QImage gridHovered = shows("decoder2x2_green.png");
    // Clicked while hovered, so the picture changes to the other page's and keeps the green.
    button->click();
    ASSERT_EQ(list.layoutType(), 2);
    const QImage singleHovered = shows("decoderFullscreen_green.png");
    hover(QEvent::Leave);
    const QImage single = shows("decoderFullscreen_grey.png");
    button->click();
    ASSERT_EQ(list.layoutType(), 1);
    // The pointer had left before this click, yet the picture is green: a click shows the hovered
    // picture, and the next Leave turns it grey again.
    shows("decoder2x2_green.png");
    hover(QEvent::Leave);
    shows("decoder2x2_grey.png");
    // Four different pictures.
    const std::vector<QImage> all = {grid, gridHovered, single, singleHovered};
    // If two of the files held the same picture, a mix-up between them would pass the checks
    // above; each pair is compared to rule that out.
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_NE(all[i], all[j]) << i << " " << j;
        }
    }
}

TEST_F(SearchVideoTags, ProgressHidesAtItsMaximum)
{
    // A child counts as visible only when its parents are shown. Without this the first check
    // would fail, and the second would pass for the wrong reason.
    list.show();
    list.setProgress(40);
    EXPECT_TRUE(ui()->pbProgress->isVisible());
    list.setProgress(100);
    EXPECT_FALSE(ui()->pbProgress->isVisible());
}

// The status filter open over the list: its three choices in the popup, the current one highlighted; picking
// one filters the rows and closes it.
TEST_F(SearchVideoTags, PictureWithTheStatusFilterOpen)
{
    list.resize(1400, 800);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QComboBox* status = ui()->cbStatusFilter;
    // The middle choice is made current, so the highlighted row has a plain one on either side to
    // be compared with.
    status->setCurrentIndex(1);
    status->showPopup();
    QAbstractItemView* choices = status->view();
    // The popup is a window of its own and may take a moment to appear, so the picture waits for
    // it and is then taken of that window, not of the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return choices->isVisible(); }, 10000));
    QApplication::processEvents();
    const QImage shot = choices->window()->grab().toImage();
    const double ratio = shot.devicePixelRatioF();
    EXPECT_FALSE(
        widgets_test::saveScreenshot(
            shot, ratio > 1 ? "video_tags_status_filter_open_x2" : "video_tags_status_filter_open_x1", "search")
            .empty());
    ASSERT_EQ(choices->model()->rowCount(), 3);
    const QPoint origin = choices->viewport()->mapTo(choices->window(), QPoint(0, 0));
    // Each row shows its text (more than one colour along its middle); the current row's ground differs from
    // the others'.
    std::vector<QRgb> grounds;
    for (int row = 0; row < 3; ++row) {
        const QRect rect = choices->visualRect(choices->model()->index(row, 0));
        ASSERT_FALSE(rect.isEmpty()) << row;
        std::set<QRgb> colours;
        // Row rectangles are relative to the viewport, so they are moved by its origin in the
        // popup and scaled to device pixels before the picture is read.
        const int y = static_cast<int>((origin.y() + rect.center().y()) * ratio);
        // Held within the picture's width, since reading a pixel outside an image gives no valid
        // colour.
        const int right = std::min(shot.width() - 1, static_cast<int>((origin.x() + rect.right()) * ratio));
        for (int x = static_cast<int>((origin.x() + rect.left()) * ratio); x < right; ++x) {
            colours.insert(shot.pixel(x, y));
        }
        EXPECT_GT(colours.size(), 1u) << row;
        // Right of the text, inside the popup's frame.
        grounds.push_back(shot.pixel(right - static_cast<int>(3 * ratio), y));
    }
    // Row 1 is the current choice and is the only one with another ground; rows 0 and 2 must
    // match, or the difference could come from something other than the highlight.
    EXPECT_NE(grounds[1], grounds[0]);
    EXPECT_EQ(grounds[0], grounds[2]);
    // Picks the third choice by keyboard, as a user would, which has to set the combo box, close
    // the popup and filter the table. Tags 2 and 3 are the inactive ones, hence two rows.
    choices->setCurrentIndex(choices->model()->index(2, 0));
    QTest::keyClick(choices, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !choices->isVisible(); }, 10000));
    EXPECT_EQ(status->currentIndex(), 2);
    EXPECT_EQ(list.proxy().rowCount(), 2);
}

TEST_F(SearchVideoTags, PictureWithTheFiltersSet)
{
    list.resize(1400, 800);
    list.show();
    // The title leaves tags 1 and 3, and both lie inside the range from 08:00 to 12:00, so two
    // rows are left for the picture.
    ui()->leTitleFilter->setText(QStringLiteral("abc"));
    list.setTimeRange(kova::TDateTime(std::string("2024-05-01 08:00:00")),
                      kova::TDateTime(std::string("2024-05-01 12:00:00")));
    // The text is shown as given; its "2 tags" is not worked out from the rows.
    list.setStorageStatus("Storage: 2 tags");
    QApplication::processEvents();
    const QImage shot = list.grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(
                     shot, shot.devicePixelRatioF() > 1 ? "video_tags_filtered_x2" : "video_tags_filtered_x1", "search")
                     .empty());
    {
        // The search result's columns (the Date/Time one) and labels: every text whole, none over another.
        const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&list);
        // The walk's listing is printed on failure, so the widget at fault can be found without
        // opening the picture.
        EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
    }
    // Two rows are left: the table's first two rows differ from its empty area below.
    QTableView* table = ui()->twVideoTag;
    // Fatal, because the strips read below make sense only with two filled rows and empty ground
    // under them.
    ASSERT_EQ(list.proxy().rowCount(), 2);
    const double ratio = shot.devicePixelRatioF();
    const QPoint origin = table->viewport()->mapTo(&list, QPoint(0, 0));
    // Counts the colours along a line across the whole viewport, reading every second pixel: one
    // colour means empty ground, more mean that something is drawn there.
    const auto rowStrip = [&](int y) {
        std::set<QRgb> colours;
        for (int x = 0; x < table->viewport()->width(); x += 2) {
            colours.insert(
                shot.pixel(static_cast<int>((origin.x() + x) * ratio), static_cast<int>((origin.y() + y) * ratio)));
        }
        return colours.size();
    };
    // Text in the middle of a filled row; a single background colour far below the rows.
    EXPECT_GT(rowStrip(25), 1u);
    // Five pixels above the bottom of the viewport, which two rows in a window 800 high leave
    // empty.
    EXPECT_EQ(rowStrip(table->viewport()->height() - 5), 1u);
}

}  // namespace
