/*
 * Fills a table with one row of figures per device and a closing "Overall" row. fillStatistics
 * sorts the records by name, rebuilds the rows when their number changed, and hands each record to
 * setRow, which converts the units and writes text and number together through setCell. The
 * numbers go into values_, a grid that mirrors the table's rows and columns; columnSum reads it
 * for the last row, so the device rows have to be set first. initialize must run before filling,
 * because buildHeader decides which columns exist and setCell drops values for absent ones.
 */
#include "client/admin/statistics_page.h"

#include "client/admin/admin_callbacks.h"
#include "common/base/text/text_conversions.h"
#include "common/model/analytics/statistics/process_statistics.h"

#include "ui_statistics_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidgetItem>

#include <algorithm>
#include <cfloat>
#include <cmath>

using vms_common::kova_core::TProcessStatistics;

namespace {

// One entry of the full column list: the column's identity and its width in pixels. Its place in
// the table depends on which optional columns are shown.
struct StatisticsHeader {
    TfoStatistics::Column column;
    int width;
};

// The header text of a column: words translated in the page's context, units as they are.
QString statisticsHeaderText(TfoStatistics::Column column)
{
    const auto tr = [](const char* text) { return TfoStatistics::tr(text); };
    // The empty first lines are layout: a group word such as "Network" stands on line one over
    // "Input", and "Output" starts with a blank line so that both names and both units sit at the
    // same height.
    switch (column) {
    case TfoStatistics::DeviceName:
        return QStringLiteral("%1\n%2").arg(tr("Device"), tr("Name"));
    case TfoStatistics::AvgFrameSize:
        return QStringLiteral("\n%1\n%2").arg(tr("Avg. Frame Size"), QStringLiteral("(kB)"));
    case TfoStatistics::LiveFramerate:
        return QStringLiteral("\n%1\n%2").arg(tr("Avg. Live"), tr("Framerate"));
    case TfoStatistics::ProgFrameSize:
        return QStringLiteral("\n%1\n%2").arg(tr("Prog. Frame Size"), QStringLiteral("(kB)"));
    case TfoStatistics::StoreFramerate:
        return QStringLiteral("\n%1\n").arg(tr("Store. Framerate"));
    case TfoStatistics::FirstImage:
        return QStringLiteral("%1\n%2").arg(tr("Hard Disk"), tr("First image"));
    case TfoStatistics::TotalTime:
        return QStringLiteral("\n%1").arg(tr("Total time"));
    case TfoStatistics::LiveVsStore:
        return QStringLiteral("\n%1\n%2").arg(tr("Live vs. Store"), QStringLiteral("(%)"));
    case TfoStatistics::Motion:
        return QStringLiteral("\n%1\n%2").arg(tr("Motion"), QStringLiteral("(%)"));
    case TfoStatistics::DiskUse:
        return QStringLiteral("\n%1\n%2").arg(tr("Disk use"), QStringLiteral("(GB)"));
    case TfoStatistics::StoreBandwidth:
        return QStringLiteral("\n%1\n%2").arg(tr("Store bandwidth"), QStringLiteral("(Mb/s)"));
    case TfoStatistics::NetworkInput:
        return QStringLiteral("%1\n%2\n%3").arg(tr("Network"), tr("Input"), QStringLiteral("(Mb/s)"));
    case TfoStatistics::NetworkOutput:
        return QStringLiteral("\n%1\n%2").arg(tr("Output"), QStringLiteral("(Mb/s)"));
    case TfoStatistics::PacketLoss:
        return QStringLiteral("\n%1\n%2").arg(tr("Packet loss"), QStringLiteral("(5min)"));
    }
    // Reached only by a value outside the listed columns; the header is then empty.
    return {};
}

// One decimal, locale-free and without a fixed-size buffer (1e300 is 300 digits).
QString statisticsOneDecimal(double value)
{
    return QString::asprintf("%.01f", value);
}

// The figures the page shows, from the record as the recording-server link fills it.
struct StatisticsFigures {
    double liveFramerate = 0;
    double storeFramerate = 0;
    double frameSize = 0;
    double liveVsStore = 0;
    double diskBytes = 0;
    // The three rates are bytes per second; setRow turns them into megabits per second.
    double storeByteRate = 0;
    double inputByteRate = 0;
    double outputByteRate = 0;
    int packetLoss = 0;
};

StatisticsFigures statisticsFiguresOf(const TProcessStatistics& record)
{
    StatisticsFigures figures;
    // The record is const, so the entry is looked up with find; a record without key 0 counts as a
    // live frame rate of 0.
    const auto live = record.keyAverages.find(0);
    figures.liveFramerate = live != record.keyAverages.end() ? live->second.lastAverage() : 0.0;
    figures.storeFramerate = record.storedFrameAverage.lastAverage();
    figures.frameSize = record.liveByteAverage.lastAverage();
    figures.liveVsStore = record.livePercentage;
    figures.diskBytes = static_cast<double>(record.diskUsed);
    figures.storeByteRate = record.storeDataAverage.lastAverage();
    figures.inputByteRate = record.inputDataAverage.lastAverage();
    figures.outputByteRate = record.outputDataAverage.lastAverage();
    figures.packetLoss = record.packetLoss.total();
    return figures;
}

}  // namespace

