// The ONVIF audio tab's views for the tests: a list view with a search callback, and add and edit forms
// over the host and name of a device.
#pragma once

#include "client/setup/devices/setup_devices_onvif_audio_ctrl.h"
#include "client/views/rest/rest_record_forms.h"

#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace onvif_audio_test {

class OnvifAddForm : public AddView {
public:
    OnvifAddForm()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(host);
        layout->addWidget(name);
    }
    QString title() const override { return QStringLiteral("Add Onvif Audio Device"); }
    void clearInputs() override
    {
        host->clear();
        name->clear();
    }
    void setupMapping() override
    {
        mapper.addMapping(host, columnOf(QStringLiteral("host")));
        mapper.addMapping(name, columnOf(QStringLiteral("name")));
    }
    void setupTabOrder() override {}
    void setupInputs() override
    {
        if (!connected_) {
            connect(host, &QLineEdit::textChanged, this, [this] { emit isValid(isInputValid()); });
            connected_ = true;
        }
    }
    bool isInputValid() const override { return !host->text().isEmpty(); }
    void focusFirstInput() override { host->setFocus(); }

    QLineEdit* host = new QLineEdit(this);
    QLineEdit* name = new QLineEdit(this);

private:
    bool connected_ = false;
};

class OnvifEditForm : public EditView {
public:
    OnvifEditForm() { (new QVBoxLayout(this))->addWidget(host); }
    void clearInputs() override { host->clear(); }
    void setupMapping() override { mapper.addMapping(host, columnOf(QStringLiteral("host"))); }
    void setupTabOrder() override {}
    void setupInputs() override {}
    void focusFirstInput() override {}

    QLineEdit* host = new QLineEdit(this);
};

class OnvifListView : public IOnvifAudioListView {
public:
    QAbstractItemView* itemView() override { return &list; }
    void setSearchCallback(std::function<void(const QString&)> callback) override { search = std::move(callback); }
    void formatRows() override { ++formatted; }
    void setShown(bool on) override { list.setVisible(on); }

    QListView list;
    std::function<void(const QString&)> search;
    int formatted = 0;
};

}  // namespace onvif_audio_test
