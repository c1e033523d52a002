// MapPanelImageListView: the selector of a map panel's map images in the map editor's detail side, with add,
// delete and copy. Adding asks for one or more picture files and makes one map image of each (named after
// the file, unique in the panel; the picture uploaded), the last one current.
//
//   MapPanelImageListView list;
//   list.filterByParent = true;
//   list.setParentUid(panelTag);
//   list.setConfigCtrl(configCtrlOfKind(10));
//
// UI thread only.
#pragma once

#include "client/views/generic/client_combobox_view.h"

#include <QString>
#include <QStringList>

#include <functional>

class QEvent;

class MapPanelImageListView : public ClientComboboxView {
    Q_OBJECT

public:
    explicit MapPanelImageListView(QWidget* parent = nullptr);
    ~MapPanelImageListView() override;

    // Asks for the picture files and adds a map image for each.
    void on_add_clicked() override;

    // The files chooser (QFileDialog::getOpenFileNames by default): parent, caption, start folder, filter;
    // an empty list when cancelled. A seam, so that tests choose without a nested event loop.
    std::function<QStringList(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>
        chooseFiles;

protected:
    void changeEvent(QEvent* event) override;
};
