// The person database layout against a recording person client, offscreen: the server choice when shown,
// adding and editing through the dialog (an edit keeps the stored last-name prefix), deleting only with a
// current person and the Delete key only with the list focused, the reference image received, picked,
// removed and turned, the CSV import and export with their messages, and a hide emptying the CSV lists.
#include "client/search/persons/person_database_layout.h"

#include "client/search/persons/add_person_dialog.h"
#include "client/search/persons/layout_database_view.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

#include "tests/common/test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_add_person_dialog.h"
#include "ui_layout_database_view.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace persons_database_layout_test {

using vms_common::kova_core::TDatabaseImage;
using vms_common::kova_core::TPerson;
using vms_common::kova_core::TPersonList;

class RecordingPersonClient : public PersonDatabaseClient {
public:
    void addPerson(const TPerson& person) override { added.push_back(person.toText()); }
    void updatePerson(const TPerson& person) override { updated.push_back(person.toText()); }
    void removePerson(int32_t personId) override { removed.push_back(personId); }
    int expirationDays() const override { return days; }

    std::vector<std::string> added;
    std::vector<std::string> updated;
    std::vector<int32_t> removed;
    int days = 0;
};

class PersonDbCtrl : public ::testing::Test, protected widgets_test::WithApp {
protected:
    PersonDbCtrl()
    {
        persons.loadFromList(kova::StringList(std::vector<std::string>{
            "1;Jan;Berg;;;;;;;;van;;;;;;", "2;Ann;Lee;;;;;;;;;;;;;;", "3;Bob;Ray;;;;;;;;;;;;;;"}));
        database.setClient(&client);
        database.setServerNames({"North", "South"});
        database.onServerSelected = [this](int index) { servers.push_back(index); };
        database.onRequestReferenceImage = [this](int id) { requested.push_back(id); };
        database.onDiscardReferenceImage = [this](int id) { discarded.push_back(id); };
        database.onStoreReferenceImage = [this](TDatabaseImage* image) {
            stored.push_back({image->secondNumber, image->rotation});
        };
        database.onImportPersons = [this](kova::StringList& lines, kova::StringList& fields, int delimiter,
                                          bool overwrite) {
            imports.push_back(lines.getText() + "|" + fields.getText() + "|" + std::to_string(delimiter) + "|" +
                              (overwrite ? "1" : "0"));
        };
        database.setPersonList(&persons);
        database.init();
        // The owner hands the list over once more after the start, as after every list received.
        database.setPersonList(&persons);
        database.layout().background->resize(1569, 923);
        database.layout().background->show();
    }

    LayoutDatabaseView& view() { return database.view(); }
    // Shown, the layout selects a server; that server's person list arrives.
    void show()
    {
        database.layout().callbacks().onShown();
        database.setPersonList(&persons);
    }
    // Selects the person's row as the operator would.
    void pick(int id)
    {
        view().form().lwPersonList->sortByColumn(0, Qt::AscendingOrder);
        for (int row = 0; row < view().form().lwPersonList->rowCount(); ++row) {
            if (view().personIdAt(row) == id) {
                view().form().lwPersonList->setCurrentCell(row, 1);
            }
        }
        ASSERT_EQ(database.model().currentId(), id)
            << "current row " << view().form().lwPersonList->currentRow() << " id " << view().currentPersonId()
            << " rows " << view().form().lwPersonList->rowCount();
    }

    // Answers every message box with `answer` and remembers its text; dialogs go to `dialogAnswer`.
    std::unique_ptr<modal_dialogs::ScopedModalRunner> answer(int boxAnswer,
                                                             std::function<int(QDialog&)> dialogAnswer = nullptr)
    {
        return std::make_unique<modal_dialogs::ScopedModalRunner>([this, boxAnswer, dialogAnswer](QDialog& shown) {
            if (auto* box = dynamic_cast<QCustomMessageBox*>(&shown)) {
                boxes.push_back(box->messageBox()->text().toStdString());
                return boxAnswer;
            }
            return dialogAnswer ? dialogAnswer(shown) : 0;
        });
    }

