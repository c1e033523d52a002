// The controller of map images (registry kind 10): a child of the panels' controller and the parent of the
// map items'. It adds maps from image files (handing each image to the upload hook), changes a map's image,
// copies maps and, on removal by uid, clears the targets that point at the map and reports the macros of its
// polygons. Each map has a status with the editor's pan and zoom.
//
//   maps.imageUploadHook = [this](const std::string& file, TRyxMemoryStream* bytes) { store(file, *bytes); };
//   const std::string uid = maps.addMapImage(panelUid, QStringLiteral("/maps/Floor 1.png"));
//
// UI thread only; the hooks run inside the operations that call them.
#pragma once

#include "client/config/controllers/base_config_ctrl.h"

#include <functional>
#include <string>

namespace vms_common::config {
class ILayoutConfigSet;
}
class TRyxMemoryStream;

class QMapImageConfigCtrl final : public QBaseConfigCtrl {
public:
    QMapImageConfigCtrl();
    ~QMapImageConfigCtrl() override;

    Record createConfig() override;
    Record createStatus(const std::string& uid) override;

    // The set's map images replace the records; statuses are rebuilt.
    void setMapImages(const vms_common::config::ILayoutConfigSet& set);
    // Adds the map of the image file under the panel, named after the file (unique under the panel), and
    // uploads the image. A file that cannot be read adds nothing and gives an empty uid.
    std::string addMapImage(const QString& parentUid, const QString& filePath);
    // Uploads the file and makes it the image of the map of the index's row ("File" only). A file that
    // cannot be read changes nothing.
    void changeImage(const QModelIndex& index, const QString& filePath);
    // Hands the file's name (no folder) and bytes to the upload hook. False when the file cannot be read
    // (nothing is handed on).
    bool uploadImage(const QString& filePath);

    // A copy of the map under the new parent (its own when empty), with its items when withChildren.
    void copy(const QString& uid, const QString& newParentUid, bool withChildren) override;
    // Before removing: target items on every map stop pointing at the map, and the macros of the map's
    // polygons go to the macro hook.
    void remove(const QString& uid, bool withChildren, bool fromBackend) override;
    using QBaseConfigCtrl::remove;

    // Set by the map panel; called only when set.
    std::function<void(const QString& macroUid)> macroRemovedHook;
    std::function<void(const std::string& fileName, TRyxMemoryStream* bytes)> imageUploadHook;
};
