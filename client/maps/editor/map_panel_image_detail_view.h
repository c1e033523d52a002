// MapPanelImageDetailView: the name, the image file and the home flag of the map image current in the map
// editor's detail side. The name is written as it is typed; "..." picks another picture for the map image
// (uploaded, then its "File" changes, which makes the panel ask for the new picture); "Set as home map"
// makes the current map image the only home map of its panel, or leaves the panel without one.
//
//   MapPanelImageDetailView details;
//   details.filterByParent = true;
//   details.setParentUid(panelTag);
//   details.setConfigCtrl(configCtrlOfKind(10));
//   details.setCurrentUid(mapUid);
//
// UI thread only.
#pragma once

#include "client/views/generic/client_detail_view.h"

#include <QString>

#include <functional>
#include <memory>

class QEvent;
class Ui_MapPanelImageDetailView;

class MapPanelImageDetailView : public ClientDetailView {
    Q_OBJECT

public:
    explicit MapPanelImageDetailView(QWidget* parent = nullptr);
    ~MapPanelImageDetailView() override;

    // The file chooser (QFileDialog::getOpenFileName by default): parent, caption, start folder, filter; an
    // empty path when cancelled. A seam, so that tests choose without a nested event loop.
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>
        chooseFile;

public slots:
    void on_cbIsHome_clicked(bool checked);
    void on_pbEditFile_clicked();

protected:
    void changeEvent(QEvent* event) override;
    void setupMapping() override;
    void updateActions() override;

private:
    // The current map image's panel; empty without a controller or a current map image.
    QString currentPanel() const;

    std::unique_ptr<Ui_MapPanelImageDetailView> ui;
};
