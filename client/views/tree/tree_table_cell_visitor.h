// Reads the plain fields of any marshalled record as Qt values: all of them as (name, value) pairs, or the
// value of one named field. Nested records, lists and byte fields are not entered; attributes are ignored.
//
//   TableCellVisitor cells;            // every field
//   cells.visit(wrapper);              // or record.accept(cells)
//   for (const auto& [name, value] : cells.values) { ... }
//
//   TableCellVisitor one("name");      // one field (names compared byte for byte)
//   record.accept(one);                // one.value, invalid when the record has no such field
//
// Conversions: texts to QString (UTF-8), bool, float and double as they are, 8-, 16- and 32-bit signed and
// 8- and 16-bit unsigned numbers to int, 32-bit unsigned to unsigned int, 64-bit signed and unsigned to
// qlonglong (an unsigned 2^63 reads as -2^63).
#pragma once

#include "common/marshalling/visitors/marshalling_number_visitor.h"
#include "common/marshalling/visitors/marshalling_wrappers.h"

#include <QVariant>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TableCellVisitor : public vms_common::marshalling::NumberVisitor<TableCellVisitor> {
public:
    explicit TableCellVisitor(std::string column = std::string());

    void visitString(const std::string& name, std::string& text,
                     const vms_common::marshalling::Attributes<std::string>& attributes) override;
    void visitBool(const std::string& name, bool& flag,
                   const vms_common::marshalling::Attributes<bool>& attributes) override;
    template <typename Number>
    void visitNumber(const std::string& name, Number& number,
                     const vms_common::marshalling::Attributes<Number>& attributes);

    // One entry per plain field in visit order; filled only while column is empty.
    std::vector<std::pair<std::string, QVariant>> values;
    // The selected field's value; invalid until a field named column is visited (a later one replaces it).
    QVariant value;
    // The selected field; empty selects every field.
    std::string column;

private:
    void take(const std::string& name, QVariant converted);
};

extern template class vms_common::marshalling::NumberVisitor<TableCellVisitor>;

// The column of a record type's plain field, as the generic table model over T numbers its columns: the
// field's position among the plain fields a default T presents, or -1 when T has no plain field of that
// name (case matters; lists and nested records are no columns). Builds and walks a record on every call.
template <typename T>
int64_t fieldColumn(const std::string& name)
{
    T record;
    TableCellVisitor cells;
    vms_common::marshalling::ObjectWrapper<T> wrapper(record);
    cells.visit(wrapper);
    for (size_t i = 0; i < cells.values.size(); ++i) {
        if (cells.values[i].first == name) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}
