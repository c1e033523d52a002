/*
 * Edits the current map image through two routes. Name, home flag and file are tied to widgets by
 * the mapper, while the home checkbox and the file button have slots of their own, because one
 * click there touches the sibling images or involves a new picture. Both slots give up quietly
 * when there is nothing to act on.
 */
#include "client/maps/editor/map_panel_image_detail_view.h"

#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/maps/editor/map_image_file.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "ui_map_panel_image_detail_view.h"

#include <QFileDialog>
#include <QFileInfo>

MapPanelImageDetailView::MapPanelImageDetailView(QWidget* parent)
    : ClientDetailView(parent), ui(std::make_unique<Ui_MapPanelImageDetailView>())
{
    ui->setupUi(this);
    // A replaceable default; the click slot treats an unset function like a cancelled dialog.
    chooseFile = [](QWidget* owner, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(owner, caption, folder, filter);
    };
}

MapPanelImageDetailView::~MapPanelImageDetailView() = default;

void MapPanelImageDetailView::setupMapping()
{
    mapper.addMapping(ui->edMapName, columnIndex(&proxyModel, std::string("Name")));
    mapper.addMapping(ui->cbIsHome, columnIndex(&proxyModel, std::string("IsHome")));
    mapper.addMapping(ui->edMapFile, columnIndex(&proxyModel, std::string("File")));
}

QString MapPanelImageDetailView::currentPanel() const
{
    // "-" is the uid that stands for no current map image.
    if (configCtrl == nullptr || currentUid() == QLatin1String("-")) {
        return QString();
    }
    return configCtrl->data(currentUid(), "ParentUid", false).toString();
}

void MapPanelImageDetailView::updateActions()
{
    ClientDetailView::updateActions();
    // Without a current map image there is no panel whose home map could change.
    ui->cbIsHome->setEnabled(!currentPanel().isEmpty());
}

// Qt sends clicked for a user's click but not when code sets the check state, so merely showing
// another record does not rewrite the siblings.
void MapPanelImageDetailView::on_cbIsHome_clicked(bool checked)
{
    vms_common::logger::guardedCall("MapPanelImageDetailView::on_cbIsHome_clicked", [this, checked] {
        const QString panel = currentPanel();
        // An empty panel would select the map images of every panel.
        if (panel.isEmpty()) {
            return;
        }
        // Writing every sibling keeps at most one home map per panel. With images A, B and C and B
        // current, checking writes false, true, false; unchecking writes false to all three.
        for (const QModelIndex& sibling : configCtrl->childIndexes(panel, false)) {
            const QString uid = configCtrl->data(sibling, "Uid", false).toString();
            configCtrl->setData(sibling, "IsHome", checked && uid == currentUid(), false, false);
        }
    });
}

void MapPanelImageDetailView::on_pbEditFile_clicked()
{
    vms_common::logger::guardedCall("MapPanelImageDetailView::on_pbEditFile_clicked", [this] {
        const QString path = chooseFile ? chooseFile(this, tr("Open Image"), QStringLiteral("/home/"),
                                                     tr("Image Files (*.png *.jpg *.bmp)"))
                                        : QString();
        // Replacing a picture takes the map image controller's changeImage, so a controller of
        // another type ends the slot here.
        auto* images = dynamic_cast<QMapImageConfigCtrl*>(configCtrl);
        if (path.isEmpty() || images == nullptr) {
            return;
        }
        // The owner stores the picture under this name in its image folder.
        if (!isPlainMapImageFile(QFileInfo(path).fileName())) {
            vms_common::logger::Logger::instance().warningf("Map image file name refused: '%s'",
                                                            path.toUtf8().constData());
            return;
        }
        // The cell is addressed in the proxy model, because the mapper's current row counts the
        // proxy's filtered rows, not those of the controller.
        const QModelIndex index =
            proxyModel.index(mapper.currentIndex(), columnIndex(&proxyModel, std::string("File")));
        images->changeImage(index, path);
    });
}

void MapPanelImageDetailView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}
