/*
 * Lays out the about page and opens its three dialogs, each with a lifetime of its own. The system
 * information dialog exists from construction and is read anew at each opening, the credits dialog
 * is made on first use and then kept, and the user profile dialog lives for one click. setupUi
 * puts placeholders in the value labels; prepare writes the version, hides the build row and fits
 * the height, and has to run before the page is shown.
 */
#include "client/mainwindow/about/kova_about.h"

#include "client/mainwindow/forms/form_parts.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "common/model/environment/client_environment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QCustomLabel* whiteLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    setWindowTextInAllGroups(label, Qt::white);
    label->setText(text);
    return label;
}

template <typename Box>
Box* bareBox(QWidget* parent, const char* name)
{
    return formBox<Box>(parent, name, 0, QMargins(0, 0, 0, 0));
}

}  // namespace

void Ui_foKovaAbout::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("foKovaAbout"));
    }
    // The width lasts, as fitToContents keeps it; the height of 186 is only a start that prepare
    // replaces.
    form->resize(484, 186);
    form->setWindowOpacity(1.0);
    // The selector goes by object name, so the background applies to the page and is not handed
    // down to its children. The page must therefore be called "foKovaAbout".
    form->setStyleSheet(QStringLiteral("#foKovaAbout{\nbackground-color:#0f0f0f;\n}"));
    verticalLayout_2 = bareBox<QVBoxLayout>(form, "verticalLayout_2");
    aboutBorder = styledPanel(form, "aboutBorder");
    aboutBorder->setStyleSheet(QStringLiteral("#aboutBorder{border: 1px solid #474747;}"));
    verticalLayout_2->addWidget(aboutBorder);
    // Inside the border the rows keep a margin, so that the version's text stands clear of the frame.
    verticalLayout = formBox<QVBoxLayout>(aboutBorder, "verticalLayout", 6, QMargins(9, 6, 9, 9));

    frVersion = styledPanel(aboutBorder, "frVersion");
    verticalLayout->addWidget(frVersion);
    horizontalLayout_2 = formBox<QHBoxLayout>(frVersion, "horizontalLayout_2", 12, QMargins(2, 2, 2, 2));
    laVersion = whiteLabel(frVersion, "laVersion", QString());
    horizontalLayout_2->addWidget(laVersion);
    laVersionValue = whiteLabel(frVersion, "laVersionValue", QStringLiteral("-"));
    horizontalLayout_2->addWidget(laVersionValue);

    frBuild = styledPanel(aboutBorder, "frBuild");
    verticalLayout->addWidget(frBuild);
    horizontalLayout_21 = formBox<QHBoxLayout>(frBuild, "horizontalLayout_21", 12, QMargins(2, 2, 2, 2));
    laBuild = whiteLabel(frBuild, "laBuild", QString());
    horizontalLayout_21->addWidget(laBuild);
    laBuildValue = whiteLabel(frBuild, "laBuildValue", QStringLiteral("-"));
    laBuildValue->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    horizontalLayout_21->addWidget(laBuildValue);

    frame_4 = styledPanel(aboutBorder, "frame_4");
    verticalLayout->addWidget(frame_4);
    gridLayout = formBox<QGridLayout>(frame_4, "gridLayout", 4, QMargins(0, 0, 0, 0));
    userprofile = new QPushButton(frame_4);
    userprofile->setObjectName(QStringLiteral("userprofile"));
    gridLayout->addWidget(userprofile, 0, 0);
    btShowSystemInfo = new QCustomPushButton(frame_4);
    btShowSystemInfo->setObjectName(QStringLiteral("btShowSystemInfo"));
    btShowSystemInfo->setMinimumSize(75, 25);
    btShowSystemInfo->setMaximumWidth(150);
    gridLayout->addWidget(btShowSystemInfo, 1, 0);
    btShowCredits = new QPushButton(frame_4);
    btShowCredits->setObjectName(QStringLiteral("btShowCredits"));
    btShowCredits->setMinimumSize(75, 25);
    btShowCredits->setMaximumWidth(150);
    gridLayout->addWidget(btShowCredits, 2, 0);
    // Takes up any height beyond what the rows need, so they stay together at the top.
    verticalSpacer = new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);
    retranslateUi(form);
    // Needs the buttons' object names, which tie them to the on_..._clicked slots. A second
    // setupUi on the same form would connect the slots twice, so one click would run them twice.
    QMetaObject::connectSlotsByName(form);
}

