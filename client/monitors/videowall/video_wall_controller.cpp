/*
 * Keeps the cells of a grid, the in-wall marks on the monitors and two ini texts in step. Dialog
 * events arrive through callbacks, change the grid at once, and then update marks, choices and
 * views. In setup mode an accepted dialog writes the grid to the working text and a cancelled one
 * reloads it from there. Committing copies the working text to the saved one, and reverting goes
 * the other way. The marks are derived from the cells, so code that replaces the grid has to
 * recompute them.
 */
#include "client/monitors/videowall/video_wall_controller.h"

#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/viewer/layouts/layout.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/ini/ini_file.h"
#include "common/model/functions/peer_text_cipher.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

constexpr char kVideoWallIniSection[] = "Videowall";
// Sent to the views of both the grid model and the monitors model. refresh() in the header passes
// the same value as a literal, so the two must change together.
constexpr int kVideoWallChanged = 3;

}  // namespace

VideoWallController::VideoWallController(IVideoWallView& view)
    : view_(view), working_(std::make_unique<kova::TIniFile>(nullptr, false)),
      saved_(std::make_unique<kova::TIniFile>(nullptr, false))
{
}

VideoWallController::~VideoWallController()
{
    model_.removeView(view_.gridView());
}

// The bar and the monitors model should be set before this call, because the button state is
// computed from them here. The callbacks are set last, so building and hiding the dialog cannot
// trigger an edit.
void VideoWallController::init()
{
    model_.addView(view_.gridView());
    view_.buildFrame();
    view_.hideView();
    updateVideoWallButton();
    setCallbacks();
}

void VideoWallController::setCallbacks()
{
    // Turns a name and address into a monitor id, or an empty string if nothing matches. monitors_
    // is read at call time, so a model set later is used too. The callbacks here capture this and
    // are valid only while the controller lives.
    model_.resolver = [this](const std::string& name, const std::string& address) {
        if (monitors_ == nullptr) {
            return std::string();
        }
        TKovaMonitor* found = monitors_->findMonitorIf(
            [&](TKovaMonitor* monitor) { return monitor->name() == name && monitor->address() == address; });
        return found != nullptr ? found->id() : std::string();
    };
    view_.onRemoteMonitorSelected = [this](int row, int column, const std::string& id) {
        addMonitorToVideoWall(row, column, id);
    };
    view_.onLayoutSelected = [this](int row, int column, const std::string& name) {
        addLayoutToMonitor(row, column, name);
    };
    view_.onCellDoubleClicked = [this](int row, int column) { requestRemoteControl(row, column); };
    view_.onColumnsChanged = [this](int count) {
        if (count < model_.columnCount()) {
            // Works on a copy, because deleteMonitorFromVideowall() changes the cells being walked
            // and takes the id by reference. Going from 4 columns to 2 removes the monitors in
            // columns 2 and 3 of each row; they lose their marks and become available again before
            // setColumnCount() drops the cells.
            for (const std::vector<VideoWallCell>& row : std::vector<std::vector<VideoWallCell>>(model_.rows)) {
                for (size_t c = static_cast<size_t>(std::max(count, 0)); c < row.size(); ++c) {
                    deleteMonitorFromVideowall(row[c].id);
                }
            }
        }
        model_.setColumnCount(count);
        model_.notifyViews(kVideoWallChanged);
    };
    view_.onRowsChanged = [this](int count) {
        if (count < model_.rowCount()) {
            // The same for rows: from 3 to 1, the monitors in rows 1 and 2 are released first. A
            // negative count is treated as 0 in this loop.
            const std::vector<std::vector<VideoWallCell>> rows = model_.rows;
            for (size_t r = static_cast<size_t>(std::max(count, 0)); r < rows.size(); ++r) {
                for (const VideoWallCell& cell : rows[r]) {
                    deleteMonitorFromVideowall(cell.id);
                }
            }
        }
        model_.setRowCount(count);
        model_.notifyViews(kVideoWallChanged);
    };
}

// The mode decides whether showVideoWall() stores or undoes edits, and whether showInLiveMode()
// opens the dialog.
void VideoWallController::setEditMode(bool setup)
{
    setupMode_ = setup;
    view_.setEditMode(setup);
}

// Finds a monitor by id, leaving out local screens. It does not test the in-wall mark, so it also
// serves for a monitor about to be placed. The empty id of a free cell gives null.
TKovaMonitor* VideoWallController::placedMonitor(const std::string& id) const
{
    if (monitors_ == nullptr || id.empty()) {
        return nullptr;
    }
    return monitors_->findMonitorIf([&](TKovaMonitor* monitor) {
        return monitor->kind() != ILayoutMonitorView::kLocalScreen && monitor->id() == id;
    });
}

