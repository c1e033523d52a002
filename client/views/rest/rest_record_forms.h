// The generic forms through which a REST collection's records are added and edited. Both bind their
// inputs to a table model with a mapper in manual-submit mode and find columns by header text; the
// concrete forms of the screens implement the hooks.
//
// An add form fills one new record: setModel(model) inserts a default row 0 and maps the inputs to it; the
// form is shown in an AddDialog, and OK writes every input into row 0 at once (Cancel writes nothing); the
// dialog's accept check sends the record and keeps the dialog open while the server refuses it:
//
//   addView->setModel(standAloneModel);
//   dialog.setAcceptCheck([&] { return sendAndTellWhyNot(standAloneModel->index(0, 0)); });
//   dialog.exec();
//   addView->clearInputs();
//   addView->setModel(nullptr);
//
// An edit form follows a list's current row (setSelectionModel) and is enabled only while the list has a
// selection; commitField(true) writes the inputs into the model, commitField(false) shows the model's
// values again in every input.
//
// Both call uniqueCheck, which the owner must install before use, when validating an input. UI thread only.
#pragma once

#include <QDataWidgetMapper>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QLabel;

// (value, field name, case-sensitive) -> true when no record holds the value in that field.
using RecordUniqueCheck = std::function<bool(const std::string&, const std::string&, bool)>;

// What both forms share: the mapper over the model, the unique check, the column lookup and the signal
// that reports whether the inputs are acceptable.
class RecordForm : public QWidget {
    Q_OBJECT

public:
    explicit RecordForm(QWidget* parent = nullptr);

    // The first column of the mapper's model whose header text (edit role) is the text; -1 when none or
    // without a model.
    int columnOf(const QString& header) const;

    RecordUniqueCheck uniqueCheck;

signals:
    void isValid(bool valid);

protected:
    QDataWidgetMapper mapper;
};

class AddView : public RecordForm {
    Q_OBJECT

public:
    explicit AddView(QWidget* parent = nullptr);

    // Null clears the mappings. Otherwise a default row 0 is inserted (nothing more when the model refuses),
    // the inputs are mapped to it and the mapper shows it.
    void setModel(QAbstractItemModel* model);
    // Writes every mapped input into the model.
    void submit();

    virtual QString title() const = 0;
    virtual void clearInputs() = 0;
    // Adds the mappings, each input to the column found with columnOf.
    virtual void setupMapping() = 0;
    virtual void setupTabOrder() = 0;
    // Installs validators and makes every change emit isValid with isInputValid.
    virtual void setupInputs() = 0;
    virtual bool isInputValid() const = 0;
    virtual void focusFirstInput() = 0;

protected:
    void showEvent(QShowEvent* event) override;
};

class EditView : public RecordForm {
    Q_OBJECT

public:
    explicit EditView(QWidget* parent = nullptr);

    // Null changes nothing. Otherwise the mapper takes the model (manual submit), the hooks run and the
    // mapper shows row 0.
    void setModel(QAbstractItemModel* model);
    // Null changes nothing. Otherwise the form follows the selection model: it shows the current row, is
    // cleared when the selection empties, and is enabled exactly while there is a selection.
    void setSelectionModel(QItemSelectionModel* selectionModel);
    // Valid: the inputs are written into the model and isValid(true) is emitted. Invalid: every input shows
    // the model's value again.
    void commitField(bool valid);

    virtual void clearInputs() = 0;
    // Before the mapper moves to the new current row; empty by default.
    virtual void currentChanged(const QModelIndex& current, const QModelIndex& previous);
    virtual void setupMapping() = 0;
    virtual void setupTabOrder() = 0;
    virtual void setupInputs() = 0;
    virtual void focusFirstInput() = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<QMetaObject::Connection> selectionConnections_;
};

namespace Ui {
class AddDialog;
}

// The frameless dialog that hosts an add form above OK and Cancel; it is moved by its title bar. OK is
// disabled whenever the dialog starts and follows the form's isValid from then on. With an accept check, OK
// writes the form and runs the check: a refusal's text stays on the dialog (above the form) and the dialog
// stays open with the inputs as they were; no refusal closes it as accepted.
class AddDialog : public QDialog {
    Q_OBJECT

public:
    // Why the record was not taken; empty when it was.
    using AcceptCheck = std::function<QString()>;

    explicit AddDialog(QWidget* parent = nullptr);
    // Hands a hosted form that still lives back to no parent: the dialog never deletes it.
    ~AddDialog() override;

    // Hosts the form (it becomes a child of "frAddView", not owned) and shows its title.
    void setView(AddView* view);
    AddView* view() const { return addView_; }
    // Null: OK closes the dialog at once.
    void setAcceptCheck(AcceptCheck check) { acceptCheck_ = std::move(check); }
    // The line with the last refusal; hidden while there is none.
    QLabel* refusal() const { return refusal_; }
    // Empties the refusal line, disables OK, runs the dialog.
    int exec() override;

protected:
    void changeEvent(QEvent* event) override;

protected slots:
    void on_btOk_clicked();
    void on_btCancel_clicked();

private:
    Ui::AddDialog* ui_;  // Owned.
    QPointer<AddView> addView_;  // Not owned, though a child of the form while hosted.
    QLabel* refusal_ = nullptr;  // Owned by the dialog (child).
    AcceptCheck acceptCheck_;
};
