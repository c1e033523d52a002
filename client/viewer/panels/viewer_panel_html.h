// The HTML panel of a layout (display type 10): a web page given by its address, or the first ".html" file
// found below a local folder, optionally reloaded every few seconds. The layout editor sets address, folder
// and reload through the layout controller; the panel keeps them in the layouts ini ("HTMLFolder",
// "HTMLUrl", "ReloadActive", "ReloadTimeout"). Plug-ins stay off: a layout's page runs no browser plug-in.
//
//   panel->setFolder("");                   // only one of the two is set
//   panel->setUrl("intranet.example/lobby"); // loaded as "http://intranet.example/lobby"
//   panel->setUrl("file:///etc/passwd");     // refused with a log line: "No Webpage available"
//
// An address is loaded only as an http or https URL, decided by its scheme: a layout comes from whoever may
// send one (a command-API peer too), and its page runs with JavaScript on every operator's desk. Local
// pages come only from the folder the layout names.
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"

#include <cstdint>
#include <string>
#include <vector>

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
    // files, subfolders included; shown at the next refresh.
    void setFolder(const std::string& folder);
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

    // Set directly by the layout controller; takes effect at the next setEditMode.
    bool reloadActive = false;

    Ui_foViewerPanelHTML* form() const { return htmlUi; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Ui_foViewerPanelHTML* htmlUi = nullptr;  // Owned.
    QCustomTimer* reloadTimer_ = nullptr;  // Owned (Qt child).
    std::string folder_;
    std::string address_;
    int32_t reloadInterval_ = 30;
    std::vector<std::string> pages_;
};
