// Escape on a dialog that holds unsaved edits asks before the edits are dropped ("Discard the changes?", No
// the default); a dialog nobody typed into closes on Escape at once, as before. What the dialog holds is read
// from its inputs (texts, numbers, choices, ticks, and how many there are) just before the person's first key
// or click in it, so that values its owner filled in after it was made count as its own.
//
//   auto* dialog = new TfoAddItemDialog(...);
//   DiscardQuestion::watch(*dialog);   // once; the watch goes with the dialog
//
// UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QEvent;
class QWidget;

class DiscardQuestion : public QObject {
    Q_OBJECT

public:
    // The dialog's watch, made on the first call; it lives as the dialog's child.
    static DiscardQuestion& watch(QDialog& dialog);

    // Whether an input holds something other than what it held before the first key or click.
    bool edited() const;
    // Asks the question; true when the edits may go. Replaced where the question is answered otherwise.
    std::function<bool()> ask;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DiscardQuestion(QDialog& dialog);
    // Every widget of the dialog's window, once each, is watched for its first input and for Escape.
    void watchChildren();
    QStringList inputs() const;

    QPointer<QDialog> dialog_;
    // The inputs as they were before the first key or click; none while nobody touched the dialog.
    std::optional<QStringList> before_;
};
