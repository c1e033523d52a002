// Tells while a spin box is being typed into whether its text differs from what it showed when it was
// entered. A spin box's page takes its value only when the field is left, so without this a Save bar
// would stay grey over a typed change that a click on Save would store.
//
//   SpinBoxTypedWatch watch;
//   watch.onTyped = [](bool differs) { ... };  // after each edit of the focused box, and false once it is left
//   watch.watchAll(pageArea);                   // every spin box under the widget, once each
//   watch.rebase();                             // after the page put back its values under a focused box
//
// UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractSpinBox;
class QEvent;
class QWidget;

class SpinBoxTypedWatch : public QObject {
    Q_OBJECT

public:
    SpinBoxTypedWatch();
    ~SpinBoxTypedWatch() override;
    SpinBoxTypedWatch(const SpinBoxTypedWatch&) = delete;
    SpinBoxTypedWatch& operator=(const SpinBoxTypedWatch&) = delete;

    // Every spin box under the widget that this watch does not watch yet.
    void watchAll(QWidget* root);
    // The focused box's text, as it is now, counts as the one it was entered with.
    void rebase();
    // Whether the box being typed into holds a text other than the one it was entered with.
    bool differs() const;

    std::function<void(bool differs)> onTyped;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QAbstractSpinBox* box);
    void edited(QAbstractSpinBox* box);
    void left(QAbstractSpinBox* box);

    QPointer<QAbstractSpinBox> entered_;
    QString enteredText_;
    bool differs_ = false;
};