    TPersonList persons{true};
    RecordingPersonClient client;
    PersonDatabaseLayout database;
    std::vector<int> servers;
    std::vector<int> requested;
    std::vector<int> discarded;
    std::vector<std::pair<int, int>> stored;
    std::vector<std::string> imports;
    std::vector<std::string> boxes;
};

TEST_F(PersonDbCtrl, ShowingSelectsTheFirstServerForAnIndexOutside)
{
    for (int index : {-1, 2, 1}) {
        servers.clear();
        database.serverIndex = index;
        show();
        EXPECT_EQ(servers, std::vector<int>{index == 1 ? 1 : 0}) << index;
        EXPECT_EQ(view().form().cbServers->count(), 2);
    }
    EXPECT_TRUE(database.isLayoutVisible());
    database.reloadLayouts(true);
    EXPECT_FALSE(database.isLayoutVisible());
    database.reloadLayouts(false);
    EXPECT_TRUE(database.isLayoutVisible());
}

TEST_F(PersonDbCtrl, AddSendsTheTypedPersonAndCancelSendsNothing)
{
    show();
    client.days = 30;
    bool expirationOn = false;
    {
        auto runner = answer(0, [&](QDialog& shown) {
            auto& dialog = static_cast<TfoAddPerson&>(shown);
            expirationOn = !dialog.form().cxEnableExpirationDate->isChecked();
            QTest::keyClicks(dialog.form().edFirstName, "John");
            QTest::keyClicks(dialog.form().edLastName, "Doe");
            dialog.form().btOk->click();
            return shown.result();
        });
        view().form().btAdd->click();
    }
    EXPECT_TRUE(expirationOn);
    ASSERT_EQ(client.added.size(), 1u);
    EXPECT_EQ(client.added[0].substr(0, 11), "0;John;Doe;");
    {
        auto runner = answer(0, [](QDialog&) { return 0; });
        view().form().btAdd->click();
    }
    EXPECT_EQ(client.added.size(), 1u);
}

TEST_F(PersonDbCtrl, EditKeepsLastNamePrefix)
{
    show();
    pick(1);
    QString shownName;
    auto runner = answer(0, [&](QDialog& shown) {
        auto& dialog = static_cast<TfoAddPerson&>(shown);
        shownName = dialog.form().edLastName->text();
        dialog.form().edLastName->setText("Bergen");
        dialog.form().btOk->click();
        return shown.result();
    });
    view().form().btEdit->click();
    EXPECT_EQ(shownName, "Berg");
    ASSERT_EQ(client.updated.size(), 1u);
    TPerson sent;
    sent.fromText(client.updated[0]);
    EXPECT_EQ(sent.id(), 1);
    EXPECT_EQ(sent.field(TPerson::FieldLastName), "Bergen");
    EXPECT_EQ(sent.field(TPerson::FieldLastNamePrefix), "van");
}

