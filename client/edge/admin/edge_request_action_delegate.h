// The "action" column of the edge request table: the commands a row's status allows, drawn as coloured words
// (red "Abort" or "Remove", then a yellow-green "Sync" for the statuses that may be synchronised again). A
// left press on a word logs it and emits the matching signal with the cell's index; the pointer turns into a
// pointing hand over a word. It knows nothing of REST: the request view connects the signals.
//
//   auto* actions = new EdgeRequestActionDelegate(table);              // the table is its parent
//   table->setItemDelegateForColumn(actionColumn, actions);
//   table->viewport()->setMouseTracking(true);                         // moves without a pressed button
//   connect(actions, &EdgeRequestActionDelegate::sync, [&](const QModelIndex& index) { ... });
//
// UI thread only.
#pragma once

#include <QFont>
#include <QRect>
#include <QStyledItemDelegate>

class QAbstractItemView;

class EdgeRequestActionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The words' colours.
    static constexpr QRgb kSyncColor = 0xFFC2CD23;
    // Free pixels before the first word and between the two.
    static constexpr int kWordInset = 15;

    // With a table view as parent its viewport's cursor follows the pointer over the words.
    explicit EdgeRequestActionDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Presses and moves; never consumes the event.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where a word lies in a cell: the first from the cell's left edge, the second after the first.
    static QRect firstActionRect(const QRect& cell, const QString& word);
    static QRect secondActionRect(const QRect& first, const QString& word);
    // The font the words are measured with.
    static QFont actionFont();

signals:
    void remove(const QModelIndex& index);
    void abort(const QModelIndex& index);
    void sync(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Action { None, Abort, Remove, Sync };
    struct Words {
        Action first = Action::None;
        Action second = Action::None;
    };
    static Words wordsFor(const QString& status);
    static QString wordOf(Action action);
    // The word under the point in a cell of that status.
    static Action actionAt(const QModelIndex& index, const QRect& cell, const QPoint& point);
    void setPointer(bool overWord) const;

    QAbstractItemView* view_ = nullptr;
};
