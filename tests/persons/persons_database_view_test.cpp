// The person database view offscreen: the filter over the thirteen texts, the display names, what the
// notification codes rebuild, the selection it restores (and the one nested update it causes), the
// buttons that need a person, the server choice, the CSV field lists and delimiters, a language change,
// and the picture of the screen with an ID image compared with ffmpeg's own decode of the JPEG.
#include "client/search/persons/layout_database_view.h"

#include "client/search/persons/person_model.h"
#include "client/widgets/pictures/custom_image.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person_list.h"

#include "tests/common/test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_layout_database_view.h"

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace persons_database_view_test {

using vms_common::kova_core::TPersonList;

// Builds an owned person list from semicolon-separated lines, one person per string. The caller
// must keep the result alive while it is in use, because the fixture hands the model only a raw
// pointer to it.
std::unique_ptr<TPersonList> viewList(const std::vector<std::string>& lines)
{
    auto list = std::make_unique<TPersonList>(true);
    list->loadFromList(kova::StringList(lines));
    return list;
}

// id;first;last;address;postal;city;phone;fax;mobile;plate;prefix;notes;reference;exp;expOn;access;accessOn
const std::vector<std::string> kViewPersons = {
    "1;Anna;Berg;Main 1;LV-1000;Riga;111;;;;;;;;;;",
    "2;bob;;;;;;;;;;likes COFFEE;;;;;",
    "3;;Lee;;;;;;;XY-123;;;R7;2026-05-01 10:00:00.000;true;;",
    "777;Zed;Ork;;;;;;;;;;;;;;",
};

// Fixture that joins a real model and a real view, with a small lambda in the controller's place.
// WithApp is a base class and so is built before the view member; Qt needs its application object
// before the first widget is constructed.
class PersonView : public ::testing::Test, protected widgets_test::WithApp {
protected:
    PersonView()
    {
        // The view has to be registered before a test calls notifyViews, since the notification
        // codes reach it through the model.
        model.addView(&view);
        view.init();
        // The controller's answer to a selection: that person becomes current, code 1.
        view.onPersonSelectionChanged = [this] {
            // Counts how often the view asks for a person. The answer below makes that person
            // current and sends code 1, which leaves the rows alone, so the nested update cannot
            // start another rebuild.
            ++selectionCalls;
            model.select(view.currentPersonId());
            model.notifyViews(1);
        };
        // Ascending order on the id column fixes the rows as 1, 2, 3, 777, which the tests rely on
        // when they address rows by number.
        view.form().lwPersonList->sortByColumn(0, Qt::AscendingOrder);
        list = viewList(kViewPersons);
        // No notifyViews call follows here. A test first chooses its current person and then sends
        // code 3, because filling the table with nobody current would select the last row and
        // raise selectionCalls.
        model.reload(list.get());
    }
    // Unregisters while both objects still exist. Members die in reverse order, the view before
    // the model, so the model would otherwise hold a pointer to a destroyed view for a moment.
    ~PersonView() override { model.removeView(&view); }

    // Ids in row order, so a comparison checks both which persons pass the filter and how they are
    // sorted.
    std::vector<int> shownIds()
    {
        std::vector<int> ids;
        for (int row = 0; row < view.form().lwPersonList->rowCount(); ++row) {
            ids.push_back(view.personIdAt(row));
        }
        return ids;
    }
    // Reads the selection from the table itself and not from the model's current person, as the
    // two can differ when the filter hides that person.
    std::vector<int> selectedIds()
    {
        std::vector<int> ids;
        for (const QModelIndex& index : view.form().lwPersonList->selectionModel()->selectedRows()) {
            ids.push_back(view.personIdAt(index.row()));
        }
        return ids;
    }
    // Setting the text from code does not count as typing in Qt and leaves the rows as they are,
    // so code 3 is sent by hand to rebuild them with the new filter.
    void filter(const char* text)
    {
        view.form().edFilter->setText(QString::fromUtf8(text));
        model.notifyViews(3);
    }

    PersonModel model;
    LayoutDatabaseView view;
    std::unique_ptr<TPersonList> list;
    int selectionCalls = 0;
};

TEST_F(PersonView, FilterFromThreeChars)
{
    // With a current person the rebuild does not pick the last row by itself, so the cases below
    // exercise the filter alone.
    model.select(1);
    // Each case pairs a filter text with the ids expected in row order. "off" also shows lower
    // case finding upper case, in COFFEE. " Riga" would match if postal code and city were
    // searched as one text joined by a space; each text is searched on its own.
    const std::vector<std::pair<const char*, std::vector<int>>> cases = {
        {"", {1, 2, 3, 777}}, {"zz", {1, 2, 3, 777}},  // under three characters: everyone
        {"ANN", {1}},  // upper case finds lower case
        {"off", {2}},  // in the middle of a word, in the notes
        {"y-1", {3}},  // licence plate
        {"2026-05", {3}},  // expiration text
        {"lv-1", {1}},  // postal code
        {"777", {}},  // the id is not searched
        {" Riga", {}},  // untrimmed
        {"xyz", {}},
    };
    // The cases share one view, so each starts from the rows the previous one left. Going from
    // "ANN" with person 1 to "off" with person 2 works only if the rebuild reads the whole list
    // again.
    for (const auto& [text, ids] : cases) {
        filter(text);
        EXPECT_EQ(shownIds(), ids) << "'" << text << "'";
    }
}

TEST_F(PersonView, DisplayNames)
{
    model.notifyViews(3);
    const QTableWidget* table = view.form().lwPersonList;
    // Both names give "last, first"; when one is missing the other stands alone, without a comma
    // or a stray space.
    EXPECT_EQ(table->item(0, 1)->text(), "Berg, Anna");
    EXPECT_EQ(table->item(1, 1)->text(), "bob");
    EXPECT_EQ(table->item(2, 1)->text(), "Lee");
    // A default Persona has neither name, which must give an empty text and not a lone comma.
    Persona none;
    EXPECT_EQ(LayoutDatabaseView::personDisplayName(none), "");
    // The id column sorts as numbers: 777 after 3.
    EXPECT_EQ(table->item(3, 0)->data(Qt::DisplayRole).type(), QVariant::Int);
    EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsEditable);
}

