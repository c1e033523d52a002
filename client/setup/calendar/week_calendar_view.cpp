/*
 * Shows a week as a table of seven days by 96 quarter hours and lets the mouse paint profiles into
 * it. The model holds the truth: its notifications, and most actions here, lead to refresh, which
 * rewrites the profile list, the colours and the cell text. A left-button stroke is collected as a
 * table selection and written to the model on release, while a right click picks the profile of
 * the cell under it. Handlers set from outside learn of the operator's changes. The cells must
 * exist before the first refresh, and the model must outlive the view or be replaced by null
 * first.
 */
#include "client/setup/calendar/week_calendar_view.h"

#include "client/views/calendar/calendar_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"

#include "ui_calendar_view.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>

#include <cmath>
#include <set>
#include <utility>

using vms_common::kova_core::TProfile;

namespace {

// Indexed by table row, so row 0 is Monday. The English names are translation keys that cellText
// looks up on each use.
constexpr const char* kCalendarDays[WeekCalendarView::kDays] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                                "Friday", "Saturday", "Sunday"};

QString calendarText(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// Pads with a zero to two digits: 7 becomes "07" and 45 stays "45".
QString calendarTwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The sizes of `count` sections filling `total` pixels: each the whole part of total / count, one more where
// the running fractional part passes a whole pixel, so that they add up to the total exactly.
std::vector<int> calendarSections(int total, int count)
{
    std::vector<int> sizes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each size is the difference of two rounded-down running sums. For 100 pixels in 7
        // sections the sums are 14, 28, 42, 57, 71, 85 and 100, which gives 14, 14, 14, 15, 14, 14
        // and 15. The 64-bit products cannot overflow for int arguments. With fewer pixels than
        // sections some sizes are 0.
        sizes[static_cast<size_t>(i)] =
            static_cast<int>((static_cast<int64_t>(i) + 1) * total / count - static_cast<int64_t>(i) * total / count);
    }
    return sizes;
}

// Paints a cell with its item's background (the tinted profile colour), and a selected cell with the
// selection colour while a stroke is drawn. The style does not draw it: an application style sheet with an
// item rule of its own (the program's has one for every item view) paints the rule instead of the item's
// background, which left every cell in the frame's colour.
class WeekCalendarCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (option.state.testFlag(QStyle::State_Selected)) {
            // The active colour group is named outright, so the stroke looks the same although the
            // table never takes the focus.
            painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
            return;
        }
        const QVariant background = index.data(Qt::BackgroundRole);
        // An item without a brush is left unpainted, and the table's own background shows.
        if (background.canConvert<QBrush>()) {
            painter->fillRect(option.rect, background.value<QBrush>());
        }
    }
};

}  // namespace

WeekCalendarView::WeekCalendarView(QWidget* parent, CalendarModel* model)
    : QCustomWidget(parent), form_(std::make_unique<Ui_CalendarView>())
{
    form_->setupUi(this);
    // An invalid colour stands for a cancelled dialog; the caller tests for it.
    chooseColor = [this](const QColor& current) {
        QColorDialog dialog(current, this);
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
    };
    QCustomTableWidget* table = form_->tableWidget;
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    // A quarter hour may be narrower than the header's usual least width (twice the scale on a full HD screen):
    // the 96 columns always span the page, under the hour labels that spread over it.
    table->horizontalHeader()->setMinimumSectionSize(1);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setStretchLastSection(true);
    // Dragging selects cells without a modifier key, and that selection is the stroke that
    // paintWithMouse consumes.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    // setItemDelegate does not take ownership, so the table is also made the delegate's parent.
    table->setItemDelegate(new WeekCalendarCellDelegate(table));
    // Sizing and painting both rely on the rows, columns and items made here, so this precedes
    // sizeGrid and setCalendarModel.
    createCells();
    // The grid's rows and columns follow the size its frame gets from the layout.
    connect(form_->pbCalendar, &QCustomWidget::resized, this, [this](QResizeEvent*) { sizeGrid(); });
    sizeGrid();
    setCalendarModel(model);
}

WeekCalendarView::~WeekCalendarView()
{
    if (model_ != nullptr) {
        // Otherwise the model would go on notifying a destroyed view.
        model_->removeView(this);
    }
}

