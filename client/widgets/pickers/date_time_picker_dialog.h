// A frameless dialog around the period picker, with "Cancel" and "Search"; the operator drags it by any free
// spot. The caller listens to accepted and rejected and then reads the period:
//
//   connect(dialog, &QDialog::accepted, this, [=] { search(dialog->startDateTime(), dialog->endDateTime()); });
//
// UI thread only.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPoint>

namespace Ui {
class DateTimePickerDialog;
}

class DateTimeFilterPicker;

class DateTimePickerDialog : public QDialog {
    Q_OBJECT

public:
    explicit DateTimePickerDialog(QWidget* parent = nullptr);
    ~DateTimePickerDialog() override;

    QDateTime startDateTime() const;
    QDateTime endDateTime() const;
    DateTimeFilterPicker* picker() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Ui::DateTimePickerDialog* ui_;  // Owned; the widgets are children of the dialog.
    QPoint dragOrigin_;  // dialog-local position of the last press
};
