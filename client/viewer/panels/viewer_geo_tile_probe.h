// Whether the street map's tiles arrive. The map plugin of the geographic views tells nobody when its tiles
// fail (a closed port, a refused certificate, a tile server that answers with an error): its map just stays
// grey. The probe asks for one tile as the plugin asks for it ("<tile host><zoom>/<x>/<y>.png", with the
// plugin's user agent) through the same network stack and trust, and says what came:
//
//   applyClientTrustToQtNetwork();               // before the map's page loads
//   GeoTileProbe probe;
//   connect(&probe, &GeoTileProbe::tileFailed, [&](const QString& why) { status->setText(why); });
//   probe.probe(settings.tileHost, 52.09, 5.12, 18);
//
// A view shows what the probe found on a line of its own (GeoTileLine). UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

// Makes Qt's network stack (which the map plugins fetch with) trust what every other TLS client of the
// program trusts: the system store, $SSL_CERT_FILE when set and the configuration folder's CA file, with
// TLS 1.2 at least and the program's suites (forward secrecy with authenticated encryption). Once per
// process; later calls do nothing.
void applyClientTrustToQtNetwork();

class GeoTileProbe : public QObject {
    Q_OBJECT

public:
    // How long a tile may take before the probe gives up on it.
    static constexpr int kTimeoutMs = 15000;

    explicit GeoTileProbe(QObject* parent = nullptr);
    ~GeoTileProbe() override;

    // The tile of the slippy map that holds the place at that zoom level (0 to 19; out-of-range places and
    // levels are clamped): "<tileHost><zoom>/<x>/<y>.png".
    static QUrl tileUrl(const QString& tileHost, double latitude, double longitude, int zoom);

    // Asks for the tile; a probe still under way is dropped and reports nothing.
    void probe(const QString& tileHost, double latitude, double longitude, int zoom);
    bool running() const { return reply_ != nullptr; }

signals:
    void tileArrived();
    // What went wrong, in a few words: the network's error, the server's HTTP status, or an answer that is
    // no picture.
    void tileFailed(const QString& reason);

private:
    void finished(QNetworkReply* reply);

    std::unique_ptr<QNetworkAccessManager> network_;
    // The probe under way; owned by the network manager, which deletes it with itself.
    QNetworkReply* reply_ = nullptr;
};

// A map view's line about its tiles: "Loading…" while a probe runs, hidden once a tile came, and what went
// wrong and what to do when none came (in the error style). The line is the view's; the object is a child
// of it.
class GeoTileLine : public QObject {
    Q_OBJECT

public:
    // line: not owned, outlives this object (both children of the view).
    GeoTileLine(QLabel* line, QObject* parent);

    // Probes the tile host at the place (GeoTileProbe::probe) and says "Loading…" meanwhile.
    void probe(const QString& tileHost, double latitude, double longitude, int zoom);
    // Probes again unless a tile came or a probe runs.
    void probeUnlessArrived(const QString& tileHost, double latitude, double longitude, int zoom);
    bool arrived() const { return arrived_; }

    // Called after the line's text changed while it is shown (a view that places the line itself).
    std::function<void()> onShown;

private:
    void show(const QString& text, bool failure);

    QLabel* line_;  // Not owned.
    GeoTileProbe* probe_;  // Owned (Qt child).
    QString tileHost_;
    bool arrived_ = false;
};
