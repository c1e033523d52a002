#include "tests/login/login_test_support.h"

#include "client/app/app_startup.h"
#include "client/login/domain/domain_login.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/http/auth/http_jwt_authenticator.h"
#include "common/http/auth/http_sso_authenticator.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/platform/platform_folders.h"
#include "common/system/logger/logger_exception.h"
#include "tests/common/event_wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QObject>
#include <QWidget>

#include <cstdlib>

namespace login_test {

namespace {

// QApplication keeps references to argc and argv for its whole life, so they have static storage
// here instead of being locals of app().
int g_argc = 1;
char g_name[] = "login_tests";
char* g_argv[] = {g_name, nullptr};

// Runs the poster's queued functions on the UI thread, as the main controller runs code-112 objects.
class UiPosterReceiver : public QObject {
public:
    explicit UiPosterReceiver(UiPoster& poster) : poster_(poster) {}
    // The class needs no Q_OBJECT macro, because invokeMethod is given a member function pointer
    // rather than a slot name.
    void runQueued() { poster_.runQueued(); }

private:
    UiPoster& poster_;
};

}  // namespace

QApplication& app()
{
    // The lambda runs on the first call alone; later calls return the same object, which is never
    // deleted here.
    static QApplication* application = [] {
        // Qt picks its platform plugin while QApplication is constructed, so the variable must be
        // set before that. A value already in the environment wins.
        if (!std::getenv("QT_QPA_PLATFORM")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        auto* created = new QApplication(g_argc, g_argv);
        loadApplicationFonts();
        created->setStyleSheet(styleSheetText());
        return created;
    }();
    return *application;
}

void dropFontEngines()
{
    app();
    // Adding or removing an application font is Qt's one public way to empty its font cache; the face added
    // for it goes again at once, so the fonts the process knows stay the same.
    const int added = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/fonts/Avenir-Book.ttf"));
    // A negative id means the font could not be added, so there is nothing to remove.
    if (added >= 0) {
        QFontDatabase::removeApplicationFont(added);
    }
}

bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    // The predicate is tested before the clock, so a condition that already holds gives true even
    // with a time-out of zero. The clock is read between waits, so a slow event handler can
    // stretch the call beyond the time-out.
    while (!predicate()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        // Waits for the next event (a posted completion, a timer), at most a little while.
        vexor::test::handleEventsOrSleep(20);
    }
    return true;
}

// ---- UiPoster

UiPoster::UiPoster() : receiver_(new UiPosterReceiver(*this))
{
    // The receiver already exists here, so a post arriving right after registration has a target.
    // Queued calls run on the thread that constructed the receiver, so the poster must be created
    // on the UI thread.
    setMessagePoster(this);
}

UiPoster::~UiPoster()
{
    // Unregistering comes before the delete, so that later posts do not find a poster without a
    // receiver. Functions still queued are dropped without running.
    setMessagePoster(nullptr);
    delete receiver_;
}

bool UiPoster::postMessage(int, uint64_t, uint64_t, bool)
{
    return true;
}

bool UiPoster::postObject(int code, const std::shared_ptr<void>& object, bool)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the code is looked at: posts with codes 112, 50 and 112 make posted() 3,
        // while ran() reaches 2.
        ++posted_;
    }
    if (code != 112) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The cast is unchecked: an object posted under code 112 must really be a
        // std::function<void()>.
        queued_.push_back(std::static_pointer_cast<std::function<void()>>(object));
    }
    // The function is queued before the wake-up, so the woken thread finds it. One wake-up may
    // drain several functions; the wake-ups left over find the queue empty and return.
    return QMetaObject::invokeMethod(static_cast<UiPosterReceiver*>(receiver_), &UiPosterReceiver::runQueued,
                                     Qt::QueuedConnection);
}

