/*
 * Edits up to six dome tours, each a list of steps with preset, speed and dwell, in one table that
 * shows the tour of the checked radio button. The working copy is tours_: a row and the step with
 * the same index belong together, and adding, deleting or typing an accepted value changes both.
 * The flag reacting is off while code fills the table, so that cellChanged acts on the operator's
 * typing only. After each change the whole table is checked again, and one refused cell keeps OK
 * disabled.
 */
#include "client/viewer/controls/dome_tour_editor.h"

#include "ui_dome_tour_editor.h"

#include "client/widgets/dialogs/drag_event_filter.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QRadioButton>
#include <QTableWidgetItem>

#include <cstdint>

namespace {

const QColor kRefusedCellColour(Qt::red);
const QColor kValidCellColour(0xCC, 0xCC, 0xCC);

// A cell's number; text that is no decimal number (or does not fit) reads as 0, which is refused.
long long tourCellNumber(const QString& text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

// A text read as an unsigned decimal number, 0 when it is none.
int tourUnsignedNumber(const QString& text)
{
    bool ok = false;
    const unsigned value = text.trimmed().toUInt(&ok, 10);
    return ok && value <= static_cast<unsigned>(INT32_MAX) ? static_cast<int>(value) : 0;
}

bool tourValueAccepted(long long value)
{
    return value >= TfoEditDomeTour::kMinimumValue && value <= TfoEditDomeTour::kMaximumValue;
}

}  // namespace

TfoEditDomeTour::TfoEditDomeTour(QWidget* parent) : QCustomDialog(parent), ui(new Ui_foEditDomeTour())
{
    // No connect call is made here: the on_object_signal slots rely on Qt's connection by name in
    // setupUi, so a widget and its slot must be renamed together.
    ui->setupUi(this);
    new DragEventFilter(ui->laTitleBar, this);
}

TfoEditDomeTour::~TfoEditDomeTour()
{
    delete ui;
}

// Leaves tours_ alone and keeps reacting off; setTours must follow to fill the table and turn it
// on again.
void TfoEditDomeTour::reset()
{
    ui->rbTour1->setChecked(true);
    ui->btDelete->setEnabled(false);
    reacting = false;
    ui->pgDomeTour->setRowCount(0);
    ui->laMessage->clear();
    ui->btOk->setEnabled(true);
    tourToShow = 0;
}

// n counts from 1: 3 checks the third button, while 0 or 7 falls back to the first. setChecked
// emits no clicked signal, so the table stays as it is; call this before setTours, which shows the
// checked tour.
void TfoEditDomeTour::selectTour(int n)
{
    QRadioButton* const buttons[kTourCount] = {ui->rbTour1, ui->rbTour2, ui->rbTour3,
                                               ui->rbTour4, ui->rbTour5, ui->rbTour6};
    buttons[n >= 2 && n <= kTourCount ? n - 1 : 0]->setChecked(true);
}

void TfoEditDomeTour::setTours(const std::vector<DomeTour>& list)
{
    tours_ = list;
    // Padding to six gives every radio button a tour to edit, even when the list is shorter or
    // empty.
    while (tours_.size() < static_cast<size_t>(kTourCount)) {
        tours_.emplace_back();
    }
    for (int i = 0; i < kTourCount; ++i) {
        // The number follows the position and replaces whatever number the list carried.
        tours_[static_cast<size_t>(i)].number = i + 1;
    }
    tourToShow = checkedTourIndex();
    showTour(tourToShow);
}

// Counts from 0, as tours_ does; -1 when no button is checked, which callers must test before
// indexing.
int TfoEditDomeTour::checkedTourIndex() const
{
    const QRadioButton* const buttons[kTourCount] = {ui->rbTour1, ui->rbTour2, ui->rbTour3,
                                                     ui->rbTour4, ui->rbTour5, ui->rbTour6};
    for (int i = 0; i < kTourCount; ++i) {
        if (buttons[i]->isChecked()) {
            return i;
        }
    }
    return -1;
}

bool TfoEditDomeTour::hasRefusedCell() const
{
    const QTableWidget* table = ui->pgDomeTour;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            // A cell without an item is skipped, so it does not count as refused.
            if (item && !tourValueAccepted(tourCellNumber(item->text()))) {
                return true;
            }
        }
    }
    return false;
}

void TfoEditDomeTour::showTour(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= tours_.size()) {
        return;
    }
    // setItem emits cellChanged; with reacting on, merely showing a tour would mark it as changed.
    reacting = false;
    ui->pgDomeTour->setRowCount(0);
    for (const DomeTourStep& step : tours_[static_cast<size_t>(index)].steps) {
        appendRow(step.preset, step.speed, step.dwell);
    }
    updateDeleteButton();
    updateRefusal();
    reacting = true;
}

void TfoEditDomeTour::appendRow(int preset, int speed, int dwell)
{
    QTableWidget* table = ui->pgDomeTour;
    const int row = table->rowCount();
    table->insertRow(row);
    const int values[3] = {preset, speed, dwell};
    for (int column = 0; column < 3; ++column) {
        auto* item = new QTableWidgetItem(QString::number(values[column]));
        // A stored value outside the range (from a settings text) shows as refused until it is corrected.
        if (!tourValueAccepted(values[column])) {
            item->setForeground(kRefusedCellColour);
        }
        table->setItem(row, column, item);
    }
}

void TfoEditDomeTour::updateDeleteButton()
{
    ui->btDelete->setEnabled(ui->pgDomeTour->rowCount() > 0);
}

