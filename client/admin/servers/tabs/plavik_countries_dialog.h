// The modal, frameless dialog "Available countries" in which another screen (a recording profile's plate
// recognition) picks some of the licence-plate country packs active on the server: one check box per
// active pack, ticked when its name is in the selection given. Confirming needs at least one tick.
//
//   dialog.selection.setDelimitedText("DE,FR", ",");
//   model.notifyViews();                      // rows for the active packs, DE and FR ticked
//   if (dialog.execSelection()) text = dialog.selectedCountries();   // "DE,FR", names in list order
//
// Shows a PlavikAvailableCountriesModel; UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class foPlavikAvailableCountries;
}

class TfoPlavikAvailableCountries : public QCustomDialog, public GenericView {
    Q_OBJECT

public:
    explicit TfoPlavikAvailableCountries(QWidget* parent = nullptr);
    ~TfoPlavikAvailableCountries() override;
    TfoPlavikAvailableCountries(const TfoPlavikAvailableCountries&) = delete;
    TfoPlavikAvailableCountries& operator=(const TfoPlavikAvailableCountries&) = delete;

    // One row per active pack, ticked when its name is in selection (case-sensitive); other models are
    // ignored.
    void update(const GenericModel* model) override;
    using GenericView::update;

    // The ticked rows' names, top to bottom, joined with "," (empty when none is ticked).
    std::string selectedCountries() const;
    // Runs the dialog until it is cancelled (false) or confirmed with a tick (true); a confirmation
    // without one warns and opens the dialog again with the ticks as they were.
    bool execSelection();

    Ui::foPlavikAvailableCountries* form() const { return form_.get(); }

    // The names to tick when the rows are rebuilt.
    kova::StringList selection;

    // The modal run (QDialog::exec unless replaced; tests replace it): the dialog's result.
    std::function<int()> runModal;
    // The warning box (a QCustomMessageBox unless replaced).
    std::function<void(const QString& text)> warn;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btOk_clicked();
    void on_btCancel_clicked();

private:
    std::unique_ptr<Ui::foPlavikAvailableCountries> form_;
};
