// A small modal dialog that asks for a few named, typed values in a two-column table: a label on the left,
// an editor on the right. The owner fills it, runs it and reads the values back from the table; the dialog
// keeps no values of its own.
//
//   dialog.init();                                    // once: frameless, two columns
//   dialog.clear();
//   dialog.setTitle("Basic Authentication");
//   dialog.addParameter("Password", "password", value, "Password", "");
//   if (dialog.execAccepted()) { read dialog.parametersTable() }
//
// Editors by type: "string" and "integer" a line edit, "password" a masked line edit, "boolean" a check box,
// "longstring" a text edit (the two characters \n shown as line breaks); any other type only the label.
// Password texts are wiped from their editors when the rows go. UI thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QTableWidget;
class Ui_ActionButtonDialog;

class ActionButtonDialog : public QDialog {
    Q_OBJECT

public:
    explicit ActionButtonDialog(QWidget* parent = nullptr);
    ~ActionButtonDialog() override;
    ActionButtonDialog(const ActionButtonDialog&) = delete;
    ActionButtonDialog& operator=(const ActionButtonDialog&) = delete;

    // Frameless, two columns.
    void init();
    // No rows, empty title; the column headers stay.
    void clear();
    void setTitle(const std::string& text);
    // Appends a row: column 0 a label named name, column 1 the editor of the type (also named name, with
    // the dynamic property "id" = the row's index).
    void addParameter(const std::string& label, const std::string& type, const std::string& value,
                      const std::string& name, const std::string& tooltip);
    int parameterCount() const;
    QTableWidget* parametersTable() const;
    // Runs the dialog through the modal runner; true when it ended accepted.
    bool execAccepted();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btSave_clicked();
    void on_btCancel_clicked();

private:
    void wipePasswords();

    std::unique_ptr<Ui_ActionButtonDialog> ui;
};
