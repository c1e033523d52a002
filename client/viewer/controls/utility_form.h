// The base of the controls forms that controls panels embed (the PTZ strip and the playback strip): a
// custom widget with its own, empty Designer form that passes the mouse on as QCustomWidget signals and
// never moves itself. Subclass slots named on_<child>_<signal> are bound by the form's setup.
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"

#include <QPoint>

class Ui_foUtility;

class TfoUtility : public QCustomWidget {
    Q_OBJECT

public:
    explicit TfoUtility(QWidget* parent = nullptr);
    ~TfoUtility() override;
    TfoUtility(const TfoUtility&) = delete;
    TfoUtility& operator=(const TfoUtility&) = delete;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    QPoint utilityPressPoint;  // rounded local position of the last press
    bool utilityPressed = false;

private:
    Ui_foUtility* utilityUi = nullptr;  // Owned.
};
