// Any log line of the failover server, as its notification channel delivers it, shown by the log model:
// nothing may read outside the line, and the part after the stamp is kept as it came.
#include <cstdint>
#include <string>

#include "client/admin/failover/failover_logger_service.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static FailoverLoggerModel* model = new FailoverLoggerModel();
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::string shown = FailoverLoggerModel::localLine(line).toStdString();
    const size_t dot = line.find('.');
    const size_t dash = dot == std::string::npos ? std::string::npos : line.find('-', dot);
    if (dash == std::string::npos || dash < 1) {
        // Not a stamped line: shown as it came (as far as it is text).
        fuzzCheck(shown == QString::fromStdString(line).toStdString());
    } else {
        const std::string rest = QString::fromStdString(line.substr(dash - 1)).toStdString();
        fuzzCheck(shown.size() >= rest.size() && shown.compare(shown.size() - rest.size(), rest.size(), rest) == 0);
    }
    vms_common::failover::Logger record;
    record.logger = line;
    model->appendRecord(record);
    // The model shows its cells through the program's translations, so only the reading is exercised.
    const QVariant cell = model->data(model->index(model->rowCount() - 1, 0), Qt::DisplayRole);
    fuzzCheck(cell.type() == QVariant::String);
    if (model->rowCount() > 64) {
        model->clear();
    }
    return 0;
}
