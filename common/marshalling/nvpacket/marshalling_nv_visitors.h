// The NVPacket writer and reader of marshalled records: the scalar fields of a record as a run of typed
// field items, one per field in the record's field order. Nested records, arrays and binary fields are
// not part of this form.
//
//   TNVPacket packet(0x400302DA);
//   nvpacket::Serializer writer(packet);
//   writer.visit(wrapper);          // appends the fields after the command item
//   packet.finish();
//   nvpacket::Deserializer reader(parsedPacket);
//   reader.visit(wrapper);          // field i from the first item of its id at position >= i
#pragma once

#include <cstdint>
#include <memory>

#include "common/marshalling/visitors/marshalling_number_visitor.h"

namespace vms_common::network {
class TNVPacket;
struct NVItem;
}  // namespace vms_common::network

namespace vms_common::marshalling::nvpacket {

// Field ids by value kind (texts are network::kNVTextFieldId). Float and double share one id, as do the
// shorter signed and the shorter unsigned widths: a value's width follows from its position in the record.
constexpr uint32_t kFieldBool = 0x40110002;
constexpr uint32_t kFieldFloating = 0x40110003;
constexpr uint32_t kFieldInt = 0x40110005;
constexpr uint32_t kFieldInt64 = 0x40110013;
constexpr uint32_t kFieldUInt = 0x40110011;
constexpr uint32_t kFieldUInt64 = 0x40110012;

class Serializer : public NumberVisitor<Serializer> {
public:
    explicit Serializer(network::TNVPacket& packet);
    // A field that the selection refuses is written as a placeholder under its id (an empty text or
    // zero bytes), so that positions do not shift.
    Serializer(network::TNVPacket& packet, std::shared_ptr<IDto> dto);

    void visitString(const std::string& name, std::string& value, const Attributes<std::string>& attributes) override;
    void visitBool(const std::string& name, bool& value, const Attributes<bool>& attributes) override;

private:
    friend class NumberVisitor<Serializer>;
    // Every number kind: the item id follows the value kind (see the field ids above).
    template <typename T>
    void visitNumber(const std::string& name, T& value, const Attributes<T>& attributes);
    template <typename T>
    void writeNumber(uint32_t id, T value, uint32_t contexts, int placeholderBytes);

    network::TNVPacket& packet_;  // Not owned.
    std::shared_ptr<IDto> dto_;
};

class Deserializer : public NumberVisitor<Deserializer> {
public:
    explicit Deserializer(const network::TNVPacket& packet);

    // Starts the field counter at 0 and runs the record's accept.
    void visit(IObject& object) override;

    void visitString(const std::string& name, std::string& value, const Attributes<std::string>& attributes) override;
    void visitBool(const std::string& name, bool& value, const Attributes<bool>& attributes) override;

private:
    friend class NumberVisitor<Deserializer>;
    // Every number kind: the item id follows the value kind (see the field ids above).
    template <typename T>
    void visitNumber(const std::string& name, T& value, const Attributes<T>& attributes);
    // The field takes the first bytes of the first item of id at or after its position. An item shorter
    // than the field's width (a peer's short item, or the writer's 4-byte placeholder of a 64-bit field)
    // is never read past: the field keeps its value.
    template <typename T>
    void readNumber(uint32_t id, T& value);
    // Takes the next field position and finds the first item of id at or after it.
    const network::NVItem* nextItem(uint32_t id);

    const network::TNVPacket& packet_;  // Not owned.
    int64_t fieldCounter_ = 0;
};

}  // namespace vms_common::marshalling::nvpacket

namespace vms_common::marshalling {
// Instantiated once, in the visitors' own source file.
extern template class NumberVisitor<nvpacket::Serializer>;
extern template class NumberVisitor<nvpacket::Deserializer>;
}  // namespace vms_common::marshalling