// Looks at all cells, not just the edited one: with two refused cells, correcting one leaves OK
// disabled.
void TfoEditDomeTour::updateRefusal()
{
    if (hasRefusedCell()) {
        ui->laMessage->setText(QCoreApplication::translate("foEditDomeTour", "Values should be between 1 and 255."));
        ui->btOk->setEnabled(false);
    } else {
        ui->laMessage->clear();
        ui->btOk->setEnabled(true);
    }
}

void TfoEditDomeTour::on_btOk_clicked()
{
    done(QDialog::Accepted);
}

void TfoEditDomeTour::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}

void TfoEditDomeTour::on_rbTour1_clicked()
{
    // The table is rebuilt from tours_, which never received a refused typed text: 300 typed over
    // a stored 20 shows 20 again on return.
    showTour(0);
}

void TfoEditDomeTour::on_rbTour2_clicked()
{
    showTour(1);
}

void TfoEditDomeTour::on_rbTour3_clicked()
{
    showTour(2);
}

void TfoEditDomeTour::on_rbTour4_clicked()
{
    showTour(3);
}

void TfoEditDomeTour::on_rbTour5_clicked()
{
    showTour(4);
}

void TfoEditDomeTour::on_rbTour6_clicked()
{
    showTour(5);
}

// A new row continues the last one: after 7, 100, 5 comes 8, 100, 5. An empty tour starts with 1,
// 127, 3.
void TfoEditDomeTour::on_btAdd_clicked()
{
    const int index = checkedTourIndex();
    if (index < 0 || static_cast<size_t>(index) >= tours_.size()) {
        return;
    }
    QTableWidget* table = ui->pgDomeTour;
    QString preset = QStringLiteral("1");
    QString speed = QStringLiteral("127");
    QString dwell = QStringLiteral("3");
    const int last = table->rowCount() - 1;
    if (last >= 0) {
        const long long next = tourCellNumber(table->item(last, 0) ? table->item(last, 0)->text() : QString()) + 1;
        // A dome knows presets 1 to 255 only: the point after the last preset is not made.
        if (next > kMaximumValue) {
            return;
        }
        // An unreadable last preset counts as 0 and gives 1; "-5" gives -4, which is raised to the
        // minimum.
        preset = QString::number(next < kMinimumValue ? kMinimumValue : next);
        // Copied as text, so a refused speed or dwell is refused in the new row too.
        speed = table->item(last, 1) ? table->item(last, 1)->text() : QString();
        dwell = table->item(last, 2) ? table->item(last, 2)->text() : QString();
    }
    reacting = false;
    const int row = table->rowCount();
    table->insertRow(row);
    const QString texts[3] = {preset, speed, dwell};
    for (int column = 0; column < 3; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (!tourValueAccepted(tourCellNumber(texts[column]))) {
            item->setForeground(kRefusedCellColour);
        }
        table->setItem(row, column, item);
    }
    DomeTour& tour = tours_[static_cast<size_t>(index)];
    // Appended at the end like the row, which keeps row and step indexes equal.
    tour.steps.push_back({tourUnsignedNumber(texts[0]), tourUnsignedNumber(texts[1]), tourUnsignedNumber(texts[2])});
    tour.changed = true;
    updateDeleteButton();
    updateRefusal();
    reacting = true;
}

void TfoEditDomeTour::on_btDelete_clicked()
{
    QTableWidget* table = ui->pgDomeTour;
    const int row = table->currentRow();
    if (row < 0 || row >= table->rowCount()) {
        return;
    }
    reacting = false;
    table->removeRow(row);
    if (table->rowCount() > 0) {
        // The following row has moved up into this index. Deleting row 0 of three selects row 0
        // again; deleting row 2 selects row 1, the new last one.
        table->selectRow(row < table->rowCount() ? row : table->rowCount() - 1);
    }
    reacting = true;
    const int index = checkedTourIndex();
    if (index >= 0 && static_cast<size_t>(index) < tours_.size()) {
        DomeTour& tour = tours_[static_cast<size_t>(index)];
        if (static_cast<size_t>(row) < tour.steps.size()) {
            tour.steps.erase(tour.steps.begin() + row);
        }
        tour.changed = true;
    }
    updateDeleteButton();
    updateRefusal();
}

// Stores an accepted value in the matching step; a refused one is only coloured, and the step
// keeps its earlier value.
void TfoEditDomeTour::on_pgDomeTour_cellChanged(int row, int column)
{
    if (!reacting) {
        return;
    }
    QTableWidgetItem* item = ui->pgDomeTour->item(row, column);
    if (!item) {
        return;
    }
    const long long value = tourCellNumber(item->text());
    // Colouring the cell changes it again; that change is the program's, not the operator's.
    reacting = false;
    if (!tourValueAccepted(value)) {
        item->setForeground(kRefusedCellColour);
    } else {
        item->setForeground(kValidCellColour);
        const int index = checkedTourIndex();
        if (!tours_.empty() && index >= 0 && static_cast<size_t>(index) < tours_.size()) {
            DomeTour& tour = tours_[static_cast<size_t>(index)];
            if (static_cast<size_t>(row) < tour.steps.size()) {
                DomeTourStep& step = tour.steps[static_cast<size_t>(row)];
                // The order must match the columns filled in appendRow and on_btAdd_clicked.
                int* const fields[3] = {&step.preset, &step.speed, &step.dwell};
                if (column >= 0 && column < 3) {
                    *fields[column] = static_cast<int>(value);
                    tour.changed = true;
                }
            }
        }
    }
    reacting = true;
    updateRefusal();
}

void TfoEditDomeTour::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}