TEST_F(PersonView, NoCurrentPersonSelectsTheLastRowAndAsksOnce)
{
    // Nobody is current, so the rebuild selects the last row, 777. That calls
    // onPersonSelectionChanged once; the lambda makes 777 current and sends code 1 from inside the
    // running code 3 update, and this nested update must not ask again.
    model.notifyViews(3);
    EXPECT_EQ(selectionCalls, 1);
    EXPECT_EQ(selectedIds(), std::vector<int>{777});
    EXPECT_EQ(model.currentId(), 777);
    EXPECT_EQ(view.form().edFirstName->text(), "Zed");
    EXPECT_TRUE(view.form().btEdit->isEnabled());
    // The block on notifications must be lifted once the nested update is over, or later codes
    // would be lost.
    EXPECT_FALSE(model.notificationsBlocked);
}

TEST_F(PersonView, CodeOneKeepsTheRowsAndOtherCodesRebuildThem)
{
    model.select(2);
    model.notifyViews(3);
    ASSERT_EQ(selectedIds(), std::vector<int>{2});
    // Only the field changes here. Code 1 refreshes the person data and the selected row but does
    // not apply the filter, so all four rows stay until the next code 3 reduces them to person 1.
    view.form().edFilter->setText("Anna");
    model.select(1);
    model.notifyViews(1);
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 2, 3, 777}));
    EXPECT_EQ(view.form().edFirstName->text(), "Anna");
    EXPECT_EQ(selectedIds(), std::vector<int>{1});
    model.notifyViews(3);
    EXPECT_EQ(shownIds(), std::vector<int>{1});
    // Restoring the selection from the model is silent: neither the rebuilds nor the move from
    // person 2 to person 1 may look like a choice made by the user.
    EXPECT_EQ(selectionCalls, 0);
}