// The row is checked before its length is read. The pointer leads into model_.rows and must not be
// kept across a resize or reload of the grid.
VideoWallCell* VideoWallController::cellAt(int row, int column)
{
    if (row < 0 || column < 0 || row >= model_.rowCount() ||
        static_cast<size_t>(column) >= model_.rows[static_cast<size_t>(row)].size()) {
        return nullptr;
    }
    return &model_.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void VideoWallController::notifyMonitors()
{
    if (monitors_ != nullptr) {
        monitors_->notifyViews(kVideoWallChanged);
    }
}

void VideoWallController::rebuildMonitorChoices()
{
    IVideoWallView::Choices choices;
    if (monitors_ != nullptr) {
        for (int i = 0; i < monitors_->getMonitorCount(); ++i) {
            TKovaMonitor* monitor = monitors_->getMonitor(i);
            // Offers just remote clients that carry no in-wall mark, so marks must be up to date
            // before this runs.
            if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kRemoteClient &&
                !monitor->isInVideoWall()) {
                choices.emplace_back(monitor->id(), monitor->peer().caption());
            }
        }
    }
    view_.setMonitorChoices(choices);
}

void VideoWallController::addMonitorToVideoWall(int row, int column, const std::string& id)
{
    VideoWallCell* cell = cellAt(row, column);
    if (cell == nullptr) {
        return;
    }
    if (bar_ != nullptr) {
        bar_->setVideoWallVisible(false);
    }
    // The old occupant is released before the new one is marked. If the same monitor is chosen
    // again, its mark goes false and then true; the reverse order would leave it unmarked.
    if (TKovaMonitor* previous = placedMonitor(cell->id)) {
        previous->setInVideoWall(false);
    }
    // An id that finds no monitor, an empty one included, resets the cell. Name, address and
    // screen index are stored beside the id because updateMonitorsModel() matches on them when a
    // cell has no id.
    if (TKovaMonitor* monitor = placedMonitor(id)) {
        monitor->setInVideoWall(true);
        cell->address = monitor->address();
        cell->caption = monitor->peer().caption();
        cell->name = monitor->name();
        cell->id = monitor->id();
        cell->screenIndex = monitor->screenIndex();
        if (bar_ != nullptr) {
            bar_->setVideoWallVisible(true);
        }
    } else {
        *cell = VideoWallCell();
    }
    rebuildMonitorChoices();
    model_.notifyViews(kVideoWallChanged);
    notifyMonitors();
}

void VideoWallController::deleteMonitorFromVideowall(const std::string& id)
{
    // An id that is not on the wall changes nothing and notifies nobody.
    if (id.empty() || !model_.containsMonitor(id)) {
        return;
    }
    // The monitor may have left the monitors model already; its cell is cleared all the same. The
    // mark is taken off before the choices are rebuilt, so the monitor is offered again.
    if (TKovaMonitor* monitor = placedMonitor(id)) {
        monitor->setInVideoWall(false);
        notifyMonitors();
    }
    rebuildMonitorChoices();
    model_.clearMonitor(id);
    model_.notifyViews(kVideoWallChanged);
}

void VideoWallController::updateMonitorsModel()
{
    if (monitors_ == nullptr) {
        return;
    }
    // Marks are cleared first and then set from the cells; otherwise a monitor no longer in the
    // grid would keep its mark.
    for (int i = 0; i < monitors_->getMonitorCount(); ++i) {
        if (TKovaMonitor* monitor = monitors_->getMonitor(i)) {
            monitor->setInVideoWall(false);
        }
    }
    for (std::vector<VideoWallCell>& row : model_.rows) {
        for (VideoWallCell& cell : row) {
            // A cell with an id is looked up by that id alone. Without one, screen index, name and
            // address must all agree. The caption is then taken afresh from the monitor.
            TKovaMonitor* found =
                !cell.id.empty() ? placedMonitor(cell.id) : monitors_->findMonitorIf([&](TKovaMonitor* monitor) {
                    return monitor->kind() != ILayoutMonitorView::kLocalScreen &&
                           monitor->screenIndex() == cell.screenIndex && monitor->name() == cell.name &&
                           monitor->address() == cell.address;
                });
            if (found != nullptr) {
                found->setInVideoWall(true);
                cell.caption = found->peer().caption();
            }
        }
    }
    // This reaches the monitors model's views, not the views of the grid.
    notifyMonitors();
}

void VideoWallController::addLayoutToMonitor(int row, int column, const std::string& layoutName)
{
    VideoWallCell* cell = cellAt(row, column);
    TKovaMonitor* monitor = cell != nullptr ? placedMonitor(cell->id) : nullptr;
    if (monitor == nullptr) {
        return;
    }
    // The caption is read after this callback, so a change made by it reaches the cell. The cell
    // pointer is held meanwhile, so the callback must not resize or reload the grid.
    if (onShowLayout) {
        onShowLayout(monitor, layoutName);
    }
    cell->caption = monitor->peer().caption();
    model_.notifyViews(kVideoWallChanged);
}

void VideoWallController::warn(const char* text)
{
    // The English text is also the lookup key, in the context "QObject"; rewording a warning
    // detaches it from its translation.
    const QString translated = QCoreApplication::translate("QObject", text);
    if (showWarning) {
        showWarning(translated);
        return;
    }
    QCustomMessageBox box(QMessageBox::Warning, QString(), translated, QMessageBox::Ok, nullptr,
                          Qt::FramelessWindowHint);
    box.exec();
}