TEST_F(PersonDbCtrl, DeleteAsksOnlyWithACurrentPerson)
{
    show();
    pick(2);
    {
        auto runner = answer(QMessageBox::No);
        view().form().btDelete->click();
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to delete this person?"});
    EXPECT_TRUE(client.removed.empty());
    {
        auto runner = answer(QMessageBox::Yes);
        view().form().btDelete->click();
    }
    EXPECT_EQ(client.removed, std::vector<int32_t>{2});
    EXPECT_EQ(discarded, std::vector<int>{2});

    // A filter that hides everyone leaves nobody current: nothing is asked, nothing sent.
    boxes.clear();
    view().form().edFilter->setText("nobody at all");
    emit view().form().edFilter->textEdited(view().form().edFilter->text());
    ASSERT_EQ(database.model().currentId(), -1);
    auto runner = answer(QMessageBox::Yes);
    view().form().btDelete->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(client.removed.size(), 1u);
    EXPECT_EQ(discarded.size(), 1u);
}

TEST_F(PersonDbCtrl, AFilterHidingTheCurrentPersonLeavesOnlyAShownOneCurrent)
{
    show();
    pick(3);
    requested.clear();
    view().form().edFilter->setText("Lee");
    emit view().form().edFilter->textEdited(view().form().edFilter->text());
    EXPECT_EQ(database.model().currentId(), 2);
    EXPECT_EQ(view().form().edLastName->text(), "Lee");
    EXPECT_EQ(requested.back(), 2);
    // A filter that keeps the current person changes nobody.
    view().form().edFilter->setText("Le");
    emit view().form().edFilter->textEdited(view().form().edFilter->text());
    EXPECT_EQ(database.model().currentId(), 2);
    EXPECT_EQ(view().form().lwPersonList->rowCount(), 3);
}

TEST_F(PersonDbCtrl, TheDeleteKeyActsOnlyWithTheListFocused)
{
    show();
    QApplication::setActiveWindow(database.layout().background);
    pick(3);
    auto runner = answer(QMessageBox::Yes);
    view().form().edFilter->setFocus();
    QTest::keyClick(view().form().edFilter, Qt::Key_Delete);
    EXPECT_FALSE(database.forwardKey(Qt::Key_Delete));
    EXPECT_TRUE(boxes.empty());
    view().form().lwPersonList->setFocus();
    ASSERT_TRUE(view().personListHasFocus());
    EXPECT_FALSE(database.forwardKey(Qt::Key_Delete));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(client.removed, std::vector<int32_t>{3});
}

std::shared_ptr<TDatabaseImage> layoutImage(int personId, const QByteArray& jpeg, int angle)
{
    auto image = std::make_shared<TDatabaseImage>();
    image->secondNumber = personId;
    image->rotation = angle;
    image->setJpegData(jpeg.constData(), jpeg.size());
    return image;
}

TEST_F(PersonDbCtrl, ReferenceImagesForTheCurrentPersonOnlyAndFourTurns)
{
    show();
    pick(2);
    const QByteArray jpeg = widgets_test::encodeImage(widgets_test::solidImage(200, 150, Qt::red), "JPEG");
    database.referenceImageReceived(layoutImage(3, jpeg, 0));
    EXPECT_FALSE(view().form().btRotateRefImage->isEnabled());
    database.referenceImageReceived(layoutImage(2, jpeg, 450));
    EXPECT_TRUE(view().form().btRotateRefImage->isEnabled());
    EXPECT_TRUE(view().form().pbRefImage->isEnabled());
    EXPECT_EQ(database.shownImage().rotation, 90);
    EXPECT_FALSE(database.shownImage().pixmap().isNull());

    database.referenceImageReceived(layoutImage(2, jpeg, 0));
    for (int turn = 0; turn < 4; ++turn) {
        view().form().btRotateRefImage->click();
    }
    EXPECT_EQ(stored, (std::vector<std::pair<int, int>>{{2, 90}, {2, 180}, {2, 270}, {2, 0}}));

    database.referenceImageReceived(layoutImage(2, QByteArray(), 0));
    EXPECT_FALSE(view().form().btRotateRefImage->isEnabled());
    EXPECT_TRUE(database.shownImage().pixmap().isNull());
}

TEST_F(PersonDbCtrl, APickedImageIsStoredAndACancelSendsNothing)
{
    show();
    pick(1);
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir folder;
    const std::string file = folder.file("face.JPG");
    // A JPEG as a camera or a photo program writes it, made by ffmpeg.
    QProcess make;
    make.start(QString::fromStdString(ffmpeg),
               {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v",
                "1", "-f", "mjpeg", QString::fromStdString(file)});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    QString askedFilter;
    database.chooseOpenFile = [&](const QString&, const QString& filter) {
        askedFilter = filter;
        return QString::fromStdString(file);
    };
    view().form().btAddRefImage->click();
    EXPECT_EQ(stored, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(askedFilter.contains("*.JPG"));
    EXPECT_EQ(database.model().current().referenceImageFile, file);

    database.chooseOpenFile = [](const QString&, const QString&) { return QString(); };
    view().form().btAddRefImage->click();
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_TRUE(database.model().current().referenceImageFile.empty());

    vexor::test::writeFile(folder.file("bad.jpg"), "no picture");
    database.chooseOpenFile = [&](const QString&, const QString&) {
        return QString::fromStdString(folder.file("bad.jpg"));
    };
    view().form().btAddRefImage->click();
    EXPECT_EQ(stored.size(), 1u);
}

TEST_F(PersonDbCtrl, ImportSendsCrLfLinesAndHonoursTheQuestions)
{
    show();
    vexor::test::TempDir folder;
    vexor::test::writeFile(folder.file("i.csv"), "a,b\nc,d\n");
    vexor::test::writeFile(folder.file("bad.csv"), "a\fb");
    auto runner = answer(QMessageBox::No);

    view().form().btImport->click();
    EXPECT_EQ(boxes.back(), "There is no file selected. \n Please select a file to import!");

    database.chooseOpenFile = [&](const QString&, const QString&) {
        return QString::fromStdString(folder.file("bad.csv"));
    };
    view().form().btChooseImportFile->click();
    EXPECT_EQ(boxes.back(), "Import file is not valid!");
    EXPECT_EQ(view().importFileName(), "");

    database.chooseOpenFile = [&](const QString&, const QString&) {
        return QString::fromStdString(folder.file("i.csv"));
    };
    view().form().btChooseImportFile->click();
    EXPECT_EQ(view().importFileName(), folder.file("i.csv"));
    view().form().btImport->click();
    EXPECT_EQ(boxes.back().substr(0, 31), "There are no fieldnames selecte");
    for (int row : {1, 2}) {
        view().form().lwImportDataField->item(row)->setSelected(true);
    }
    view().form().btImportAddField->click();
    view().form().cxOverwriteExistingData->setChecked(true);
    view().form().btImport->click();
    EXPECT_EQ(boxes.back(), "Are you sure you want to delete all person records before importing?");
    EXPECT_TRUE(imports.empty());

    auto yes = answer(QMessageBox::Yes);
    view().form().btImport->click();
    EXPECT_EQ(imports, std::vector<std::string>{"a,b\r\nc,d\r\n|firstname\r\nlastname\r\n|2|1"});
}

TEST_F(PersonDbCtrl, ExportWritesTheFileAndReportsAFailedWrite)
{
    show();
    vexor::test::TempDir folder;
    auto runner = answer(QMessageBox::Ok);
    view().form().lwExportDataFields->item(0)->setSelected(true);
    view().form().lwExportDataFields->item(2)->setSelected(true);
    view().form().btExportAddField->click();
    view().form().rbExportSemicolon->setChecked(true);
    database.chooseSaveFile = [&](const QString&) { return QString::fromStdString(folder.file("out")); };
    view().form().btExport->click();
    EXPECT_EQ(vexor::test::readFile(folder.file("out.csv")), "1;Berg\r\n2;Lee\r\n3;Ray\r\n");
    EXPECT_TRUE(boxes.empty());

    database.chooseSaveFile = [](const QString&) { return QString(); };
    view().form().btExport->click();
    EXPECT_TRUE(boxes.empty());

    database.chooseSaveFile = [&](const QString&) { return QString::fromStdString(folder.file("no/such/x.csv")); };
    view().form().btExport->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("could not be written"), std::string::npos);

    database.layout().callbacks().onHidden();
    EXPECT_EQ(view().exportFieldNames().count(), 0);
}

}  // namespace persons_database_layout_test
