/*
 * Hosts the system page's tabs and offers their panel layouts for other pages to be placed in.
 * Each show hides the enterprise host frame and asks a requester whether enterprise login is
 * offered; only a timely positive answer makes the frame visible. A running question number,
 * shared by the request, the answer and the time-out, decides which answer still counts. The save
 * and remove buttons work on the host file under one common root.
 */
#include "client/admin/system_tab_view.h"

#include "client/admin/usermanagement/enterprise_provider_requester.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "common/http/login/enterprise_host.h"
#include "common/system/logger/logger.h"

#include "ui_system_tab_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <exception>

SystemTabView::SystemTabView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::SystemTabView>()), answerTimer_(new QTimer(this))
{
    form_->setupUi(this);
    setStyleProperty(form_->EnterpriseHost, "type", QStringLiteral("masterview"));
    form_->EnterpriseHost->hide();
    form_->tabWidget->setCurrentIndex(1);
    // The default source of requesters. It can be replaced, and an empty function or a null result
    // simply leaves the frame hidden.
    requesterFactory = [] { return std::make_shared<EnterpriseRequester>(); };
    answerTimer_->setSingleShot(true);
    connect(answerTimer_, &QTimer::timeout, this, [this] {
        ++question_;  // a late answer no longer counts
        vms_common::logger::Logger::instance().warningf(
            "the user server did not say within %d ms whether it offers enterprise login", answerTimeoutMs);
    });
}

SystemTabView::~SystemTabView() = default;

// Like the getters below, returns a layout that the form's panel keeps owning, or null if the
// panel has none.
QLayout* SystemTabView::systemRestoreLayout() const
{
    return form_->paSystemRestore->layout();
}

QLayout* SystemTabView::microphoneLayout() const
{
    return form_->paMicrophone->layout();
}

QLayout* SystemTabView::liveControlsLayout() const
{
    return form_->paLiveControls->layout();
}

QLayout* SystemTabView::dualLoginLayout() const
{
    return form_->paDualLogin->layout();
}

QLayout* SystemTabView::syncLayout() const
{
    return form_->paSync->layout();
}

QLayout* SystemTabView::videoDecoderLayout() const
{
    return form_->paVideoDecoder->layout();
}

// Asks again at each show event, so the frame follows the server's current answer rather than an
// earlier one.
void SystemTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    askForOidc();
}

void SystemTabView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}

void SystemTabView::askForOidc()
{
    form_->EnterpriseHost->hide();
    // Taking a new number makes every earlier question obsolete. If question 5 is still open when
    // the page is shown again, 6 becomes current and the answer to 5 is dropped; a time-out moves
    // on to 7, which drops a late answer to 6 as well.
    const unsigned question = ++question_;
    if (!requesterFactory) {
        // Logged once per page object, as this point is reached at every show.
        if (!missingRequesterLogged_) {
            missingRequesterLogged_ = true;
            vms_common::logger::Logger::instance().info(
                "System page: no enterprise requester; the enterprise host frame stays hidden");
        }
        return;
    }
    try {
        std::shared_ptr<IEnterpriseRequester> requester = requesterFactory();
        if (!requester) {
            return;
        }
        // Started before the request. Answers are always queued, so even an immediate one finds
        // the timer running and stops it.
        answerTimer_->start(answerTimeoutMs);
        // The answer may come on any thread; it is handed to the UI thread and dropped there when the page
        // is gone or a later show (or the time-out) has moved on.
        const QPointer<SystemTabView> page(this);
        requester->oidcOffered([page, question](bool offered) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [page, question, offered] {
                    if (page.isNull() || question != page->question_) {
                        return;
                    }
                    page->answerTimer_->stop();
                    page->form_->EnterpriseHost->setVisible(offered);
                },
                Qt::QueuedConnection);
        });
    } catch (const std::exception& e) {
        // The failure is logged here, so the time-out must not add a second warning for the same
        // question.
        answerTimer_->stop();
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", __func__, e.what());
    }
}

void SystemTabView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The open tab is remembered and set again, so a language change does not move the user to
        // another one.
        const int current = form_->tabWidget->currentIndex();
        form_->retranslateUi(this);
        form_->tabWidget->setCurrentIndex(current);
        setStyleProperty(form_->EnterpriseHost, "type", QStringLiteral("masterview"));
    }
    QWidget::changeEvent(event);
}

void SystemTabView::on_enterpriseHostSave_clicked()
{
    // Success is silent; a failure is both logged with the path and shown to the user.
    if (storeEnterpriseHost(enterpriseRoot)) {
        return;
    }
    // The store logged why at error level; this records that the administrator's save failed.
    vms_common::logger::Logger::instance().warningf("store host for enterprise users failed, path: %s",
                                                    enterpriseHostFilePath(enterpriseRoot).c_str());
    QCustomMessageBox::warning(QString(), tr("The login host for enterprise users could not be saved."));
}

void SystemTabView::on_enterpriseHostRemove_clicked()
{
    // The file is removed only after the question has been confirmed.
    if (askToDelete(tr("You are about to remove the enterprise host file.\n\nAre you sure you want to continue?"),
                    QString(), QMessageBox::Warning, tr("Enterprie Host"))) {
        removeEnterpriseHostFile(enterpriseRoot);
    }
}
