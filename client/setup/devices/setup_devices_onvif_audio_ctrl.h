// The ONVIF audio tab of the devices page: the server's "onvifaudio" REST collection (name, host, port and
// credentials of each device) listed through a sort and search proxy, with an add dialog, an edit form for
// the current row and deletion with confirmation, all through the REST resource view's steps. The tab has
// no unsaved state of its own: the edit form saves at once.
//
//   SetupDevicesOnvifAudioCtrl onvif(listView, addForm, editForm);   // views outlive the controller
//   onvif.onChanged = [&](bool modified) { bar.enableApply(modified); };
//   onvif.show(true);      // binds the model and loads the collection; show(false) unbinds
//
// After an add the new last row is selected when the list grew; after a delete the row at the same place,
// or the one before when the last went. UI thread only.
#pragma once

#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/views/rest/rest_resource_view.h"

#include <functional>

class QAbstractItemView;

// The list of the ONVIF audio tab: its item view and its search field.
class IOnvifAudioListView {
public:
    virtual QAbstractItemView* itemView() = 0;
    // Called with the search field's text each time it changes.
    virtual void setSearchCallback(std::function<void(const QString&)> callback) = 0;
    // Installs the row delegate and formatting once the model is bound.
    virtual void formatRows() = 0;
    virtual void setShown(bool shown) = 0;

protected:
    ~IOnvifAudioListView() = default;
};

class SetupDevicesOnvifAudioCtrl : public ResourceView {
    Q_OBJECT

public:
    SetupDevicesOnvifAudioCtrl(IOnvifAudioListView& list, AddView& addForm, EditView& editForm,
                               QWidget* parent = nullptr);
    ~SetupDevicesOnvifAudioCtrl() override;

    std::function<void(bool)> onChanged;

    using QWidget::show;
    // Shown: binds the model and reloads the collection; hidden: unbinds it.
    void show(bool visible);
    bool isActive() const { return active_; }
    void addDevice();
    void deleteDevice();
    // The search text as a case-insensitive regular expression over "name" and "host".
    void applySearch(const QString& text);
    // The rows the list shows (after the search).
    int rowCount() const;
    // The rows of the collection's table model, whatever the search hides; 0 without a repository.
    int collectionRowCount() const;
    // The list's current row; -1 when none.
    int currentRow() const;
    // The "name" of the list's current row; empty when none.
    QString currentName() const;

    void beforeInit() override;
    void afterLoad() override;

private:
    void selectRow(int row);
    void changed(bool modified);

    IOnvifAudioListView& list_;
    EditView& editForm_;
    ClientSortFilterProxyModel proxy_;
    bool active_ = false;
};
