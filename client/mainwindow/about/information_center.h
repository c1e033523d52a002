// The frame of the information centre window: a title row "Information Center", an empty content frame
// for the window's content, and a Close button that hides the window.
//
// UI thread only.
#pragma once

#include <QWidget>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Ui_ufoInformationCenter {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* laTitleBar = nullptr;
    QFrame* frameBorder = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frContent = nullptr;
    QFrame* frCloseButton = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pbClose = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class TfoInformationCenter : public QWidget {
    Q_OBJECT

public:
    explicit TfoInformationCenter(QWidget* parent = nullptr);
    ~TfoInformationCenter() override;

    Ui_ufoInformationCenter* form() const { return ui.get(); }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_pbClose_clicked();

private:
    std::unique_ptr<Ui_ufoInformationCenter> ui;
};
