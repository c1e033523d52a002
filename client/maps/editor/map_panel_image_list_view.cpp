/*
 * Lets the user pick picture files and turns each acceptable one into a map image of the panel set
 * as parent. Files are handled one by one, so a refused name costs only that file, and the
 * selection moves once, after the loop. The chooser is a replaceable function, and leaving it
 * unset counts as choosing nothing.
 */
#include "client/maps/editor/map_panel_image_list_view.h"

#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/maps/editor/map_image_file.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>

MapPanelImageListView::MapPanelImageListView(QWidget* parent) : ClientComboboxView(parent)
{
    setLabelText(tr("Images"));
    chooseFiles = [](QWidget* owner, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileNames(owner, caption, folder, filter);
    };
}

MapPanelImageListView::~MapPanelImageListView() = default;

void MapPanelImageListView::on_add_clicked()
{
    vms_common::logger::guardedCall("MapPanelImageListView::on_add_clicked", [this] {
        const QStringList paths = chooseFiles ? chooseFiles(this, tr("Open Images"), QStringLiteral("/home/"),
                                                            tr("Image Files (*.png *.jpg *.bmp)"))
                                              : QStringList();
        // Only the map image controller offers addMapImage; with another or no controller the
        // chosen files are dropped.
        auto* images = dynamic_cast<QMapImageConfigCtrl*>(configCtrl);
        if (paths.isEmpty() || images == nullptr) {
            return;
        }
        // Holds the uid from the latest addMapImage call. For "a.png", "b..c.png", "d.png" the
        // second is refused, so the image of "d.png" becomes current.
        QString last;
        for (const QString& path : paths) {
            if (path.isEmpty()) {
                continue;
            }
            // The owner stores the picture under this name in its image folder.
            if (!isPlainMapImageFile(QFileInfo(path).fileName())) {
                vms_common::logger::Logger::instance().warningf("Map image file name refused: '%s'",
                                                                path.toUtf8().constData());
                continue;
            }
            last = QString::fromStdString(images->addMapImage(parentUid(), path));
        }
        // Still empty when every path was skipped; the selection then stays where it was.
        if (!last.isEmpty()) {
            setCurrentUid(last);
        }
    });
}

void MapPanelImageListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setLabelText(tr("Images"));
    }
    QFrame::changeEvent(event);
}