QString statisticsSpanText(double days)
{
    int64_t whole = 0;
    int64_t hours = 0;
    int64_t minutes = 0;
    // Zero, negative and NaN spans all fail this test and print as "0h00m".
    if (days > 0) {
        // Whole minutes of the span (the nanosecond nudge keeps 3h05m from printing as 3h04m), capped so a
        // far-off time cannot overflow.
        const double span = std::min(days, 1.0e12);
        // A day has 1440 minutes: 1.5 days give 2160, which splits into 1 day, 720 / 60 = 12 hours
        // and 0 minutes, printed as "1d12h00m". At the cap the product is 1.44e15, well inside 64
        // bits.
        const auto total = static_cast<int64_t>(std::floor(span * 1440.0 + 1.0e-6));
        whole = total / 1440;
        hours = (total % 1440) / 60;
        minutes = total % 60;
    }
    // Spans under a day leave out the day part: 185 minutes print as "3h05m". The precision in the
    // format pads the minutes to two digits.
    if (whole < 1) {
        return QString::asprintf("%dh%.02dm", static_cast<int>(hours), static_cast<int>(minutes));
    }
    return QString::asprintf("%lldd%dh%.02dm", static_cast<long long>(whole), static_cast<int>(hours),
                             static_cast<int>(minutes));
}

TfoStatistics::TfoStatistics(QWidget* parent) : QCustomWidget(parent), form_(std::make_unique<Ui::foStatistics>())
{
    form_->setupUi(this);
}

TfoStatistics::~TfoStatistics() = default;

void TfoStatistics::initialize()
{
    form_->twStatistics->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    form_->twStatistics->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 10px }"));
    buildHeader();
    setTableVisible(false);
}

