// The user schemes page against the collections stand-in over TLS: a colour chosen in the colour dialog
// for "Citilog" PATCHes that key alone; a scheme without export folder shows the default folder after the
// load report and sends nothing; the page is usable again after a reconnection; Delete deletes the selected
// scheme after a Yes and no other key leaves the page.
#include "client/admin/usermanagement/user_scheme_service.h"
#include "client/admin/usermanagement/user_schemes_view.h"
#include "client/widgets/controls/custom_color_button.h"
#include "common/base/files/file_functions.h"
#include "tests/admin/usermanagement/um_collections_support.h"

#include "ui_user_schemes_view.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using umcoll::kSchemes;

class UserSchemesView_peer : public umcoll::CollectionsFixture {
protected:
    nlohmann::json seedJson() override
    {
        nlohmann::json seed = umcoll::umSeed();
        nlohmann::json empty = umcoll::umScheme("e1", "Empty");
        empty["exportpath"] = "";
        seed["collections"][kSchemes]["items"].push_back(empty);
        return seed;
    }
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "127.0.0.1"; });
        info = owner.connectionInfo();
        page = std::make_unique<UserSchemesView>();
        page->connectionSource = [this] { return info; };
        page->client().setReconnectWait(100ms);
        page->schemes().dialogs.confirm = [this](const QString&) {
            ++questions;
            return true;
        };
    }
    void TearDown() override
    {
        page.reset();
        CollectionsFixture::TearDown();
    }
    void showLoaded()
    {
        page->show();
        ASSERT_TRUE(waitFor([&] { return page->isEnabled() && page->schemes().rowCount() == 3; }));
    }
    // Makes the scheme of that name current.
    void select(const QString& name)
    {
        QListView* list = page->form().lvUserSchemes;
        const QModelIndexList hits = list->model()->match(list->model()->index(0, list->modelColumn()), Qt::DisplayRole,
                                                          name, 1, Qt::MatchExactly);
        ASSERT_EQ(hits.size(), 1) << name.toStdString();
        list->selectionModel()->setCurrentIndex(hits.front(), QItemSelectionModel::ClearAndSelect);
    }

    vms_common::rest_collection::ConnectionInfo info;
    std::unique_ptr<UserSchemesView> page;
    int questions = 0;
};

TEST_F(UserSchemesView_peer, ACitilogColourFromTheDialogPatchesThatKeyAlone)
{
    showLoaded();
    select("Day");
    QCustomColorButton* citilog = page->form().pbCitilog;
    ASSERT_TRUE(citilog->isEnabled());
    umtest::whenModal<QColorDialog>([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(255, 0, 0));
        dialog.accept();
    });
    QTest::mouseClick(citilog, Qt::LeftButton);
    ASSERT_TRUE(waitForRequests("PATCH", std::string(kSchemes) + "/day", 1));
    const auto patches = requestsOf("PATCH", std::string(kSchemes) + "/");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(patches.front().body), (nlohmann::json{{"citilog", "#ff0000"}}));
}

