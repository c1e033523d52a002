// The "Statistics" page of setup mode: one row per device of the chosen recording server with its live and
// recording figures, and a bold "Overall" row last; a large "No statistics available" stands in for the
// table while there is nothing to show. The page only renders; its owner feeds it:
//
//   page.initialize();
//   fillStatistics(page, records);       // under the lock of the server's record list
//   page.onDeviceSelected = [&](int deviceId) { ... };
//
// Every cell keeps the unrounded value it shows, and the "Overall" row sums those, so rounding per row
// does not add up in the totals. Numbers are formatted locale-free. UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class foStatistics;
}

namespace vms_common::kova_core {
class TProcessStatistics;
}

class TfoStatistics : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    // The columns the page knows, in table order; the optional ones are present only when their flag is set.
    enum Column {
        DeviceName,
        AvgFrameSize,  // showAvgFrameSize
        LiveFramerate,  // showLiveFramerate
        ProgFrameSize,  // showProgFrameSize
        StoreFramerate,  // showStoreFramerate
        FirstImage,
        TotalTime,
        LiveVsStore,
        Motion,  // showMotion
        DiskUse,
        StoreBandwidth,
        NetworkInput,
        NetworkOutput,
        PacketLoss,
    };

    explicit TfoStatistics(QWidget* parent = nullptr);
    ~TfoStatistics() override;

    // Table size policy and item padding, the header, and the notice shown instead of the table.
    void initialize();
    // The column count (9 plus one per flag set), header texts and widths.
    void buildHeader();
    void setTableVisible(bool visible);
    void clearRows();
    int rowCount() const;
    // A row of empty, selectable, read-only items at the end; returns the column count.
    int appendRow();
    // Fills row `row` with the record's figures, or as the "Overall" row (bold, 50 high) with the column
    // sums of the rows above it and the record's first and last image.
    void setRow(int row, const vms_common::kova_core::TProcessStatistics& record, bool overall);
    // The sum of the unrounded values of the column over every row but the last; cells without a number
    // ("-", texts) count 0.
    double columnSum(int column) const;
    // The table column of a known column; -1 when it is not present.
    int tableColumn(Column column) const;

    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    Ui::foStatistics& form() const { return *form_; }

    bool showAvgFrameSize = false;
    bool showLiveFramerate = false;
    bool showProgFrameSize = false;
    bool showStoreFramerate = false;
    bool showMotion = false;

    // The device id of the selected row (0 for "Overall"); may be empty.
    std::function<void(int)> onDeviceSelected;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_twStatistics_itemSelectionChanged();

private:
    void setCell(int row, Column column, const QString& text, double value);

    std::unique_ptr<Ui::foStatistics> form_;
    std::vector<Column> columns_;  // as buildHeader laid them out
    std::vector<std::vector<double>> values_;  // [row][table column], 0 where a cell shows no number
};

// Shows the records sorted by name in natural order with the "Overall" row (earliest first image, latest
// last image) last; rows are rebuilt only when their number changes. Records are not owned or kept.
void fillStatistics(TfoStatistics& page, const std::vector<const vms_common::kova_core::TProcessStatistics*>& records);

// "%dh%.02dm" below one day, else "%dd%dh%.02dm", for a span in days; 0h00m when not above 0.
QString statisticsSpanText(double days);
