/*
 * Converts a record's plain fields to Qt values and keeps all of them or just the selected one.
 * The typed visits end in take, which makes that choice; the number conversion is picked at
 * compile time from the field's type.
 */
#include "client/views/tree/tree_table_cell_visitor.h"

#include "common/marshalling/visitors/marshalling_number_visitor_impl.h"

#include <type_traits>

TableCellVisitor::TableCellVisitor(std::string selectedColumn) : column(std::move(selectedColumn))
{
}

// Nothing is reset between records: a second walk appends after the first one's entries, and
// fieldColumn relies on that visit order for its positions.
void TableCellVisitor::take(const std::string& name, QVariant converted)
{
    if (column.empty()) {
        values.emplace_back(name, std::move(converted));
    } else if (column == name) {
        value = std::move(converted);
    }
}

void TableCellVisitor::visitString(const std::string& name, std::string& text,
                                   const vms_common::marshalling::Attributes<std::string>&)
{
    take(name, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

void TableCellVisitor::visitBool(const std::string& name, bool& flag, const vms_common::marshalling::Attributes<bool>&)
{
    take(name, flag);
}

template <typename Number>
void TableCellVisitor::visitNumber(const std::string& name, Number& number,
                                   const vms_common::marshalling::Attributes<Number>&)
{
    // Tested before the size, because a double also has 8 bytes and would lose its fraction in the
    // next branch, 2.5 becoming 2.
    if constexpr (std::is_floating_point_v<Number>) {
        take(name, number);
    } else if constexpr (sizeof(Number) == 8) {
        // Unsigned 64-bit values keep their bits in a signed 64-bit value.
        take(name, static_cast<qlonglong>(number));
    } else if constexpr (std::is_same_v<Number, uint32_t>) {
        take(name, static_cast<unsigned int>(number));
    } else {
        take(name, static_cast<int>(number));
    }
}

template class vms_common::marshalling::NumberVisitor<TableCellVisitor>;
