#include "client/views/search/search_results_table_model.h"

#include "client/views/search/event_text_translation.h"

#include "common/base/strings/string_list.h"
#include "common/macros/signals/signal_viewer.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace {

// A result's columns are its display lines: the signal's own, then the analytics search's area and life time.
constexpr int kSearchAreaLine = vms_common::kova_core_client::kSignalDisplayLineCount;
constexpr int kSearchLifeTimeLine = kSearchAreaLine + 1;
constexpr int kSearchMaxColumns = kSearchLifeTimeLine + 1;

const char* const kSearchHeaders[kSearchMaxColumns] = {"Date/Time", "Server",     "Device",          "Event type",
                                                       "Value",     "Alarm Size", "Object Life Time"};

// One CSV field: quoted, inner quotes doubled, followed by the separator.
std::string searchCsvField(const QString& text)
{
    std::string field = "\"";
    for (const char c : text.toStdString()) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    field += "\";";
    return field;
}

}  // namespace

KovaSearchResultsTableModel::KovaSearchResultsTableModel(QObject* parent) : QAbstractTableModel(parent)
{
}

KovaSearchResultsTableModel::~KovaSearchResultsTableModel() = default;

int KovaSearchResultsTableModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int KovaSearchResultsTableModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, as views and proxies expect of a table.
    return parent.isValid() ? 0 : searchKind == kVcaSearchKind ? 7 : 5;
}

QVariant KovaSearchResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kSearchMaxColumns) {
        return QVariant();
    }
    return QString::fromStdString(translator_.translate("KovaSearch", kSearchHeaders[section]));
}

QString KovaSearchResultsTableModel::cellText(int row, int column) const
{
    const Result& result = results_[static_cast<size_t>(row)];
    if (!result) {
        return QString();
    }
    switch (column) {
    case vms_common::kova_core_client::kSignalEventLine:
        return QString::fromStdString(translator_.translate("Signal", result->displayText(column)));
    case vms_common::kova_core_client::kSignalValueLine: {
        std::optional<QString>& value = values_[static_cast<size_t>(row)];
        if (!value) {
            value = QString::fromStdString(translateValue(result->displayText(column)));
        }
        return *value;
    }
    case kSearchAreaLine:
        return QString::fromStdString(result->displayText(column) + " px");
    case kSearchLifeTimeLine:
        return QString::fromStdString(result->displayText(column) + " Sec");
    default:
        return QString::fromStdString(result->displayText(column));
    }
}

QVariant KovaSearchResultsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kSearchMaxColumns) {
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole) {
        return QVariant();
    }
    return cellText(index.row(), index.column());
}

void KovaSearchResultsTableModel::clear()
{
    if (results_.empty()) {
        return;
    }
    beginResetModel();
    results_.clear();
    values_.clear();
    endResetModel();
}

void KovaSearchResultsTableModel::setResults(const std::vector<Result>* results)
{
    if (results == nullptr || results->empty()) {
        return;
    }
    // A copy first: the caller may hand in a list that the model's listeners change.
    std::vector<Result> incoming = *results;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(incoming.size()) - 1);
    results_.insert(results_.end(), incoming.begin(), incoming.end());
    values_.resize(results_.size());
    endInsertRows();
}

KovaSearchResultsTableModel::Result KovaSearchResultsTableModel::resultAt(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    return results_[static_cast<size_t>(row)];
}

std::string KovaSearchResultsTableModel::translateValue(const std::string& value) const
{
    return translateEventDetails(translator_, value);
}

std::vector<std::string> KovaSearchResultsTableModel::csvLines() const
{
    const int columns = columnCount();
    std::vector<std::string> lines;
    lines.reserve(results_.size() + 1);
    std::string header;
    for (int column = 0; column < columns; ++column) {
        header += searchCsvField(headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    lines.push_back(std::move(header));
    for (int row = 0; row < rowCount(); ++row) {
        std::string line;
        for (int column = 0; column < columns; ++column) {
            line += searchCsvField(data(index(row, column), Qt::DisplayRole).toString());
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool KovaSearchResultsTableModel::writeCsv(const std::string& fileName) const
{
    if (fileName.empty()) {
        return false;
    }
    kova::StringList list;
    list.lines = csvLines();
    return list.saveToFile(fileName);
}

bool KovaSearchResultsTableModel::exportToCsv()
{
    const QString filter = QStringLiteral("%1 CSV (*.csv);; %2 (*.*)").arg(tr("Text"), tr("All files"));
    const QString fileName = QFileDialog::getSaveFileName(
        nullptr, tr("Save as"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), filter);
    return writeCsv(fileName.toStdString());
}
