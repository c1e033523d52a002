#include "client/widgets/lists/row_widget_list_accessible.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr char kRowWidgetsProperty[] = "vexorSaysRowWidgets";

// The buttons of the row's widget, in their order on it; none for a row without a widget.
std::vector<QAbstractButton*> rowWidgetButtons(const QListView* list, const QModelIndex& index)
{
    std::vector<QAbstractButton*> buttons;
    QWidget* row = list != nullptr && index.isValid() ? list->indexWidget(index) : nullptr;
    if (row == nullptr) {
        return buttons;
    }
    for (QAbstractButton* button : row->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(row)) {
            buttons.push_back(button);
        }
    }
    return buttons;
}

// One row: said as Qt says a list's row, with the row widget's buttons inside it.
class RowWidgetListItem : public QAccessibleInterface {
public:
    RowWidgetListItem(QListView* list, const QModelIndex& index) : list_(list), index_(index) {}

    bool isValid() const override { return list_ && index_.isValid() && index_.model() == list_->model(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QWidget* top = list_ ? list_->window() : nullptr;
        return top != nullptr ? top->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int at) const override
    {
        const std::vector<QAbstractButton*> buttons = buttonsNow();
        return at >= 0 && at < static_cast<int>(buttons.size())
                   ? QAccessible::queryAccessibleInterface(buttons[static_cast<size_t>(at)])
                   : nullptr;
    }
    int childCount() const override { return static_cast<int>(buttonsNow().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<QAbstractButton*> buttons = buttonsNow();
        const auto found = std::find(buttons.begin(), buttons.end(), child != nullptr ? child->object() : nullptr);
        return found != buttons.end() ? static_cast<int>(found - buttons.begin()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QAbstractButton* button : buttonsNow()) {
            const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (place.contains(x, y)) {
                return QAccessible::queryAccessibleInterface(button);
            }
        }
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid()) {
            return QString();
        }
        if (kind == QAccessible::Name) {
            const QString text = index_.data(Qt::AccessibleTextRole).toString();
            return text.isEmpty() ? index_.data(Qt::DisplayRole).toString() : text;
        }
        if (kind == QAccessible::Description) {
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        }
        return QString();
    }
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}
    QRect rect() const override
    {
        if (!isValid()) {
            return QRect();
        }
        QRect place = list_->visualRect(index_);
        place.translate(list_->viewport()->mapToGlobal(QPoint(0, 0)));
        return place;
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Scrolled out of the list's view, or the list not shown: not on the screen.
        const QRect shown(list_->viewport()->mapToGlobal(QPoint(0, 0)), list_->viewport()->size());
        if (!list_->isVisible() || !shown.intersects(rect())) {
            state.invisible = true;
        }
        const QItemSelectionModel* selection = list_->selectionModel();
        if (selection != nullptr && selection->isSelected(index_)) {
            state.selected = true;
        }
        if (selection != nullptr && selection->currentIndex() == index_) {
            state.focused = true;
        }
        if (index_.flags().testFlag(Qt::ItemIsSelectable)) {
            state.selectable = true;
            state.focusable = true;
        }
        return state;
    }

    const QPersistentModelIndex& index() const { return index_; }

private:
    std::vector<QAbstractButton*> buttonsNow() const
    {
        return isValid() ? rowWidgetButtons(list_, index_) : std::vector<QAbstractButton*>();
    }

    QPointer<QListView> list_;
    QPersistentModelIndex index_;
};

// The list: a row of the model a child, made when first asked for and kept (registered with Qt's cache of
// accessible objects, which gives it its id) while its row lives.
class RowWidgetList : public QAccessibleWidget {
public:
    explicit RowWidgetList(QListView* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~RowWidgetList() override
    {
        for (const auto& [index, id] : rows_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    RowWidgetList(const RowWidgetList&) = delete;
    RowWidgetList& operator=(const RowWidgetList&) = delete;

    int childCount() const override
    {
        const QAbstractItemModel* model = list()->model();
        return model != nullptr ? model->rowCount(list()->rootIndex()) : 0;
    }
    QAccessibleInterface* child(int at) const override
    {
        const QAbstractItemModel* model = list()->model();
        if (model == nullptr || at < 0) {
            return nullptr;
        }
        const QModelIndex index = model->index(at, list()->modelColumn(), list()->rootIndex());
        if (!index.isValid()) {
            return nullptr;
        }
        dropGoneRows();
        for (const auto& [kept, id] : rows_) {
            if (kept == index) {
                return QAccessible::accessibleInterface(id);
            }
        }
        auto* row = new RowWidgetListItem(list(), index);
        rows_.emplace_back(QPersistentModelIndex(index), QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* row = dynamic_cast<const RowWidgetListItem*>(child);
        return row != nullptr && row->isValid() && row->index().model() == list()->model() ? row->index().row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QListView* list() const { return static_cast<QListView*>(widget()); }

    // The rows whose model rows went (or whose list took another model) leave Qt's cache.
    void dropGoneRows() const
    {
        const auto gone = std::remove_if(rows_.begin(), rows_.end(), [this](const auto& entry) {
            if (entry.first.isValid() && entry.first.model() == list()->model()) {
                return false;
            }
            QAccessible::deleteAccessibleInterface(entry.second);
            return true;
        });
        rows_.erase(gone, rows_.end());
    }

    mutable std::vector<std::pair<QPersistentModelIndex, QAccessible::Id>> rows_;
};

QAccessibleInterface* rowWidgetListFactory(const QString& className, QObject* object)
{
    auto* list = qobject_cast<QListView*>(object);
    if (list == nullptr || className != QLatin1String("QListView") || !list->property(kRowWidgetsProperty).toBool()) {
        return nullptr;
    }
    return new RowWidgetList(list);
}

}  // namespace

void sayRowWidgets(QListView* list)
{
    if (list == nullptr) {
        return;
    }
    // Qt asks the factories installed last first, so this one is asked before its own list's.
    static const bool installed = [] {
        QAccessible::installFactory(rowWidgetListFactory);
        return true;
    }();
    static_cast<void>(installed);
    list->setProperty(kRowWidgetsProperty, true);
}