void VideoWallController::requestRemoteControl(int row, int column)
{
    VideoWallCell* cell = cellAt(row, column);
    TKovaMonitor* monitor = cell != nullptr ? placedMonitor(cell->id) : nullptr;
    if (monitor == nullptr) {
        return;
    }
    // A monitor that is not in use cannot be taken over: the attempt ends with the warning.
    if (!monitor->isActive()) {
        warn("Warning: Remote layout for monitor is not active.");
        return;
    }
    if (monitor->kind() == ILayoutMonitorView::kDecoder) {
        warn("Warning: Remote decoder control is not possible.");
        return;
    }
    // Without onDecoderControl this kind goes on to onRemoteControl below.
    if (monitor->kind() == ILayoutMonitorView::kUnsupportedDecoder && onDecoderControl) {
        onDecoderControl(monitor);
        return;
    }
    // A false result is taken to mean that another monitor is already being controlled. With no
    // callback set, nothing happens.
    if (onRemoteControl && !onRemoteControl(monitor)) {
        warn("Warning: Control of another monitor is already active.\nOnly one monitor can be controlled.");
    }
}

void VideoWallController::showVideoWall()
{
    if (!setupMode_ && onBeforeShow) {
        onBeforeShow();
    }
    IVideoWallView::Choices layouts;
    if (layouts_) {
        for (const TLayout* layout : layouts_()) {
            if (layout != nullptr) {
                layouts.emplace_back(layout->id, layout->sectionName);
            }
        }
    }
    view_.setLayoutChoices(layouts);
    rebuildMonitorChoices();
    view_.setCounts(model_.rowCount(), model_.columnCount());
    view_.setLiveSize(liveWidth_, liveHeight_);
    updateMonitorsModel();
    model_.notifyViews(kVideoWallChanged);
    // Blocks until the dialog closes. The callbacks run meanwhile and edit model_ directly, so the
    // edits are already made when this returns.
    const bool accepted = view_.run();
    if (setupMode_) {
        if (accepted) {
            // Acceptance updates the working text only; the saved one waits for commitSettings().
            model_.saveToIni(*working_);
            working_->writeInteger(kVideoWallIniSection, "DlgWidth", view_.currentWidth());
            working_->writeInteger(kVideoWallIniSection, "DlgHeight", view_.currentHeight());
            liveWidth_ = view_.currentWidth();
            liveHeight_ = view_.currentHeight();
            modified_ = true;
            if (onSettingsChanged) {
                onSettingsChanged(true);
            }
        } else {
            // Undoes the edits by going back to the last accepted grid, not the last saved one.
            // Example: accept 3 columns, reopen, change to 2 and cancel, and the grid has 3 again.
            // The marks followed the edits, so they are recomputed too.
            model_.loadFromIni(*working_);
            model_.notifyViews(kVideoWallChanged);
            updateMonitorsModel();
        }
    }
    updateVideoWallButton();
}

void VideoWallController::showInLiveMode()
{
    if (!setupMode_) {
        showVideoWall();
    }
}

void VideoWallController::setSettingsText(const std::string& text)
{
    const std::string plain = vms_common::kova_core::decipherFromPeer(text, "video wall text").value_or("");
    // Both texts start out equal, so a revert before any accepted change gives this same grid. A
    // text that does not decipher counts as an empty one.
    working_->setText(plain);
    saved_->setText(plain);
    liveWidth_ = working_->readInteger(kVideoWallIniSection, "DlgWidth", kDefaultLiveWidth);
    liveHeight_ = working_->readInteger(kVideoWallIniSection, "DlgHeight", kDefaultLiveHeight);
    view_.setLiveSize(liveWidth_, liveHeight_);
    model_.loadFromIni(*working_);
    model_.notifyViews(kVideoWallChanged);
    updateMonitorsModel();
    updateVideoWallButton();
}

// Takes the working text, not model_, so edits not yet accepted in the dialog are left out.
// modified_ stays set until clearModified().
std::string VideoWallController::commitSettings()
{
    const std::string text = working_->getText();
    saved_->setText(text);
    return vms_common::kova_core::encipherForPeer(text, "video wall text");
}

void VideoWallController::revertSettings()
{
    model_.loadFromIni(*saved_);
    working_->setText(saved_->getText());
    model_.notifyViews(kVideoWallChanged);
    // The marks come before the button, which is computed from them.
    updateMonitorsModel();
    updateVideoWallButton();
    modified_ = false;
}

void VideoWallController::setModified()
{
    modified_ = true;
    if (onSettingsChanged) {
        onSettingsChanged(true);
    }
}

// Shows the button as soon as one monitor is marked, and hides it when there is no monitors model.
void VideoWallController::updateVideoWallButton()
{
    if (bar_ == nullptr) {
        return;
    }
    bool any = false;
    if (monitors_ != nullptr) {
        for (int i = 0; i < monitors_->getMonitorCount() && !any; ++i) {
            TKovaMonitor* monitor = monitors_->getMonitor(i);
            any = monitor != nullptr && monitor->isInVideoWall();
        }
    }
    bar_->setVideoWallVisible(any);
}
