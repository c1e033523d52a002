#include "client/viewer/panels/viewer_geo_tile_probe.h"

#include "client/widgets/base/widget_style.h"
#include "common/network/tls/tls_trust.h"

#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The largest latitude of the square slippy map (Web Mercator).
constexpr double kGeoProbeMostLatitude = 85.0511287798;
constexpr int kGeoProbeMostZoom = 19;
// As the map page names itself to tile servers.
const char* const kGeoProbeUserAgent = "Vexor client";

}  // namespace

void applyClientTrustToQtNetwork()
{
    static bool applied = false;
    if (applied) {
        return;
    }
    applied = true;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    for (const std::string& file : vms_common::network::tls::caFiles()) {
        authorities += QSslCertificate::fromPath(QString::fromStdString(file), QSsl::Pem);
    }
    configuration.setCaCertificates(authorities);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // The program's suites: Qt offers the TLS 1.2 ones of this list (TLS 1.3 keeps OpenSSL's own, all of
    // which are forward secret with authenticated encryption).
    const QStringList names = QString::fromLatin1(vms_common::network::tls::kTls12CipherList).split(QLatin1Char(':'));
    QList<QSslCipher> ciphers;
    for (const QSslCipher& cipher : QSslConfiguration::supportedCiphers()) {
        if (names.contains(cipher.name()) || cipher.protocol() == QSsl::TlsV1_3) {
            ciphers.append(cipher);
        }
    }
    configuration.setCiphers(ciphers);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

GeoTileProbe::GeoTileProbe(QObject* parent) : QObject(parent), network_(std::make_unique<QNetworkAccessManager>())
{
}

GeoTileProbe::~GeoTileProbe()
{
    if (reply_ != nullptr) {
        reply_->disconnect(this);
    }
}

QUrl GeoTileProbe::tileUrl(const QString& tileHost, double latitude, double longitude, int zoom)
{
    const int level = std::clamp(zoom, 0, kGeoProbeMostZoom);
    const double tiles = std::ldexp(1.0, level);
    const double lat =
        std::clamp(std::isfinite(latitude) ? latitude : 0.0, -kGeoProbeMostLatitude, kGeoProbeMostLatitude);
    const double lon = std::clamp(std::isfinite(longitude) ? longitude : 0.0, -180.0, 180.0);
    const double radians = lat * M_PI / 180.0;
    const auto last = static_cast<long long>(tiles) - 1;
    const long long x = std::clamp(static_cast<long long>(std::floor((lon + 180.0) / 360.0 * tiles)), 0LL, last);
    const long long y = std::clamp(
        static_cast<long long>(std::floor((1.0 - std::asinh(std::tan(radians)) / M_PI) / 2.0 * tiles)), 0LL, last);
    return QUrl(tileHost + QStringLiteral("%1/%2/%3.png").arg(level).arg(x).arg(y));
}

void GeoTileProbe::probe(const QString& tileHost, double latitude, double longitude, int zoom)
{
    if (reply_ != nullptr) {
        QNetworkReply* dropped = reply_;
        reply_ = nullptr;
        dropped->disconnect(this);
        dropped->abort();
        dropped->deleteLater();
    }
    QNetworkRequest request(tileUrl(tileHost, latitude, longitude, zoom));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kGeoProbeUserAgent));
    request.setTransferTimeout(kTimeoutMs);
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void GeoTileProbe::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != reply_) {
        return;
    }
    reply_ = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        emit tileFailed(reply->errorString());
        return;
    }
    if (status != 200) {
        emit tileFailed(tr("the tile server answered with HTTP status %1").arg(status));
        return;
    }
    // A tile server's error page or a portal's login page is no map.
    if (QImage::fromData(reply->readAll()).isNull()) {
        emit tileFailed(tr("the tile server's answer is no picture"));
        return;
    }
    emit tileArrived();
}

GeoTileLine::GeoTileLine(QLabel* line, QObject* parent) : QObject(parent), line_(line), probe_(new GeoTileProbe(this))
{
    line_->setWordWrap(true);
    line_->setTextFormat(Qt::PlainText);
    connect(probe_, &GeoTileProbe::tileArrived, this, [this] {
        arrived_ = true;
        line_->hide();
    });
    connect(probe_, &GeoTileProbe::tileFailed, this, [this](const QString& reason) {
        show(tr("No map tiles from %1 (%2). The map needs a tile server this computer reaches: the client option "
                "GeoMapTileHost names it.")
                 .arg(tileHost_, reason),
             true);
    });
}

void GeoTileLine::probe(const QString& tileHost, double latitude, double longitude, int zoom)
{
    tileHost_ = tileHost;
    show(tr("Loading…"), false);
    probe_->probe(tileHost, latitude, longitude, zoom);
}

void GeoTileLine::probeUnlessArrived(const QString& tileHost, double latitude, double longitude, int zoom)
{
    if (!arrived_ && !probe_->running()) {
        probe(tileHost, latitude, longitude, zoom);
    }
}

void GeoTileLine::show(const QString& text, bool failure)
{
    line_->setText(text);
    setStyleProperty(line_, "level", failure ? QStringLiteral("error") : QStringLiteral("info"));
    if (onShown) {
        onShown();
    }
    line_->show();
}
