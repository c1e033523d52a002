// A checkable push button with one caption for each state. The owner calls updateText when the checked state
// changes; the button does not switch its caption by itself.
#pragma once

#include <QPushButton>
#include <QString>

class CustomCheckableButton : public QPushButton {
    Q_OBJECT

public:
    explicit CustomCheckableButton(QWidget* parent = nullptr);

    void setCheckedText(const QString& text) { checkedText_ = text; }
    void setUncheckedText(const QString& text) { uncheckedText_ = text; }
    void updateText(bool checked);

private:
    QString checkedText_;
    QString uncheckedText_;
};