TEST_F(PersonView, ACurrentPersonHiddenByTheFilterLeavesNoSelection)
{
    model.select(3);
    // Person 3 stays current but has no row. The last-row fallback applies only when nobody is
    // current, so nothing is selected here.
    filter("Anna");
    EXPECT_EQ(shownIds(), std::vector<int>{1});
    EXPECT_TRUE(selectedIds().empty());
    // Edit depends on a selected row, while Delete depends on the model's current person, so
    // hiding that person turns off only the first.
    EXPECT_FALSE(view.form().btEdit->isEnabled());
    EXPECT_TRUE(view.form().btDelete->isEnabled());
    // The person data still shows the current person.
    EXPECT_EQ(view.form().edLastName->text(), "Lee");
    // Code 1 keeps whatever row was selected.
    view.form().lwPersonList->selectRow(0);
    selectionCalls = 0;
    model.notifyViews(1);
    EXPECT_EQ(selectedIds(), std::vector<int>{1});
}

TEST_F(PersonView, AFilterHidingEveryone)
{
    model.select(1);
    filter("nobody here");
    // With no rows at all the current person 1 still counts: Delete and the button for adding a
    // reference image stay enabled and the data fields keep their values.
    EXPECT_TRUE(shownIds().empty());
    EXPECT_FALSE(view.form().btEdit->isEnabled());
    EXPECT_TRUE(view.form().btDelete->isEnabled());
    EXPECT_TRUE(view.form().btAddRefImage->isEnabled());
    EXPECT_EQ(view.form().edFirstName->text(), "Anna");
}

