// HtmlPanelNetwork: the network access of an HTML panel's page, which decides what the page may load.
// A layout names the page, and whoever may change a layout is not the operator whose desk shows it; so the
// page gets no more than it needs:
// - a page of an address (http or https): the web, never a local file;
// - a local page (the first ".html" of a layout's folder): the files below that folder only (its pictures,
//   styles and scripts), nothing remote and no other local file, so that a page dropped into a folder cannot
//   read the operator's files nor send anything out.
// Refused requests end with an error as an unknown address does, and are logged (clipped) once per page.
// https pages are verified against the trust every TLS client of the program takes (tls_trust.h: the system
// store, $SSL_CERT_FILE and the configuration folder's CA file), TLS 1.2 at least.
//
//   auto* network = new HtmlPanelNetwork(webView->page());
//   webView->page()->setNetworkAccessManager(network);
//   network->allowWeb("Lobby page");                   // before loading an address
//   network->allowFolder("Lobby page", "/srv/pages");   // before loading a page of the folder
//
// UI thread only, as the page that uses it.
#pragma once

#include <QNetworkAccessManager>
#include <QString>

#include <string>

class QIODevice;
class QNetworkReply;
class QNetworkRequest;

class HtmlPanelNetwork : public QNetworkAccessManager {
public:
    explicit HtmlPanelNetwork(QObject* parent);

    // The next loads are of an address: http, https and data, no local file.
    void allowWeb(const std::string& panelName);
    // The next loads are of the folder's page: files below the folder (its canonical path) and data, nothing
    // else. A folder that does not exist allows no file.
    void allowFolder(const std::string& panelName, const QString& folder);
    // Whether a request for the address would be made now.
    bool allows(const QUrl& url) const;

    // The canonical path of a file when it lies below the canonical folder (the folder itself excluded); empty
    // otherwise, and for a path that does not exist.
    static QString fileBelow(const QString& canonicalFolder, const QString& path);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override;

private:
    std::string panelName_;
    QString folder_;  // canonical; empty: an address's page
    bool refusalLogged_ = false;
};
