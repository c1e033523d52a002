#include "client/plugins/calendar/plugin_calendar_week_view.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include "client/widgets/controls/custom_table_widget.h"
#include "common/base/text/text_conversions.h"

#include "ui_plugin_calendar_week_view.h"

#include <algorithm>

namespace {

constexpr const char* kPcwvSlotPattern = "yyyy-mm-dd hh:nn:ss";

QString pcwvText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The slots' own backgrounds (events, row shades) painted under the item: a style sheet that styles the
// view's items draws their panel without the item's background brush.
class PcwvSlotDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>()) {
            const QBrush brush = background.value<QBrush>();
            if (brush.style() != Qt::NoBrush) {
                painter->fillRect(option.rect, brush);
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// The digits of a "yyyy-mm-dd hh:nn:ss" text as one number: for these fixed-width texts the order of the
// numbers is the order of the texts, so comparing numbers finds the slots that comparing texts finds.
int64_t pcwvKey(const std::string& text)
{
    int64_t key = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            key = key * 10 + (c - '0');
        }
    }
    return key;
}

QColor pcwvRowShade(int row)
{
    return row % 2 == 0 ? QColor(0x33, 0x33, 0x33, 255) : QColor(0x30, 0x30, 0x30, 255);
}

}  // namespace

PluginCalendarWeekView::PluginCalendarWeekView(QWidget* parent)
    : QCustomWidget(parent), form_(new Ui_PluginCalendarWeekView)
{
    form_->setupUi(this);
    connect(this, &QCustomWidget::resized, this, [this](QResizeEvent*) { fitColumns(); });
    connect(this, &QCustomWidget::shown, this, [this](QShowEvent*) {
        fitColumns();
        QScrollBar* bar = form_->tableWidget->verticalScrollBar();
        bar->setValue((bar->maximum() - bar->minimum()) / 2);
    });
    QTableWidget* table = form_->tableWidget;
    table->setItemDelegate(new PcwvSlotDelegate(table));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every free slot wears its row's shade from the start, the shade a slot gets back when an event
    // leaves it, so that freed and never used slots look alike whatever the style's alternating colours.
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            auto* item = new QTableWidgetItem;
            item->setBackground(pcwvRowShade(row));
            table->setItem(row, column, item);
        }
    }
    eventColour_ = QColor(0xC2, 0xCD, 0x23, 255);
    const size_t cells = static_cast<size_t>(table->rowCount()) * static_cast<size_t>(table->columnCount());
    slotStarts_.assign(cells, std::string());
    slotStartKeys_.assign(cells, 0);
    slotEndKeys_.assign(cells, 0);
}

PluginCalendarWeekView::~PluginCalendarWeekView()
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    delete form_;
}

void PluginCalendarWeekView::setModel(PluginCalendarWeekModel* model)
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    model_ = model;
    if (model_ != nullptr) {
        model_->addView(this);
        update(model_);
    }
}

void PluginCalendarWeekView::update(const GenericModel*)
{
    if (model_ == nullptr || *model_ == cache_) {
        return;
    }
    const PluginCalendarWeekModel& model = *model_;
    QTableWidget* table = form_->tableWidget;
    if (model.columnLabels != cache_.columnLabels && model.columnLabels.size() == 7) {
        QStringList labels;
        for (const std::string& label : model.columnLabels) {
            labels << pcwvText(label);
        }
        headings_ = labels;
        table->setHorizontalHeaderLabels(labels);
        fitHeadings();
    }
    if (model.rowLabels != cache_.rowLabels && (model.rowLabels.size() == 48 || model.rowLabels.size() == 24)) {
        QStringList labels;
        for (const std::string& label : model.rowLabels) {
            labels << pcwvText(label);
            if (model.rowLabels.size() == 24) {
                // The hour labels sit on the full-hour rows.
                labels << QStringLiteral(" ");
            }
        }
        table->setVerticalHeaderLabels(labels);
    }
    if (model.dates != cache_.dates) {
        writeSlotTimes(model.dates);
    }
    if (model.events != cache_.events) {
        drawEvents(model.events);
    }
    cache_ = model;
}

