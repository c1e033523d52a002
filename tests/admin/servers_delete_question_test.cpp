// The servers page's own question before a server is deleted (what Delete and Backspace in its list ask): a
// destructive question, so its default is No and Return on it keeps the server; only Yes deletes it.
#include "client/admin/servers/ctrl_servers.h"

#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/admin/admin_test_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> deleteQuestionIds(CtrlServers& servers)
{
    kova::TReadLocker reader(*servers.serverList()->lock);
    std::vector<std::string> ids;
    for (const vms_common::kova_core_client::TKovaServer* server : *servers.serverList()) {
        ids.push_back(server->UniqueId());
    }
    return ids;
}

// What the box showed and which of its buttons was its default when it came.
struct DeleteQuestionSeen {
    QString text;
    QString defaultButton;
    bool shown = false;
};

// Once the box runs its loop: notes it, then answers it with the key or the button.
void deleteQuestionAnswer(const std::shared_ptr<DeleteQuestionSeen>& seen,
                          const std::function<void(QCustomMessageBox&)>& answer)
{
    QTimer::singleShot(0, [seen, answer] {
        auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            deleteQuestionAnswer(seen, answer);
            return;
        }
        seen->shown = true;
        seen->text = box->messageBox()->text();
        const QAbstractButton* standard = box->messageBox()->defaultButton();
        seen->defaultButton = standard != nullptr ? standard->text() : QString();
        answer(*box);
    });
}

class ServersDeleteQuestion : public ::testing::Test {
protected:
    ServersDeleteQuestion() : servers(1)
    {
        adminTestApp();
        servers.onSaveServerList = [](const std::string&) {};
        servers.isExportActive = [](uint64_t, bool& active) { active = false; };
        servers.sessions().loadServerList(
            "[127.0.0.31]\r\nid=a\r\nDescription=A\r\n\r\n[127.0.0.32]\r\nid=b\r\nDescription=B\r\n\r\n");
        servers.model().select(1);
    }

    // Port 1 on loopback refuses: the sessions try and fail on their own threads.
    CtrlServers servers;
};

TEST_F(ServersDeleteQuestion, ReturnAnswersNoAndKeepsTheServer)
{
    auto seen = std::make_shared<DeleteQuestionSeen>();
    deleteQuestionAnswer(seen, [](QCustomMessageBox& box) {
        // The box is the active window, as the window system makes a new modal box.
        QApplication::setActiveWindow(&box);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr && box.isAncestorOf(focus) ? focus : &box, Qt::Key_Return);
    });
    servers.actions().deleteSelectedServer();
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->text, QStringLiteral("Are you sure you want to delete this server?"));
    EXPECT_EQ(seen->defaultButton, QStringLiteral("No"));
    EXPECT_EQ(deleteQuestionIds(servers), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ServersDeleteQuestion, YesDeletesTheServer)
{
    auto seen = std::make_shared<DeleteQuestionSeen>();
    deleteQuestionAnswer(seen, [](QCustomMessageBox& box) { box.messageBox()->button(QMessageBox::Yes)->click(); });
    servers.actions().deleteSelectedServer();
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(deleteQuestionIds(servers), (std::vector<std::string>{"a"}));
}

}  // namespace
