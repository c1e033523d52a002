#include "client/macros/pages/macro_detail_form.h"

#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPalette>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QHBoxLayout* rowLayout(QFrame* frame)
{
    auto* layout = new QHBoxLayout(frame);
    layout->setObjectName(frame->objectName() + QStringLiteral("Layout"));
    return layout;
}

void dimText(QWidget* label)
{
    QPalette palette = label->palette();
    const QColor colour(0xa3, 0xa0, 0x9d);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
    }
    label->setPalette(palette);
}

QSpacerItem* horizontalSpacer(QSizePolicy::Policy policy = QSizePolicy::Expanding)
{
    return new QSpacerItem(40, 20, policy, QSizePolicy::Minimum);
}

template <typename Label>
Label* label(QWidget* parent, const char* name)
{
    auto* made = new Label(parent);
    made->setObjectName(QString::fromLatin1(name));
    dimText(made);
    return made;
}

}  // namespace

void Ui_MacroDetailView::setupUi(QWidget* dialog)
{
    if (dialog->objectName().isEmpty()) {
        dialog->setObjectName(QStringLiteral("MacroDetailView"));
    }
    dialog->resize(1000, 751);
    dialog->setMinimumSize(835, 460);
    dialog->setStyleSheet(QString());
    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    laTitleBar = new QCustomLabel(dialog);
    laTitleBar->setObjectName(QStringLiteral("laTitleBar"));
    laTitleBar->setFixedHeight(33);
    laTitleBar->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(laTitleBar);

    frameBorder = panel(dialog, "frameBorder");
    frameBorder->setStyleSheet(QString());
    auto* verticalLayout_3 = new QVBoxLayout(frameBorder);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->addWidget(frameBorder);

    paMacroName = panel(frameBorder, "paMacroName");
    paMacroName->setMaximumHeight(35);
    QHBoxLayout* nameRow = rowLayout(paMacroName);
    laName = label<QCustomLabel>(paMacroName, "laName");
    laName->setMinimumWidth(50);
    nameRow->addWidget(laName);
    edName = new QCustomLineEdit(paMacroName);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMinimumSize(150, 22);
    edName->setMaximumWidth(150);
    nameRow->addWidget(edName);
    laNameExists = new QCustomLabel(paMacroName);
    laNameExists->setObjectName(QStringLiteral("laNameExists"));
    nameRow->addWidget(laNameExists);
    nameRow->addItem(horizontalSpacer());
    verticalLayout_3->addWidget(paMacroName);

    paProfiles = panel(frameBorder, "paProfiles");
    paProfiles->setMaximumHeight(35);
    QHBoxLayout* profileRow = rowLayout(paProfiles);
    laProfile = label<QCustomLabel>(paProfiles, "laProfile");
    laProfile->setMinimumWidth(50);
    profileRow->addWidget(laProfile);
    cbProfileList = new QComboBox(paProfiles);
    cbProfileList->setObjectName(QStringLiteral("cbProfileList"));
    cbProfileList->setMinimumSize(150, 22);
    profileRow->addWidget(cbProfileList);
    profileRow->addItem(horizontalSpacer());
    verticalLayout_3->addWidget(paProfiles);

    paActive = panel(frameBorder, "paActive");
    paActive->setMaximumHeight(35);
    QHBoxLayout* activeRow = rowLayout(paActive);
    laActive = label<QCustomLabel>(paActive, "laActive");
    laActive->setMinimumWidth(50);
    activeRow->addWidget(laActive);
    cxMacroActive = new QCheckBox(paActive);
    cxMacroActive->setObjectName(QStringLiteral("cxMacroActive"));
    cxMacroActive->setFocusPolicy(Qt::ClickFocus);
    cxMacroActive->setChecked(true);
    activeRow->addWidget(cxMacroActive);
    activeRow->addItem(horizontalSpacer());
    verticalLayout_3->addWidget(paActive);

    paRules = panel(frameBorder, "paRules");
    auto* rulesGrid = new QGridLayout(paRules);
    rulesGrid->setObjectName(QStringLiteral("gridLayout"));
    rulesGrid->setContentsMargins(9, 9, 9, 9);
    splitter = new QSplitter(paRules);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setOrientation(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: transparent; border: none; "
                                           "image: url(:/images/splitterHandleHorizontal.png); }"));

    wSignal = new QWidget(splitter);
    wSignal->setObjectName(QStringLiteral("wSignal"));
    auto* signalColumn = new QVBoxLayout(wSignal);
    signalColumn->setSpacing(5);
    signalColumn->setContentsMargins(0, 0, 0, 0);
    frSignalDescr = panel(wSignal, "frSignalDescr");
    frSignalDescr->setMaximumHeight(25);
    frSignalDescr->setMidLineWidth(-3);
    QHBoxLayout* conditionRow = rowLayout(frSignalDescr);
    conditionRow->setSpacing(8);
    conditionRow->setContentsMargins(0, 0, 0, 0);
    laIf = label<QLabel>(frSignalDescr, "laIf");
    conditionRow->addWidget(laIf);
    cbConditional = new QComboBox(frSignalDescr);
    cbConditional->setObjectName(QStringLiteral("cbConditional"));
    cbConditional->setMinimumSize(100, 22);
    conditionRow->addWidget(cbConditional);
    laSignals = label<QLabel>(frSignalDescr, "laSignals");
    laSignals->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    conditionRow->addWidget(laSignals);
    laWithin = label<QLabel>(frSignalDescr, "laWithin");
    laWithin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    conditionRow->addWidget(laWithin);
    edTimeout = new QCustomLineEdit(frSignalDescr);
    edTimeout->setObjectName(QStringLiteral("edTimeout"));
    edTimeout->setMinimumSize(55, 22);
    edTimeout->setMaximumWidth(75);
    edTimeout->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    conditionRow->addWidget(edTimeout);
    laSeconds = label<QLabel>(frSignalDescr, "laSeconds");
    conditionRow->addWidget(laSeconds);
    conditionRow->addItem(horizontalSpacer(QSizePolicy::Preferred));
    conditionRow->setStretch(conditionRow->count() - 1, 1);
    signalColumn->addWidget(frSignalDescr);
    paSignals = panel(wSignal, "paSignals");
    paSignals->setMinimumHeight(106);
    auto* signalsGrid = new QGridLayout(paSignals);
    signalContainer = new QWidget(paSignals);
    signalContainer->setObjectName(QStringLiteral("signalContainer"));
    signalContainer->setMinimumHeight(106);
    gridLayout_4 = new QGridLayout(signalContainer);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    signalsGrid->addWidget(signalContainer, 0, 0);
    signalColumn->addWidget(paSignals);
    splitter->addWidget(wSignal);

    wAction = new QWidget(splitter);
    wAction->setObjectName(QStringLiteral("wAction"));
    auto* actionColumn = new QVBoxLayout(wAction);
    actionColumn->setSpacing(5);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    frActionDescr = panel(wAction, "frActionDescr");
    frActionDescr->setFixedHeight(20);
    QHBoxLayout* actionTitleRow = rowLayout(frActionDescr);
    actionTitleRow->setSpacing(0);
    // The strip is 20 high: default margins would cut the label's text.
    actionTitleRow->setContentsMargins(0, 0, 0, 0);
    laPerformActions = label<QLabel>(frActionDescr, "laPerformActions");
    laPerformActions->setFixedHeight(20);
    actionTitleRow->addWidget(laPerformActions);
    actionColumn->addWidget(frActionDescr);
    paActions = panel(wAction, "paActions");
    paActions->setMinimumHeight(106);
    auto* actionsGrid = new QGridLayout(paActions);
    actionContainer = new QWidget(paActions);
    actionContainer->setObjectName(QStringLiteral("actionContainer"));
    actionContainer->setMinimumHeight(106);
    gridLayout_3 = new QGridLayout(actionContainer);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    actionsGrid->addWidget(actionContainer, 0, 0);
    actionColumn->addWidget(paActions);
    splitter->addWidget(wAction);
    rulesGrid->addWidget(splitter, 0, 0);
    // The rules scroll inside the dialog where the screen is smaller than they are (twice the scale on a
    // full HD screen); the title, the name and the buttons stay in view.
    auto* rulesScroll = new QScrollArea(frameBorder);
    rulesScroll->setObjectName(QStringLiteral("saRules"));
    rulesScroll->setFrameShape(QFrame::NoFrame);
    rulesScroll->setWidgetResizable(true);
    rulesScroll->setStyleSheet(QStringLiteral("QScrollArea#saRules { background: transparent; }"));
    rulesScroll->viewport()->setAutoFillBackground(false);
    rulesScroll->setWidget(paRules);
    verticalLayout_3->addWidget(rulesScroll);

    line = new QFrame(frameBorder);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_3->addWidget(line);

    paButtonsBottom = panel(frameBorder, "paButtonsBottom");
    paButtonsBottom->setFixedHeight(39);
    QHBoxLayout* buttonRow = rowLayout(paButtonsBottom);
    buttonRow->setSpacing(5);
    buttonRow->addItem(horizontalSpacer());
    btOk = new QCustomPushButton(paButtonsBottom);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setMinimumSize(75, 25);
    buttonRow->addWidget(btOk);
    btCancel = new QCustomPushButton(paButtonsBottom);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setMinimumSize(75, 25);
    buttonRow->addWidget(btCancel);
    paResize = panel(paButtonsBottom, "paResize");
    paResize->setFixedWidth(16);
    paResize->setStyleSheet(QString());
    buttonRow->addWidget(paResize);
    verticalLayout_3->addWidget(paButtonsBottom);

    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_MacroDetailView::retranslateUi(QWidget* dialog)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("MacroDetailView", text); };
    dialog->setWindowTitle(tr("Macro Rules"));
    laTitleBar->setText(tr("Macro Rules"));
    laName->setText(tr("Name"));
    laNameExists->setText(tr("Name already exists"));
    laProfile->setText(tr("Profile"));
    cbProfileList->setToolTip(tr("Execute macro if selected profile is active"));
    laActive->setText(tr("Active"));
    laIf->setText(tr("If"));
    laSignals->setText(tr("of the following conditions are met"));
    laWithin->setText(tr("within"));
    laSeconds->setText(tr("seconds"));
    laPerformActions->setText(tr("Perform the following actions:"));
    btOk->setText(tr("Ok"));
    btCancel->setText(tr("Cancel"));
}
