// The monitor window's form: the widget tree of the window's body, built as a Designer form would build it.
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/forms/form_parts.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "client/mainwindow/window/layout_panel_view.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSizePolicy>
#include <QVBoxLayout>

namespace {

// An empty grid on the widget, without spacing or margins.
QGridLayout* emptyGrid(QWidget* widget, const char* name)
{
    auto* grid = formBox<QGridLayout>(widget, name, 0, QMargins(0, 0, 0, 0));
    return grid;
}

void fixHeight(QWidget* widget, int height)
{
    widget->setMinimumHeight(height);
    widget->setMaximumHeight(height);
}

}  // namespace

void Ui_BasicLayoutPanelView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("BasicLayoutPanelView"));
    }
    form->resize(908, 780);
    form->setWindowTitle(QStringLiteral("Vexor"));
    form->setStyleSheet(QString());
    verticalLayout_2 = formBox<QVBoxLayout>(form, "verticalLayout_2", 0, QMargins(0, 0, 0, 0));

    paMonitorBar = new MonitorBarView(form);
    paMonitorBar->setObjectName(QStringLiteral("paMonitorBar"));
    paMonitorBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fixHeight(paMonitorBar, 41);
    verticalLayout_2->addWidget(paMonitorBar);

    paContainer = new QWidget(form);
    paContainer->setObjectName(QStringLiteral("paContainer"));
    horizontalLayout = formBox<QHBoxLayout>(paContainer, "horizontalLayout", 0, QMargins(0, 0, 0, 0));
    paLiveMenu = new LiveMenuView(paContainer);
    paLiveMenu->setObjectName(QStringLiteral("paLiveMenu"));
    paLiveMenu->setMinimumWidth(50);
    paLiveMenu->setMaximumWidth(50);
    horizontalLayout->addWidget(paLiveMenu);

    paContent = new QWidget(paContainer);
    paContent->setObjectName(QStringLiteral("paContent"));
    verticalLayout = formBox<QVBoxLayout>(paContent, "verticalLayout", 0, QMargins(0, 0, 0, 0));
    paTabs = new QFrame(paContent);
    paTabs->setObjectName(QStringLiteral("paTabs"));
    fixHeight(paTabs, 27);
    paTabs->setFrameShape(QFrame::StyledPanel);
    paTabs->setFrameShadow(QFrame::Raised);
    gridLayout_4 = emptyGrid(paTabs, "gridLayout_4");
    verticalLayout->addWidget(paTabs);

    paServerPicker = new QFrame(paContent);
    paServerPicker->setObjectName(QStringLiteral("paServerPicker"));
    fixHeight(paServerPicker, 40);
    paServerPicker->setFrameShape(QFrame::StyledPanel);
    paServerPicker->setFrameShadow(QFrame::Raised);
    gridLayout_6 = emptyGrid(paServerPicker, "gridLayout_6");
    verticalLayout->addWidget(paServerPicker);

    scrollArea = new QScrollArea(paContent);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setAcceptDrops(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFrameShadow(QFrame::Plain);
    scrollArea->setLineWidth(0);
    scrollArea->setWidgetResizable(true);
    paLayout = new QCustomWidget();
    paLayout->setObjectName(QStringLiteral("paLayout"));
    paLayout->setGeometry(QRect(0, 0, 858, 640));
    paLayout->setAcceptDrops(true);
    paLayout->setStyleSheet(QString());
    gridLayout = emptyGrid(paLayout, "gridLayout");
    scrollArea->setWidget(paLayout);
    verticalLayout->addWidget(scrollArea);
    horizontalLayout->addWidget(paContent);
    verticalLayout_2->addWidget(paContainer);

    paSetupButtons = new QWidget(form);
    paSetupButtons->setObjectName(QStringLiteral("paSetupButtons"));
    paSetupButtons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fixHeight(paSetupButtons, 32);
    gridLayout_2 = emptyGrid(paSetupButtons, "gridLayout_2");
    verticalLayout_2->addWidget(paSetupButtons);

    retranslateUi(form);
}

void Ui_BasicLayoutPanelView::retranslateUi(QWidget* form)
{
    form->setToolTip(QString());
}
