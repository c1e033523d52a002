// The modal dialog in which the operator chooses the event categories an event list panel shows: one check
// box per category group, read from and written to a list of (category code, enabled) pairs that the panel
// owns. Categories 8 and 10 share the "License Plate Found" box and 9 and 13 the "License Plate Match" box;
// category 26 (the operator's own viewer actions) has none.
//
//   std::vector<EventTypeFlag> flags = ...;     // every category but 26, from the panel's names
//   dialog.setChecks(flags);
//   if (dialog.exec() == QDialog::Accepted) dialog.readChecks(flags);   // OK; Cancel changes nothing
//
// UI thread only.
#pragma once

#include "client/viewer/event_type_selection.h"
#include "client/widgets/base/custom_dialog.h"

#include <utility>
#include <vector>

class QCheckBox;
class Ui_foEventFilter;

class TfoEventFilter : public QCustomDialog {
    Q_OBJECT

public:
    explicit TfoEventFilter(QWidget* parent = nullptr);
    ~TfoEventFilter() override;

    // Each row's box shows the flag of the first pair with the row's code, unchecked when none has it; a
    // shared box ends with its later row's flag.
    void setChecks(const std::vector<EventTypeFlag>& flags);
    // The first pair with each row's code takes its box's state (both codes of a shared box); pairs without
    // a row keep their flag, and no pair is added.
    void readChecks(std::vector<EventTypeFlag>& flags) const;

    // The rows in their fixed order: category code and its box.
    const std::vector<std::pair<uint32_t, QCheckBox*>>& rows() const { return rows_; }

public slots:
    void on_laCheckAll_clicked();
    void on_laUncheckAll_clicked();
    void on_btOk_clicked();
    void on_btCancel_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_foEventFilter* ui = nullptr;  // Owned.
    std::vector<std::pair<uint32_t, QCheckBox*>> rows_;
};
