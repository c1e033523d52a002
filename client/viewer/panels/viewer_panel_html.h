// The HTML panel of a layout (display type 10): a web page given by its address, or the first ".html" file
// found below a local folder, optionally reloaded every few seconds. The layout editor sets address, folder
// and reload through the layout controller; the panel keeps them in the layouts ini ("HTMLFolder",
// "HTMLUrl", "ReloadActive", "ReloadTimeout"). Plug-ins stay off: a layout's page runs no browser plug-in.
//
//   panel->setFolder("");                   // only one of the two is set
//   panel->setUrl("intranet.example/lobby"); // loaded as "http://intranet.example/lobby"
//   panel->setUrl("file:///etc/passwd");     // refused with a log line: "No Webpage available"
//
// A layout comes from whoever may change one, and its page runs with JavaScript on every operator's desk:
// an address is loaded only as an http or https URL, decided by its scheme, and never reaches a local file;
// a local page (the folder's) reaches the files below its folder only, nothing remote and no other local
// file (HtmlPanelNetwork), so that it cannot read the operator's files nor send anything out. The folder is
// walked on a worker thread (a folder of a network share or of many files would stall the live view), at
// most kMostEntries entries deep and without following links into other folders; pagesListed tells when
// the list came, and a shown panel then shows its first page.
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HtmlPanelNetwork;
class QCustomTimer;
class QUrl;
class QEvent;
class QShowEvent;
class QWebView;
class Ui_foViewerPanelHTML;

// The page an address names: the address with "http://" before it when it names no scheme; empty for any
// other scheme than http and https (compared without case), and for an address without a host.
QUrl htmlPanelWebAddress(const std::string& address);

class TfoViewerPanelHTML : public TfoViewerPanel {
    Q_OBJECT

public:
    explicit TfoViewerPanelHTML(QWidget* parent = nullptr);
    ~TfoViewerPanelHTML() override;

    // The base keys, then the panel's own; a failure is logged and skips the keys after it.
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;
    int getPanelType() const override { return 10; }
    // Edit mode shows nothing and stops the reload timer; outside it the timer runs while reload is active.
    void setEditMode(bool on) override;

    // Stores the address (UTF-8) and refreshes.
    void setUrl(const std::string& address);
    // Stores the folder ("HTML Folder", the editor's placeholder, counts as none) and lists its ".html"
    // files, subfolders included, on a worker thread: pages() is empty until pagesListed, after which a
    // panel that shows no address refreshes. A folder set again before its list came replaces it.
    void setFolder(const std::string& folder);
    // The most entries (files and folders) a folder's walk visits, and the most pages it keeps.
    static constexpr size_t kMostEntries = 20000;
    static constexpr size_t kMostPages = 1000;
    // Seconds; the reload timer's interval becomes seconds x 1000 ms.
    void setReloadInterval(int32_t seconds);
    // Shows the address, else the first page of the folder, else "No Webpage available". Nothing happens
    // in edit mode or while the panel is hidden.
    void refresh();

    const std::string& url() const { return address_; }
    const std::string& folder() const { return folder_; }
    int32_t reloadInterval() const { return reloadInterval_; }
    // The ".html" files found in the folder (UTF-8 paths), in the order the folder was walked.
    const std::vector<std::string>& pages() const { return pages_; }
    QCustomTimer* reloadTimer() const { return reloadTimer_; }
    QWebView* webView() const;
    // What the page may load.
    HtmlPanelNetwork* network() const { return network_; }

    // Set directly by the layout controller; takes effect at the next setEditMode.
    bool reloadActive = false;

    Ui_foViewerPanelHTML* form() const { return htmlUi; }

signals:
    // The folder's pages were listed (pages() holds them).
    void pagesListed();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The walk's result for the folder it was started for (an older walk's is dropped).
    void takePages(uint64_t walk, std::vector<std::string> pages);

    Ui_foViewerPanelHTML* htmlUi = nullptr;  // Owned.
    HtmlPanelNetwork* network_ = nullptr;  // Owned by the web view's page.
    QCustomTimer* reloadTimer_ = nullptr;  // Owned (Qt child).
    std::string folder_;
    std::string address_;
    int32_t reloadInterval_ = 30;
    std::vector<std::string> pages_;
    uint64_t walk_ = 0;
    // Set to stop the running walk: a new folder, or the panel going.
    std::shared_ptr<std::atomic<bool>> stopWalk_;
};
