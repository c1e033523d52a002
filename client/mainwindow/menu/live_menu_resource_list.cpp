#include "client/mainwindow/menu/live_menu_resource_list.h"

#include "client/views/generic/client_list_view.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QScreen>
#include <QSplitter>

#include <algorithm>

void Ui_LiveMenuResourceList::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("LiveMenuResourceList"));
    }
    form->resize(313, 623);
    form->setWindowTitle(QStringLiteral("Form"));
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    frGradient = new QFrame(form);
    frGradient->setObjectName(QStringLiteral("frGradient"));
    frGradient->setMinimumSize(13, 0);
    frGradient->setMaximumSize(13, 16777215);
    frGradient->setFrameShape(QFrame::StyledPanel);
    frGradient->setFrameShadow(QFrame::Raised);
    horizontalLayout->addWidget(frGradient);
    splitter = new QSplitter(form);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setEnabled(true);
    splitter->setMinimumSize(0, 0);
    splitter->setOrientation(Qt::Horizontal);
    splitter->setHandleWidth(10);
    ResourceList = new ClientListView(splitter);
    ResourceList->setObjectName(QStringLiteral("ResourceList"));
    ResourceList->setMinimumSize(250, 0);
    ResourceList->setFrameShape(QFrame::StyledPanel);
    ResourceList->setFrameShadow(QFrame::Raised);
    splitter->addWidget(ResourceList);
    frame_2 = new QFrame(splitter);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setMaximumSize(0, 16777215);
    frame_2->setFrameShape(QFrame::StyledPanel);
    frame_2->setFrameShadow(QFrame::Raised);
    splitter->addWidget(frame_2);
    horizontalLayout->addWidget(splitter);
    QMetaObject::connectSlotsByName(form);
}

LiveMenuResourceList::LiveMenuResourceList(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui_LiveMenuResourceList>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    connect(ui->splitter, &QSplitter::splitterMoved, this, &LiveMenuResourceList::handleSplitterMoved);
    initialWidth = width();
}

LiveMenuResourceList::~LiveMenuResourceList() = default;

ClientListView* LiveMenuResourceList::resourceList() const
{
    return ui->ResourceList;
}

int LiveMenuResourceList::draggedWidth(int cursorX, int listX, int screenWidth)
{
    return std::min(cursorX - listX, screenWidth - listX);
}

void LiveMenuResourceList::handleSplitterMoved(int /*posSplitter*/, int /*index*/)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->geometry().width() : width();
    resize(draggedWidth(QCursor::pos().x(), x(), screenWidth), height());
}

void LiveMenuResourceList::leaveEvent(QEvent* /*event*/)
{
    emit hasLeftEvent();
}
