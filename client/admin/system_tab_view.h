// The "System" page of setup mode: the "Server Backup" tab and the "Client Settings" tab, a column of
// frames that the system tab's owner fills with the client settings pages through the layout accessors,
// and the enterprise host frame that saves or removes the login host shared by the enterprise users of this
// computer. The frame is shown only while the user server offers OpenID Connect login, asked afresh at
// every show without blocking: hidden until the answer, and hidden when none comes within the time-out.
//
//   SystemTabView page;            // asks the logged-in user server (EnterpriseRequester) by default
//   page.requesterFactory = [] { return std::make_shared<EnterpriseRequester>(); };
//   restore.init(page.systemRestoreLayout());
//
// UI thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLayout;
class QTimer;
class IEnterpriseRequester;

namespace Ui {
class SystemTabView;
}

class SystemTabView : public QWidget {
    Q_OBJECT

public:
    explicit SystemTabView(QWidget* parent = nullptr);
    ~SystemTabView() override;

    QLayout* systemRestoreLayout() const;
    QLayout* microphoneLayout() const;
    QLayout* liveControlsLayout() const;
    QLayout* dualLoginLayout() const;
    QLayout* syncLayout() const;
    QLayout* videoDecoderLayout() const;

    Ui::SystemTabView& form() const { return *form_; }

    // Makes one requester per show (by default an EnterpriseRequester over the current login's user
    // server); empty: the frame stays hidden (logged once).
    std::function<std::shared_ptr<IEnterpriseRequester>()> requesterFactory;
    // The all-users folder below which the enterprise host file lies; empty: the machine's.
    std::string enterpriseRoot;
    // How long a show waits for the answer; 5 s.
    int answerTimeoutMs = 5000;
    // The reason a field of the tab refuses what is typed, whenever it changes; empty: every field takes its
    // input. May be empty.
    std::function<void(const QString& reason)> onRefusalChanged;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_enterpriseHostSave_clicked();
    void on_enterpriseHostRemove_clicked();

private:
    void askForOidc();

    std::unique_ptr<Ui::SystemTabView> form_;
    QTimer* answerTimer_ = nullptr;  // owned by the page
    unsigned question_ = 0;  // the show whose answer counts
    bool missingRequesterLogged_ = false;
};
