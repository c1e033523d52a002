// A label for error texts that hides itself a while after an error is shown (unless autoHideError is off).
// UI thread only.
#pragma once

#include <QLabel>

#include <string>

class QTimer;

class ErrorLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool autoHideError READ autoHideError WRITE setAutoHideError)

public:
    static constexpr int kAutoHideMs = 5000;

    explicit ErrorLabel(QWidget* parent = nullptr);

    bool autoHideError() const { return autoHideError_; }
    void setAutoHideError(bool on) { autoHideError_ = on; }

    // Shows the text (an empty text hides the label), as wide as the text in the label's font, in the
    // "error" style. With autoHideError the label hides kAutoHideMs after the last error shown.
    void showError(const QString& text);
    void showError(const std::string& text);
    // Clears the text and hides the label.
    void hideError();

    // The timer that hides the label; inactive while nothing is to be hidden.
    QTimer* hideTimer() const { return hideTimer_; }

private:
    bool autoHideError_ = true;
    QTimer* hideTimer_;  // a child: goes with the label
};
