// The generic view with a current record that the user picks: it offers add, remove and copy on the bound
// controller, enables its buttons to match, and tells its listeners which record is current. Subclasses
// supply the widget that shows the rows and the buttons (ClientListView, ClientComboboxView) and answer
// the questions below about them; the base draws nothing.
//
//   view.addCurrentUidCallback([this](const QString& uid) { showRecord(uid); });   // on every change
//   connect(&view, &ClientMasterView::currentIndexChanged, ...);                 // user choices only
//
// A DataWidgetMapper form that holds a master view as the editor of a uid field maps its "currentUid"
// property and commits on currentIndexChanged.
//
// UI thread only.
#pragma once

#include "client/views/generic/client_view.h"

#include <functional>
#include <vector>

class QAbstractItemDelegate;

class ClientMasterView : public ClientView {
    Q_OBJECT
    Q_PROPERTY(QString currentUid READ currentUid WRITE setCurrentUid)

public:
    using CurrentUidCallback = std::function<void(const QString& uid)>;

    explicit ClientMasterView(QWidget* parent = nullptr);
    ~ClientMasterView() override;

    // Called with the stored current uid after every change of it, in the order of registration. An empty
    // function is refused (logged).
    virtual void addCurrentUidCallback(CurrentUidCallback callback);
    virtual void setListDelegate(QAbstractItemDelegate* delegate);
    // Whether the row widget has a current row.
    virtual bool hasCurrentItem() const;
    // The subclass's widgets; null when it has none.
    virtual QWidget* addButton() const;
    virtual QWidget* copyButton() const;
    virtual QWidget* removeButton() const;
    virtual QWidget* buttonFrame() const;
    virtual QWidget* searchFrame() const;
    // Enables the row widget.
    virtual void setItemsEnabled(bool enabled);

    // Adds a record under the parent uid (under none without filterByParent) and makes the last row
    // current.
    virtual void on_add_clicked();
    // Removes the current record from the controller and its backend, with its children, and makes the
    // row that was its neighbour current. No confirmation is asked here.
    virtual void on_remove_clicked();
    // Copies the current record (kinds that cannot copy do nothing) and makes the last row current.
    virtual void on_copy_clicked();

    // Header of the column the subclasses show as the row text.
    QString nameColumn;

signals:
    // The user picked a row; never emitted by setCurrentUid itself.
    void currentIndexChanged();

protected:
    // Add is enabled unless filterByParent is on without a parent; copy and remove need a current row.
    void updateActions() override;
    void currentUidChanged(const QString& previous, const QString& current) override;

private:
    std::vector<CurrentUidCallback> currentUidCallbacks;
};
