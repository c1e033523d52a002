#include "client/viewer/panels/viewer_panel_html.h"

#include "ui_viewer_panel_html.h"

#include "client/viewer/panels/html_panel_network.h"
#include "client/viewer/panels/viewer_geo_tile_probe.h"
#include "client/widgets/controls/custom_timer.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QShowEvent>
#include <QThreadPool>
#include <QUrl>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// What the layout editor shows in the folder field while none is chosen.
constexpr const char* kFolderPlaceholder = "HTML Folder";

constexpr const char* kRunningBorder =
    "#paBorderPanel{ background: #333333; border-right: 1px solid #747474; border-bottom: 1px solid #747474; "
    "border-left: 1px solid #262626; border-top: 1px solid #262626; }";

// The scheme a text starts with ("https" of "https://host", "javascript" of "javascript:x"); empty when it
// names none. A host with a port ("intranet:8080/x") names none: what follows its colon is digits up to the
// path.
QString htmlPanelScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = scheme.match(text);
    if (!match.hasMatch()) {
        return QString();
    }
    static const QRegularExpression port(QStringLiteral("^[0-9]+(?:[/?#].*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    if (!match.captured(2).startsWith(QLatin1String("//")) && port.match(match.captured(2)).hasMatch()) {
        return QString();
    }
    return match.captured(1).toLower();
}

// The ".html" files below the folder, subfolders included, in the walk's order: at most kMostPages of them,
// from at most kMostEntries entries, links into other folders not followed. Runs on a worker thread.
std::vector<std::string> htmlPanelFindPages(const QString& folder, const std::atomic<bool>& stop)
{
    std::vector<std::string> pages;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    size_t visited = 0;
    while (it.hasNext() && !stop.load() && visited < TfoViewerPanelHTML::kMostEntries &&
           pages.size() < TfoViewerPanelHTML::kMostPages) {
        const QString path = it.next();
        ++visited;
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && info.suffix() == QLatin1String("html")) {
            pages.push_back(path.toStdString());
        }
    }
    if (visited >= TfoViewerPanelHTML::kMostEntries) {
        vms_common::logger::Logger::instance().warningf(
            "HTML panel: the folder '%s' holds more than %zu entries; the pages of the first ones are offered",
            folder.left(256).toUtf8().constData(), TfoViewerPanelHTML::kMostEntries);
    }
    return pages;
}

}  // namespace

QUrl htmlPanelWebAddress(const std::string& address)
{
    // Blanks and control characters around the text are what a browser drops too.
    const QString text = QString::fromStdString(address).trimmed();
    if (text.isEmpty()) {
        return QUrl();
    }
    const QString scheme = htmlPanelScheme(text);
    if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return QUrl();
    }
    const QUrl url(scheme.isEmpty() ? QStringLiteral("http://") + text : text, QUrl::StrictMode);
    const QString urlScheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (urlScheme != QLatin1String("http") && urlScheme != QLatin1String("https"))) {
        return QUrl();
    }
    return url;
}

TfoViewerPanelHTML::TfoViewerPanelHTML(QWidget* parent) : TfoViewerPanel(parent)
{
    htmlUi = new Ui_foViewerPanelHTML();
    htmlUi->setupUi(this);
    // A page chosen by whoever edits the layout runs on every operator's desk: no browser plug-ins, and a
    // local page's scripts neither read other local files nor reach remote addresses.
    // What it fetches goes with the program's trust and TLS suites.
    applyClientTrustToQtNetwork();
    QWebSettings* settings = htmlUi->webView->settings();
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    network_ = new HtmlPanelNetwork(htmlUi->webView->page());
    htmlUi->webView->page()->setNetworkAccessManager(network_);
    network_->allowWeb(name);
    htmlUi->webView->hide();
    htmlUi->noWebPage->hide();
    setIcon("map.png");
    allowsMultiple = true;
    skipRaise = true;
    reloadTimer_ = new QCustomTimer(this);
    reloadTimer_->setInterval(reloadInterval_ * 1000);
    reloadTimer_->onTimeout = [this] {
        if (!editMode) {
            htmlUi->webView->reload();
        }
    };
}

TfoViewerPanelHTML::~TfoViewerPanelHTML()
{
    if (stopWalk_) {
        stopWalk_->store(true);
    }
    reloadTimer_->stop();
    delete htmlUi;
}

QWebView* TfoViewerPanelHTML::webView() const
{
    return htmlUi->webView;
}

void TfoViewerPanelHTML::setUrl(const std::string& address)
{
    address_ = address;
    refresh();
}