TEST_F(PersonView, AnEmptyModelDisablesThePersonButtonsAndKeepsTheData)
{
    model.select(1);
    model.notifyViews(3);
    // Switches the image buttons on first, so finding them disabled later proves that the empty
    // model turned them off.
    view.enableReferenceImageButtons();
    ASSERT_EQ(view.form().edFirstName->text(), "Anna");
    // A null list is accepted and means no persons; the code 3 after it empties the table.
    model.reload(nullptr);
    model.notifyViews(3);
    EXPECT_EQ(view.form().lwPersonList->rowCount(), 0);
    // The casts give the braced list a single element type. Without them the loop could not deduce
    // one from pointers to different widget classes.
    for (QWidget* button :
         {static_cast<QWidget*>(view.form().btDelete), static_cast<QWidget*>(view.form().btEdit),
          static_cast<QWidget*>(view.form().btAddRefImage), static_cast<QWidget*>(view.form().pbRefImage),
          static_cast<QWidget*>(view.form().btDeleteRefImage), static_cast<QWidget*>(view.form().btRotateRefImage)}) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    }
    // Losing the list does not blank the fields; that takes the separate clearPersonData call
    // below.
    EXPECT_EQ(view.form().edFirstName->text(), "Anna");
    view.clearPersonData();
    EXPECT_EQ(view.form().edFirstName->text(), "");
    EXPECT_EQ(view.form().meNotes->toPlainText(), "");
    EXPECT_FALSE(view.form().cxEnableExpirationDate->isChecked());
    // A cleared date is not left at its last value but goes back to day zero of the date count,
    // 1899-12-30 at midnight.
    EXPECT_EQ(view.form().expirationDate->dateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST_F(PersonView, ExpirationFlagsAndDates)
{
    model.select(3);
    model.notifyViews(3);
    // The box means "never expires", the inverse of the stored flag: person 3 has the flag set to
    // true, so it is unchecked. It is disabled too, as this screen only displays the value.
    EXPECT_FALSE(view.form().cxEnableExpirationDate->isChecked());
    EXPECT_FALSE(view.form().cxEnableExpirationDate->isEnabled());
    EXPECT_EQ(view.form().expirationDate->dateTime(), QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
    // Access expiration off and empty: "Never Expire" checked, day 0.
    EXPECT_TRUE(view.form().cxEnableAccessExpirationDate->isChecked());
    EXPECT_EQ(view.form().accessExpirationDate->dateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(view.form().edReference->text(), "R7");
}

TEST_F(PersonView, RowsIdsAndSelectionEdges)
{
    model.select(2);
    model.notifyViews(3);
    // Without the controller, which would make the selected row current again.
    view.onPersonSelectionChanged = nullptr;
    // Four rows make 0 to 3 the valid range, so -1 and 4 lie just outside it and both give -1.
    EXPECT_EQ(view.personIdAt(-1), -1);
    EXPECT_EQ(view.personIdAt(4), -1);
    EXPECT_EQ(view.personIdAt(3), 777);
    // An unknown id leaves the selection of person 2 alone, whereas -1 clears it on purpose.
    view.selectPerson(424242);
    EXPECT_EQ(selectedIds(), std::vector<int>{2});
    view.selectPerson(-1);
    EXPECT_TRUE(selectedIds().empty());
    EXPECT_EQ(view.currentPersonId(), -1);
    view.selectPerson(3);
    EXPECT_EQ(selectedIds(), std::vector<int>{3});
    // Person 3 was selected just before, so -1 afterwards shows that the id is taken from the
    // selected row and goes away with it.
    view.clearPersonList();
    EXPECT_EQ(view.currentPersonId(), -1);
}

TEST_F(PersonView, ServersAndDelimiters)
{
    EXPECT_EQ(view.currentServerIndex(), -1);
    view.setServers({"North", "South", "East"});
    view.setCurrentServerIndex(2);
    EXPECT_EQ(view.currentServerIndex(), 2);
    // An index outside 0 to 2 falls back to the first server. Index 2 is set again before trying
    // 3, so that the 0 which follows comes from the fallback and not from the earlier call.
    view.setCurrentServerIndex(-1);
    EXPECT_EQ(view.currentServerIndex(), 0);
    view.setCurrentServerIndex(2);
    view.setCurrentServerIndex(3);
    EXPECT_EQ(view.currentServerIndex(), 0);
    view.clearServers();
    EXPECT_EQ(view.form().cbServers->count(), 0);

    EXPECT_EQ(view.importDelimiter(), LayoutDatabaseView::DelimiterComma);
    view.form().rbImportSemicolon->setChecked(true);
    EXPECT_EQ(view.importDelimiter(), LayoutDatabaseView::DelimiterSemicolon);
    view.form().rbExportSpace->setChecked(true);
    EXPECT_EQ(view.exportDelimiter(), LayoutDatabaseView::DelimiterSpace);
    // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
    // lifted first. With no button checked the delimiter falls back to tab.
    view.form().rbExportSpace->setAutoExclusive(false);
    view.form().rbExportSpace->setChecked(false);
    EXPECT_EQ(view.exportDelimiter(), LayoutDatabaseView::DelimiterTab);
    // Codes 0 to 3 are tab, semicolon, comma and space; an unknown code such as 7 gives a tab as
    // well.
    const std::vector<std::pair<int, std::string>> characters = {{0, "\t"}, {1, ";"}, {2, ","}, {3, " "}, {7, "\t"}};
    for (const auto& [code, text] : characters) {
        EXPECT_EQ(LayoutDatabaseView::delimiterCharacter(code), text) << code;
    }
    // A dash stands for "no file chosen", so callers cannot test for an empty name.
    EXPECT_EQ(view.importFileName(), "-");
    view.setImportFileName("/home/op/persons.csv");
    EXPECT_EQ(view.importFileName(), "/home/op/persons.csv");
    EXPECT_FALSE(view.overwriteExistingData());
}

TEST_F(PersonView, CsvFieldListsKeepEachFieldOnceInTheOrderOfAdding)
{
    QListWidget* source = view.form().lwImportDataField;
    // Stops the test here if the list is shorter, since item(10) would then be null and the next
    // line would dereference it.
    ASSERT_EQ(source->count(), 17);
    // The field name is kept as item data, apart from the visible text, so translation does not
    // affect it.
    EXPECT_EQ(source->item(10)->data(Qt::UserRole).toString(), "lastnameprefix");
    source->item(2)->setSelected(true);  // lastname
    view.form().btImportAddField->click();
    // Drops the selection of the first round, so that the second add gets exactly the two items
    // chosen below.
    source->clearSelection();
    source->item(1)->setSelected(true);  // firstname
    source->item(2)->setSelected(true);  // already there
    view.form().btImportAddField->click();
    // The second add skips lastname, which is already there, and appends firstname. The result
    // follows the order of adding, although firstname comes first in the source list.
    EXPECT_EQ(view.importFieldNames().lines, (std::vector<std::string>{"lastname", "firstname"}));
    // Nothing current: nothing removed.
    view.form().lwImportCorField->setCurrentRow(-1);
    view.form().btImportRemoveField->click();
    EXPECT_EQ(view.importFieldNames().count(), 2);
    view.form().lwImportCorField->setCurrentRow(0);
    view.form().btImportRemoveField->click();
    EXPECT_EQ(view.importFieldNames().lines, std::vector<std::string>{"firstname"});
    view.clearImportCsvFields();
    EXPECT_EQ(view.importFieldNames().count(), 0);

    view.form().lwExportDataFields->item(0)->setSelected(true);
    view.form().btExportAddField->click();
    EXPECT_EQ(view.exportFieldNames().lines, std::vector<std::string>{"id"});
    // Import and export keep separate lists, so adding to one leaves the other empty.
    EXPECT_EQ(view.importFieldNames().count(), 0);
}

TEST_F(PersonView, ALanguageChangeRefillsOnlyTheDatabaseFieldLists)
{
    view.form().lwExportDataFields->item(1)->setSelected(true);
    view.form().btExportAddField->click();
    // Both lists get a false text before the event, which shows which of them is refilled: the
    // source list loses "stale", the chosen list keeps "old text".
    view.form().lwExportCorFields->item(0)->setText("old text");
    view.form().lwExportDataFields->item(1)->setText("stale");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&view, &change);
    // Still 17 and not 34: the refill clears the old items before adding the translated ones.
    EXPECT_EQ(view.form().lwExportDataFields->count(), 17);
    EXPECT_NE(view.form().lwExportDataFields->item(1)->text(), "stale");
    EXPECT_EQ(view.form().lwExportCorFields->item(0)->text(), "old text");
    // The name comes from the item data, so the field is still firstname under its altered text.
    EXPECT_EQ(view.exportFieldNames().lines, std::vector<std::string>{"firstname"});
    EXPECT_EQ(view.form().laFilter->text(), "Filter");
}

TEST_F(PersonView, ActionsReachTheirCallbacksOnlyWhenSet)
{
    // click() does nothing on a disabled button. Code 3 selects person 777, which enables Edit and
    // Delete, and the next call enables the image buttons.
    model.notifyViews(3);
    view.enableReferenceImageButtons();
    struct Action {
        QAbstractButton* button;
        // Points at the view's own member, so the loop can set and clear each callback in place.
        std::function<void()>* callback;
    };
    const Action actions[] = {
        {view.form().btAdd, &view.onAddPerson},
        {view.form().btEdit, &view.onEditPerson},
        {view.form().btDelete, &view.onDeletePerson},
        {view.form().btAddRefImage, &view.onAddReferenceImage},
        {view.form().btDeleteRefImage, &view.onRemoveReferenceImage},
        {view.form().btRotateRefImage, &view.onRotateReferenceImage},
        {view.form().pbRefImage, &view.onReferenceImageClicked},
        {view.form().btImport, &view.onImport},
        {view.form().btChooseImportFile, &view.onChooseImportFile},
        {view.form().btExport, &view.onExport},
    };
    for (const Action& action : actions) {
        // Calling an empty std::function throws, so the view has to check each callback before
        // using it.
        action.button->click();  // empty: nothing happens
        int calls = 0;
        *action.callback = [&calls] { ++calls; };
        action.button->click();
        EXPECT_EQ(calls, 1) << action.button->objectName().toStdString();
        *action.callback = nullptr;
    }
    int filterCalls = 0;
    view.onFilterTextEdited = [&] { ++filterCalls; };
    // Two typed characters mean two edits, so the callback runs per key and does not wait for
    // three characters.
    QTest::keyClicks(view.form().edFilter, "ab");
    EXPECT_EQ(filterCalls, 2);
    std::vector<int> keys;
    // The first Delete arrives while no handler is set and must be ignored; only the second is
    // recorded.
    QTest::keyClick(&view, Qt::Key_Delete);
    view.onKeyPressed = [&](int key) { keys.push_back(key); };
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_Delete});
}

