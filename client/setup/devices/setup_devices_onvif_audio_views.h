// The ONVIF audio tab of the devices page: the list of the server's network speakers (a search box over
// rows with name, host and a speaker icon), the form that fills a new speaker in the add dialog, and the
// form that edits the speaker selected in the list. The views hold no data: the list shows the tab
// controller's model through its proxy, and both forms read and write the model through their mappers.
// The host must be an IPv4 address that is not a loopback address; the port lies in 0 ... 65535. The add
// form needs all five fields; an invalid edit in the edit form shows the stored values again.
//
//   SetupDevicesOnvifAudioListView list;
//   OnvifAudioAddView add;
//   OnvifAudioEditView edit;
//   SetupDevicesOnvifAudioCtrl onvif(list, add, edit);
//
// UI thread only.
#pragma once

#include "client/setup/devices/setup_devices_onvif_audio_ctrl.h"
#include "client/views/rest/rest_record_forms.h"
#include "client/widgets/validators/ip_validator.h"
#include "client/widgets/views/resource_delegate.h"

#include <QIntValidator>
#include <QWidget>

#include <functional>
#include <memory>

class LineEdit;
namespace Ui {
class OnvifAudioAddView;
class OnvifAudioEditView;
class SetupDevicesOnvifAudioListView;
}  // namespace Ui

class SetupDevicesOnvifAudioListView : public QWidget, public IOnvifAudioListView {
    Q_OBJECT

public:
    explicit SetupDevicesOnvifAudioListView(QWidget* parent = nullptr);
    ~SetupDevicesOnvifAudioListView() override;

    QAbstractItemView* listView() const;
    // Title "name", detail "host", the speaker icon, the hover frame.
    void initDelegate();
    ryx::view::ResourceDelegate& delegate() { return delegate_; }

    // ---- IOnvifAudioListView
    QAbstractItemView* itemView() override { return listView(); }
    void setSearchCallback(std::function<void(const QString&)> callback) override { search_ = std::move(callback); }
    void formatRows() override { initDelegate(); }
    void setShown(bool shown) override { setVisible(shown); }

signals:
    void textchanged(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_search_textChanged(const QString& text);

private:
    std::unique_ptr<Ui::SetupDevicesOnvifAudioListView> form_;
    ryx::view::ResourceDelegate delegate_;
    std::function<void(const QString&)> search_;
};

class OnvifAudioAddView : public AddView {
    Q_OBJECT

public:
    explicit OnvifAudioAddView(QWidget* parent = nullptr);
    ~OnvifAudioAddView() override;

    QString title() const override;
    void clearInputs() override;
    void setupMapping() override;
    void setupTabOrder() override;
    void setupInputs() override;
    // All five fields valid, checked in form order.
    bool isInputValid() const override;
    void focusFirstInput() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::OnvifAudioAddView> form_;
    IPValidator hostValidator_;
    QIntValidator portValidator_;
};

class OnvifAudioEditView : public EditView {
    Q_OBJECT

public:
    explicit OnvifAudioEditView(QWidget* parent = nullptr);
    ~OnvifAudioEditView() override;

    void clearInputs() override;
    void setupMapping() override;
    void setupTabOrder() override;
    void setupInputs() override;
    void focusFirstInput() override;

protected:
    void changeEvent(QEvent* event) override;
    // Leaving a field (or Return) with a text its validator does not accept: the input itself reports no
    // finished edit then, so the stored values are shown again here.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_name_editingFinished(bool valid);
    void on_host_editingFinished(bool valid);
    void on_port_editingFinished(bool valid);
    void on_username_editingFinished(bool valid);
    void on_password_editingFinished(bool valid);

private:
    std::unique_ptr<Ui::OnvifAudioEditView> form_;
    IPValidator hostValidator_;
    QIntValidator portValidator_;
};
