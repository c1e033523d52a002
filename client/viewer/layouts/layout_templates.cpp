/*
 * Fills a layout with panels by cutting its usable area into rectangles and passing them to
 * addPanelGrid, which makes the panels cell by cell. Built-in templates and generated grids both
 * end there; generateGrid only picks a shape and hands it to addGridWithBar. Copying bypasses the
 * grid and takes the placements from the source's panels. On both paths a panel is placed, then
 * added to the layout, then registered, and one the layout refuses is deleted. No method here
 * clears the layout first, so new panels join those already present.
 */
#include "client/viewer/layouts/layout_templates.h"

#include "client/viewer/layouts/layout.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/strings/string_list.h"

#include <QString>

#include <algorithm>

namespace {

namespace kct = vms_common::kova_core_types;

// The heights of the strips along the bottom of a layout.
constexpr int kTemplateLiveStrip = 115;
constexpr int kTemplatePlaybackStrip = 175;
constexpr int kTemplateTimelineStrip = 214;
// The configuration kind of panel records.
constexpr int kPanelConfigKind = 2;

struct GridShape {
    int columns;
    int rows;
};

// Templates 1 to 7 (and 11 to 17, 21 to 25 in the area above the timeline): one grid over the area.
GridShape plainGrid(int arrangement)
{
    // Arrangement 7 has no case of its own and takes the default, 5 x 4. Arrangements 8 to 10 are
    // not plain grids and are handled before this is called.
    switch (arrangement) {
    case 1:
        return {1, 1};
    case 2:
        return {2, 2};
    case 3:
        return {3, 2};
    case 4:
        return {3, 3};
    case 5:
        return {4, 3};
    case 6:
        return {4, 4};
    default:
        return {5, 4};
    }
}

}  // namespace

LayoutTemplates::LayoutTemplates(TLayout& layout) : layout_(layout)
{
}

void LayoutTemplates::addPanelGrid(const QRect& area, int columns, int rows, int code, int fitToWindow)
{
    // Guards the divisions below: a count of zero or less becomes one.
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    // Exclusive right and bottom: the cells share the area and leave the remainder empty.
    const int cellWidth = area.width() / columns;
    // Integer division: an area of 1920 x 1038 cut 5 x 4 gives cells of 384 x 259, and the last 2
    // pixel rows stay empty.
    const int cellHeight = area.height() / rows;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            TfoViewerPanel* panel = layout_.createPanel(static_cast<TLayout::DisplayType>(code));
            // Ends the whole grid, so the selection at the end is skipped too; panels added before
            // this one stay.
            if (panel == nullptr) {
                return;
            }
            // The cast gives null for panels that are not video panels, so a timeline or controls
            // strip ignores fitToWindow.
            if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                video->fitToWindow = fitToWindow;
            }
            panel->positioning.setSize(QSize(cellWidth, cellHeight));
            panel->positioning.setPosition(QPoint(area.x() + j * cellWidth, area.y() + i * cellHeight));
            // A refused panel still belongs to this method and is deleted here; its cell stays
            // empty and the loop goes on.
            if (!layout_.addPanel(panel)) {
                delete panel;
                continue;
            }
            registerPanelConfig(panel);
        }
    }
    // The index counts the panels of the layout, not those of this grid. A template made of
    // several grids therefore runs this once per grid.
    if (layout_.panels.Count() > 0) {
        layout_.panels[0]->setSelected(true);
    }
}

void LayoutTemplates::registerPanelConfig(TfoViewerPanel* panel)
{
    if (panel == nullptr) {
        return;
    }
    // Without a controller for the kind the panel stays in the layout and simply gets no record.
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(kPanelConfigKind);
    if (controller == nullptr) {
        return;
    }
    auto record = std::make_shared<vms_common::config::PanelConfig>();
    record->name.value = panel->name;
    // The record is tied to its panel and layout by their tags. Name and geometry are copied as
    // they are now, so the panel must be placed and added before this call.
    record->uid.value = panel->getTagText().toStdString();
    record->parentUid.value = layout_.getTagText().toStdString();
    record->left.value = panel->x();
    record->top.value = panel->y();
    record->width.value = panel->width();
    record->height.value = panel->height();
    controller->add(record);
}

