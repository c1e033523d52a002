// TfoMatch: the screen of the match layout: the server choice and the table of a server's licence-plate
// matches on the left; the scan image, the matched person's ID image and the person's data on the right.
// A passive view of its controller's PersonModel: a full refresh shows the current person; the controller
// fills the table and reads the selection back.
//
//   TfoMatch view;
//   model.addView(&view);
//   view.addMatchRow(row.texts(), row.match);
//   view.onMatchSelectionChanged = [&] { ... view.selectedMatch() ... };
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PersonModel;
class QEvent;
class Ui_foMatch;

namespace kova {
class StringList;
}

namespace vms_common::kova_core {
class TKovaMatch;
}

class TfoMatch : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    explicit TfoMatch(QWidget* parent = nullptr);
    ~TfoMatch() override;
    TfoMatch(const TfoMatch&) = delete;
    TfoMatch& operator=(const TfoMatch&) = delete;

    // A PersonModel with rows: its current person is shown, the model's notifications suspended meanwhile.
    void update(const GenericModel* model) override;
    void showPerson(const PersonModel& model);
    // The widget of a person field index: 0 the id, 1 to 9, 11 to 14; null for any other.
    QWidget* fieldWidget(int index) const;
    void clearPersonData();

    QWidget* scanImageWidget() const;
    QWidget* referenceImageWidget() const;

    // Appends a row of the texts (column i gets text i); the first cell keeps the match and its id. Signals
    // blocked.
    void addMatchRow(const kova::StringList& texts, const vms_common::kova_core::TKovaMatch* match,
                     int32_t matchId = 0);
    void clearMatchList();
    // Makes the first cell of that row current; a row outside the table changes nothing.
    void selectRow(int row);
    int currentRow() const;
    int rowCount() const;
    // The current row's match (not followed here: it may have left the server's list); null without one.
    const vms_common::kova_core::TKovaMatch* selectedMatch();
    // The id kept with the current row's match; 0 without a current row.
    int32_t selectedMatchId() const;

    void setServers(const std::vector<std::string>& names);
    void clearServers();
    // -1 or an index past the end selects the first server.
    void setCurrentServerIndex(int index);
    int currentServerIndex() const;

    Ui_foMatch& form() { return *form_; }

    std::function<void()> onMatchSelectionChanged;
    std::function<void()> onServerActivated;

public slots:
    void on_lvMatchList_itemSelectionChanged();
    void on_cbServers_activated(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui_foMatch> form_;
};
