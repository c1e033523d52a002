// The combo box of the edge-recording screen with which the operator chooses the recording server whose
// cameras and recordings are shown. It is a view of the server summaries the layout controller keeps; a
// server of a version edge recording does not support is listed with " - incompatible". The choice is
// reported by its position in the list.
//
//   picker.serverChosenCallback = [&](int index) { chooseServer(index); };
//   servers.addView(&picker);      // filled on every notification
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <functional>

class Ui_EdgeRecordingsServerPicker;

namespace edge_recording {

class EdgeRecordingsServerPicker : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    explicit EdgeRecordingsServerPicker(QWidget* parent = nullptr);
    ~EdgeRecordingsServerPicker() override;

    // Refills the combo box from a server summary list (other models leave the items and disable it).
    void update(const GenericModel* model) override;
    // The same full refill.
    void update(const GenericModel* model, int code) override;
    void setServerChosenCallback(std::function<void(int index)> callback)
    {
        serverChosenCallback = std::move(callback);
    }

    Ui_EdgeRecordingsServerPicker* form() const { return ui; }

    // Called with the position of every choice the operator makes (also of the item already current).
    std::function<void(int index)> serverChosenCallback;

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_EdgeRecordingsServerPicker* ui;  // Owned.
};

}  // namespace edge_recording
