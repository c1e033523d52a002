// A button that shows a colour and lets the operator choose another: every press opens the colour dialog
// first; a choice that differs from the current colour is stored (opaque) and announced with colorChanged and
// colorCodeChanged, then mouseDown follows as for any press. Setting the colour from code announces nothing.
#pragma once

#include "client/widgets/controls/custom_push_button.h"

#include <QColor>

class QCustomColorButton : public QCustomPushButton {
    Q_OBJECT
    Q_PROPERTY(QString colorCode READ colorCode WRITE setColorCode NOTIFY colorCodeChanged USER true)

public:
    explicit QCustomColorButton(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // The colour's "#rrggbb".
    QString colorCode() const;
    void setColorCode(const QString& code);
    void setColor(const QColor& color);
    // Back to the neutral grey #bbbbbb.
    void clear();

signals:
    void colorChanged(QColor color);
    void colorCodeChanged(QString code);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyStyle();

    QColor color_{0x2e, 0xcc, 0x71};
};
