// Small records of the tests' own, covering every kind a visitor can meet.
#pragma once

#include <string>
#include <vector>

#include "common/marshalling/visitors/marshalling_wrappers.h"

namespace vexor::test {

using namespace vms_common::marshalling;

struct Inner {
    std::string id;
    std::string name = "inner";
    int32_t count = 3;

    void accept(IVisitor& visitor)
    {
        visitor.beginObject("Inner");
        visitor.visitString("id", id, Attributes<std::string>(kContextIdentity, 0));
        visitor.visitString("name", name, Attributes<std::string>(kContextAll, 0));
        visitor.visitInt32("count", count, Attributes<int32_t>(kContextAll, kCheckRange, 0, 10));
        visitor.endObject("Inner");
    }
};

// Every scalar kind, a nested record, arrays of records and texts, and a binary value.
struct AllKinds {
    std::string id;
    std::string text = "t";
    std::string secret;
    bool flag = false;
    float single = 0;
    double ratio = 0;
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t port = 80;
    int64_t i64 = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    Inner inner;
    std::vector<Inner> items;
    std::vector<std::string> tags;
    BinaryValue blob;

    void accept(IVisitor& visitor)
    {
        visitor.beginObject("AllKinds");
        visitor.visitString("id", id, Attributes<std::string>(kContextIdentity, 0));
        visitor.visitString("text", text, Attributes<std::string>(kContextAll, kCheckRequired | kCheckNonEmpty));
        visitor.visitString("secret", secret, Attributes<std::string>(kContextAll, kSecret));
        visitor.visitBool("flag", flag, Attributes<bool>(kContextAll, 0));
        visitor.visitFloat("single", single, Attributes<float>(kContextAll, 0, 0.0f, 1.0f));
        visitor.visitDouble("ratio", ratio, Attributes<double>(kContextAll, kCheckRange, 0.0, 100.0));
        visitor.visitInt8("i8", i8, Attributes<int8_t>(kContextAll, 0, -128, 127));
        visitor.visitInt16("i16", i16, Attributes<int16_t>(kContextAll, 0, -32768, 32767));
        visitor.visitInt32("port", port, Attributes<int32_t>(kContextAll, kCheckRange | kCheckRequired, 1, 65535));
        visitor.visitInt64("i64", i64, Attributes<int64_t>(kContextAll, kCheckRange, -10, 10));
        visitor.visitUInt8("u8", u8, Attributes<uint8_t>(kContextAll, kCheckRange, 0, 255));
        visitor.visitUInt16("u16", u16, Attributes<uint16_t>(kContextAll, 0, 0, 65535));
        visitor.visitUInt32("u32", u32, Attributes<uint32_t>(kContextAll | 0x8, 0, 0, 4294967295u));
        visitor.visitUInt64("u64", u64, Attributes<uint64_t>(kContextAll, 0, 0, ~uint64_t(0)));
        visitNested(visitor, "inner", inner, Attributes<std::string>(kContextAll, 0));
        visitVector(visitor, "items", items, Attributes<std::string>(kContextAll, 0));
        visitVector(visitor, "tags", tags, Attributes<std::string>(kContextIdentity, 0));
        visitor.visitBinary("blob", blob, Attributes<std::string>(kContextAll, 0));
        visitor.endObject("AllKinds");
    }
};

}  // namespace vexor::test
