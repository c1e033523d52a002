// The generic view that edits the fields of one record, the current one, in a form of ordinary widgets
// bound to the record's columns through a DataWidgetMapper on the view's proxy: edits go straight into the
// controller's record model. Subclasses map their widgets and adapt them to the current record:
//
//   class MapImageDetailView : public ClientDetailView {
//       void setupMapping() override { mapper.addMapping(ui->name, columnIndex(&proxyModel, "Name")); }
//       void currentItemChanged(const QModelIndex& index) override { ...show fields by "SubType"... }
//   };
//
// The form is disabled while the proxy has no rows and emptied (without writing anything back) while no
// record is current.
//
// ClientSaveRevertBar is a bar with a Revert and a Save button that forwards the two actions to its handler
// and then disables both buttons.
//
// UI thread only.
#pragma once

#include "client/views/generic/client_view.h"
#include "client/widgets/mapping/data_widget_mapper.h"

#include <QWidget>

#include <memory>

class Ui_ClientSaveRevertBar;

class ClientDetailView : public ClientView {
    Q_OBJECT

public:
    explicit ClientDetailView(QWidget* parent = nullptr);
    ~ClientDetailView() override;

    // A model that is not an AbstractBaseModel counts as none. The mapper works on the proxy; then
    // setupMapping.
    void setModel(QAbstractItemModel* model) override;

protected:
    // Subclasses map each widget to the column of its header text here.
    virtual void setupMapping();
    // The current record's row is mapped when this runs, so the widgets show its values.
    virtual void currentItemChanged(const QModelIndex& index);

    void updateActions() override;
    void currentUidChanged(const QString& previous, const QString& current) override;

    // Has no Qt parent: it goes with the view.
    DataWidgetMapper mapper;
};

class ClientSaveRevertBar : public QWidget {
    Q_OBJECT

public:
    // Who saves and reverts the edited records.
    class Handler {
    public:
        virtual void save() = 0;
        virtual void revert() = 0;

    protected:
        ~Handler() = default;
    };

    explicit ClientSaveRevertBar(QWidget* parent = nullptr);
    ~ClientSaveRevertBar() override;

    // Not owned; it outlives the bar or is replaced first. Without a handler the buttons do nothing.
    void setHandler(Handler* handler) { this->handler = handler; }

private slots:
    void on_revert_clicked();
    void on_save_clicked();

private:
    std::unique_ptr<Ui_ClientSaveRevertBar> ui;
    Handler* handler = nullptr;
};
