// The source frame of the layout manager's HTML kind: a folder (chosen in a folder dialog) or an address,
// one at a time, and how often the page is reloaded. Choosing one source empties the other and reports it.
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_panel_settings_forms.h"
#include "client/viewer/editor/layout_panel_settings_view.h"

#include <QString>

#include <functional>

class LayoutHtmlSettingsView : public LayoutPanelSettingsView, public TfoLayoutHtmlSettings {
public:
    explicit LayoutHtmlSettingsView(Ui_foLayoutManager& form);

    QWidget& frame() const override;
    bool servesKind(int code) const override;
    void init() override;
    // The folder source without a folder.
    void clear() override;

    // A folder or an address that is not empty chooses its source.
    void setHtmlFolder(const std::string& folder) override;
    std::string getHtmlFolder() const override;
    void setHtmlUrl(const std::string& url) override;
    std::string getHtmlUrl() const override;
    void setReloadTimeout(int seconds) override;
    uint32_t getReloadTimeout() const override;
    void setReloadActive(bool on) override;
    bool isReloadActive() const override;

    // The folder chooser of the HTML source; by default Qt's directory dialog starting in the given folder.
    // An empty answer means cancelled.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;

private:
    void folderChosen();
    void addressChosen();
    void browse();
    // An emptied interval becomes 1.
    void reloadTimeoutEdited(const QString& text);
    void updateSourceRows();
};
