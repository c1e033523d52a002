// The "Server Status" tab of the servers page: the selected recording server's health figures as its last
// status reported them (processor, memory, network and disk bandwidth, tagged-video storage), and the
// button that opens the list of its connected clients. Shows a ServerTabServerStatusModel; UI thread only.
#pragma once

#include "common/base/models/generic_model.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class ServerTabServerStatusView;
}

class ServerTabServerStatusView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit ServerTabServerStatusView(QWidget* parent = nullptr);
    ~ServerTabServerStatusView() override;
    ServerTabServerStatusView(const ServerTabServerStatusView&) = delete;
    ServerTabServerStatusView& operator=(const ServerTabServerStatusView&) = delete;

    // Each value label gets its field's text (plain text); other models are ignored.
    void update(const GenericModel* model) override;
    using GenericView::update;

    Ui::ServerTabServerStatusView* form() const { return form_.get(); }

    std::function<void()> showOpenConnectionsCallback;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_pbShowOpenConnections_clicked();

private:
    std::unique_ptr<Ui::ServerTabServerStatusView> form_;
};
