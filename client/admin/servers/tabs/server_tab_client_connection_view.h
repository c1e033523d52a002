// The "Client settings" tab of the servers page: whether this client holds a login of its own for the
// selected recording server and whether the server accepted it, the buttons that set or remove that
// login, and the client's transcoding settings for the server. It follows the current entry of the server
// info list; the servers controller applies a changed login and saves the transcoding settings.
//
//   ServerTabClientConnectionView view;
//   infos.addView(&view);                                // refreshed on every item notification
//   view.askSaveChangesCallback = [&](const QString& text, const QFlags<QMessageBox::StandardButton>& b) {
//       return page.ask(text, b);                        // always answered: Cancel stops the button
//   };
//   view.loginChangedCallback = [&] { servers.actions().applySelectedServerLogin(); };
//
// For a server on this computer the fields are disabled and a line above them says why.
//
// UI thread only. A refresh sets the fields programmatically and never counts as an edit.
#pragma once

#include "common/base/models/generic_model.h"

#include <QFlags>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class ServerTabClientConnectionView;
}

// This client's own login to one server, as the server's entry of the client's list keeps it.
struct ServerLoginInfo {
    bool authenticated = false;
    std::string host;
    uint16_t port = 51410;
    std::string userId;
    std::string userName;
};

class ServerTabClientConnectionView : public QWidget, public GenericView {
    Q_OBJECT

public:
    using AskSaveChanges = std::function<int(const QString& text, const QFlags<QMessageBox::StandardButton>& buttons)>;

    explicit ServerTabClientConnectionView(QWidget* parent = nullptr);
    ~ServerTabClientConnectionView() override;
    ServerTabClientConnectionView(const ServerTabClientConnectionView&) = delete;
    ServerTabClientConnectionView& operator=(const ServerTabClientConnectionView&) = delete;

    // Does nothing: the view follows the list's item notifications.
    void update(const GenericModel* model) override;
    // Refreshes from the current entry of a TKovaServerInfoList; other models and a list without a current
    // entry change nothing.
    void update(const GenericModel* model, int item) override;

    ServerLoginInfo loginInfo() const { return login_; }
    // The id of the server list entry whose login the record holds; empty before the first refresh.
    const std::string& loginEntryId() const { return entryId_; }
    bool isTranscodingEnabled() const;
    // The field's text as a number; 0 when it holds none.
    int32_t transcodingBandwidth() const;

    // The buttons' work: asks first (Cancel stops), then runs the authentication dialog for the login's
    // host and port, or removes the login (keeping host and port), and reports the change.
    void authenticate();
    void deauthenticate();

    Ui::ServerTabClientConnectionView* form() const { return form_.get(); }

    std::function<void()> modifiedCallback;
    std::function<void()> loginChangedCallback;
    AskSaveChanges askSaveChangesCallback;
    // Runs the authentication dialog for the host and port; true with the user's id and name when the
    // server accepted a login (the real dialog unless replaced).
    std::function<bool(const std::string& host, uint16_t port, std::string& userId, std::string& userName)>
        runAuthenticator;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cxTranscodingEnabled_clicked();
    void on_edTranscodingBandwidth_textEdited(const QString& text);

private:
    // False when the question was answered with Cancel (or could not be asked).
    bool askBeforeLoginChange(const QString& text);

    std::unique_ptr<Ui::ServerTabClientConnectionView> form_;
    ServerLoginInfo login_;
    // The current entry's server address.
    std::string serverHost_;
    std::string entryId_;
};
