// The licence-plate country packs of the selected recording server: which packs are installed and which
// of them are active (switched on for recognition). It owns the model, the servers page's check list and
// the "Available countries" dialog, and keeps 1 to 12 packs active: a click that would leave none or make
// a thirteenth is refused with a warning and drawn back.
//
//   CtrlPlavikAvailableCountries countries;             // needs the widget application (makes the views)
//   countries.placeView(page->plavikFrame());
//   countries.init();
//   countries.onModified = [&](bool) { servers.settingsChanged(true); };
//   countries.setCountries(installed, active);         // on each refresh of the selected server
//   std::string text = countries.selectCountries("DE,FR");   // a profile's countries, chosen in the dialog
//
// UI thread only. The page that takes the list deletes it with itself; this object deletes it only while
// it has no parent.
#pragma once

#include "client/admin/servers/tabs/plavik_countries_dialog.h"
#include "client/admin/servers/tabs/plavik_countries_view.h"
#include "client/admin/servers/tabs/server_tab_placement.h"
#include "client/views/admin/plavik_countries_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class CtrlPlavikAvailableCountries {
public:
    CtrlPlavikAvailableCountries();
    ~CtrlPlavikAvailableCountries();
    CtrlPlavikAvailableCountries(const CtrlPlavikAvailableCountries&) = delete;
    CtrlPlavikAvailableCountries& operator=(const CtrlPlavikAvailableCountries&) = delete;

    // The list fills the page (which needs no layout of its own).
    void placeView(QWidget* page);
    // Registers the list and the dialog with the model (each once) and binds the list's clicks.
    void init();
    // Every installed pack inactive, then every active one active (also when it is not installed);
    // notifies. Leaves modified as it is.
    void setCountries(const kova::StringList& installed, const kova::StringList& active);
    // One click of the list, within the limits; the model then notifies in every case, so that a refused
    // click is drawn back.
    void onCountryChanged(const std::string& country, bool ticked);
    // The dialog opened with the comma-separated names ticked among the active packs: the ticked names
    // joined with ",", or the text itself when cancelled.
    std::string selectCountries(const std::string& text);
    void setReadOnly(bool readOnly);

    PlavikAvailableCountriesView* view() const { return view_.data(); }
    TfoPlavikAvailableCountries* dialog() const { return dialog_.get(); }

    PlavikAvailableCountriesModel model;
    // Set by an accepted click; the owner clears it.
    bool modified = false;
    std::function<void(bool modified)> onModified;
    // The refusal box (a QCustomMessageBox unless replaced; tests replace it).
    std::function<void(const QString& text)> warn;

private:
    void showWarning(const QString& text);

    ListedServerTabView<PlavikAvailableCountriesView> view_;
    std::unique_ptr<TfoPlavikAvailableCountries> dialog_;
};
