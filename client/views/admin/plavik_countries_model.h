// The countries whose licence plates a recording server's plate recognition can read, and which of them
// are selected. The server list controller fills it from the server's two comma-separated lists (offered,
// selected); a view shows one check box per country and the selected count against the limit; the
// selection goes back to the server as the list of selected names. The rule that keeps 1 to 12 countries
// selected is the controller's.
//
// UI thread only.
#pragma once

#include <QMap>
#include <QString>

#include <string>

#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

class PlavikAvailableCountriesModel : public GenericModel {
public:
    PlavikAvailableCountriesModel();
    ~PlavikAvailableCountriesModel() override;

    // Every offered name unselected, then every selected name selected (added when it was not offered);
    // notifies.
    void setCountries(const kova::StringList& offered, const kova::StringList& selected);
    // Removes every country; no notification.
    void clear();
    // The name becomes present and not selected, also when it was selected; no notification.
    void addCountry(const std::string& name);
    // The name becomes present with the state; no notification.
    void setSelected(const std::string& name, bool selected);
    unsigned selectedCount() const;
    // The selected names in map order, as UTF-8 lines.
    kova::StringList selectedCountries() const;

    // Country name -> selected, ordered by name.
    QMap<QString, bool> countries;
};
