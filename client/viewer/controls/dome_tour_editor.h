// The modal dialog in which the operator edits the six tours of the controlled PTZ dome: a radio button per
// tour and a table of its points (preset, travel speed, dwell in seconds), one row per point. The dialog
// works on a copy of the tours and talks to no dome; the live-controls controller fills it, runs it and, after
// OK, takes the tours back and programs those whose `changed` flag is set.
//
//   TfoEditDomeTour editor;
//   editor.reset();
//   editor.selectTour(4);
//   editor.setTours(tours);               // six tours numbered 1 to 6 by position
//   if (editor.exec() == QDialog::Accepted) tours = editor.tours();
//
// Every cell holds a number from 1 to 255. A refused cell turns red, "Values should be between 1 and 255."
// shows, the tour keeps the cell's last valid number, and OK stays disabled while any cell shows a refused
// value, so what OK hands over is what the table shows. No point is added after preset 255. UI thread only.
#pragma once

#include "client/viewer/dome_tours.h"
#include "client/widgets/base/custom_dialog.h"

#include <vector>

class Ui_foEditDomeTour;

class TfoEditDomeTour : public QCustomDialog {
    Q_OBJECT

public:
    static constexpr int kTourCount = 6;
    static constexpr int kMinimumValue = 1;
    static constexpr int kMaximumValue = 255;

    explicit TfoEditDomeTour(QWidget* parent = nullptr);
    ~TfoEditDomeTour() override;

    // Tour 1 checked, no rows, "btDelete" disabled, no message.
    void reset();
    // Checks the radio button of tour n (2 to 6); any other number checks tour 1.
    void selectTour(int n);
    // A working copy of the list, filled up to six tours and numbered 1 to 6 by position; the checked
    // tour is shown.
    void setTours(const std::vector<DomeTour>& list);
    const std::vector<DomeTour>& tours() const { return tours_; }
    // Index of the checked tour (0 to 5), -1 when none is checked.
    int checkedTourIndex() const;
    // Whether some cell shows a value outside 1 to 255.
    bool hasRefusedCell() const;

    Ui_foEditDomeTour* form() const { return ui; }

public slots:
    void on_btOk_clicked();
    void on_btCancel_clicked();
    void on_rbTour1_clicked();
    void on_rbTour2_clicked();
    void on_rbTour3_clicked();
    void on_rbTour4_clicked();
    void on_rbTour5_clicked();
    void on_rbTour6_clicked();
    void on_btAdd_clicked();
    void on_btDelete_clicked();
    void on_pgDomeTour_cellChanged(int row, int column);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Fills the table with the tour's points (nothing for an index outside the list).
    void showTour(int index);
    void appendRow(int preset, int speed, int dwell);
    void updateDeleteButton();
    // OK enabled and the message empty exactly when no cell shows a refused value.
    void updateRefusal();

    Ui_foEditDomeTour* ui = nullptr;  // Owned.
    std::vector<DomeTour> tours_;
    int tourToShow = 0;
    // A table edit changes tours_ only while set: it is cleared while the program fills the table.
    bool reacting = false;
};
