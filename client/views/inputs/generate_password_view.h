// A small frameless dialog that shows a password handed to it, read only, with a button that copies it to
// the clipboard and an OK button; it is moved by its title bar. It does not make the password itself.
//
//   GeneratePasswordView view;
//   view.setPassword(generated);
//   view.exec();
//
// UI thread only.
#pragma once

#include <QDialog>

namespace Ui {
class GeneratePasswordView;
}

class GeneratePasswordView : public QDialog {
    Q_OBJECT

public:
    explicit GeneratePasswordView(QWidget* parent = nullptr);
    ~GeneratePasswordView() override;

    void setPassword(const QString& password);

private slots:
    void on_pbOk_clicked();
    // Puts the shown password (empty when none) on the system clipboard.
    void on_pbCopy_clicked();

private:
    Ui::GeneratePasswordView* ui_;  // Owned.
};
