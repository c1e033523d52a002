// The monitor bar's form: the widget tree of the bar, built as a Designer form would build it.
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/clips/total_clip_progress_view.h"
#include "client/mainwindow/forms/form_parts.h"
#include "client/widgets/buttons/multi_check_button.h"
#include "client/widgets/controls/custom_frame.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QProgressBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QFrame* separatorLine(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMinimumHeight(22);
    line->setMaximumHeight(22);
    return line;
}

QCustomMultiCheckButton* modeButton(QWidget* parent, const char* name, const char* icon, Qt::FocusPolicy focus,
                                    const char* tag)
{
    auto* button = new QCustomMultiCheckButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(40, 40);
    button->setFocusPolicy(focus);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(24, 24));
    button->setCheckable(true);
    if (tag != nullptr) {
        button->setProperty("Tag", QVariant(QString::fromLatin1(tag)));
    }
    return button;
}

QCustomLabel* dateTimeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    setWindowTextInAllGroups(label, QColor(0xA3, 0xA0, 0x9D));
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) {
            palette.setBrush(group, role, QColor(0x20, 0x20, 0x20));
        }
    }
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("font-weight: normal;"));
    label->setAlignment(Qt::AlignCenter);
    label->setText(QString::fromLatin1(text));
    return label;
}

QCustomLabel* logoLabel(QWidget* parent, const char* name)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setCursor(Qt::PointingHandCursor);
    label->setMouseTracking(true);
    return label;
}

}  // namespace

