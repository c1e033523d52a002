// The visitor interface through which records present their fields, and the adapters that present a
// record (IObject) and a vector field (IVectorWrapper) to it.
//
// A record describes its fields once:
//
//   struct Server {
//       std::string host;
//       int port = 51410;
//       void accept(IVisitor& visitor) {
//           visitor.beginObject("Server");
//           visitor.visitString("host", host, Attributes<std::string>(kContextAll, 0));
//           visitor.visitInt32("port", port, Attributes<int>(kContextAll, kCheckRange, 1, 65535));
//           visitor.endObject("Server");
//       }
//   };
//
// and every visitor (JSON writer and reader, NVPacket writer and reader, table cells, range collectors)
// works from that description. Values are passed by non-const reference so that one description serves
// readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/marshalling/visitors/marshalling_attributes.h"

namespace vms_common::marshalling {

class IVisitor;

// A record seen through its wrapper.
class IObject {
public:
    virtual ~IObject() = default;
    virtual void accept(IVisitor& visitor) = 0;
    // Always present: the record's member, or an empty text when the record type has none.
    virtual std::optional<std::string> id() const = 0;
    virtual std::optional<std::string> href() const = 0;
    virtual std::optional<std::string> type() const = 0;
};

// A vector field seen through its wrapper; its elements are presented under the name "item".
class IVectorWrapper {
public:
    virtual ~IVectorWrapper() = default;
    // Presents every element, first to last.
    virtual void acceptItems(IVisitor& visitor) = 0;
    // Appends one default element that the visitor fills (appended whatever the visitor reported).
    virtual void appendItem(IVisitor& visitor) = 0;
    // Removes the first element whose id (a text element: the text) equals id.
    virtual bool removeItem(const std::string& id) = 0;
    virtual void clear() = 0;
    // Room for count more elements before a reader appends them, so that a long list is not moved
    // element by element each time its room runs out.
    virtual void reserve(size_t count) = 0;
};

class IVisitor {
public:
    virtual ~IVisitor() = default;

    // Runs the record's accept with this visitor.
    virtual void visit(IObject& object) { object.accept(*this); }

    virtual void beginObject(const std::string& typeName) {}
    virtual void endObject(const std::string& typeName) {}

    virtual void visitString(const std::string& name, std::string& value, const Attributes<std::string>& attributes) {}
    virtual void visitBool(const std::string& name, bool& value, const Attributes<bool>& attributes) {}
    virtual void visitFloat(const std::string& name, float& value, const Attributes<float>& attributes) {}
    virtual void visitDouble(const std::string& name, double& value, const Attributes<double>& attributes) {}
    virtual void visitInt8(const std::string& name, int8_t& value, const Attributes<int8_t>& attributes) {}
    virtual void visitInt16(const std::string& name, int16_t& value, const Attributes<int16_t>& attributes) {}
    virtual void visitInt32(const std::string& name, int32_t& value, const Attributes<int32_t>& attributes) {}
    virtual void visitInt64(const std::string& name, int64_t& value, const Attributes<int64_t>& attributes) {}
    virtual void visitUInt8(const std::string& name, uint8_t& value, const Attributes<uint8_t>& attributes) {}
    virtual void visitUInt16(const std::string& name, uint16_t& value, const Attributes<uint16_t>& attributes) {}
    virtual void visitUInt32(const std::string& name, uint32_t& value, const Attributes<uint32_t>& attributes) {}
    virtual void visitUInt64(const std::string& name, uint64_t& value, const Attributes<uint64_t>& attributes) {}

    virtual void visitObject(const std::string& name, IObject& object, const Attributes<std::string>& attributes) {}
    // The caller keeps the wrapper's owner for the length of the call.
    virtual void visitArray(const std::string& name, std::unique_ptr<IVectorWrapper>& array,
                            const Attributes<std::string>& attributes)
    {
    }
    virtual void visitBinary(const std::string& name, BinaryValue& value, const Attributes<std::string>& attributes) {}
};

}  // namespace vms_common::marshalling