// Sets the fixed texts only. The version and build values are left alone, so a language change
// does not put their placeholders back.
void Ui_foKovaAbout::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("foKovaAbout", "About"));
    for (QWidget* cleared :
         std::initializer_list<QWidget*>{form, frVersion, frBuild, laVersion, laVersionValue, laBuild, laBuildValue}) {
        cleared->setToolTip(QString());
    }
    laVersion->setText(QCoreApplication::translate("foKovaAbout", "Client version"));
    laBuild->setText(QCoreApplication::translate("foKovaAbout", "Client build"));
    userprofile->setText(QCoreApplication::translate("foKovaAbout", "User Profile"));
    btShowSystemInfo->setText(QCoreApplication::translate("foKovaAbout", "System info"));
    btShowCredits->setText(QCoreApplication::translate("foKovaAbout", "Credits"));
}

TfoKovaAbout::TfoKovaAbout(QWidget* parent) : TfoKovaAbout(std::make_unique<TfoSystemInfoDialog>(), parent)
{
}

// The dialog must not be null, as prepare uses it unchecked. The parameter hides the member of the
// same name: inside the body "systemInfo" would mean the parameter, already emptied by the move.
TfoKovaAbout::TfoKovaAbout(std::unique_ptr<TfoSystemInfoDialog> systemInfo, QWidget* parent)
    : QCustomWidget(parent), systemInfo(std::move(systemInfo)), ui(std::make_unique<Ui_foKovaAbout>())
{
    ui->setupUi(this);
    // Set whatever name the widget had before, since setupUi names only an unnamed form and the
    // style sheet depends on this one.
    setObjectName(QStringLiteral("foKovaAbout"));
}

TfoKovaAbout::~TfoKovaAbout() = default;

// Changing the window flags hides a visible widget, so this comes before show. The build row is
// hidden before the fit so that the height is measured without it. Preparing the system
// information dialog also fills its tables for the first time.
void TfoKovaAbout::prepare()
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    ui->laVersionValue->setText(
        QString::fromStdString(vms_common::kova_core_client::ClientEnvironment::instance().versionInfo.version));
    ui->frBuild->hide();
    fitToContents();
    systemInfo->prepare();
}

// A widget is otherwise polished only when first shown; doing it here makes the size hint count
// the fonts and borders of the style.
void TfoKovaAbout::fitToContents()
{
    // As high as the rows need: the form's fixed height left an empty band below the buttons.
    ensurePolished();
    resize(width(), minimumSizeHint().height());
}

ufoCreditsDialog& TfoKovaAbout::creditsDialog()
{
    // Prepared only when made, so later calls return the same dialog in the state it was left in.
    if (!credits) {
        credits = std::make_unique<ufoCreditsDialog>();
        credits->prepare();
    }
    return *credits;
}

void TfoKovaAbout::on_userprofile_clicked()
{
    // A copy, so that assigning a new logoutFunction while the modal dialog runs does not change
    // this one.
    const std::function<void()> logout = logoutFunction;
    std::unique_ptr<IUserProfileDlg> dialog = makeUserProfileDlg(menuRights, logout, this);
    // Without a dialog the click does nothing. Otherwise exec blocks until it is closed, and the
    // unique_ptr deletes it on return; it then leaves its parent's child list, so the page does
    // not delete it again.
    if (dialog) {
        dialog->exec();
    }
}

void TfoKovaAbout::on_btShowSystemInfo_clicked()
{
    // exec runs an event loop of its own, so this slot can be reached while the dialog is open; a
    // second exec must not be nested in the first.
    if (systemInfo->isVisible()) {
        return;
    }
    systemInfo->refresh();
    systemInfo->exec();
}

void TfoKovaAbout::on_btShowCredits_clicked()
{
    creditsDialog().exec();
}

void TfoKovaAbout::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Translated texts can need another height.
        fitToContents();
    }
}
