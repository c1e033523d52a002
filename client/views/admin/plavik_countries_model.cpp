#include "client/views/admin/plavik_countries_model.h"

PlavikAvailableCountriesModel::PlavikAvailableCountriesModel() = default;

PlavikAvailableCountriesModel::~PlavikAvailableCountriesModel() = default;

void PlavikAvailableCountriesModel::setCountries(const kova::StringList& offered, const kova::StringList& selected)
{
    countries.clear();
    for (const std::string& name : offered.lines) {
        countries.insert(QString::fromStdString(name), false);
    }
    for (const std::string& name : selected.lines) {
        countries.insert(QString::fromStdString(name), true);
    }
    notifyViews();
}

void PlavikAvailableCountriesModel::clear()
{
    countries.clear();
}

void PlavikAvailableCountriesModel::addCountry(const std::string& name)
{
    countries.insert(QString::fromStdString(name), false);
}

void PlavikAvailableCountriesModel::setSelected(const std::string& name, bool selected)
{
    countries.insert(QString::fromStdString(name), selected);
}

unsigned PlavikAvailableCountriesModel::selectedCount() const
{
    unsigned count = 0;
    for (const bool selected : countries) {
        count += selected ? 1U : 0U;
    }
    return count;
}

kova::StringList PlavikAvailableCountriesModel::selectedCountries() const
{
    kova::StringList names;
    for (auto it = countries.cbegin(); it != countries.cend(); ++it) {
        if (it.value()) {
            names.add(it.key().toStdString());
        }
    }
    return names;
}