// The scheme's Name field refuses an empty name, another scheme's and one past 256 characters, each with
// the shared reason under it, and sends none of them; a free name is sent.
TEST_F(UserSchemesView_peer, TheNameFieldRefusesWithTheSharedReasonsAndSendsNothingRefused)
{
    showLoaded();
    select("Day");
    QLineEdit* name = page->form().leName;
    ASSERT_TRUE(waitFor([&] { return name->text() == QStringLiteral("Day"); }));
    const struct {
        QString typed;
        const char* reason;
    } cases[] = {
        {QString(), "Scheme name can't be empty: type a name"},
        {QStringLiteral("  "), "Scheme name can't be empty: type a name"},
        {QStringLiteral("night"), "Scheme name \"night\" already exists: choose another"},
        {QString(257, QLatin1Char('s')), "Scheme name is too long: at most 256 characters"},
        {QString(10000, QLatin1Char('s')), "Scheme name is too long: at most 256 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        name->setText(c.typed);
        EXPECT_EQ(page->form().nameError->text().toStdString(), c.reason);
        emit name->editingFinished();
    }
    name->setText(QStringLiteral("Daytime"));
    emit name->editingFinished();
    ASSERT_TRUE(waitForRequests("PATCH", std::string(kSchemes) + "/day", 1));
    const auto patches = requestsOf("PATCH", std::string(kSchemes) + "/");
    ASSERT_EQ(patches.size(), 1u) << "only the free name is sent";
    EXPECT_EQ(nlohmann::json::parse(patches.front().body), (nlohmann::json{{"name", "Daytime"}}));
}

TEST_F(UserSchemesView_peer, AnEmptyExportFolderShowsTheDefaultAndSendsNothing)
{
    showLoaded();
    select("Empty");
    EXPECT_TRUE(page->form().leExportPath->text().isEmpty());
    // The client's report after a load of the collection. The empty field shows the folder the exports go to,
    // the user's Documents folder as this machine names it, never the placeholder of stored records.
    page->onError(0, 1, "load model 'userscheme'");
    EXPECT_TRUE(page->form().leExportPath->text().isEmpty());
    const QString documents = QString::fromStdString(kova::GetSpecialFolder(kova::SpecialFolderDocuments));
    EXPECT_FALSE(documents.isEmpty());
    EXPECT_EQ(page->form().leExportPath->placeholderText(), documents);
    EXPECT_FALSE(page->form().leExportPath->placeholderText().contains(QStringLiteral("%userprofile%")));
    EXPECT_EQ(page->form().logEntry->text(), "The list is up to date.");
    // A scheme with its own folder keeps it.
    select("Day");
    page->onError(0, 1, "load model 'userscheme'");
    EXPECT_EQ(page->form().leExportPath->text(), "%userprofile%/x/");
    // Nothing was written: a marker request made afterwards is the first PATCH the stand-in sees.
    ASSERT_EQ(otherClient("PATCH", std::string(kSchemes) + "/day", {{"motion", "#010203"}}), 200);
    EXPECT_TRUE(requestsOf("PATCH", std::string(kSchemes) + "/e1").empty());
    EXPECT_EQ(state()["collections"][kSchemes]["items"][2].value("exportpath", "?"), "");
}

TEST_F(UserSchemesView_peer, UsableAgainAfterAReconnection)
{
    showLoaded();
    ASSERT_GE(standin->dropSockets(), 1);
    ASSERT_TRUE(waitFor([&] { return !page->isEnabled(); }));
    EXPECT_EQ(page->form().connectionStatus->text(), "Disconnected from: 127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return page->isEnabled(); })) << "still disabled after the reconnection";
    EXPECT_EQ(page->form().connectionStatus->property("type").toString(), "connected");
}

TEST_F(UserSchemesView_peer, DeleteRemovesTheSelectedSchemeAfterYesAndOtherKeysStay)
{
    showLoaded();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &other);
    EXPECT_TRUE(other.isAccepted());
    EXPECT_EQ(questions, 0);
    select("Night");
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    QCoreApplication::sendEvent(page.get(), &remove);
    EXPECT_EQ(questions, 1);
    ASSERT_TRUE(waitForRequests("DELETE", std::string(kSchemes) + "/a10", 1));
    ASSERT_TRUE(waitFor([&] { return page->schemes().rowCount() == 2; }));
}

}  // namespace

namespace {

TEST_F(UserSchemesView_peer, ColorsTabShowsEachButtonInItsSchemeColour)
{
    page->setStyleSheet(adminStyleSheet());
    ASSERT_FALSE(page->styleSheet().isEmpty());
    page->resize(1161, 900);
    showLoaded();
    select("Night");
    ASSERT_EQ(page->form().tabWidget->currentWidget(), page->form().tbColors);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    const QImage shot = adminScreenshot(*page, QStringLiteral("user_schemes_colors"));
    // "Night" has its own alarm colour; the rest stand at the record's default grey.
    for (QCustomColorButton* button : page->findChildren<QCustomColorButton*>()) {
        const std::string key = button->property("field").toString().toStdString();
        SCOPED_TRACE(key);
        const QColor expected = key == "alarm" ? QColor(0x10, 0x20, 0x30) : QColor(0xbb, 0xbb, 0xbb);
        const QRect centre(button->rect().center() - QPoint(3, 3), QSize(6, 6));
        EXPECT_GE(adminCountPixels(shot, *page, *button, centre, expected, 8), 30) << "its colour at its centre";
    }
}

}  // namespace
