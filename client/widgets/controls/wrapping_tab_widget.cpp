#include "client/widgets/controls/wrapping_tab_widget.h"

#include <QAccessible>
#include <QEvent>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

#include <algorithm>

namespace {

// A row of whole tabs: no scroll arrows, no elision; position 0 is the hidden tab of "none chosen here".
QTabBar* wrappingTabsNewRow(QWidget* parent)
{
    auto* row = new QTabBar(parent);
    row->setUsesScrollButtons(false);
    row->setElideMode(Qt::ElideNone);
    row->setExpanding(false);
    row->setDrawBase(false);
    row->addTab(QString());
    row->setTabVisible(0, false);
    return row;
}

}  // namespace

WrappingTabWidget::WrappingTabWidget(QWidget* parent) : QTabWidget(parent)
{
    tabBar()->hide();
    connect(this, &QTabWidget::currentChanged, this, &WrappingTabWidget::showCurrent);
}

WrappingTabWidget::~WrappingTabWidget() = default;

std::pair<QTabBar*, int> WrappingTabWidget::placeOf(int index) const
{
    if (index < 0 || index >= static_cast<int>(places_.size()) || places_[index].first < 0) {
        return {nullptr, -1};
    }
    return {rows_[places_[index].first], places_[index].second};
}

QSize WrappingTabWidget::sizeHint() const
{
    return QTabWidget::sizeHint() + QSize(0, rowsHeight());
}

QSize WrappingTabWidget::minimumSizeHint() const
{
    // Never narrower than the widest tab, which no row can wrap.
    const QSize base = QTabWidget::minimumSizeHint();
    return QSize(std::max(base.width(), widestTab_), base.height() + rowsHeight());
}

void WrappingTabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    dirty_ = true;
    placeTabs();
    layOutRows();
}

void WrappingTabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    dirty_ = true;
    placeTabs();
    layOutRows();
}

bool WrappingTabWidget::event(QEvent* event)
{
    // The base lays its pages out over the whole widget (its own bar is hidden); the rows then take the top.
    const bool handled = QTabWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Polish:
        // Tabs measured before a style or font came are measured again.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
            event->type() == QEvent::Polish) {
            dirty_ = true;
        }
        placeTabs();
        layOutRows();
        break;
    default:
        break;
    }
    return handled;
}

void WrappingTabWidget::paintEvent(QPaintEvent*)
{
    if (documentMode()) {
        return;
    }
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = pagesRect();
    option.tabBarSize = QSize();
    option.tabBarRect = QRect();
    option.rightCornerWidgetSize = QSize();
    option.leftCornerWidgetSize = QSize();
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

void WrappingTabWidget::placeTabs()
{
    const int available = std::max(1, width());
    if (!dirty_ && available == placedWidth_) {
        return;
    }
    dirty_ = false;
    placedWidth_ = available;
    for (QTabBar* row : rows_) {
        delete row;
    }
    rows_.clear();
    widestTab_ = 0;
    places_.assign(static_cast<size_t>(count()), {-1, -1});
    std::vector<std::vector<int>> members;
    for (int index = 0; index < count(); ++index) {
        if (!isTabVisible(index)) {
            continue;
        }
        if (rows_.empty()) {
            rows_.push_back(wrappingTabsNewRow(this));
            members.emplace_back();
        }
        QTabBar* row = rows_.back();
        int position = row->addTab(tabText(index));
        row->setTabToolTip(position, tabToolTip(index));
        row->setTabWhatsThis(position, tabWhatsThis(index));
        row->setTabEnabled(position, isTabEnabled(index));
        row->ensurePolished();
        // A tab that makes its row wider than the widget starts the next row (alone it stays, however wide).
        if (row->sizeHint().width() > available && members.back().size() > 0) {
            row->removeTab(position);
            row = wrappingTabsNewRow(this);
            rows_.push_back(row);
            members.emplace_back();
            position = row->addTab(tabText(index));
            row->setTabToolTip(position, tabToolTip(index));
            row->setTabWhatsThis(position, tabWhatsThis(index));
            row->setTabEnabled(position, isTabEnabled(index));
        }
        widestTab_ = std::max(widestTab_, row->tabRect(position).width());
        members.back().push_back(index);
        places_[static_cast<size_t>(index)] = {static_cast<int>(rows_.size()) - 1, position};
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        QTabBar* row = rows_[r];
        const std::vector<int> tabs = members[r];
        connect(row, &QTabBar::currentChanged, this, [this, tabs](int position) {
            if (!syncing_ && position > 0 && position <= static_cast<int>(tabs.size())) {
                setCurrentIndex(tabs[static_cast<size_t>(position) - 1]);
            }
        });
        row->show();
        // A screen reader told of the row while it was being made took it for a plain widget, and keeps that
        // interface for the row's life: made again now, it is the tab list with its tabs.
        if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(row);
            known != nullptr && known->role() != QAccessible::PageTabList) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
        }
    }
    showCurrent(currentIndex());
    updateGeometry();
}

void WrappingTabWidget::layOutRows()
{
    int top = 0;
    for (QTabBar* row : rows_) {
        const QSize hint = row->sizeHint();
        row->setGeometry(0, top, std::min(width(), hint.width()), hint.height());
        top += hint.height();
    }
    auto* pages = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (pages == nullptr) {
        return;
    }
    // Styles place the pane and its contents from the top left of the rect they are given, so they are
    // asked for a widget of the pages' size and their answer moved below the rows.
    const QRect area = pagesRect();
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), area.size());
    option.tabBarSize = QSize();
    option.tabBarRect = QRect();
    option.rightCornerWidgetSize = QSize();
    option.leftCornerWidgetSize = QSize();
    QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    contents = contents.isValid() ? contents.intersected(option.rect) : option.rect;
    pages->setGeometry(contents.translated(area.topLeft()));
    update();
}

void WrappingTabWidget::showCurrent(int index)
{
    syncing_ = true;
    const std::pair<QTabBar*, int> place = placeOf(index);
    for (QTabBar* row : rows_) {
        row->setCurrentIndex(row == place.first ? place.second : 0);
    }
    syncing_ = false;
}

int WrappingTabWidget::rowsHeight() const
{
    int height = 0;
    for (const QTabBar* row : rows_) {
        height += row->sizeHint().height();
    }
    return height;
}

QRect WrappingTabWidget::pagesRect() const
{
    const int top = rowsHeight();
    return QRect(0, top, width(), std::max(0, height() - top));
}