void WeekCalendarView::createCells()
{
    QCustomTableWidget* table = form_->tableWidget;
    // One style sheet on the table for its 672 overlays, found by their names: a sheet of each overlay's
    // own would be parsed, and would restyle its widget, once per cell.
    table->setStyleSheet(
        QStringLiteral("QWidget#weekCell { background: transparent; }\n"
                       "QWidget#weekHourCell { background: transparent; border-left: 1px solid black; }"));
    table->setRowCount(kDays);
    table->setColumnCount(kSlots);
    const QString cellName = QStringLiteral("weekCell");
    const QString hourCellName = QStringLiteral("weekHourCell");
    for (int row = 0; row < kDays; ++row) {
        for (int column = 0; column < kSlots; ++column) {
            // The table takes ownership of the item, and below of the overlay widget, so neither
            // is deleted by hand.
            table->setItem(row, column, new QTableWidgetItem());
            auto* overlay = new QWidget();
            // Lets mouse events pass through the overlay to the table, which needs them for
            // selecting, pointing and picking.
            overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
            overlay->setAutoFillBackground(false);
            // Every full hour but midnight gets its line.
            const bool hourLine = column % 4 == 0 && column != 0;
            overlay->setObjectName(hourLine ? hourCellName : cellName);
            table->setCellWidget(row, column, overlay);
        }
    }
}

void WeekCalendarView::setCalendarModel(CalendarModel* model)
{
    // Leaving the old model first keeps the view registered once, even when the same model is set
    // again. After a change to null the refresh below returns at once, and the view keeps what it
    // last showed.
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    model_ = model;
    if (model_ != nullptr) {
        model_->addView(this);
    }
    refresh();
}

void WeekCalendarView::showCalendar(bool shown)
{
    // The qualified call goes straight to QWidget and passes by any override of setVisible.
    QWidget::setVisible(shown);
    refresh();
}

void WeekCalendarView::hideCalendar()
{
    QWidget::setVisible(false);
}

void WeekCalendarView::setServerConnected(bool connected)
{
    // Without a selection mode no stroke can form, so paintWithMouse finds no cells in a read-only
    // calendar.
    form_->tableWidget->setSelectionMode(readOnly_ ? QAbstractItemView::NoSelection
                                                   : QAbstractItemView::MultiSelection);
    // A read-only calendar stays enabled while connected, so that its cells can still be pointed
    // at; just the settings and the buttons are off.
    if (readOnly_ && connected) {
        setEnabled(true);
        form_->frCalendarSettings->setEnabled(false);
        form_->frCalendarButtons->setEnabled(false);
    } else {
        setEnabled(connected);
        form_->frCalendarSettings->setEnabled(connected);
        form_->frCalendarButtons->setEnabled(connected);
    }
}

void WeekCalendarView::setReadOnly(bool value)
{
    QCustomWidget::setReadOnly(value);
    // Only remembers the flag here. The selection mode and the frames follow at the next
    // setServerConnected, which a refresh also calls when the model has profiles.
    readOnly_ = value;
}

void WeekCalendarView::setGridShown(bool shown)
{
    // Holds until the next refresh with a model, where fillSettings decides the visibility anew
    // from the number of profiles.
    form_->frCalendar->setVisible(shown);
    form_->frCalendarButtons->setVisible(shown);
}

void WeekCalendarView::setGridEnabled(bool enabled)
{
    form_->frCalendar->setEnabled(enabled);
    form_->frCalendarButtons->setEnabled(enabled && !readOnly_);
}

void WeekCalendarView::update(const GenericModel* /*model*/)
{
    refresh();
}

void WeekCalendarView::refresh()
{
    // A notification that arrives while the widgets are being written is dropped; the flag keeps
    // refresh from running inside itself.
    if (model_ == nullptr || updating_) {
        return;
    }
    updating_ = true;
    const int32_t current = model_->currentProfile;
    // setChecked does not emit clicked, so showing the model's state does not count as a change by
    // the operator.
    form_->cxCalendarEnabled->setChecked(model_->enabled);
    fillSettings(current);
    // Has to follow fillSettings, which empties and refills the combo and so loses its current
    // row.
    form_->cbProfiles->setCurrentIndex(model_->indexOfProfile(current));
    form_->paProfileColor->setStyleSheet(QStringLiteral("background-color: ") +
                                         colorFromBgr(static_cast<unsigned>(model_->profileColor(current))).name() +
                                         QStringLiteral(";"));
    // Comes after fillSettings, which may just have shown or hidden the frame that determines the
    // size.
    sizeGrid();
    paintCells(current);
    // The cell last pointed at names the profile it holds now (after a stroke, or a week the server sent).
    if (hoveredRow_ >= 0) {
        form_->laTimeString->setText(cellText(hoveredRow_, hoveredColumn_));
    }
    updating_ = false;
}

