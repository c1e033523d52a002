/*
 * Shows a table of category codes and check boxes, and copies flags between that table and a list
 * the caller owns. Loading, reading back and the two check-all actions walk the same rows, so a
 * new category needs only its box and a row. Closing the dialog copies nothing; the caller reads
 * the boxes afterwards.
 */
#include "client/viewer/events/event_filter_dialog.h"

#include "ui_event_filter_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"

#include <QEvent>

#include <algorithm>

TfoEventFilter::TfoEventFilter(QWidget* parent) : QCustomDialog(parent), ui(new Ui_foEventFilter())
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui->laTitleBar, this);
    // The rows take the box pointers, so they can be filled only after setupUi has created the
    // boxes.
    rows_ = {{0, ui->cxConnection},
             {1, ui->cxMotion},
             {2, ui->cxAlarm},
             {3, ui->cxQuiro},
             {4, ui->cxPavro},
             {5, ui->cxSarnel},
             {6, ui->cxFaceFaceFound},
             {7, ui->cxFaceMatch},
             {8, ui->cxPlavikLicensePlateFound},
             {9, ui->cxPlavikMatch},
             {10, ui->cxPlavikLicensePlateFound},
             {11, ui->cxLicensePlateNotRead},
             {12, ui->cxLicensePlateNotFound},
             {13, ui->cxPlavikMatch},
             {14, ui->cxPos},
             {15, ui->cxSystem},
             {16, ui->cxAID},
             {19, ui->cxPlugins},
             {17, ui->cxBookmarks},
             {20, ui->cxTemperature},
             {21, ui->cxPreset},
             {18, ui->cxDorsk},
             {22, ui->cxEdge},
             {23, ui->cxStorage},
             {24, ui->cxVideotag},
             {25, ui->cxDatabase},
             {27, ui->cxCitilog},
             {28, ui->cxSpeed}};
}

TfoEventFilter::~TfoEventFilter()
{
    // This frees only the struct of pointers; the widgets are children of the dialog and go with
    // it.
    delete ui;
}

void TfoEventFilter::setChecks(const std::vector<EventTypeFlag>& flags)
{
    // Row order matters for shared boxes: with code 8 on and code 10 off, the box is checked and
    // then unchecked, and readChecks would then store off for both.
    for (const auto& [code, box] : rows_) {
        const auto found = std::find_if(flags.begin(), flags.end(),
                                        [code = code](const EventTypeFlag& flag) { return flag.first == code; });
        box->setChecked(found != flags.end() && found->second);
    }
}

void TfoEventFilter::readChecks(std::vector<EventTypeFlag>& flags) const
{
    for (const auto& [code, box] : rows_) {
        const auto found = std::find_if(flags.begin(), flags.end(),
                                        [code = code](const EventTypeFlag& flag) { return flag.first == code; });
        if (found != flags.end()) {
            found->second = box->isChecked();
        }
    }
}

// setupUi connects the on_<object>_<signal> slots by name, so renaming a slot or its widget breaks
// the connection without a compile error.
void TfoEventFilter::on_laCheckAll_clicked()
{
    for (const auto& row : rows_) {
        row.second->setChecked(true);
    }
}

void TfoEventFilter::on_laUncheckAll_clicked()
{
    for (const auto& row : rows_) {
        row.second->setChecked(false);
    }
}

void TfoEventFilter::on_btOk_clicked()
{
    done(QDialog::Accepted);
}

void TfoEventFilter::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}

void TfoEventFilter::changeEvent(QEvent* event)
{
    // Texts set by setupUi do not follow a new translator by themselves, so they are set again
    // here.
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}
