/*
 * Shows the login and transcoding settings of the list's current entry and keeps a working copy of
 * that login in login_. Each login button asks through askSaveChangesCallback first, then changes
 * the copy, then calls loginChangedCallback, whose receiver can read the result from loginInfo().
 * The next item refresh overwrites the copy, so a changed login lasts only if it has reached the
 * list entry by then. The transcoding values have no copy: they are read from the widgets on
 * demand.
 */
#include "client/admin/servers/tabs/server_tab_client_connection_view.h"

#include "client/login/dialogs/authenticator_dialog.h"
#include "common/model/server/server_info_list.h"
#include "common/network/utils/network_utils.h"
#include "ui_server_tab_client_connection_view.h"

#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QIntValidator>

#include <limits>

namespace {

QString clientConnectionTr(const char* text)
{
    return QCoreApplication::translate("ServerTabClientConnectionView", text);
}

// These questions are looked up in the "QObject" context. Asked for in another context, Qt finds
// no translation and returns the source text.
QString clientConnectionQuestionTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Blocks until the dialog closes. The two strings are written only on acceptance, so a cancelled
// dialog leaves the caller's values alone.
bool clientConnectionRunDialog(const std::string& host, uint16_t port, std::string& userId, std::string& userName)
{
    AuthenticatorDialog dialog(host, port);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    userId = dialog.userId();
    userName = dialog.username();
    return true;
}

}  // namespace

ServerTabClientConnectionView::ServerTabClientConnectionView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::ServerTabClientConnectionView>())
{
    form_->setupUi(this);
    form_->laLocalServerNote->hide();
    // A bandwidth of 0 or less would ask the server for streams it cannot send.
    form_->edTranscodingBandwidth->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), this));
    connect(form_->pbAuthenticate, &QPushButton::clicked, this, [this] { authenticate(); });
    connect(form_->pbDeauthenticate, &QPushButton::clicked, this, [this] { deauthenticate(); });
    runAuthenticator = clientConnectionRunDialog;
}

// Defaulted here because unique_ptr needs the complete form class to delete it, and the header
// only declares that class.
ServerTabClientConnectionView::~ServerTabClientConnectionView() = default;

void ServerTabClientConnectionView::update(const GenericModel* /*model*/)
{
}

// The item number is ignored: whichever entry changed, the current one is shown again. Transcoding
// values typed but not yet saved are replaced as well.
void ServerTabClientConnectionView::update(const GenericModel* model, int /*item*/)
{
    const auto* infos = dynamic_cast<const vms_common::kova_core::TKovaServerInfoList*>(model);
    // Without a current entry the last one stays shown, and login_ and entryId_ go on belonging to
    // it together.
    if (infos == nullptr || infos->current == nullptr) {
        return;
    }
    const vms_common::kova_core::KovaServerInfo& entry = *infos->current;
    Ui::ServerTabClientConnectionView& form = *form_;
    // The client on the server's own computer needs no login of its own there; the note says so, since
    // greyed fields alone tell nothing.
    const bool local = vms_common::network::isLocalAddress(entry.host);
    form.frClientConnection->setEnabled(!local);
    form.laLocalServerNote->setVisible(local);
    form.loginStatus->setColor(QStringLiteral("#606060"));
    serverHost_ = entry.host;
    entryId_ = entry.id;
    login_.authenticated = entry.loginAs;
    login_.host = entry.entryName;
    login_.port = entry.port;
    login_.userId = entry.userId;
    login_.userName = entry.userName;
    // Only a connected server can have a login problem. With connected false and loginAs true the
    // tab still says "Logged in as", since nothing has refused the login.
    const bool loginProblem = entry.connected && !entry.authenticated;
    if (!loginProblem) {
        if (login_.authenticated) {
            form.loginStatus->setText(QStringLiteral("%1 %2").arg(clientConnectionTr("Logged in as"),
                                                                  QString::fromStdString(login_.userName)));
            form.loginStatus->setColor(QStringLiteral("#BBBBBB"));
        }
        form.laLoginStatus->setVisible(login_.authenticated);
        form.loginStatus->setVisible(login_.authenticated);
        form.pbAuthenticate->setVisible(!login_.authenticated);
        form.pbDeauthenticate->setVisible(login_.authenticated);
    } else {
        form.laLoginStatus->setVisible(true);
        form.loginStatus->setVisible(true);
        form.loginStatus->setText(login_.authenticated ? clientConnectionTr("Incorrect credentials")
                                                       : clientConnectionTr("Login required"));
        form.loginStatus->setColor(QColor(Qt::red));
        // Offered even when a login is stored, so that rejected credentials can be replaced
        // directly.
        form.pbAuthenticate->setVisible(true);
        form.pbDeauthenticate->setVisible(false);
    }
    // setChecked() emits no clicked and setText() no textEdited, so neither slot below runs during
    // a refresh.
    form.cxTranscodingEnabled->setChecked(entry.transcodeEnabled);
    form.edTranscodingBandwidth->setText(QString::number(entry.transcodeBandwidth));
}

bool ServerTabClientConnectionView::isTranscodingEnabled() const
{
    return form_->cxTranscodingEnabled->isChecked();
}

// The validator limits typing, but the field can still be emptied, so 0 can come out although its
// range starts at 1.
int32_t ServerTabClientConnectionView::transcodingBandwidth() const
{
    return form_->edTranscodingBandwidth->text().toInt(nullptr, 10);
}

bool ServerTabClientConnectionView::askBeforeLoginChange(const QString& text)
{
    if (!askSaveChangesCallback) {
        // Without an answer the unsaved settings would be lost unasked.
        return false;
    }
    return askSaveChangesCallback(text, QMessageBox::Save | QMessageBox::Cancel) != QMessageBox::Cancel;
}

// The dialog fills local strings, and login_ is changed only after it succeeds. All three values
// are set before the callback, which may read them at once.
void ServerTabClientConnectionView::authenticate()
{
    if (!askBeforeLoginChange(clientConnectionQuestionTr("Server settings need to be saved before authorization"))) {
        return;
    }
    std::string userId;
    std::string userName;
    // A login never set names no host yet: it is the server's own.
    const std::string& host = login_.host.empty() ? serverHost_ : login_.host;
    if (!runAuthenticator || !runAuthenticator(host, login_.port, userId, userName)) {
        return;
    }
    login_.authenticated = true;
    login_.userId = userId;
    login_.userName = userName;
    if (loginChangedCallback) {
        loginChangedCallback();
    }
}

void ServerTabClientConnectionView::deauthenticate()
{
    if (!askBeforeLoginChange(clientConnectionQuestionTr("Server settings need to be saved before deauthorization"))) {
        return;
    }
    login_.authenticated = false;
    login_.userId.clear();
    login_.userName.clear();
    if (loginChangedCallback) {
        loginChangedCallback();
    }
}

void ServerTabClientConnectionView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void ServerTabClientConnectionView::on_cxTranscodingEnabled_clicked()
{
    if (modifiedCallback) {
        modifiedCallback();
    }
}

// Also runs for unfinished input such as an emptied field.
void ServerTabClientConnectionView::on_edTranscodingBandwidth_textEdited(const QString& /*text*/)
{
    if (modifiedCallback) {
        modifiedCallback();
    }
}
