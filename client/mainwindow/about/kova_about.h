// The about page that drops down from the monitor bar: the client's version and three buttons, "User
// Profile", "System info" and "Credits". It owns the system information and credits dialogs. The bar
// copies its menu rights and a logout function into it before each showing, so a new login shows the next
// time the page drops down.
//
//   TfoKovaAbout about;
//   about.prepare();                      // once: popup flags, version, the dialogs prepared
//   about.menuRights = rights;
//   about.logoutFunction = [] { ... };
//   about.show();
//
// UI thread only.
#pragma once

#include "client/mainwindow/about/credits_dialog.h"
#include "client/mainwindow/about/system_info_dialog.h"
#include "client/mainwindow/about/user_profile_dialog.h"
#include "client/widgets/base/custom_widget.h"

#include <functional>
#include <memory>

class QCustomLabel;
class QCustomPushButton;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class Ui_foKovaAbout {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* aboutBorder = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frVersion = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCustomLabel* laVersion = nullptr;
    QCustomLabel* laVersionValue = nullptr;
    QFrame* frBuild = nullptr;
    QHBoxLayout* horizontalLayout_21 = nullptr;
    QCustomLabel* laBuild = nullptr;
    QCustomLabel* laBuildValue = nullptr;
    QFrame* frame_4 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QPushButton* userprofile = nullptr;
    QCustomPushButton* btShowSystemInfo = nullptr;
    QPushButton* btShowCredits = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class TfoKovaAbout : public QCustomWidget {
    Q_OBJECT

public:
    explicit TfoKovaAbout(QWidget* parent = nullptr);
    // With the given system information dialog (tests give one over other roots).
    TfoKovaAbout(std::unique_ptr<TfoSystemInfoDialog> systemInfo, QWidget* parent);
    ~TfoKovaAbout() override;

    // Popup flags, the version text, the build row hidden, the system information dialog prepared (the
    // credits dialog is made and prepared when it is first asked for).
    void prepare();

    Ui_foKovaAbout* form() const { return ui.get(); }
    TfoSystemInfoDialog& systemInfoDialog() { return *systemInfo; }
    // Made at the first call: its licence texts are read only when someone opens it.
    ufoCreditsDialog& creditsDialog();

    MenuRights menuRights;
    std::function<void()> logoutFunction;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_userprofile_clicked();
    void on_btShowSystemInfo_clicked();
    void on_btShowCredits_clicked();

private:
    // The page's height from its rows, its width kept.
    void fitToContents();

    std::unique_ptr<TfoSystemInfoDialog> systemInfo;  // no parent: a window of its own
    std::unique_ptr<ufoCreditsDialog> credits;  // no parent: a window of its own
    std::unique_ptr<Ui_foKovaAbout> ui;
};
