// Edited values of every kind into the cells of REST table models: nothing may crash; a refused edit
// changes no field and a taken one changes none but the edited field; a text taken into a text field is
// then found by the uniqueness test.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/views/rest/rest_marshalling_table_model.h"
#include "fuzz/fuzz_check.h"

namespace {

// The bytes taken in turn; zeros once they run out.
class RestEditFuzzInput {
public:
    // Runs restart at the first byte for every input, since a new object is made per call of the
    // entry point.
    RestEditFuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Four bytes, highest first: 00 00 01 02 gives 258. The bits are copied into the signed
    // result, so FF FF FF FF gives -1 without relying on a narrowing conversion.
    int32_t int32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = (value << 8) | byte();
        }
        int32_t result = 0;
        std::memcpy(&result, &value, sizeof(result));
        return result;
    }
    // Unlike byte(), this adds no zeros: once the input ends the text is simply shorter than the
    // length asked for.
    std::string text(size_t length)
    {
        std::string result;
        while (result.size() < length && at_ < size_) {
            result.push_back(static_cast<char>(data_[at_++]));
        }
        return result;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

QVariant restEditFuzzValue(RestEditFuzzInput& input)
{
    switch (input.byte() % 7) {
    case 0:
        return QVariant(input.int32());
    case 1:
        return QVariant((input.byte() & 1) != 0);
    case 2:
        return QVariant(static_cast<uint32_t>(input.int32()));
    case 3:
        return QVariant(static_cast<double>(input.int32()) / 7.0);
    case 4:
        return QVariant();
    // Multiplying by 2^20 makes values beyond 32 bits; the product stays within 2^51, so it cannot
    // overflow.
    case 5:
        return QVariant(static_cast<qlonglong>(input.int32()) * (qlonglong(1) << 20));
    default:
        // The text passes through c_str(), so it ends at its first NUL byte.
        return QVariant(QString::fromUtf8(input.text(input.byte() % 48).c_str()));
    }
}

// The record's plain fields as texts, read in one visit.
template <typename T>
std::vector<std::pair<std::string, QString>> restEditFuzzRow(const MarshallingTableModel<T>& model, int row)
{
    TableCellVisitor cells;
    vms_common::marshalling::ObjectWrapper<T> wrapper(
        const_cast<T&>(model.collection().items[static_cast<size_t>(row)]));
    cells.visit(wrapper);
    std::vector<std::pair<std::string, QString>> texts;
    for (const auto& [name, value] : cells.values) {
        texts.emplace_back(name, value.toString());
    }
    return texts;
}

// The models outlive a run, so rows are inserted while a model is still empty and later inputs
// edit what earlier ones left.
template <typename T>
void restEditFuzzModel(MarshallingTableModel<T>& model, RestEditFuzzInput& input)
{
    if (model.rowCount() == 0) {
        model.insertRows(0, 2);
        model.insertColumns(model.columnCount(), 1);
    }
    for (int edit = 0; edit < 4; ++edit) {
        const int row = input.byte() % 3;  // row 2 is past the rows
        // The remainder keeps the sign of the dividend, so columns before and after the table both
        // occur: with 5 columns, -9 % 7 is -2 and 6 % 7 is 6.
        const int column = static_cast<int8_t>(input.byte()) % (model.columnCount() + 2);
        const int role = input.byte() % 4 == 0 ? Qt::DisplayRole : Qt::EditRole;
        const QVariant value = restEditFuzzValue(input);
        const std::string key = model.headerData(column, Qt::Horizontal).toString().toStdString();
        // Row 2 has no record to read, so 2 % 2 compares row 0 instead; an edit aimed past the
        // rows must leave it alone.
        const auto before = restEditFuzzRow(model, row % 2);
        const bool taken = model.setData(model.index(row, column), value, role);
        const auto after = restEditFuzzRow(model, row % 2);
        fuzzCheck(before.size() == after.size());
        for (size_t field = 0; field < before.size(); ++field) {
            // A refused edit compares every field. A taken one skips the field whose name equals
            // the column's header.
            if (!taken || before[field].first != key) {
                fuzzCheck(before[field] == after[field]);
            }
        }
        if (taken && value.type() == QVariant::String) {
            fuzzCheck(!model.isUnique(value.toString().toStdString(), key, true));
        }
        // The answer is ignored: this call covers value kinds and columns that the check above
        // leaves out.
        model.isUnique(value.toString().toStdString(),
                       model.headerData(column, Qt::Horizontal).toString().toStdString(), (input.byte() & 1) != 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and kept for the life of the process; the first input byte picks the model, the
    // rest feed the edits.
    static auto* timeouts = new MarshallingTableModel<vms_common::failover::FailoverTimeouts>("timeouts", {});
    static auto* servers = new MarshallingTableModel<vms_common::failover::MonitoredServer>("monitoredserver", {});
    static auto* users = new MarshallingTableModel<vms_common::user_management_client::VexorUser>("user", {});
    static auto* groups =
        new MarshallingTableModel<vms_common::user_management_client::VexorDeviceGroup>("devicegroup", {});
    static auto* status = new MarshallingTableModel<vms_common::failover::Status>("status", {});
    RestEditFuzzInput input(data, size);
    switch (input.byte() % 5) {
    case 0:
        restEditFuzzModel(*timeouts, input);
        break;
    case 1:
        restEditFuzzModel(*servers, input);
        break;
    case 2:
        restEditFuzzModel(*users, input);
        break;
    case 3:
        restEditFuzzModel(*groups, input);
        break;
    default:
        restEditFuzzModel(*status, input);
        break;
    }
    return 0;
}