void TfoStatistics::buildHeader()
{
    // The order here is the order from left to right. DeviceName has to stay first and always
    // present, because setRow stores the device id in the item of column 0 and the selection
    // handler reads it there.
    static const StatisticsHeader kHeaders[] = {
        {DeviceName, 180},     {AvgFrameSize, 110}, {LiveFramerate, 110}, {ProgFrameSize, 110}, {StoreFramerate, 130},
        {FirstImage, 165},     {TotalTime, 90},     {LiveVsStore, 90},    {Motion, 90},         {DiskUse, 90},
        {StoreBandwidth, 110}, {NetworkInput, 90},  {NetworkOutput, 90},  {PacketLoss, 90},
    };
    // Columns without a switch of their own are always present. A column made optional here must
    // also move from the fixed 9 to the sum in the column count below.
    const auto present = [this](Column column) {
        switch (column) {
        case AvgFrameSize:
            return showAvgFrameSize;
        case LiveFramerate:
            return showLiveFramerate;
        case ProgFrameSize:
            return showProgFrameSize;
        case StoreFramerate:
            return showStoreFramerate;
        case Motion:
            return showMotion;
        default:
            return true;
        }
    };
    columns_.clear();
    QTableWidget* table = form_->twStatistics;
    // Nine of the fourteen columns are fixed and five are optional. With two of the switches on,
    // the table gets 11 columns, the same number the loop below puts into columns_.
    table->setColumnCount(9 + int(showAvgFrameSize) + int(showLiveFramerate) + int(showProgFrameSize) +
                          int(showStoreFramerate) + int(showMotion));
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    for (const StatisticsHeader& header : kHeaders) {
        if (!present(header.column)) {
            continue;
        }
        // The table index is the number of columns accepted so far, so a hidden column leaves no
        // gap and the later ones move left.
        const int index = static_cast<int>(columns_.size());
        table->setHorizontalHeaderItem(index, new QTableWidgetItem(statisticsHeaderText(header.column)));
        table->setColumnWidth(index, header.width);
        columns_.push_back(header.column);
    }
    // Existing rows of numbers are fitted to the new column count and zeroed, since their old
    // indexes may now belong to other columns. They fill again when the rows are next set.
    for (std::vector<double>& row : values_) {
        row.assign(columns_.size(), 0.0);
    }
}

int TfoStatistics::tableColumn(Column column) const
{
    // Translates a column's identity into its present table index; -1 means that the column is not
    // shown, which setCell and columnSum both accept.
    const auto found = std::find(columns_.begin(), columns_.end(), column);
    return found == columns_.end() ? -1 : static_cast<int>(found - columns_.begin());
}

void TfoStatistics::setTableVisible(bool visible)
{
    form_->twStatistics->setVisible(visible);
    form_->noStatistics->setVisible(!visible);
}

void TfoStatistics::clearRows()
{
    form_->twStatistics->setRowCount(0);
    // The numbers go together with the rows; values left behind would still be counted by
    // columnSum.
    values_.clear();
}

int TfoStatistics::rowCount() const
{
    return form_->twStatistics->rowCount();
}

int TfoStatistics::appendRow()
{
    QTableWidget* table = form_->twStatistics;
    const int row = table->rowCount();
    table->insertRow(row);
    const int columns = table->columnCount();
    for (int column = 0; column < columns; ++column) {
        auto* item = new QTableWidgetItem();
        // Leaving out the editable flag keeps the user from typing into the cells.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table->setItem(row, column, item);
    }
    // The grid grows in step with the table, keeping one row of numbers per table row and one
    // number per column.
    values_.resize(static_cast<size_t>(row) + 1);
    values_.back().assign(static_cast<size_t>(columns), 0.0);
    return columns;
}

void TfoStatistics::setCell(int row, Column column, const QString& text, double value)
{
    const int index = tableColumn(column);
    if (index < 0) {
        return;
    }
    QTableWidgetItem* item = form_->twStatistics->item(row, index);
    // A cell can lack an item when the column count grew after the row was appended, so it is made
    // here with the same flags.
    if (item == nullptr) {
        item = new QTableWidgetItem();
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        form_->twStatistics->setItem(row, index, item);
    }
    item->setText(text);
    if (row >= 0 && static_cast<size_t>(row) < values_.size() && static_cast<size_t>(index) < values_[row].size()) {
        // NaN and infinity are stored as 0, since a single one would spoil the whole column's sum.
        values_[row][index] = std::isfinite(value) ? value : 0.0;
    }
}

double TfoStatistics::columnSum(int column) const
{
    double sum = 0;
    // The last row is left out because it is the "Overall" row itself; counting it would add the
    // previous total to the new one. For rows holding 2, 3 and an old total of 5, the sum is 5. An
    // index of -1 yields 0.
    for (size_t row = 0; row + 1 < values_.size(); ++row) {
        if (column >= 0 && static_cast<size_t>(column) < values_[row].size()) {
            sum += values_[row][column];
        }
    }
    return sum;
}