void LayoutTemplates::createFromTemplate(int code)
{
    // Reading the size once keeps all the rectangles of a template on the same measure; set the
    // resolution before calling this.
    const QSize usable = layout_.sizing().designSize();
    const int w = usable.width();
    const int h = usable.height();
    // The arrangements of templates 1 to 10 over the area (0, 0)-(w, areaHeight) with panels of the code.
    const auto arrange = [this, w](int arrangement, int areaHeight, int panelCode) {
        const int g = areaHeight;
        switch (arrangement) {
        // One large panel at the top left, four small ones beside it and eight below. At 1920 x
        // 1038 the large one is 960 x 519 and the others are 480 x 259. The corners are given as
        // inclusive points, hence the - 1.
        case 8:
            addPanelGrid(QRect(QPoint(0, 0), QPoint(w / 2 - 1, g / 2 - 1)), 1, 1, panelCode, 0);
            addPanelGrid(QRect(QPoint(w / 2, 0), QPoint(w - 1, g / 2 - 1)), 2, 2, panelCode, 0);
            addPanelGrid(QRect(QPoint(0, g / 2), QPoint(w - 1, g - 1)), 4, 2, panelCode, 0);
            break;
        // Five panels along the top, four down the left side and one large panel in the rest. At
        // 1920 x 1038 the large one is 1536 x 831.
        case 9:
            addPanelGrid(QRect(QPoint(0, 0), QPoint(w - 1, g / 5 - 1)), 5, 1, panelCode, 0);
            addPanelGrid(QRect(QPoint(0, g / 5), QPoint(w / 5 - 1, g - 1)), 1, 4, panelCode, 0);
            addPanelGrid(QRect(QPoint(w / 5, g / 5), QPoint(w - 1, g - 1)), 1, 1, panelCode, 0);
            break;
        // Twelve panels in a ring around one centre panel. The bottom row starts at g - g / 4, so
        // pixels lost in the division go to the middle band: with g = 1038 the outer rows are 259
        // high and the middle is 520.
        case 10:
            addPanelGrid(QRect(QPoint(0, 0), QPoint(w - 1, g / 4 - 1)), 4, 1, panelCode, 0);
            addPanelGrid(QRect(QPoint(0, g / 4), QPoint(w / 4 - 1, g - g / 4 - 1)), 1, 2, panelCode, 0);
            // The centre is a Target panel whatever code the ring uses.
            addPanelGrid(QRect(QPoint(w / 4, g / 4), QPoint(w - w / 4 - 1, g - g / 4 - 1)), 1, 1, kct::Target, 0);
            addPanelGrid(QRect(QPoint(w - w / 4, g / 4), QPoint(w - 1, g - g / 4 - 1)), 1, 2, panelCode, 0);
            addPanelGrid(QRect(QPoint(0, g - g / 4), QPoint(w - 1, g - 1)), 4, 1, panelCode, 0);
            break;
        default: {
            const GridShape shape = plainGrid(arrangement);
            addPanelGrid(QRect(0, 0, w, g), shape.columns, shape.rows, panelCode, 0);
            break;
        }
        }
    };
    // Indexed by code - 21, so it needs one entry for each code from 21 to 27. Code 25 gives
    // arrangement 6, a 4 x 4 grid; arrangements 5, 7 and 8 have no timeline form.
    static constexpr int kTimelineArrangements[] = {1, 2, 3, 4, 6, 9, 10};
    if (code >= 1 && code <= 10) {
        arrange(code, h, kct::Live);
    } else if (code >= 11 && code <= 20) {
        arrange(code - 10, h, kct::Playback);
    } else if (code >= 21 && code <= 27) {
        // The strip takes the bottom 214 rows and the arrangement gets the height above it: of
        // 1038 rows, 824 remain.
        addPanelGrid(QRect(QPoint(0, h - kTemplateTimelineStrip), QPoint(w - 1, h - 1)), 1, 1, kct::Timeline, 0);
        arrange(kTimelineArrangements[code - 21], h - kTemplateTimelineStrip, kct::Playback);
    } else if (code == 32) {
        addPanelGrid(QRect(QPoint(0, 0), QPoint(w / 2 - 1, h / 2 - 1)), 1, 1, kct::EventLive, 0);
        addPanelGrid(QRect(QPoint(w / 2, 0), QPoint(w - 1, h / 2 - 1)), 1, 1, kct::EventPlayback, 0);
        addPanelGrid(QRect(QPoint(0, h / 2), QPoint(w / 2 - 1, h - 1)), 1, 1, kct::EventList, 0);
        // The fourth quarter, so that the four panels tile the layout.
        addPanelGrid(QRect(QPoint(w / 2, h / 2), QPoint(w - 1, h - 1)), 1, 1, kct::Timeline, 0);
    }
    // Reached for unknown codes too. With panelsLoaded set, copyFrom takes the panels as they
    // stand instead of reading them from the ini.
    layout_.reloadOnShow = false;
    layout_.panelsLoaded = true;
}

