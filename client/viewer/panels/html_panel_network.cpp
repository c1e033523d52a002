/*
 * Filters an HTML panel's requests and sets the TLS terms of those it lets through. allowWeb or
 * allowFolder picks the mode before a page loads, and folder_ alone carries it: empty means a web
 * page, otherwise the page is confined to that folder. Requests then arrive at createRequest,
 * which asks allows, swaps a refused address for an empty one and gives https requests the
 * program's certificates.
 */
#include "client/viewer/panels/html_panel_network.h"

#include "common/network/tls/tls_trust.h"
#include "common/system/logger/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <string>
#include <vector>

namespace {

// The most characters of a refused address the log keeps.
constexpr int kHtmlNetworkLoggedAddress = 200;

// The certificates of the program's trust, read again only when its files change (a panel loads a page
// while SSL_CERT_FILE or the configuration folder's file may come or go).
const QList<QSslCertificate>& htmlNetworkTrust()
{
    // These statics are shared by the panels and have no lock, which relies on requests being made
    // on the UI thread.
    static std::vector<std::string> files;
    static bool loaded = false;
    static QList<QSslCertificate> certificates;
    const std::vector<std::string> now = vms_common::network::tls::caFiles();
    // The loaded flag covers the first call: with no CA files, now equals the still empty files,
    // and the system certificates would otherwise not be read.
    if (!loaded || now != files) {
        // Assigning starts the list afresh, so certificates of a file no longer listed drop out.
        certificates = QSslConfiguration::systemCaCertificates();
        for (const std::string& file : now) {
            certificates += QSslCertificate::fromPath(QString::fromStdString(file), QSsl::Pem);
        }
        files = now;
        loaded = true;
    }
    return certificates;
}

}  // namespace

HtmlPanelNetwork::HtmlPanelNetwork(QObject* parent) : QNetworkAccessManager(parent)
{
}

void HtmlPanelNetwork::allowWeb(const std::string& panelName)
{
    panelName_ = panelName;
    folder_.clear();
    refusalLogged_ = false;
}

void HtmlPanelNetwork::allowFolder(const std::string& panelName, const QString& folder)
{
    panelName_ = panelName;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A folder that is gone allows nothing: "/" would allow every file.
    folder_ = canonical.isEmpty() ? QStringLiteral("/nonexistent-html-panel-folder/") : canonical;
    refusalLogged_ = false;
}

QString HtmlPanelNetwork::fileBelow(const QString& canonicalFolder, const QString& path)
{
    if (canonicalFolder.isEmpty()) {
        return QString();
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The closing slash keeps neighbours out: for /srv/pages the prefix is /srv/pages/, which
    // /srv/pages2/a.html does not start with. The file's path is canonical too, so a link or ".."
    // that leads out of the folder fails as well.
    const QString prefix = canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + '/';
    return !canonical.isEmpty() && canonical.startsWith(prefix) ? canonical : QString();
}

bool HtmlPanelNetwork::allows(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data")) {
        return true;
    }
    if (folder_.isEmpty()) {
        return scheme == QLatin1String("http") || scheme == QLatin1String("https");
    }
    // A file address with a host names a share on another machine, so it is refused before its
    // path is looked up.
    return url.isLocalFile() && url.host().isEmpty() && !fileBelow(folder_, url.toLocalFile()).isEmpty();
}

QNetworkReply* HtmlPanelNetwork::createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data)
{
    if (!allows(request.url())) {
        if (!refusalLogged_) {
            refusalLogged_ = true;
            // toDisplayString leaves out a password given in the address's user part, so that one
            // does not reach the log.
            const std::string address =
                request.url().toDisplayString().left(kHtmlNetworkLoggedAddress).toUtf8().toStdString();
            vms_common::logger::Logger::instance().warningf(
                "HTML panel '%s': the page asked for '%s', which a %s page may not load; refused (further refusals "
                "of this page are not logged)",
                panelName_.c_str(), address.c_str(), folder_.isEmpty() ? "web" : "local");
        }
        // An address of no scheme: the reply ends at once with an error, and nothing is sent anywhere.
        return QNetworkAccessManager::createRequest(operation, QNetworkRequest(QUrl()), data);
    }
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
    // The request is const, so the TLS settings go on a copy.
    QNetworkRequest verified(request);
    QSslConfiguration tls = verified.sslConfiguration();
    tls.setCaCertificates(htmlNetworkTrust());
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    verified.setSslConfiguration(tls);
    return QNetworkAccessManager::createRequest(operation, verified, data);
}
