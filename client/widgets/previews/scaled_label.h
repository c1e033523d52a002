// ScaledLabel: a label whose text grows and shrinks with the label (the clock and counter panels' digits):
// the text takes percentage of the size at which it would fill the label's width, never more than the
// label's height, within the minimum and maximum pixel sizes (the minimum wins when they cross).
#pragma once

#include <QLabel>

class ScaledLabel : public QLabel {
    Q_OBJECT

public:
    explicit ScaledLabel(QWidget* parent = nullptr);

    void setMaximumPixelSize(int pixels);
    void setPercentage(int percent);
    int minimumPixelSize() const { return minimumPixelSize_; }
    int maximumPixelSize() const { return maximumPixelSize_; }
    int percentage() const { return percentage_; }
    // The pixel size of the last paint.
    int lastPixelSize() const { return lastPixelSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int minimumPixelSize_ = 10;
    int maximumPixelSize_ = 40;
    int percentage_ = 75;
    int lastPixelSize_ = 0;
};
