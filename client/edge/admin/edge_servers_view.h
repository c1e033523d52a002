// The setup page "Edge Server": the edge servers of the edge-recording service in a searchable list, the
// selected server's settings ("Edge Server Settings") and its devices ("Device Table"), a server added
// through the add dialog and deleted with the button or the Delete key. Every change goes to the service at
// once as one REST call of the collection "edgeservers"; there is no save step. A line under the list says
// why the service refused the last reload, change or deletion (the add dialog says why it refused a server);
// an address field says why it refuses an address.
//
//   auto page = std::make_unique<edge_recording::EdgeServersView>(nullptr);
//   page->devices().setDeviceListSource([&] { return &cameraNames; });
//   page->setReadOnly(readOnly);
//   page->init();   page->show();          // the tab is chosen: the list loads
//   page->hide();   page->disconnectModel();
//
// UI thread only.
#pragma once

#include "client/edge/admin/edge_devices_edit_view.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/views/rest/rest_record_forms.h"
#include "client/views/rest/rest_resource_view.h"

#include <memory>

class Ui_EdgeServersAddView;
class Ui_EdgeServersEditView;
class Ui_EdgeServersView;
class QLabel;
class QWidget;

namespace ryx::view {
class ResourceDelegate;
}

namespace edge_recording {

// The selected server's settings; a field that finishes valid writes its own column and saves the row.
class EdgeServersEditView : public EditView {
    Q_OBJECT
public:
    explicit EdgeServersEditView(QWidget* parent = nullptr);
    ~EdgeServersEditView() override;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    void clearInputs() override;
    void setupMapping() override;
    void setupTabOrder() override;
    void setupInputs() override;
    void focusFirstInput() override;

public slots:
    void on_host_editingFinished(bool valid);
    void on_port_editingFinished(bool valid);
    void on_RetentionTime_editingFinished(bool valid);
    void on_MaxEdgeBandwidth_editingFinished(bool valid);
    void on_EdgeRequestTimeout_editingFinished(bool valid);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Valid: only this field's column is written (the others keep the stored values), then the row is
    // saved. Invalid: the field shows the stored value again.
    void finishField(QWidget* field, bool valid);

    std::unique_ptr<Ui_EdgeServersEditView> ui;
    bool readOnly_ = false;
    bool inputsReady_ = false;
};

// The add dialog's form: address, port, user name and password, all required.
class EdgeServersAddView : public AddView {
    Q_OBJECT
public:
    explicit EdgeServersAddView(QWidget* parent = nullptr);
    ~EdgeServersAddView() override;

    QString title() const override { return QStringLiteral("Add Edge Server"); }
    void clearInputs() override;
    void setupMapping() override;
    void setupTabOrder() override;
    void setupInputs() override;
    bool isInputValid() const override;
    void focusFirstInput() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui_EdgeServersAddView> ui;
    bool inputsReady_ = false;
};

class EdgeServersView : public ResourceView, public ::EdgeServersView {
    Q_OBJECT
public:
    explicit EdgeServersView(QWidget* parent = nullptr);
    ~EdgeServersView() override;

    QWidget* widget() override { return this; }
    void init() override { ResourceView::init(); }
    void disconnectModel() override { ResourceView::disconnectModel(); }
    void setReadOnly(bool readOnly) override;

    EdgeDevicesEditView& devices() { return *devices_; }
    EdgeServersEditView& editForm() { return *edit_; }
    EdgeServersAddView& addForm() { return *add_; }
    ClientSortFilterProxyModel& proxyModel() { return proxy; }
    // The line under the list; hidden while the service took every request.
    QLabel* outcome() const { return outcome_; }

    void beforeInit() override;
    void afterInit() override;
    void afterDisconnect() override;
    void afterLoad() override;
    void showOutcome(const QString& text) override;

public slots:
    void on_Search_textChanged(const QString& text);
    void on_btAddEdgeServer_clicked();
    void on_btDeleteEdgeServer_clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void installClearIcon();
    void nameButtons();
    void selectRow(int row);

    std::unique_ptr<Ui_EdgeServersView> ui;
    std::unique_ptr<ryx::view::ResourceDelegate> delegate_;
    std::unique_ptr<EdgeServersEditView> edit_;
    std::unique_ptr<EdgeServersAddView> add_;
    std::unique_ptr<EdgeDevicesEditView> devices_;
    ClientSortFilterProxyModel proxy;
    bool readOnly = false;
    QLabel* outcome_ = nullptr;  // Owned by the page (child).
};

}  // namespace edge_recording
