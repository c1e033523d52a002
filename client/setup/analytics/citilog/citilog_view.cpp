#include "client/setup/analytics/citilog/citilog_view.h"

#include "client/setup/analytics/citilog/citilog_service.h"
#include "client/views/rest/rest_status_text.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/base/widget_style.h"
#include "common/http/login/http_current_login.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/log_entry.h"

#include "ui_citilog_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <optional>

// Q_INIT_RESOURCE must be used outside any namespace.
static void citilogInitResources()
{
    Q_INIT_RESOURCE(setup_analytics);
}

namespace {

// Each login value is copied straight into the endpoint while the record's lock is held; the deciphered
// password's intermediate is wiped.
void citilogFillEndpoint(vms_common::rest_collection::Endpoint& endpoint)
{
    CurrentLogin::instance().update([&](const CurrentLogin::Record& record) {
        endpoint.host = record.host;
        endpoint.user = record.userName;
        std::string plain = crypto::decrypt(record.credential);
        endpoint.password = plain;
        crypto::wipe(plain);
        endpoint.token = record.token;
    });
}

QString citilogLoginHost()
{
    return QString::fromStdString(CurrentLogin::instance().get().host);
}

}  // namespace

CitilogView::CitilogView(QWidget* parent)
    : FunctionEventReceiver(parent), form_(std::make_unique<Ui_CitilogView>()),
      client_(std::make_unique<vms_common::rest_collection::Client>(*this))
{
    static const bool resources = (citilogInitResources(), true);
    (void)resources;
    service_ = std::make_shared<CitilogService>(client_.get(), this);
    form_->setupUi(this);
    hostField_ = ValidatorLineEdit(
        form_->leHost, form_->hostError, form_->hostOkay, true, [](const std::string&) { return true; }, 1);
    hostField_.setTextRule(fieldHostRule(QCoreApplication::translate("CitilogView", "Citilog host")));
    portField_ = ValidatorSpinBox(form_->sbPort, form_->portError, form_->portOkay);
    service_->init({&hostField_, &portField_});
    service_->onUnreadableReply = [this](const CitilogService::Failure& failure) {
        showFailure(failure.save, std::string());
    };
    // The form's texts are the designer's examples: nothing is said before anything happened.
    form_->connectionStatus->clear();
    form_->logEntry->clear();

    reportTimer_ = new QTimer(this);
    reportTimer_->setSingleShot(true);
    reportTimer_->setTimerType(Qt::CoarseTimer);
    reportTimer_->setInterval(kReportDisplayMs);
    connect(reportTimer_, &QTimer::timeout, this, [this] {
        form_->logEntry->setText(QString());
        setStyleProperty(form_->logEntry, "level", QStringLiteral("info"));
    });
}

CitilogView::~CitilogView()
{
    endSubscription();
    // The service points to the client: it goes first, and with it the bindings of the fields.
    service_.reset();
    client_.reset();
}

void CitilogView::endSubscription()
{
    if (subscribed_ && service_) {
        service_->unsubscribe();
        subscribed_ = false;
    }
}

// ---- IConnectionHandler

void CitilogView::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo CitilogView::connectionInfo()
{
    vms_common::rest_collection::ConnectionInfo info;
    info.rest.scheme = "https";
    info.rest.port = 0;
    citilogFillEndpoint(info.rest);
    info.websocket.scheme = "wss";
    info.websocket.port = 0;
    citilogFillEndpoint(info.websocket);
    return info;
}

void CitilogView::onConnected()
{
    setEnabled(true);
    form_->connectionStatus->setText(
        QCoreApplication::translate("CitilogView", "Connected to: %1").arg(citilogLoginHost()));
    setStyleProperty(form_->connectionStatus, "type", QStringLiteral("connected"));
}

void CitilogView::onDisconnected(bool /*lost*/)
{
    form_->connectionStatus->setText(
        QCoreApplication::translate("CitilogView", "Disconnected from: %1").arg(citilogLoginHost()));
    setStyleProperty(form_->connectionStatus, "type", QStringLiteral("disconnected"));
    setEnabled(false);
    // No settings came before the connection went: "Loading…" would wait for nothing.
    if (form_->logEntry->text() == QCoreApplication::translate("CitilogView", "Loading…")) {
        showFailure(false, std::string());
    }
}

void CitilogView::onError(int level, int kind, const std::string& text)
{
    const std::string source = kind == 1 ? "http" : "unknown";
    switch (level) {
    case 1: {
        ::Error entry(0);
        entry.cmd(source).add("msg", text);
        showReport(level, kind, text);
        break;
    }
    case 0: {
        Info entry(0);
        entry.cmd(source).add("msg", text);
        showReport(level, kind, text);
        break;
    }
    case 2: {
        Debug entry(0);
        entry.cmd("WebSocket").add("msg", text);
        break;
    }
    default:
        break;
    }
    reportTimer_->start();
    if (kind != 2) {
        return;
    }
    // The server's link state to Citilog comes as {"status": "..."}; anything else leaves it as it is.
    const nlohmann::json message = vms_common::marshalling::json::parseText(text);
    if (!message.is_object()) {
        return;
    }
    const auto status = message.find("status");
    if (status == message.end() || !status->is_string()) {
        return;
    }
    setCitilogStatus(status->get_ref<const std::string&>() == "Connected");
}

void CitilogView::showFailure(bool save, const std::string& message)
{
    const QString reason = message.empty()
                               ? QCoreApplication::translate("CitilogView", "the server refused it or did not answer")
                               : QString::fromStdString(message);
    form_->logEntry->setText(
        save ? QCoreApplication::translate("CitilogView", "Not saved: %1").arg(reason)
             : QCoreApplication::translate("CitilogView", "The settings did not load: %1").arg(reason));
    setStyleProperty(form_->logEntry, "level", QStringLiteral("error"));
    reportTimer_->start();
}

void CitilogView::showReport(int level, int kind, const std::string& text)
{
    // A request's refusal: the service has the server's own reason for it.
    if (level == 1 && kind == 1) {
        if (const std::optional<CitilogService::Failure> failure = service_->takeFailure()) {
            showFailure(failure->save, failure->message);
            return;
        }
    }
    // The log has the report's own text; the line says it in the user's words, or nothing.
    const QString shown = restStatusText(level, kind, text);
    if (shown.isEmpty()) {
        return;
    }
    form_->logEntry->setText(shown);
    setStyleProperty(form_->logEntry, "level", level == 1 ? QStringLiteral("error") : QStringLiteral("info"));
}

void CitilogView::setCitilogStatus(bool connected)
{
    form_->citilogStatus->setText(connected ? QCoreApplication::translate("CitilogView", "Connected")
                                            : QCoreApplication::translate("CitilogView", "Disconnected"));
    setStyleProperty(form_->citilogStatus, "type", connected ? QStringLiteral("info") : QStringLiteral("error"));
}

// ---- Qt

void CitilogView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void CitilogView::showEvent(QShowEvent* event)
{
    setCitilogStatus(false);
    form_->connectionStatus->setText(
        QCoreApplication::translate("CitilogView", "Connecting to: %1").arg(citilogLoginHost()));
    form_->logEntry->setText(QCoreApplication::translate("CitilogView", "Loading…"));
    setStyleProperty(form_->logEntry, "level", QStringLiteral("info"));
    setEnabled(false);
    service_->subscribe();
    subscribed_ = true;
    client_->connect(kNotificationPath);
    QWidget::showEvent(event);
}

void CitilogView::hideEvent(QHideEvent* event)
{
    endSubscription();
    client_->disconnect();
    QWidget::hideEvent(event);
}