void TfoStatistics::setRow(int row, const TProcessStatistics& record, bool overall)
{
    QTableWidget* table = form_->twStatistics;
    // A row has to be appended before it can be set; other indexes are ignored.
    if (row < 0 || row >= table->rowCount()) {
        return;
    }
    if (QTableWidgetItem* first = table->item(row, 0)) {
        // The id travels with the item, so the selection handler finds the device without knowing
        // the sort order.
        first->setData(Qt::UserRole, record.deviceId);
    }
    const StatisticsFigures figures = statisticsFiguresOf(record);
    // Sums use the stored numbers, not the rounded texts: two rows of 0.04 each show "0.0" but add
    // up to "0.08". The format keeps at most six significant digits and drops trailing zeros.
    const auto sumText = [this](Column column) { return QString::number(columnSum(tableColumn(column)), 'g', 6); };
    const QString dash = QStringLiteral("-");

    const double first = record.firstImage.value();
    // A first image of 0 or less, or of DBL_MAX, counts as none and shows a dash. Other times are
    // converted from UTC to local time for display.
    const QString firstText =
        first > 0 && first < DBL_MAX ? QString::fromStdString(record.firstImage.utcToLocal().toString(0)) : dash;
    const QString spanText = statisticsSpanText(record.lastImage.value() - first);

    // The overall record supplies only the image times here; the figures are sums over the device
    // rows, and columns where a sum would mean nothing, such as frame sizes and percentages, get a
    // dash.
    if (overall) {
        setCell(row, DeviceName, tr("Overall"), 0);
        setCell(row, AvgFrameSize, dash, 0);
        setCell(row, ProgFrameSize, dash, 0);
        setCell(row, LiveFramerate, sumText(LiveFramerate), columnSum(tableColumn(LiveFramerate)));
        setCell(row, StoreFramerate, sumText(StoreFramerate), columnSum(tableColumn(StoreFramerate)));
        setCell(row, FirstImage, firstText, 0);
        setCell(row, TotalTime, spanText, 0);
        setCell(row, LiveVsStore, dash, 0);
        setCell(row, Motion, dash, 0);
        for (Column column : {DiskUse, StoreBandwidth, NetworkInput, NetworkOutput, PacketLoss}) {
            setCell(row, column, sumText(column), columnSum(tableColumn(column)));
        }
        QFont bold = table->font();
        bold.setWeight(75);
        // The font is set after the texts because setCell may have just created an item.
        for (int column = 0; column < table->columnCount(); ++column) {
            if (QTableWidgetItem* item = table->item(row, column)) {
                item->setFont(bold);
            }
        }
        table->setRowHeight(row, 50);
        return;
    }

    // Bytes per second divided by frames per second gives bytes per frame, then kB: 250000 at 25
    // frames is 10000 bytes, shown as "9.8". Without live frames the result is 0 instead of a
    // division by zero.
    const double averageFrame = figures.liveFramerate > 0 ? figures.frameSize / figures.liveFramerate / 1024.0 : 0.0;
    const double liveVsStore = figures.liveVsStore > 0 ? figures.liveVsStore : 0.0;
    // Disk use counts in decimal gigabytes, unlike the frame size with its 1024: 1500000000 bytes
    // show as "1.50".
    const double diskGb = figures.diskBytes / 1000000000.0;
    // Eight bits per byte and decimal megabits: 500000 bytes per second become 4.0 Mb/s. The next
    // two lines follow the same rule.
    const double storeMbit = figures.storeByteRate * 8 / 1000000.0;
    const double inputMbit = figures.inputByteRate * 8 / 1000000.0;
    const double outputMbit = figures.outputByteRate * 8 / 1000000.0;
    setCell(row, DeviceName, QString::fromUtf8(record.name.data(), static_cast<int>(record.name.size())), 0);
    setCell(row, AvgFrameSize, statisticsOneDecimal(averageFrame), averageFrame);
    setCell(row, LiveFramerate, statisticsOneDecimal(figures.liveFramerate), figures.liveFramerate);
    setCell(row, ProgFrameSize, statisticsOneDecimal(figures.frameSize), figures.frameSize);
    setCell(row, StoreFramerate, statisticsOneDecimal(figures.storeFramerate), figures.storeFramerate);
    setCell(row, FirstImage, firstText, 0);
    setCell(row, TotalTime, spanText, 0);
    setCell(row, LiveVsStore, statisticsOneDecimal(liveVsStore), liveVsStore);
    // No record value is known to mean the motion share, so the column shows none.
    setCell(row, Motion, dash, 0);
    setCell(row, DiskUse, QString::asprintf("%.2f", diskGb), diskGb);
    setCell(row, StoreBandwidth, statisticsOneDecimal(storeMbit), storeMbit);
    setCell(row, NetworkInput, statisticsOneDecimal(inputMbit), inputMbit);
    setCell(row, NetworkOutput, statisticsOneDecimal(outputMbit), outputMbit);
    setCell(row, PacketLoss, QString::asprintf("%i", figures.packetLoss), figures.packetLoss);
}