void PluginCalendarWeekView::writeSlotTimes(const std::vector<kova::TDateTime>& dates)
{
    QTableWidget* table = form_->tableWidget;
    if (dates.size() != static_cast<size_t>(table->columnCount())) {
        return;
    }
    for (int column = 0; column < table->columnCount(); ++column) {
        const kova::TDateTime& date = dates[static_cast<size_t>(column)];
        for (int row = 0; row < table->rowCount(); ++row) {
            kova::TDateTime start;
            start.encodeDateTime(static_cast<uint16_t>(date.year()), static_cast<uint16_t>(date.month()),
                                 static_cast<uint16_t>(date.day()), static_cast<uint16_t>(row / 2),
                                 static_cast<uint16_t>(row % 2 == 1 ? 30 : 0), 0, 0);
            const size_t cell = static_cast<size_t>(column) * static_cast<size_t>(kRows) + static_cast<size_t>(row);
            slotStarts_[cell] = start.format(kPcwvSlotPattern);
            slotStartKeys_[cell] = pcwvKey(slotStarts_[cell]);
            slotEndKeys_[cell] = pcwvKey(start.plusMinutes(30).format(kPcwvSlotPattern));
            table->item(row, column)->setData(Qt::UserRole, pcwvText(slotStarts_[cell]));
        }
    }
}

void PluginCalendarWeekView::drawEvents(const std::vector<PluginCalendarWeekEvent>& events)
{
    QTableWidget* table = form_->tableWidget;
    const int columns = table->columnCount();
    const int rows = table->rowCount();
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            QTableWidgetItem* item = table->item(row, column);
            if (!item->text().isEmpty()) {
                item->setText(QString());
            }
            if (!item->toolTip().isEmpty()) {
                item->setToolTip(QString());
                item->setData(kKeyRole, QVariant());
            }
            if (item->background().color() == eventColour_) {
                item->setBackground(pcwvRowShade(row));
            }
        }
    }
    for (const PluginCalendarWeekEvent& event : events) {
        const int64_t start = pcwvKey(event.start.format(kPcwvSlotPattern));
        const int64_t end = pcwvKey(event.end.format(kPcwvSlotPattern));
        bool first = true;
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                const size_t cell = static_cast<size_t>(column) * static_cast<size_t>(kRows) + static_cast<size_t>(row);
                if (slotStarts_[cell].empty()) {
                    continue;  // no week written yet
                }
                const int64_t slot = slotStartKeys_[cell];
                const bool covered = (start <= slot && slot < end) || (slot <= start && start < slotEndKeys_[cell]);
                if (!covered) {
                    continue;
                }
                QTableWidgetItem* item = table->item(row, column);
                if (first) {
                    first = false;
                    item->setText(pcwvText(event.summary));
                    item->setTextAlignment(Qt::AlignCenter);
                    item->setForeground(Qt::black);
                    QFont font = item->font();
                    font.setWeight(75);
                    item->setFont(font);
                }
                item->setBackground(eventColour_);
                item->setToolTip(QString::number(event.id));
                item->setData(kKeyRole, event.key);
            }
        }
    }
}

void PluginCalendarWeekView::clearSelection()
{
    form_->tableWidget->clearSelection();
}

QTableWidgetItem* PluginCalendarWeekView::selectedEdge(bool lowest) const
{
    QTableWidgetItem* edge = nullptr;
    for (QTableWidgetItem* item : form_->tableWidget->selectedItems()) {
        if (edge == nullptr || (lowest ? item->row() > edge->row() : item->row() < edge->row())) {
            edge = item;
        }
    }
    return edge;
}

kova::TDateTime PluginCalendarWeekView::selectionStart() const
{
    QTableWidgetItem* item = selectedEdge(false);
    if (item == nullptr) {
        return 0;
    }
    return kova::TDateTime(item->data(Qt::UserRole).toString().toStdString());
}