void TfoViewerPanelHTML::setFolder(const std::string& folder)
{
    folder_ = folder == kFolderPlaceholder ? std::string() : folder;
    pages_.clear();
    if (stopWalk_) {
        stopWalk_->store(true);
        stopWalk_.reset();
    }
    const uint64_t walk = ++walk_;
    if (folder_.empty()) {
        return;
    }
    stopWalk_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<TfoViewerPanelHTML> self(this);
    QThreadPool::globalInstance()->start(
        [self, walk, stop = stopWalk_, path = QString::fromStdString(folder_)]() mutable {
            vms_common::logger::guardedCall("HTML panel folder walk", [&] {
                std::vector<std::string> pages = htmlPanelFindPages(path, *stop);
                if (stop->load()) {
                    return;
                }
                // Back on the UI thread; the panel may be gone by then.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, walk, pages = std::move(pages)]() mutable {
                        if (self) {
                            self->takePages(walk, std::move(pages));
                        }
                    },
                    Qt::QueuedConnection);
            });
        });
}

void TfoViewerPanelHTML::takePages(uint64_t walk, std::vector<std::string> pages)
{
    if (walk != walk_) {
        return;
    }
    pages_ = std::move(pages);
    stopWalk_.reset();
    emit pagesListed();
    if (address_.empty()) {
        refresh();
    }
}

void TfoViewerPanelHTML::setReloadInterval(int32_t seconds)
{
    reloadInterval_ = seconds;
    // In 64 bits: a huge interval from the ini must not wrap into a short one.
    const int64_t milliseconds = static_cast<int64_t>(seconds) * 1000;
    reloadTimer_->setInterval(static_cast<int>(std::clamp<int64_t>(milliseconds, 0, INT32_MAX)));
}

void TfoViewerPanelHTML::refresh()
{
    if (editMode || !isVisible()) {
        return;
    }
    if (!address_.empty()) {
        htmlUi->noWebPage->hide();
        htmlUi->webView->show();
        const QUrl page = htmlPanelWebAddress(address_);
        if (page.isEmpty()) {
            // A layout may come from any command-API peer: its address never opens local files or scripts.
            vms_common::logger::Logger::instance().warningf(
                "HTML panel '%s': the address '%s' is not an http or https address; not loaded", name.c_str(),
                address_.substr(0, 256).c_str());
            htmlUi->webView->stop();
            htmlUi->webView->hide();
            htmlUi->noWebPage->show();
            return;
        }
        network_->allowWeb(name);
        htmlUi->webView->load(page);
        return;
    }
    if (!folder_.empty()) {
        htmlUi->noWebPage->hide();
        htmlUi->webView->show();
        if (!pages_.empty()) {
            const QString folder = QString::fromStdString(folder_);
            network_->allowFolder(name, folder);
            // A page that links out of the folder would give the folder's rights to another file.
            const QString page = HtmlPanelNetwork::fileBelow(QFileInfo(folder).canonicalFilePath(),
                                                             QString::fromStdString(pages_.front()));
            if (page.isEmpty()) {
                vms_common::logger::Logger::instance().warningf(
                    "HTML panel '%s': the page '%s' does not lie in the folder '%s'; not loaded", name.c_str(),
                    pages_.front().substr(0, 256).c_str(), folder_.substr(0, 256).c_str());
                return;
            }
            // A local path as a file URL, whatever characters it holds.
            htmlUi->webView->load(QUrl::fromLocalFile(page));
        }
        return;
    }
    htmlUi->noWebPage->show();
    htmlUi->webView->hide();
    htmlUi->webView->stop();
}

void TfoViewerPanelHTML::showEvent(QShowEvent* event)
{
    TfoViewerPanel::showEvent(event);
    refresh();
}

void TfoViewerPanelHTML::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(QString());
        htmlUi->noWebPage->setText(QCoreApplication::translate("foViewerPanelHTML", "No Webpage available"));
    }
    TfoViewerPanel::changeEvent(event);
}

void TfoViewerPanelHTML::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    htmlUi->paBorderPanel->setStyleSheet(on ? QStringLiteral("#paBorderPanel{ }")
                                            : QString::fromLatin1(kRunningBorder));
    if (on || !reloadActive) {
        reloadTimer_->stop();
    } else {
        reloadTimer_->start();
    }
    if (on) {
        htmlUi->noWebPage->hide();
        htmlUi->webView->hide();
        htmlUi->webView->stop();
    }
}

void TfoViewerPanelHTML::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanel::loadFromIni(ini, section, index);
    vms_common::logger::guardedCall("loadFromIni", [&] {
        setFolder(ini.readString(section, panelKey(index, "HTMLFolder"), std::string()));
        address_ = ini.readString(section, panelKey(index, "HTMLUrl"), std::string());
        refresh();
        reloadActive = ini.readBool(section, panelKey(index, "ReloadActive"), false);
        setReloadInterval(ini.readInteger(section, panelKey(index, "ReloadTimeout"), 30));
    });
}

void TfoViewerPanelHTML::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanel::saveToIni(ini, section, index);
    vms_common::logger::guardedCall("saveToIni", [&] {
        ini.writeString(section, panelKey(index, "HTMLFolder"), folder_);
        ini.writeString(section, panelKey(index, "HTMLUrl"), address_);
        ini.writeString(section, panelKey(index, "ReloadActive"), reloadActive ? "1" : "0");
        ini.writeString(section, panelKey(index, "ReloadTimeout"), std::to_string(reloadInterval_));
    });
}
