// The manager's panels below its title bar in a scroll area of their own, fitted to the height the screen
// leaves, and the screen the manager stands on after a move.
#include "client/viewer/editor/layout_manager_view.h"

#include "ui_layout_manager.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// The manager's panels below its title bar: as tall as they are where the screen has room, scrolling where it
// has not (a screen at twice the size), with the scroll bar beside them rather than over them. The form's
// fixed size follows this hint.
class ManagerPanelsScroll : public QScrollArea {
public:
    explicit ManagerPanelsScroll(QWidget* parent) : QScrollArea(parent) {}

    QSize sizeHint() const override
    {
        const QWidget* panels = widget();
        if (panels == nullptr) {
            return QScrollArea::sizeHint();
        }
        QSize size = panels->sizeHint();
        if (size.height() > maximumHeight()) {
            size.rwidth() += verticalScrollBar()->sizeHint().width();
        }
        return size;
    }
    QSize minimumSizeHint() const override { return sizeHint().boundedTo(QSize(QWIDGETSIZE_MAX, maximumHeight())); }
};

// The lowest height the panels are given: a few rows, also where less is left below the manager.
constexpr int kManagerPanelsLeast = 120;

}  // namespace

void TfoLayoutManagerView::mouseReleaseEvent(QMouseEvent* event)
{
    QCustomWidget::mouseReleaseEvent(event);
    // The screen the window system gives the window, which follows its moves; before it has a native window,
    // the screen under its centre. (Where heads overlap, as Xvfb's Xinerama heads do, a position names only
    // the first of them.)
    QScreen* holder = windowHandle() != nullptr ? windowHandle()->screen() : nullptr;
    if (holder == nullptr) {
        holder = QGuiApplication::screenAt(frameGeometry().center());
    }
    const int screen = static_cast<int>(QGuiApplication::screens().indexOf(holder));
    if (onScreenChanged && screen >= 0 && screen != screenIndex_) {
        onScreenChanged(screen);
    }
}

void TfoLayoutManagerView::scrollPanels()
{
    auto* outer = qobject_cast<QBoxLayout*>(layout());
    if (outer == nullptr || outer->count() < 2) {
        return;
    }
    // Moving the panels makes their focus order the order of the move: the form's own order is kept.
    QWidgetList order;
    for (QWidget* at = nextInFocusChain(); at != nullptr && at != this; at = at->nextInFocusChain()) {
        order.append(at);
    }
    auto* panels = new QWidget;
    panels->setObjectName(QStringLiteral("paLayoutManagerPanels"));
    auto* rows = new QVBoxLayout(panels);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(outer->spacing());
    // Everything below the title bar, which stays on top as the handle the manager is dragged by.
    while (outer->count() > 1) {
        QLayoutItem* item = outer->takeAt(1);
        if (QWidget* child = item->widget()) {
            delete item;
            rows->addWidget(child);
        } else {
            rows->addItem(item);
        }
    }
    panelsScroll_ = new ManagerPanelsScroll(this);
    panelsScroll_->setObjectName(QStringLiteral("saLayoutManagerPanels"));
    panelsScroll_->setFocusPolicy(Qt::NoFocus);
    panelsScroll_->setFrameShape(QFrame::NoFrame);
    panelsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelsScroll_->setWidgetResizable(true);
    panelsScroll_->setWidget(panels);
    // The panels keep the manager's background.
    panelsScroll_->viewport()->setAutoFillBackground(false);
    panels->setAutoFillBackground(false);
    outer->addWidget(panelsScroll_);
    for (int index = 0; index + 1 < order.size(); ++index) {
        QWidget::setTabOrder(order[index], order[index + 1]);
    }
}

void TfoLayoutManagerView::fitHeight(int height)
{
    if (panelsScroll_ == nullptr) {
        return;
    }
    const int panels = std::max(kManagerPanelsLeast, height - ui_->laLayoutManagerTitleBar->maximumHeight());
    if (panelsScroll_->maximumHeight() != panels) {
        panelsScroll_->setMaximumHeight(panels);
        panelsScroll_->updateGeometry();
    }
}
