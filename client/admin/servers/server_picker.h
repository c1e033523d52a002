// A one-line strip with a combo box of the recording servers and the device counts of the current one; it
// mirrors the servers controller's info list (entry i is info i) and reports a choice by index. Servers of
// a version this client does not work with are marked " - incompatible". UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <functional>
#include <memory>

namespace Ui {
class foServerPicker;
}

class TfoServerPicker : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    explicit TfoServerPicker(QWidget* parent = nullptr);
    ~TfoServerPicker() override;
    TfoServerPicker(const TfoServerPicker&) = delete;
    TfoServerPicker& operator=(const TfoServerPicker&) = delete;

    // Both refill the entries, the current entry and the counts.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    Ui::foServerPicker* form() const { return form_.get(); }

    // The chosen entry's index, when the operator activates one.
    std::function<void(int index)> onServerActivated;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cbServers_activated(int index);

private:
    std::unique_ptr<Ui::foServerPicker> form_;
};