void WeekCalendarView::fillSettings(int32_t current)
{
    form_->cbProfiles->clear();
    int count = 0;
    if (model_->profiles) {
        // Runs before the frames are set further down, since it enables the buttons' frame, which
        // the profile count or the read-only flag may then turn off again.
        setServerConnected(true);
        const vms_common::kova_core::TProfileList& list = *model_->profiles;
        // The read lock is held for the whole walk, because the profile pointers and the name
        // references are used until the last entry is added.
        kova::TReadLocker reader(*list.lock);
        count = list.Count();
        for (const TProfile* profile : list) {
            if (profile == nullptr) {
                continue;
            }
            const std::string& name = profile->name();
            form_->cbProfiles->addItem(kova::sameText(name, "Default Profile")
                                           ? calendarText("Settings", "Default Profile")
                                           : QString::fromStdString(name));
            if (firstProfileSeen_ == 0) {
                firstProfileSeen_ = profile->id();
            }
        }
    }
    // One profile leaves nothing to paint with: the grid and its buttons go away.
    const bool grid = count >= 2;
    form_->frCalendar->setVisible(grid);
    form_->frCalendar->setEnabled(grid);
    form_->frCalendarButtons->setVisible(grid);
    form_->frCalendarButtons->setEnabled(grid && !readOnly_);
    form_->btClearProfile->setEnabled(grid && current != 1);
}

void WeekCalendarView::sizeGrid()
{
    QCustomTableWidget* table = form_->tableWidget;
    // The table first takes the frame's size, so the row heights computed from it add up to the
    // frame's height.
    table->resize(form_->pbCalendar->size());
    const std::vector<int> heights = calendarSections(table->height(), kDays);
    for (int row = 0; row < kDays; ++row) {
        table->setRowHeight(row, heights[static_cast<size_t>(row)]);
    }
    const std::vector<int> widths = calendarSections(form_->pbCalendar->width(), kSlots);
    for (int column = 0; column < kSlots; ++column) {
        table->setColumnWidth(column, widths[static_cast<size_t>(column)]);
    }
}

void WeekCalendarView::paintCells(int32_t current)
{
    // The frame's window colour is what the profile colours are blended into.
    const QColor base = form_->pbCalendar->palette().color(QPalette::Current, QPalette::Window);
    QCustomTableWidget* table = form_->tableWidget;
    for (int row = 0; row < kDays; ++row) {
        for (int column = 0; column < kSlots; ++column) {
            const QColor colour = colorFromBgr(static_cast<unsigned>(model_->colorAt(row, column)));
            const bool even = row % 2 == 0;
            // The weight of the profile colour in the blend: 1.0 or 0.8 for cells of the current
            // profile, 0.4 or 0.6 for the others, so the current one stands out and neighbouring
            // rows differ. In an even row, with background 200 and profile 100 in one channel, a
            // current cell gets 100 and another 160; in an odd row the other cell gets 140.
            const double x = model_->getValue(row, column) == current ? (even ? 1.0 : 0.8) : (even ? 0.4 : 0.6);
            const auto mix = [x](int background, int profile) {
                return static_cast<int>(background * (1 - x) + profile * x);
            };
            if (QTableWidgetItem* item = table->item(row, column)) {
                item->setBackground(QColor(mix(base.red(), colour.red()), mix(base.green(), colour.green()),
                                           mix(base.blue(), colour.blue())));
            }
        }
    }
}

QString WeekCalendarView::cellText(int row, int column) const
{
    // Covers the -1 that marks no hovered cell, and a model whose profiles have not been set.
    if (model_ == nullptr || !model_->profiles || row < 0 || row >= kDays || column < 0 || column >= kSlots) {
        return QString();
    }
    const QString day = calendarText("CalendarView", kCalendarDays[row]);
    std::string name;
    // A cell without a profile keeps an empty name, and its day and time are still shown.
    if (const std::optional<CalendarProfile> profile = model_->profileAt(row, column)) {
        name = profile->name;
    }
    const QString shown =
        name == "Default Profile" ? calendarText("CalendarView", "Default profile") : QString::fromStdString(name);
    // Row 1, column 37 gives Tuesday, 09:15: 37 / 4 is hour 9, and the remainder 1 times 15 is the
    // minute.
    return day + QStringLiteral(", ") + calendarTwoDigits(column / 4) + QStringLiteral(":") +
           calendarTwoDigits((column % 4) * 15) + QStringLiteral(", ") + calendarText("CalendarView", "Profile") +
           QStringLiteral(": ") + shown;
}

void WeekCalendarView::on_tableWidget_mouseMove(QMouseEvent* event)
{
    if (model_ == nullptr || event == nullptr) {
        return;
    }
    const QPoint position = event->localPos().toPoint();
    QCustomTableWidget* table = form_->tableWidget;
    const QModelIndex cell = table->indexAt(position);
    // The cell is remembered so that refresh can renew its text without another mouse move; -1
    // means the mouse is off the cells.
    hoveredRow_ = cell.isValid() ? cell.row() : -1;
    hoveredColumn_ = cell.isValid() ? cell.column() : -1;
    form_->laTimeString->setText(cell.isValid() ? cellText(cell.row(), cell.column()) : QString());
}

void WeekCalendarView::on_tableWidget_mouseRelease(QMouseEvent* event)
{
    if (model_ == nullptr || event == nullptr) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        paintWithMouse();
    } else if (event->button() == Qt::RightButton) {
        pickProfileAt(event->localPos().toPoint());
    }
}