void LayoutTemplates::generateGrid(int cameraCount, bool live, bool bar, bool playbackControls)
{
    cameraCount = std::max(cameraCount, 1);
    int columns = 1;
    int rows = 1;
    // Tries the shapes in growing order: 1 x 1, 2 x 1, 2 x 2, 3 x 2, 3 x 3. Five cameras fail at 2
    // x 2 and stop at 3 x 2; seven need 3 x 3. The c x d test must come before c x c, or the
    // smaller shape would be missed. The first pass has d = 0, which holds nothing, so one camera
    // gives 1 x 1.
    for (int d = 0;; ++d) {
        const int c = d + 1;
        if (d * c >= cameraCount) {
            columns = c;
            rows = d;
            break;
        }
        if (c * c >= cameraCount) {
            columns = c;
            rows = c;
            break;
        }
    }
    layout_.sectionName = QStringLiteral("%1x%2").arg(columns).arg(rows).toStdString();
    addGridWithBar(columns, rows, live, bar, playbackControls, 0);
}

void LayoutTemplates::addGridWithBar(int columns, int rows, bool live, bool bar, bool playbackControls, int fitToWindow)
{
    const QSize usable = layout_.sizing().designSize();
    int gridBottom = usable.height();
    if (bar) {
        int code = kct::Timeline;
        int strip = kTemplateTimelineStrip;
        // Live wins over playbackControls, which counts only for a playback grid with a bar.
        if (live) {
            code = kct::ControlsLive;
            strip = kTemplateLiveStrip;
        } else if (playbackControls) {
            code = kct::ControlsPlayback;
            strip = kTemplatePlaybackStrip;
        }
        gridBottom = usable.height() - strip;
        addPanelGrid(QRect(0, gridBottom, usable.width(), strip), 1, 1, code, fitToWindow);
    }
    addPanelGrid(QRect(0, 0, usable.width(), gridBottom), columns, rows, live ? kct::Live : kct::Playback, fitToWindow);
}

void LayoutTemplates::copyFrom(TLayout& source)
{
    // The loop below walks the source's panels, so they must be loaded before it.
    if (!source.panelsLoaded) {
        source.loadPanelsFromIni(true);
    }
    layout_.sizing().setResolution(QSize(source.width, source.height));
    layout_.setGridSize(source.gridSize);
    layout_.setSnapToGrid(source.snapToGrid);
    layout_.hasTargetMode = source.hasTargetMode;
    layout_.sizing().setFixedResolution(source.fixedResolution);
    for (TfoViewerPanel* original : source.panels) {
        TfoViewerPanel* copy = layout_.createPanel(static_cast<TLayout::DisplayType>(original->getPanelType()));
        copy->copyPlacement(*original);
        // Added first, so that the record carries the name and number the layout gives the copy.
        if (!layout_.addPanel(copy)) {
            delete copy;
            continue;
        }
        registerPanelConfig(copy);
    }
    layout_.panelsLoaded = true;
}
