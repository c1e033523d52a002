// A titled spin box (see titled_line_edit.h for the family). The value the form exchanges (inputValue) is the
// spin box's value times divide, so a field can take milliseconds and show seconds:
//
//   timeout->setDivide(1000);
//   timeout->setInputValue(5500);   // shows 5
//   timeout->inputValue();          // 5000
//
// The minimum and maximum checks compare the scaled value with the spin box's own limits.
#pragma once

#include <QWidget>

#include <cstdint>

namespace Ui {
class SpinBox;
}

class QSpinBox;

class SpinBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int inputValue READ inputValue WRITE setInputValue)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix)
    Q_PROPERTY(bool required READ isRequired WRITE setRequired)
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int divide READ divide WRITE setDivide)

public:
    explicit SpinBox(QWidget* parent = nullptr);
    ~SpinBox() override;

    // "Invalid input".
    virtual QString invalidText() const;

    // First match: "Minimum input is %1" / "Maximum input is %1" (scaled value outside the spin box's
    // limits), nothing (the remembered value or acceptable input), invalidText.
    QString errorText() const;
    bool isValid() const;
    // Clears the spin box silently and remembers its value.
    void clear();
    QSpinBox* input() const;
    // Minimum, then maximum, silently.
    void setRange(int minimum, int maximum);

    // The spin box value times divide, limited to the int range.
    int inputValue() const;
    // Clears, remembers value / divide (truncated) and shows it silently.
    void setInputValue(int value);
    QString title() const;
    void setTitle(const QString& title);
    QString suffix() const;
    void setSuffix(const QString& suffix);
    QString prefix() const;
    void setPrefix(const QString& prefix);
    // Only shows the mark "*"; the checks do not use it.
    bool isRequired() const { return required_; }
    void setRequired(bool required);
    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    int divide() const { return divide_; }
    // Ignored unless greater than 0.
    void setDivide(int divide);

signals:
    void inputValueChanged(bool valid);
    void editingFinished(bool valid);

private slots:
    void on_input_valueChanged(int value);
    void on_input_editingFinished();

private:
    int64_t scaledValue() const;

    Ui::SpinBox* ui_;  // Owned; the widgets are children of the field.
    int rememberedValue_ = 0;  // in the spin box's units; the spin box's first value until one is written
    bool required_ = false;
    int divide_ = 1;
};
