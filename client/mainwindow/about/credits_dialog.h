// "Credits": one tool-box page per outside component the client uses, each with a "Homepage" link and the
// component's licence text (read-only). The texts are compiled in (":/credits/"); the uchardet page shows
// the Mozilla Public License 1.1, the GNU GPL 2 and the GNU LGPL 2.1 joined in that order. A frameless
// dialog dragged by its title row, with a size grip.
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <QString>

#include <memory>
#include <vector>

class QCustomLabel;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QToolBox;
class QVBoxLayout;

// One page of the credits: its object names, title, home page and the compiled-in texts it joins.
struct CreditsPage {
    const char* page;
    const char* title;
    const char* licenceLabel;
    const char* linkLabel;
    const char* textWidget;
    const char* homepage;
    std::vector<const char*> texts;  // file names below ":/credits/", joined in order
};

// The 25 pages in tool-box order.
const std::vector<CreditsPage>& creditsPages();
// The joined texts of a page (each file read from the resources).
QString creditsText(const CreditsPage& page);

class Ui_ufoCreditsDialog {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QCustomLabel* laTitleBar = nullptr;
    QFrame* frameBorder = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* paContainer = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QToolBox* toolBox = nullptr;
    QFrame* seperator = nullptr;
    QFrame* paButtons = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btClose = nullptr;
    QFrame* paResize = nullptr;
    // The pages' licence labels and texts, in page order.
    std::vector<QLabel*> licenceLabels;
    std::vector<QPlainTextEdit*> texts;
    QPlainTextEdit* uchardet_licence_text = nullptr;

    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);
};

class ufoCreditsDialog : public QCustomDialog {
    Q_OBJECT

public:
    explicit ufoCreditsDialog(QWidget* parent = nullptr);
    ~ufoCreditsDialog() override;

    // Frameless, at least 515 x 400, the size grip.
    void prepare();
    void installSizeGrip();

    Ui_ufoCreditsDialog* form() const { return ui.get(); }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btClose_clicked();

private:
    std::unique_ptr<Ui_ufoCreditsDialog> ui;
    // Owned by paResize once installed.
    QVBoxLayout* gripLayout = nullptr;
};
