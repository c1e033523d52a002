// MapPanelImageView: the upper half of a map panel. It follows the panel's current map image (kind 10, the
// images whose "ParentUid" is the panel's tag text): on a new current image, or a new "File" of the current
// one, it asks its owner for the image file; the decoded picture handed back becomes the background of the
// item editor's graphics view, whose items are then added again. The zoom step and scroll position are
// kept in the current image's status record and restored whenever an image is shown. The home button goes
// to the panel's home map ("IsHome").
//
//   MapPanelImageView images;
//   images.filterByParent = true;
//   images.setParentUid(panelTag);
//   images.imageFileRequested = [&](const std::string& file) { fetch(file); };
//   images.canvas()->layout()->addWidget(&itemEditor);
//   images.init();
//   images.setConfigCtrl(configCtrlOfKind(10));
//   ...
//   if (file == images.currentImageFile) images.setImage(picture);
//
// UI thread only.
#pragma once

#include "client/views/generic/client_master_view.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class MapPanelItemView;
class QEvent;
class QShowEvent;
class Ui_MapPanelImageView;

class MapPanelImageView : public ClientMasterView {
    Q_OBJECT

public:
    explicit MapPanelImageView(QWidget* parent = nullptr);
    ~MapPanelImageView() override;

    // The containers the owner fills: the map image selector and the item editor (the canvas's first item).
    QWidget* imageListFrame() const;
    QWidget* canvas() const;
    // The item editor in the canvas; null when there is none.
    MapPanelItemView* itemView() const;

    // Connects the item editor's zoom and scroll to the current image's status. Once, after the editor is
    // in the canvas.
    void init() override;
    void setModel(QAbstractItemModel* model) override;

    // The decoded picture of currentImageFile: the background, zoom and scroll restored, the items added.
    void setImage(const QImage& image);
    // The uid of the first of the panel's images marked "IsHome"; "-" when none is.
    QString homeMapUid() const;

    // The file whose picture the view waits for; empty until one is asked for, and again after a removal.
    QString currentImageFile;
    // Set by the owner; asked for the file's data (UTF-8 name, never with a folder part).
    std::function<void(const std::string& file)> imageFileRequested;
    // Set by the owner, which keeps per panel the map image shown last: the panel (the parent uid) and the
    // image made current there ("-" for none).
    std::function<void(const QString& panel, const QString& mapUid)> shownMapChanged;

public slots:
    void on_pbHome_clicked();
    void handleMapZoomed(int step);
    void handleMapMoved(int x, int y);

protected slots:
    void handleRowsRemoved(const QModelIndex& parent, int start, int end) override;
    void settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void updateActions() override;
    void currentUidChanged(const QString& previous, const QString& current) override;

private:
    void loadCurrentImage();
    void restoreZoomAndPan();

    std::unique_ptr<Ui_MapPanelImageView> ui;
};