// Both update overloads do nothing: the rows change through setRow, not through model
// notifications.
void TfoStatistics::update(const GenericModel*)
{
}

void TfoStatistics::update(const GenericModel*, int)
{
}

void TfoStatistics::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setToolTip(QString());
        form_->noStatistics->setText(QCoreApplication::translate("foStatistics", "No statistics available"));
        // The header texts are put together in code, so they have to be built again to appear in
        // the new language.
        buildHeader();
    }
    QCustomWidget::changeEvent(event);
}

void TfoStatistics::on_twStatistics_itemSelectionChanged()
{
    QTableWidget* table = form_->twStatistics;
    // Without a current row the index is -1 and the table returns null, so clearing the table
    // reports no device. The "Overall" row reports the id 0 that fillStatistics gives it.
    const QTableWidgetItem* item = table->item(table->currentRow(), 0);
    if (item != nullptr) {
        runAdminCallback(__func__, onDeviceSelected, item->data(Qt::UserRole).toInt());
    }
}

void fillStatistics(TfoStatistics& page, const std::vector<const TProcessStatistics*>& records)
{
    // The caller's list stays as it is; only this copy of the pointers is sorted. None of them may
    // be null, and records with equal names keep their given order.
    std::vector<const TProcessStatistics*> sorted = records;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TProcessStatistics* a, const TProcessStatistics* b) {
        return kova::naturalLess(a->name, b->name);
    });
    // One row more than there are records, for "Overall"; an empty list still gives that single
    // row.
    const int rows = static_cast<int>(sorted.size()) + 1;
    // With an unchanged count the cells are overwritten in place and keep their items. Otherwise
    // all rows are made anew rather than added or removed, since the old last row is bold and
    // taller and would become a device row. The table is hidden meanwhile.
    if (page.rowCount() != rows) {
        page.setTableVisible(false);
        page.clearRows();
        while (page.rowCount() < rows) {
            page.appendRow();
        }
        page.setTableVisible(true);
    }
    TProcessStatistics overall;
    // 0 stands for "no time yet" in the loop below, which looks for the earliest first image and
    // the latest last image.
    overall.firstImage = kova::TDateTime(0.0);
    overall.lastImage = kova::TDateTime(0.0);
    for (int row = 0; row + 1 < rows; ++row) {
        const TProcessStatistics& record = *sorted[static_cast<size_t>(row)];
        page.setRow(row, record, false);
        const double first = record.firstImage.value();
        // Records without a first image are passed over, or their 0 would win as the earliest.
        // With first images at 0, 45000 and 44000, the result goes from 45000 to 44000.
        if (first > 0 && (overall.firstImage.value() <= 0 || first < overall.firstImage.value())) {
            overall.firstImage = kova::TDateTime(first);
        }
        overall.lastImage = kova::TDateTime(std::max(overall.lastImage.value(), record.lastImage.value()));
    }
    overall.deviceId = 0;
    // This has to come after the loop, because the sums are taken from the numbers the device rows
    // have just stored.
    page.setRow(rows - 1, overall, true);
}
