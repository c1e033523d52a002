// The results table of the search layout: one row per signal found, five columns (date and time, server,
// device, event, value), seven for the VCA search (alarm size, object life time). Event names and values
// are shown translated; the whole table can be written to a semicolon-separated CSV file.
//
//   results.searchKind = tabIndex;          // 0 motion, 1 licence plates, 2 events, 3 POS, 4 intercom, 5 VCA
//   results.clear();
//   results.setResults(&found);
//   if (results.exportToCsv()) showInfo("Export done");
//
// CSV: every field between double quotes (a quote inside doubled, as RFC 4180 says) and followed by ";",
// the last one included; lines end with CR LF; UTF-8 without a byte-order mark; the header line first.
//
// UI thread only.
#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/translator/translator.h"

namespace vms_common::kova_core_client {
class SignalViewer;
}

class KovaSearchResultsTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Result = std::shared_ptr<vms_common::kova_core_client::SignalViewer>;

    // The search kind with the two extra columns.
    static constexpr int kVcaSearchKind = 5;

    explicit KovaSearchResultsTableModel(QObject* parent = nullptr);
    ~KovaSearchResultsTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Display, edit and the first user role alike: columns 0-2 as prepared, 3 the event name and 4 the value
    // translated, 5 "<size> px", 6 "<seconds> Sec".
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A reset that releases every result; nothing when there are none.
    void clear();
    // Appends the results as rows 0 ... n-1 of an empty model (the form clears it first); nothing for a
    // null or empty list.
    void setResults(const std::vector<Result>* results);
    // Null for a row outside the model.
    Result resultAt(int row) const;

    // Asks for a file name and writes the table there; false when cancelled or not written.
    bool exportToCsv();
    // Writes the table to the file (replacing it only once the whole text is written); false on failure,
    // which leaves an existing file as it was.
    bool writeCsv(const std::string& fileName) const;
    // The table as CSV lines, each without its line break.
    std::vector<std::string> csvLines() const;

    // An event value as shown: the object-counting parts ("Type=", "Text", "Type") translated in the context
    // "Dorsk", the line, zone or left-object word in "Signal", then the whole value in "Signal". Linear in
    // the value's length; the table translates each row's value once.
    std::string translateValue(const std::string& value) const;

    // The tab index of the search form; -1 until it is set.
    int searchKind = -1;

private:
    QString cellText(int row, int column) const;

    std::vector<Result> results_;
    // Each row's translated value, made when the row is first asked for: views ask for a cell at every
    // paint, and a server's value text may be hundreds of kilobytes.
    mutable std::vector<std::optional<QString>> values_;
    ryx::Translator translator_;
};
