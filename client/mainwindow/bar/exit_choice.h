// The exit button's popup of the monitor bar: "Logout" and "Close". A frameless popup (it closes itself
// on any click outside it); the bar places it, installs the two actions and decides whether "Close" is
// offered. A button whose action is not installed does nothing.
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"

#include <functional>
#include <memory>

class QFrame;
class QPushButton;
class QVBoxLayout;

class Ui_foExitChoice {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frBorder = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* btLogout = nullptr;
    QPushButton* btCloseClient = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class TfoExitChoice : public QCustomWidget {
    Q_OBJECT

public:
    explicit TfoExitChoice(QWidget* parent = nullptr);
    ~TfoExitChoice() override;

    void setCloseVisible(bool visible);

    Ui_foExitChoice* form() const { return ui.get(); }

    std::function<void()> onLogout;
    std::function<void()> onClose;

private slots:
    void on_btLogout_clicked();
    void on_btCloseClient_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui_foExitChoice> ui;
};