void WeekCalendarView::paintWithMouse()
{
    QCustomTableWidget* table = form_->tableWidget;
    // The indexes are copied before the selection is cleared. It is cleared even if nothing gets
    // painted, since the delegate would otherwise keep showing the stroke's colour.
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    table->clearSelection();
    const int32_t current = model_->currentProfile;
    bool painted = false;
    for (const QModelIndex& cell : selected) {
        // Cells that already hold the current profile are skipped, so a stroke over nothing else
        // neither calls the handler nor repaints.
        if (model_->getValue(cell.row(), cell.column()) != current) {
            model_->setValue(cell.row(), cell.column(), current);
            painted = true;
        }
    }
    if (!painted) {
        return;
    }
    if (changed) {
        changed();
    }
    refresh();
}

void WeekCalendarView::pickProfileAt(const QPoint& position)
{
    QCustomTableWidget* table = form_->tableWidget;
    const QModelIndex cell = table->indexAt(position);
    // Drops any selected cells, so that the next left release does not paint them along with its
    // own stroke.
    table->clearSelection();
    if (!cell.isValid()) {
        return;
    }
    // Takes the same path as a choice in the combo box, so the model and the handler are served
    // alike.
    on_cbProfiles_activated(model_->indexOfProfile(model_->getValue(cell.row(), cell.column())));
}

void WeekCalendarView::on_cbProfiles_activated(int index)
{
    if (model_ == nullptr) {
        return;
    }
    // The model is switched before the handler runs, so the handler reads the new profile. Picking
    // the current profile again calls the handler as well.
    model_->setCurrentProfile(model_->profileIdAt(index));
    if (profileChanged) {
        profileChanged();
    }
}

void WeekCalendarView::on_cxCalendarEnabled_clicked()
{
    if (model_ == nullptr) {
        return;
    }
    const bool checked = form_->cxCalendarEnabled->isChecked();
    // A click that leaves the box as the model already has it is no change and calls no handler.
    if (checked == model_->enabled) {
        return;
    }
    model_->setEnabled(checked);
    if (enabledChanged) {
        enabledChanged();
        if (changed) {
            changed();
        }
    }
}

void WeekCalendarView::on_paProfileColor_clicked()
{
    if (model_ == nullptr || !chooseColor) {
        return;
    }
    const int32_t current = model_->currentProfile;
    const QColor chosen = chooseColor(colorFromBgr(static_cast<unsigned>(model_->profileColor(current))));
    if (!chosen.isValid()) {
        return;
    }
    // Packs the colour with red in the lowest byte, the order colorFromBgr reads. Red 255, green
    // 128, blue 0 gives 255 + 128 * 256 = 33023.
    const int colour = chosen.red() + chosen.green() * 256 + chosen.blue() * 65536;
    // Without a handler the colour is not put into the model either, so the model does not show a
    // colour nobody was told about.
    if (colour != model_->profileColor(current) && colorChanged) {
        model_->setProfileColor(colour);
        colorChanged(current, colour);
    }
}

void WeekCalendarView::on_btClearProfile_clicked()
{
    if (model_ == nullptr) {
        return;
    }
    // The view clears nothing itself: the handler does the work, and the refresh after it shows
    // the result.
    if (clearProfileRequested) {
        clearProfileRequested();
    }
    refresh();
}

void WeekCalendarView::on_btClearCalendar_clicked()
{
    if (model_ == nullptr) {
        return;
    }
    if (clearAllRequested) {
        clearAllRequested();
    }
    refresh();
}

void WeekCalendarView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// The calendar page's seam

void WeekCalendarView::show()
{
    showCalendar(true);
}

void WeekCalendarView::hide()
{
    hideCalendar();
}

void WeekCalendarView::redraw()
{
    refresh();
}

// Each setter of this group replaces the handler set before. An empty function switches the
// notification off, as the callers test it before the call.
void WeekCalendarView::setProfileColorChanged(std::function<void(int profileNumber, int32_t color)> handler)
{
    colorChanged = std::move(handler);
}

void WeekCalendarView::setProfileChosen(std::function<void()> handler)
{
    profileChanged = std::move(handler);
}

void WeekCalendarView::setEnabledToggled(std::function<void()> handler)
{
    enabledChanged = std::move(handler);
}

void WeekCalendarView::setClearProfileRequested(std::function<void()> handler)
{
    clearProfileRequested = std::move(handler);
}

void WeekCalendarView::setClearCalendarRequested(std::function<void()> handler)
{
    clearAllRequested = std::move(handler);
}

// This handler runs once after a stroke that changed at least one cell, not once per cell.
void WeekCalendarView::setCalendarChanged(std::function<void()> handler)
{
    changed = std::move(handler);
}
