// Shows one error of the user-management REST API in a small modal, frameless window: the error type, the
// status number with its status text ("400 - Bad Request") and the message:
//
//   ApiErrorDialog::showError("User Provider", 400, "", "Default provider not received");   // returns when closed
//
// An error without a message, or with status 0, shows nothing. UI thread only.
#pragma once

#include <QDialog>

#include <string>

class Ui_ApiErrorDialog;

class ApiErrorDialog : public QDialog {
public:
    explicit ApiErrorDialog(QWidget* parent);
    ~ApiErrorDialog() override;
    ApiErrorDialog(const ApiErrorDialog&) = delete;
    ApiErrorDialog& operator=(const ApiErrorDialog&) = delete;

    // Texts are UTF-8.
    static void showError(const std::string& type, int status, const std::string& statusText,
                          const std::string& message);

private:
    Ui_ApiErrorDialog* ui;
};