void UiPoster::runQueued()
{
    while (true) {
        std::shared_ptr<std::function<void()>> function;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queued_.empty()) {
                return;
            }
            // The function leaves the queue and the lock is released before it runs. It can
            // therefore post again without a deadlock, and an event loop nested inside it cannot
            // run it a second time.
            function = std::move(queued_.front());
            queued_.pop_front();
        }
        ++ran_;
        vms_common::logger::guardedCall("UiPoster::runQueued", *function);
    }
}

int UiPoster::posted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
}

// ---- ScriptedAuthService

std::optional<vms_common::network::AuthenticationResponse>
ScriptedAuthService::authenticate(vms_common::network::IServerAuthenticator& authenticator,
                                  const vms_common::network::AuthenticationRequest& request)
{
    Login login;
    // The first cast that matches decides, so a class derived from an earlier type in this chain
    // takes that type's kind.
    if (dynamic_cast<vms_common::network::DefaultAuthenticator*>(&authenticator)) {
        login.kind = "password";
    } else if (dynamic_cast<vms_common::network::JwtAuthenticator*>(&authenticator)) {
        login.kind = "token";
    } else if (dynamic_cast<vms_common::network::SsoAuthenticator*>(&authenticator)) {
        login.kind = "sso";
    } else {
        login.kind = "other";
    }
    login.host = request.host;
    login.connectionType = authenticator.connectionType();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Recorded before the wait, so waitForLogins also counts a login that is being held. The
        // wait gives up the mutex, which lets the test read the records and call release
        // meanwhile.
        logins_.push_back(login);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holding_; });
    }
    // Called without the lock, so the script may itself call logins(), hold() or release().
    return answer ? answer(login) : std::nullopt;
}

bool ScriptedAuthService::authorize(const std::string& host, uint16_t port,
                                    const vms_common::network::AuthorizationRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    authorizations_.push_back(Authorization{host, port, request});
    return true;
}

void ScriptedAuthService::logout()
{
}

bool ScriptedAuthService::isUserServerAvailable(const std::string& host,
                                                vms_common::network::tls::CertificateFault& certificate)
{
    std::unique_lock<std::mutex> lock(mutex_);
    checkedHosts_.push_back(host);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holding_; });
    // Read after the wait, so a test can still change the outcome while the check is held. An
    // available host reports no certificate fault, whatever hostCertificate says.
    certificate = hostAvailable ? vms_common::network::tls::CertificateFault::None : hostCertificate.load();
    return hostAvailable;
}

std::vector<std::string> ScriptedAuthService::checkedHosts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return checkedHosts_;
}

vms_common::user_management_client::IdentityProvider ScriptedAuthService::identityProvider(const std::string& host)
{
    std::lock_guard<std::mutex> lock(mutex_);
    providerHosts_.push_back(host);
    return provider;
}

void ScriptedAuthService::hold()
{
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
}

void ScriptedAuthService::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
    }
    // Held logins, held host checks and waitForLogins share this condition variable, so all of
    // them are woken and each tests its own predicate again.
    changed_.notify_all();
}

bool ScriptedAuthService::waitForLogins(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The count is the total since construction, not since the last wait: after two logins,
    // waiting for one more means passing 3.
    return changed_.wait_for(lock, timeout, [this, count] { return logins_.size() >= count; });
}

std::vector<ScriptedAuthService::Login> ScriptedAuthService::logins() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return logins_;
}

std::vector<ScriptedAuthService::Authorization> ScriptedAuthService::authorizations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return authorizations_;
}

std::vector<std::string> ScriptedAuthService::providerHosts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return providerHosts_;
}

vms_common::network::AuthenticationResponse acceptedAnswer(const std::string& userId, const std::string& username,
                                                           const std::string& host, bool isAdmin)
{
    vms_common::network::AuthenticationResponse answer;
    answer.success = true;
    answer.userId = userId;
    answer.username = username;
    answer.foreignKey = "fk-" + userId;
    answer.isAdmin = isAdmin;
    answer.oldPasswords = {"old-1", "old-2"};
    answer.host = host;
    answer.port = 443;
    return answer;
}

// ---- RecordingPasswordChange

