// The servers page's "Installed Plavik Countries" tab: one check box per licence-plate country pack
// installed on the selected recording server, ticked when the pack is active, under a title that counts the
// active packs against the limit. It applies no rule itself: each click goes to onCountryChanged, and the
// model's next notification draws the outcome (a refused click is drawn back). Shows a
// PlavikAvailableCountriesModel; UI thread only.
#pragma once

#include "common/base/models/generic_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QListWidgetItem;

namespace Ui {
class PlavikAvailableCountriesView;
}

class PlavikAvailableCountriesView : public QWidget, public GenericView {
    Q_OBJECT

public:
    // The most packs that may be active at once.
    static constexpr int kMaxActiveCountries = 12;

    explicit PlavikAvailableCountriesView(QWidget* parent = nullptr);
    ~PlavikAvailableCountriesView() override;
    PlavikAvailableCountriesView(const PlavikAvailableCountriesView&) = delete;
    PlavikAvailableCountriesView& operator=(const PlavikAvailableCountriesView&) = delete;

    // The list rebuilt from the model and the count in the title; other models are ignored.
    void update(const GenericModel* model) override;
    using GenericView::update;

    Ui::PlavikAvailableCountriesView* form() const { return form_.get(); }

    // While set, a click is undone at once and reported to nobody.
    bool readOnly = false;
    // The country's name (UTF-8) and whether its box is now ticked; called from the event loop right after
    // the click.
    std::function<void(const std::string& country, bool ticked)> onCountryChanged;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_lwPlavikAvailableCountries_itemChanged(QListWidgetItem* item);

private:
    std::unique_ptr<Ui::PlavikAvailableCountriesView> form_;
};
