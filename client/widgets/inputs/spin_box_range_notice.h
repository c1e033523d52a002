// A spin box keeps what is typed into it within its range: a digit that would leave the range is dropped,
// and a value left short of it is put back when the field is left. The notice says so, with the range in
// words just under the field, so that nobody takes the kept value for the typed one.
//
//   SpinBoxRangeNotice::watchAll(pageArea);      // every spin box under the widget, once each
//   new SpinBoxRangeNotice(form->sbAlarmTimeout);  // or one box
//
// The notice shows until the next key taken into the field, or until the field hides. It is a child of
// the box and goes with it; it lies over the form rather than in its layout, so that nothing moves while
// it shows. UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractSpinBox;
class QEvent;
class QKeyEvent;
class QLabel;
class QWidget;

class SpinBoxRangeNotice : public QObject {
    Q_OBJECT

public:
    explicit SpinBoxRangeNotice(QAbstractSpinBox* box);
    ~SpinBoxRangeNotice() override;
    SpinBoxRangeNotice(const SpinBoxRangeNotice&) = delete;
    SpinBoxRangeNotice& operator=(const SpinBoxRangeNotice&) = delete;

    // A notice for every integer and decimal spin box under the widget that has none yet.
    static void watchAll(QWidget* root);
    // The range in words, as the notice says it ("The value must be between 500 and 3600000").
    QString rangeText() const;
    // What the notice says now; empty while it is hidden.
    QString shown() const;
    QLabel* label() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the text, as typed, is a number beyond the box's range.
    bool outOfRange(const QString& text) const;
    // The field's text as it would be after the key.
    QString textAfter(const QKeyEvent& key) const;
    void showNotice();
    void hideNotice();

    QPointer<QAbstractSpinBox> box_;
    QPointer<QLabel> label_;
};