std::optional<std::string> RecordingPasswordChange::changePassword(const std::string& userId,
                                                                   const std::string& userName,
                                                                   const std::vector<std::string>&, int options)
{
    askedUsers.push_back(userName);
    askedOptions.push_back(options);
    // Runs after the question is recorded but before newPassword is read, so the callback can
    // still decide whether the dialog ends in a change or a cancel.
    if (duringDialog) {
        duringDialog();
    }
    if (newPassword) {
        Sent entry{userId, *newPassword, "", ""};
        // Without this callback the entry is still recorded, with empty request credentials.
        if (requestConnection) {
            const vms_common::rest_collection::ConnectionInfo info = requestConnection();
            entry.requestUser = info.rest.user;
            entry.requestPassword = info.rest.password;
        }
        sent.push_back(entry);
    }
    return newPassword;
}

// ---- LoginOptions

LoginOptions::LoginOptions()
{
    using vms_common::kova_core_client::ClientEnvironment;
    using vms_common::kova_core_client::ClientOption;
    auto& environment = ClientEnvironment::instance();
    // The environment is one shared instance, so the directory is switched to the test's folder
    // before any option is set. Two LoginOptions alive at once would overwrite each other's
    // values.
    environment.options.setDirectory(folder_.path());
    for (int id : {ClientOption::AutoAdminLogon, ClientOption::EnableDualLogin, ClientOption::EnableVideoWall,
                   ClientOption::EnableSSO, ClientOption::EnableAutoLogout}) {
        environment.options.setBool(id, false);
    }
    environment.options.setInt(ClientOption::DualLoginInterval, 30);
    environment.options.setInt(ClientOption::AutoLogoutInterval, 5);
    environment.options.setString(ClientOption::DefaultLanguage, "");
    environment.options.setString(ClientOption::EnterpriseLoginBrowser, "");
    environment.host.clear();
    // The enterprise host file lies below the machine's all-users folder: the test's own.
    vexor::platform::setAllUsersDataFolder(folder_.file("allusers"));
}

LoginOptions::~LoginOptions()
{
    // The host and the all-users folder are reset here; the options are not, and the next
    // constructor sets its own list of them again.
    vms_common::kova_core_client::ClientEnvironment::instance().host.clear();
    vexor::platform::setAllUsersDataFolder("");
}

void LoginOptions::set(int id, bool value)
{
    vms_common::kova_core_client::ClientEnvironment::instance().options.setBool(id, value);
}

void LoginOptions::setInt(int id, int value)
{
    vms_common::kova_core_client::ClientEnvironment::instance().options.setInt(id, value);
}

void LoginOptions::setText(int id, const std::string& value)
{
    vms_common::kova_core_client::ClientEnvironment::instance().options.setString(id, value);
}

// ---- DomainConfig

DomainConfig::DomainConfig(bool joined)
{
    const std::string path = folder_.file("krb5.conf");
    vexor::test::writeFile(path, joined ? "[libdefaults]\n default_realm = SITE.TEST\n" : "[libdefaults]\n");
    env_ = std::make_unique<vexor::test::ScopedEnv>("KRB5_CONFIG", path.c_str());
    // Comes after the file is written and KRB5_CONFIG points to it, so a domain lookup made from
    // here on meets the new configuration.
    forgetDomainLogin();
}

DomainConfig::~DomainConfig()
{
    // The members are destroyed after this body, env_ before folder_, so the variable's guard ends
    // before the folder holding krb5.conf does.
    forgetDomainLogin();
}

// ---- Screenshots

std::string saveScreenshot(const QImage& image, const std::string& name)
{
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    // Without VEXOR_BINARY_DIR the folder is relative to the working directory. With it set to
    // "/b", the name "main" gives "/b/screenshots/login/main.png".
    const QString folder = QString::fromUtf8(binaryDir ? binaryDir : ".") + QStringLiteral("/screenshots/login");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    // A folder that could not be made shows up here too: the save fails and the result is empty.
    return image.save(path, "PNG") ? path.toStdString() : std::string();
}

}  // namespace login_test