kova::TDateTime PluginCalendarWeekView::selectionEnd() const
{
    QTableWidgetItem* item = selectedEdge(true);
    if (item == nullptr) {
        return 0;
    }
    return kova::TDateTime(item->data(Qt::UserRole).toString().toStdString()).plusMinutes(30);
}

void PluginCalendarWeekView::fitColumns()
{
    QTableWidget* table = form_->tableWidget;
    QHeaderView* header = table->horizontalHeader();
    if (header->count() == 0) {
        return;
    }
    const int width = table->viewport()->width() / header->count();
    for (int column = 0; column < header->count(); ++column) {
        header->resizeSection(column, width);
    }
    fitHeadings();
}

void PluginCalendarWeekView::fitHeadings()
{
    QTableWidget* table = form_->tableWidget;
    QHeaderView* header = table->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    const auto fits = [&](const QString& text, int width) {
        for (const QString& line : text.split('\n')) {
            if (metrics.horizontalAdvance(line) + margin > width) {
                return false;
            }
        }
        return true;
    };
    // One form for the whole week, the first in which every heading fits: "Monday 28 December" on one line,
    // then on two, then with the names cut to three letters ("Mon" / "28 Dec"). Chosen per column, a week
    // would read "Thu 31 Dec" beside "Friday 1 January".
    const auto twoLines = [](const QString& full, bool shortNames) {
        QStringList words = full.split(' ', Qt::SkipEmptyParts);
        QString weekday = words.isEmpty() ? QString() : words.takeFirst();
        if (shortNames) {
            weekday = weekday.left(3);
            for (QString& word : words) {
                if (word.size() > 3 && !word.at(0).isDigit()) {
                    word.truncate(3);
                }
            }
        }
        return weekday + '\n' + words.join(' ');
    };
    const int columns = std::min(static_cast<int>(headings_.size()), table->columnCount());
    int form = 0;
    for (; form < 2; ++form) {
        bool all = true;
        for (int column = 0; column < columns && all; ++column) {
            const QString& full = headings_[column];
            all = fits(form == 0 ? full : twoLines(full, false), header->sectionSize(column));
        }
        if (all) {
            break;
        }
    }
    int lines = 1;
    for (int column = 0; column < columns; ++column) {
        QTableWidgetItem* item = table->horizontalHeaderItem(column);
        if (item == nullptr) {
            continue;
        }
        const QString& full = headings_[column];
        const QString shown = form == 0 ? full : twoLines(full, form == 2);
        if (item->text() != shown) {
            item->setText(shown);
        }
        item->setToolTip(full);
        lines = std::max(lines, static_cast<int>(shown.count('\n')) + 1);
    }
    // The header grows to the lines shown; the table then lays out its viewport below it.
    const int height = lines * metrics.height() + margin;
    if (header->minimumHeight() != height) {
        header->setMinimumHeight(height);
        QMetaObject::invokeMethod(table, "updateGeometries");
    }
}

void PluginCalendarWeekView::on_tableWidget_mouseRelease(QMouseEvent*)
{
    if (form_->tableWidget->selectedItems().size() > 1 && newEventHandler) {
        newEventHandler();
    }
}

void PluginCalendarWeekView::on_tableWidget_itemSelectionChanged()
{
    const QList<QTableWidgetItem*> selected = form_->tableWidget->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const int column = selected.front()->column();
    for (QTableWidgetItem* item : selected) {
        if (item->background().color() == eventColour_ || item->column() != column) {
            item->setSelected(false);
        }
    }
}

void PluginCalendarWeekView::on_tableWidget_cellDoubleClicked(int row, int column)
{
    QTableWidgetItem* item = form_->tableWidget->item(row, column);
    if (item == nullptr) {
        return;
    }
    if (item->background().color() == eventColour_ && !item->toolTip().isEmpty()) {
        const int id = kova::strToIntDef(item->toolTip().toStdString(), 0);
        const QVariant key = item->data(kKeyRole);
        if (openEventHandler) {
            openEventHandler(id, key.isValid() ? key.toInt() : -1, item->text().toUtf8().toStdString());
        }
        return;
    }
    if (newEventHandler) {
        newEventHandler();
    }
}