void Ui_MonitorBarView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("MonitorBarView"));
    }
    form->resize(1201, 41);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    form->setMinimumSize(0, 0);
    form->setMaximumSize(16777215, 16777215);
    form->setContextMenuPolicy(Qt::NoContextMenu);
    form->setWindowIcon(QIcon(QStringLiteral(":/icons/images/icons/mainicon.ico")));
    form->setStyleSheet(QString());
    verticalLayout = formBox<QVBoxLayout>(form, "verticalLayout", 0, QMargins(0, 0, 0, 0));
    tbMainMenu = styledPanel(form, "tbMainMenu");
    tbMainMenu->setMinimumHeight(40);
    tbMainMenu->setMaximumHeight(40);
    verticalLayout->addWidget(tbMainMenu);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_7 = formBox<QHBoxLayout>(tbMainMenu, "horizontalLayout_7", 0, QMargins(0, 0, 0, 0));

    // 1. The four buttons.
    paButtons = styledPanel(tbMainMenu, "paButtons");
    horizontalLayout_7->addWidget(paButtons);
    horizontalLayout_3 = formBox<QHBoxLayout>(paButtons, "horizontalLayout_3", 0, QMargins(0, 0, 0, 0));
    horizontalLayout_2 = formBox<QHBoxLayout>(nullptr, "horizontalLayout_2", 0, QMargins(5, -1, -1, -1));
    // The mode buttons take the focus by the Tab key as well, so the modes are reached without the mouse.
    btLive = modeButton(paButtons, "btLive", ":/TopMenu/images/TopMenu/Live.svg", Qt::StrongFocus, "1");
    btLive->setChecked(true);
    horizontalLayout_2->addWidget(btLive);
    btInvestigate =
        modeButton(paButtons, "btInvestigate", ":/TopMenu/images/TopMenu/Tools.svg", Qt::StrongFocus, nullptr);
    horizontalLayout_2->addWidget(btInvestigate);
    btSettings = modeButton(paButtons, "btSettings", ":/TopMenu/images/TopMenu/Settings.svg", Qt::StrongFocus, "2");
    horizontalLayout_2->addWidget(btSettings);
    btLogin = modeButton(paButtons, "btLogin", ":/TopMenu/images/TopMenu/Exit.svg", Qt::StrongFocus, "3");
    horizontalLayout_2->addWidget(btLogin);
    horizontalLayout_3->addLayout(horizontalLayout_2);

    // 2. Player page and client page (video wall and monitor selector).
    stackedWidget = new QStackedWidget(tbMainMenu);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stPlayer = new QWidget();
    stPlayer->setObjectName(QStringLiteral("stPlayer"));
    horizontalLayout_9 = formBox<QHBoxLayout>(stPlayer, "horizontalLayout_9", -1, QMargins(0, 0, 0, 0));
    stackedWidget->addWidget(stPlayer);
    stClient = new QWidget();
    stClient->setObjectName(QStringLiteral("stClient"));
    horizontalLayout_6 = formBox<QHBoxLayout>(stClient, "horizontalLayout_6", 0, QMargins(1, 0, 0, 0));
    frSeperator1 = styledPanel(stClient, "frSeperator1");
    frSeperator1->setMinimumWidth(19);
    frSeperator1->setMaximumWidth(19);
    horizontalLayout_8 = formBox<QHBoxLayout>(frSeperator1, "horizontalLayout_8", -1, QMargins(0, 5, 0, 5));
    line_3 = separatorLine(frSeperator1, "line_3");
    horizontalLayout_8->addWidget(line_3);
    horizontalLayout_6->addWidget(frSeperator1);
    laVideoWall = new QCustomLabel(stClient);
    laVideoWall->setObjectName(QStringLiteral("laVideoWall"));
    laVideoWall->setMinimumSize(40, 25);
    laVideoWall->setAlignment(Qt::AlignCenter);
    horizontalLayout_6->addWidget(laVideoWall);
    monitorStackedWidget = new QStackedWidget(stClient);
    monitorStackedWidget->setObjectName(QStringLiteral("monitorStackedWidget"));
    Horizontaal = new QWidget();
    Horizontaal->setObjectName(QStringLiteral("Horizontaal"));
    horizontalLayout_11 = formBox<QHBoxLayout>(Horizontaal, "horizontalLayout_11", 0, QMargins(0, 0, 0, 0));
    monitorStackedWidget->addWidget(Horizontaal);
    DropDown = new QWidget();
    DropDown->setObjectName(QStringLiteral("DropDown"));
    DropDown->setMinimumWidth(61);
    DropDown->setMaximumWidth(61);
    horizontalLayout_10 = formBox<QHBoxLayout>(DropDown, "horizontalLayout_10", -1, QMargins(0, 0, 0, 0));
    monitorStackedWidget->addWidget(DropDown);
    horizontalLayout_6->addWidget(monitorStackedWidget);
    horizontalSpacer = new QSpacerItem(16777212, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_6->addItem(horizontalSpacer);
    stackedWidget->addWidget(stClient);
    horizontalLayout_7->addWidget(stackedWidget);

    // 3. The status area: empty, alarm, export and clip export.
    statusStackedWidget = new QStackedWidget(tbMainMenu);
    statusStackedWidget->setObjectName(QStringLiteral("statusStackedWidget"));
    statusStackedWidget->setFixedSize(176, 40);
    pageEmpty = new QWidget();
    pageEmpty->setObjectName(QStringLiteral("pageEmpty"));
    statusStackedWidget->addWidget(pageEmpty);
    pageStatus = new QWidget();
    pageStatus->setObjectName(QStringLiteral("pageStatus"));
    gridLayout = formBox<QGridLayout>(pageStatus, "gridLayout", -1, QMargins(0, 0, 0, 0));
    paStatus = styledPanel(pageStatus, "paStatus");
    paStatus->setFixedSize(175, 36);
    horizontalLayout = formBox<QHBoxLayout>(paStatus, "horizontalLayout", -1, QMargins(-1, 0, 0, 0));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btAlarm = new QCustomPushButton(paStatus);
    btAlarm->setObjectName(QStringLiteral("btAlarm"));
    btAlarm->setCursor(Qt::PointingHandCursor);
    btAlarm->setFocusPolicy(Qt::ClickFocus);
    btAlarm->setIcon(QIcon(QStringLiteral(":/images/alarm-active.svg")));
    btAlarm->setIconSize(QSize(24, 24));
    horizontalLayout->addWidget(btAlarm);
    gridLayout->addWidget(paStatus, 0, 0);
    statusStackedWidget->addWidget(pageStatus);
    pageExport = new QWidget();
    pageExport->setObjectName(QStringLiteral("pageExport"));
    gridLayout_2 = formBox<QGridLayout>(pageExport, "gridLayout_2", -1, QMargins(0, 0, 0, 0));
    paExportStatus = new QCustomFrame(pageExport);
    paExportStatus->setObjectName(QStringLiteral("paExportStatus"));
    paExportStatus->setFrameShape(QFrame::StyledPanel);
    paExportStatus->setFrameShadow(QFrame::Raised);
    paExportStatus->setMinimumSize(0, 36);
    paExportStatus->setMaximumSize(150, 36);
    verticalLayout_4 = formBox<QVBoxLayout>(paExportStatus, "verticalLayout_4", -1, QMargins(-1, 2, -1, 2));
    laExportStatusValue = new QCustomLabel(paExportStatus);
    laExportStatusValue->setObjectName(QStringLiteral("laExportStatusValue"));
    verticalLayout_4->addWidget(laExportStatusValue);
    pbExportProgress = new QProgressBar(paExportStatus);
    pbExportProgress->setObjectName(QStringLiteral("pbExportProgress"));
    pbExportProgress->setValue(24);
    verticalLayout_4->addWidget(pbExportProgress);
    gridLayout_2->addWidget(paExportStatus, 0, 0);
    statusStackedWidget->addWidget(pageExport);
    pageClip = new QWidget();
    pageClip->setObjectName(QStringLiteral("pageClip"));
    gridLayout_3 = formBox<QGridLayout>(pageClip, "gridLayout_3", -1, QMargins(0, 0, 0, 0));
    paClipStatus = new TotalClipProgressView(pageClip);
    paClipStatus->setObjectName(QStringLiteral("paClipStatus"));
    paClipStatus->setMinimumSize(0, 36);
    paClipStatus->setMaximumSize(150, 36);
    gridLayout_3->addWidget(paClipStatus, 0, 0);
    statusStackedWidget->addWidget(pageClip);
    horizontalLayout_7->addWidget(statusStackedWidget);

    // 4. The microphone.
    horizontalLayout_12 = formBox<QHBoxLayout>(nullptr, "horizontalLayout_12", -1, QMargins(0, 0, -1, 0));
    laMic = new QLabel(tbMainMenu);
    laMic->setObjectName(QStringLiteral("laMic"));
    laMic->setMinimumSize(25, 25);
    laMic->setMaximumSize(23, 25);
    laMic->setStyleSheet(QStringLiteral("font-weight: normal;"));
    laMic->setPixmap(QPixmap(QStringLiteral(":/TopMenu/images/TopMenu/Microphone.svg")));
    laMic->setScaledContents(true);
    laMic->setAlignment(Qt::AlignCenter);
    horizontalLayout_12->addWidget(laMic);
    horizontalLayout_7->addLayout(horizontalLayout_12);

    // 5. Date and time.
    paDateTime = styledPanel(tbMainMenu, "paDateTime");
    horizontalLayout_4 = formBox<QHBoxLayout>(paDateTime, "horizontalLayout_4", 15, QMargins(-1, 0, -1, 0));
    line_2 = separatorLine(paDateTime, "line_2");
    horizontalLayout_4->addWidget(line_2);
    verticalLayout_2 = formBox<QVBoxLayout>(nullptr, "verticalLayout_2", 0, QMargins(-1, 5, -1, 5));
    laDate = dateTimeLabel(paDateTime, "laDate", "");
    verticalLayout_2->addWidget(laDate);
    laTime = dateTimeLabel(paDateTime, "laTime", "");
    verticalLayout_2->addWidget(laTime);
    horizontalLayout_4->addLayout(verticalLayout_2);
    horizontalLayout_7->addWidget(paDateTime);

    // 6. The logos.
    frLogos = styledPanel(tbMainMenu, "frLogos");
    horizontalLayout_5 = formBox<QHBoxLayout>(frLogos, "horizontalLayout_5", -1, QMargins(-1, 0, -1, 0));
    imKovaLogo = logoLabel(frLogos, "imKovaLogo");
    imKovaLogo->setMinimumSize(101, 40);
    imKovaLogo->setMaximumWidth(101);
    horizontalLayout_5->addWidget(imKovaLogo);
    imOemLogo = logoLabel(frLogos, "imOemLogo");
    imOemLogo->setMinimumSize(101, 40);
    horizontalLayout_5->addWidget(imOemLogo);
    horizontalLayout_7->addWidget(frLogos);

    form->setWindowTitle(QStringLiteral("Vexor"));
    retranslateUi(form);
    stackedWidget->setCurrentIndex(1);
    statusStackedWidget->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(form);
}

void Ui_MonitorBarView::retranslateUi(QWidget* form)
{
    const auto text = [](const char* source) { return QCoreApplication::translate("MonitorBarView", source); };
    form->setToolTip(QString());
    btLive->setToolTip(text("Live"));
    btInvestigate->setToolTip(text("Tools"));
    btInvestigate->setText(QString());
    btSettings->setToolTip(text("Setup"));
    btLogin->setToolTip(text("Close application"));
    laVideoWall->setText(QString());
    laExportStatusValue->setText(text("Progress"));
    laMic->setText(QString());
    laDate->setToolTip(QString());
    laTime->setToolTip(QString());
    imKovaLogo->setToolTip(text("Vexor - click for more info"));
    imOemLogo->setToolTip(text("Click for more info"));
}
