// The two lists of the macro editor: one row form per action (MacroActionsListView) or per signal
// (MacroSignalsListView), with add, delete and copy buttons below. The list controllers insert the rows and
// install the callbacks; the views only report what the operator did.
//
//   MacroActionsListView list;
//   list.addClicked = [this] { addAction(); };
//   list.moved = [this](int from, int to) { moveAction(from, to); };  // to: the row's place after the move
//   actionsModel.addView(&list);                                         // marks the selected row's form
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <functional>
#include <memory>

class QCustomDragListWidget;
class QKeyEvent;
class QListWidgetItem;
class QPushButton;
class Ui_MacroActionsListView;
class Ui_MacroSignalsListView;

// What the two lists share: the list widget with its add, delete and copy buttons and their tool tips, the
// callbacks, the report of a row's move and the Delete key. A list derives from it, sets up its form and
// hands over its parts.
class MacroRowListView : public QCustomWidget, public GenericView {
public:
    ~MacroRowListView() override;
    MacroRowListView(const MacroRowListView&) = delete;
    MacroRowListView& operator=(const MacroRowListView&) = delete;

    // -1 when the list has no current item.
    int currentRow() const;
    QCustomDragListWidget* listWidget() const { return list_; }
    // Delete and copy are enabled exactly while the list has a row.
    void updateButtons();

    std::function<void()> addClicked;
    std::function<void()> deleteClicked;
    std::function<void()> itemClicked;
    std::function<void()> copyClicked;
    std::function<void(int from, int to)> moved;

protected:
    // The form's list and buttons, and the buttons' tool tips (translated in context, marked for translation
    // with QT_TRANSLATE_NOOP where they are written).
    struct ListParts {
        QCustomDragListWidget* list = nullptr;
        QPushButton* addButton = nullptr;
        QPushButton* deleteButton = nullptr;
        QPushButton* copyButton = nullptr;
        const char* context = "";
        const char* addTip = "";
        const char* deleteTip = "";
        const char* copyTip = "";
    };

    explicit MacroRowListView(QWidget* parent);

    // The list's moves are reported from then on.
    void setListParts(const ListParts& parts);
    // The form of the row of that index is marked selected, every other one not; then the buttons.
    void showSelected(int selectedIndex);
    // What a button's slot does: the callback, when one is set, then the buttons.
    void buttonClicked(const std::function<void()>& callback);
    static void callIfSet(const std::function<void()>& callback);
    // Delete removes the selected row; every other key stays with this view.
    void keyPressEvent(QKeyEvent* event) override;
    // The buttons' tool tips in the new language; the copy button shows its icon only.
    void changeEvent(QEvent* event) override;

private:
    ListParts parts_;
    QCustomDragListWidget* list_ = nullptr;
};

class MacroActionsListView : public MacroRowListView {
    Q_OBJECT

public:
    explicit MacroActionsListView(QWidget* parent = nullptr);
    ~MacroActionsListView() override;
    MacroActionsListView(const MacroActionsListView&) = delete;
    MacroActionsListView& operator=(const MacroActionsListView&) = delete;

    // From a MacroActionsModel: its selected row's form is marked selected, every other one not.
    void update(const GenericModel* model) override;
    using GenericView::update;
    using QWidget::update;

private slots:
    void on_actionList_itemClicked(QListWidgetItem* item);
    void on_addAction_clicked();
    void on_deleteAction_clicked();
    void on_copyAction_clicked();

private:
    std::unique_ptr<Ui_MacroActionsListView> ui;
};

class MacroSignalsListView : public MacroRowListView {
    Q_OBJECT

public:
    explicit MacroSignalsListView(QWidget* parent = nullptr);
    ~MacroSignalsListView() override;
    MacroSignalsListView(const MacroSignalsListView&) = delete;
    MacroSignalsListView& operator=(const MacroSignalsListView&) = delete;

    // From a MacroSignalsModel.
    void update(const GenericModel* model) override;
    using GenericView::update;
    using QWidget::update;

private slots:
    void on_signalList_itemClicked(QListWidgetItem* item);
    void on_addSignal_clicked();
    void on_deleteSignal_clicked();
    void on_copySignal_clicked();

private:
    std::unique_ptr<Ui_MacroSignalsListView> ui;
};
