// "Credits": one tool-box page per outside component the program links on this machine: its summary, its
// licences, a "Homepage" link and the full text of its Debian copyright file (read-only, read when its page
// is first opened). The components are those the build lists beside the program ("credits.json", written by
// scripts/credits-manifest.py from what the program loads and the project's package list), so the dialog
// names what the program runs on here, not a list of its own. A frameless dialog dragged by its title row,
// with a size grip.
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <QString>
#include <QStringList>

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

// One component of the credits: a Debian source package whose libraries the program loads.
struct CreditsComponent {
    QString name;
    QString summary;
    QString homepage;
    QStringList licences;
    QString copyrightFile;
};

// The components the build listed beside the program, in their order; empty with the reason when the list is
// missing or not one.
std::vector<CreditsComponent> readCreditsManifest(const QString& path, QString* error);
// The list beside the program: "credits.json" in the program's folder.
QString creditsManifestPath();
// The text of a copyright file, at most 4 MiB of it; a sentence saying so when it cannot be read.
QString creditsCopyrightText(const QString& path);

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

    // The frame and one page a component (a page saying why when there is none).
    void setupUi(QDialog* form, const std::vector<CreditsComponent>& components, const QString& missing);
    void retranslateUi(QDialog* form);
};

class ufoCreditsDialog : public QCustomDialog {
    Q_OBJECT

public:
    // The components of the list at that path (the program's by default).
    explicit ufoCreditsDialog(QWidget* parent = nullptr, const QString& manifest = creditsManifestPath());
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
    // The copyright text of a page, read when the page is first shown.
    void showCopyright(int index);

    std::unique_ptr<Ui_ufoCreditsDialog> ui;
    std::vector<CreditsComponent> components;
    // Owned by paResize once installed.
    QVBoxLayout* gripLayout = nullptr;
};