// The screen with an ID image: the image area equals ffmpeg's decode of the JPEG scaled to the shown size.
TEST_F(PersonView, PictureWithAnIdImageMatchesFfmpegsDecode)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir folder;
    const std::string jpeg = folder.file("face.jpg");
    QProcess make;
    // A single frame with a diagonal gradient, red at the top left and blue at the bottom right,
    // so a shifted, mirrored or turned picture would differ from the reference.
    make.start(QString::fromStdString(ffmpeg),
               {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "gradients=s=640x480:c0=0xd02020:c1=0x2040d0:x0=0:y0=0:x1=640:y1=480:n=2", "-frames:v", "1", "-q:v",
                "2", QString::fromStdString(jpeg)});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    const std::string bytes = vexor::test::readFile(jpeg);
    ASSERT_FALSE(bytes.empty());

    view.resize(1569, 923);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    model.select(1);
    model.notifyViews(3);
    TDatabaseImageViewer viewer;
    viewer.setParentWidget(view.referenceImageWidget());
    viewer.setJpegData(bytes.data(), static_cast<int64_t>(bytes.size()));
    viewer.showImage();
    view.enableReferenceImageButtons();
    // Lets pending layout and paint events run before the explicit repaint, so the grab sees the
    // final geometry.
    QCoreApplication::processEvents();
    view.repaint();
    QCoreApplication::processEvents();
    const QImage shot = widgets_test::grabWindowPixels(view);
    widgets_test::saveScreenshot(shot, "person_database_view", "search");

    // The right column takes the width the fixed list pane leaves: no gap between the two.
    EXPECT_LE(view.form().frame_2->mapTo(&view, QPoint(0, 0)).x(), view.form().frame->width() + 10);

    QCustomImage* label = viewer.label();
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(shown.isNull());
    const qreal ratio = view.devicePixelRatioF();
    // The pixmap is centred in the label, so half of the spare space lies on each side: a 200 wide
    // pixmap in a 300 wide label starts at x = 50.
    const QPoint topLeft =
        label->mapTo(&view, QPoint((label->width() - shown.width()) / 2, (label->height() - shown.height()) / 2));
    // The grab is in device pixels, so position and size are multiplied by the ratio; at scale 2 a
    // width of 200 becomes 400.
    const QRect area(topLeft * ratio, shown.size() * ratio);
    // QImage::pixel is valid only inside the image, so the loop below needs the whole area to lie
    // within the grab.
    ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(area));

    QProcess decode;
    // ffmpeg scales to the same size in device pixels and writes bare RGB bytes to its standard
    // output, which allows a comparison pixel by pixel.
    decode.start(QString::fromStdString(ffmpeg),
                 {"-hide_banner", "-loglevel", "error", "-i", QString::fromStdString(jpeg), "-vf",
                  QString("scale=%1:%2:flags=bicubic").arg(area.width()).arg(area.height()), "-f", "rawvideo",
                  "-pix_fmt", "rgb24", "-"});
    ASSERT_TRUE(decode.waitForFinished(60000));
    const QByteArray raw = decode.readAllStandardOutput();
    // Three bytes per pixel and no row padding. The offsets in the loop depend on this: in an area
    // 200 wide, x = 3 and y = 3 start at byte (3 * 200 + 3) * 3 = 1809.
    ASSERT_EQ(raw.size(), area.width() * area.height() * 3);
    // The outermost pixels blend with the background; the inner area is compared.
    double sum = 0;
    // Counts colour channels and not pixels, so the quotient below is the mean difference per
    // channel.
    long count = 0;
    for (int y = 3; y < area.height() - 3; ++y) {
        for (int x = 3; x < area.width() - 3; ++x) {
            const QRgb pixel = shot.pixel(area.left() + x, area.top() + y);
            const auto* reference = reinterpret_cast<const uchar*>(raw.constData()) + (y * area.width() + x) * 3;
            sum += std::abs(qRed(pixel) - reference[0]) + std::abs(qGreen(pixel) - reference[1]) +
                   std::abs(qBlue(pixel) - reference[2]);
            count += 3;
        }
    }
    // Two scalers never round quite alike, so a mean difference of up to 2 out of 255 is accepted.
    EXPECT_LE(sum / static_cast<double>(count), 2.0);
    view.hide();
}

}  // namespace persons_database_view_test
