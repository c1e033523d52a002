/*
 * Manages map images together with the two things that hang on them: the image bytes, and the map
 * items that refer to a map. Adding a map or changing its image first runs uploadImage, and the
 * model is touched only when the file could be read. Removal by uid goes through the models of the
 * child controllers before the base class removes the map, because the links and macros must be
 * read while those rows exist.
 */
#include "client/config/controllers/map_image_config_ctrl.h"

#include "client/config/layout_config_set.h"
#include "client/config/map_records.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/streams/memory_stream.h"
#include "common/system/logger/logger.h"

#include <QFileInfo>

using vms_common::config::MapImageConfig;
using vms_common::config::MapImageStatus;

namespace {

// Map item kinds ("SubType") that a map's removal concerns.
constexpr int kMapImageTargetItem = 2;
// These two numbers must stay equal to kMapItemTarget and kMapItemPolygon, which the map item
// controller writes into "SubType".
constexpr int kMapImagePolygonItem = 3;

}  // namespace

QMapImageConfigCtrl::QMapImageConfigCtrl() : QBaseConfigCtrl(MapImageConfig(), MapImageStatus(std::string()))
{
}

QMapImageConfigCtrl::~QMapImageConfigCtrl() = default;

QBaseConfigCtrl::Record QMapImageConfigCtrl::createConfig()
{
    return std::make_shared<MapImageConfig>();
}

QBaseConfigCtrl::Record QMapImageConfigCtrl::createStatus(const std::string& uid)
{
    return std::make_shared<MapImageStatus>(uid);
}

void QMapImageConfigCtrl::setMapImages(const vms_common::config::ILayoutConfigSet& set)
{
    setConfigs(set.objectsOfType(10));
}

std::string QMapImageConfigCtrl::addMapImage(const QString& parentUid, const QString& filePath)
{
    // Uploaded first: a map whose image could not be read would show nothing anywhere.
    if (!uploadImage(filePath)) {
        return std::string();
    }
    // For "/maps/Floor 1.png" the name starts from "Floor 1" and "File" becomes "Floor 1.png".
    // baseName stops at the first dot, so "Floor.1.png" gives "Floor".
    const QFileInfo file(filePath);
    auto record = std::make_shared<MapImageConfig>();
    record->parentUid.value = parentUid.toStdString();
    record->uid.value = vms_common::config::randomUid();
    record->name.value = uniqueName(file.baseName(), QString(), "Name", parentUid).toStdString();
    record->file.value = file.fileName().toStdString();
    // The record is complete before it is appended, so views do not meet a half-filled row; its
    // status follows under the same uid.
    configModel()->append(record);
    addStatus(record->uid.value);
    return record->uid.value;
}

// The name of the map stays as it was, even when it came from the former file.
void QMapImageConfigCtrl::changeImage(const QModelIndex& index, const QString& filePath)
{
    if (!uploadImage(filePath)) {
        return;
    }
    setData(index, "File", QFileInfo(filePath).fileName(), false, false);
}

bool QMapImageConfigCtrl::uploadImage(const QString& filePath)
{
    TRyxMemoryStream bytes;
    if (!bytes.loadFromFile(filePath.toStdString())) {
        vms_common::logger::Logger::instance().warningf("QMapImageConfigCtrl: cannot read the image file '%s'",
                                                        filePath.toUtf8().constData());
        return false;
    }
    // The stream is a local object, so the hook must copy what it wants to keep before it returns.
    // Without a hook the file is still read and true is returned, so maps can be added all the
    // same.
    if (imageUploadHook) {
        imageUploadHook(QFileInfo(filePath).fileName().toStdString(), &bytes);
    }
    return true;
}

// Works on a duplicate, which leaves the original record untouched. The source uid is passed along
// with it, as the duplicate alone does not tell where the items are. An unknown uid does nothing.
void QMapImageConfigCtrl::copy(const QString& uid, const QString& newParentUid, bool withChildren)
{
    const auto original = std::dynamic_pointer_cast<MapImageConfig>(configModel()->find(uid));
    if (original) {
        copyConfig(std::make_shared<MapImageConfig>(*original), uid, newParentUid, withChildren);
    }
}

void QMapImageConfigCtrl::remove(const QString& uid, bool withChildren, bool fromBackend)
{
    const std::string removed = uid.toStdString();
    for (QBaseConfigCtrl* child : children()) {
        AbstractBaseModel* model = child->configModel();
        // Looked up anew for each child, since the column positions belong to its model. The
        // checks for 0 or more below skip a model without the column.
        const int subTypeColumn = columnIndex(model, std::string("SubType"));
        const int targetColumn = columnIndex(model, std::string("TargetUid"));
        const int macroColumn = columnIndex(model, std::string("MacroUid"));
        for (int row = 0; row < model->rowCount(); ++row) {
            const int subType = model->index(row, subTypeColumn).data().toInt();
            // Targets are compared in every row, not just in those of this map, because a target
            // on any other map can point here. The target itself stays and merely loses its link.
            if (subType == kMapImageTargetItem && targetColumn >= 0 &&
                model->index(row, targetColumn).data().toString() == uid) {
                child->setData(model->index(row, targetColumn), QString(), false, false);
            }
            // Polygons count only when this map is their parent. Their macro uid is handed over
            // now, while the row can still be read, and a polygon without a macro is passed over.
            if (subType == kMapImagePolygonItem && macroColumn >= 0 &&
                model->items()[size_t(row)]->parentUid.value == removed) {
                const QString macroUid = model->index(row, macroColumn).data().toString();
                if (!macroUid.isEmpty() && macroRemovedHook) {
                    macroRemovedHook(macroUid);
                }
            }
        }
    }
    QBaseConfigCtrl::remove(uid, withChildren, fromBackend);
}
