// The JSON writer and reader of marshalled records (nlohmann/json values).
//
// json::Serializer writes every field (or, with a selection, the fields whose contexts share a bit with
// the selection's mask) into its target; objects list their members by name. json::Deserializer reads
// fields back by name; it never throws for bad input: each field that is refused, of the wrong JSON type
// or out of range is reported once through the error callback and keeps its value.
// Most callers use serialize<T>/deserialize<T> of marshalling_json.h instead.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/marshalling/visitors/marshalling_number_visitor.h"

namespace vms_common::marshalling::json {

using ErrorCallback = std::function<void(const std::string&)>;

// Mode bit of the reader: enables the missing-field report, the non-empty test of texts and the range
// test of floating-point fields. The integer range test does not depend on it.
constexpr int kModeStrict = 0x1;

class Serializer : public NumberVisitor<Serializer> {
public:
    // Without a selection every field is written.
    explicit Serializer(nlohmann::json& target);
    Serializer(nlohmann::json& target, std::shared_ptr<IDto> dto);

    // Leaves out the fields marked kSecret (drag data, log texts); children inherit it.
    void setOmitSecrets(bool omit) { omitSecrets_ = omit; }

    void visitString(const std::string& name, std::string& value, const Attributes<std::string>& attributes) override;
    void visitBool(const std::string& name, bool& value, const Attributes<bool>& attributes) override;
    void visitObject(const std::string& name, IObject& object, const Attributes<std::string>& attributes) override;
    void visitArray(const std::string& name, std::unique_ptr<IVectorWrapper>& array,
                    const Attributes<std::string>& attributes) override;
    void visitBinary(const std::string& name, BinaryValue& value, const Attributes<std::string>& attributes) override;

private:
    friend class NumberVisitor<Serializer>;
    // Every number kind: floats as doubles, signed as 64-bit, unsigned as unsigned 64-bit.
    template <typename T>
    void visitNumber(const std::string& name, T& value, const Attributes<T>& attributes);
    bool selected(uint32_t contexts, uint32_t checks) const;
    void place(const std::string& name, nlohmann::json&& value);
    template <typename V>
    void write(const std::string& name, V value, uint32_t contexts, uint32_t checks);

    nlohmann::json& target_;  // Not owned.
    std::shared_ptr<IDto> dto_;
    bool omitSecrets_ = false;
};

// The writer of Serializer straight into JSON text: the text is exactly what Serializer's value gives
// when dumped without indentation with invalid UTF-8 replaced (members in name order, a repeated name
// keeping its last value, a record with no selected field as null), without building the value first.
// Its buffers are kept between records, so one writer serves many records without allocating.
class TextSerializer : public NumberVisitor<TextSerializer> {
public:
    explicit TextSerializer(std::shared_ptr<IDto> dto = nullptr);
    ~TextSerializer() override;

    void setOmitSecrets(bool omit) { omitSecrets_ = omit; }
    // Appends the record's text to out.
    void write(IObject& record, std::string& out);

    void visitString(const std::string& name, std::string& value, const Attributes<std::string>& attributes) override;
    void visitBool(const std::string& name, bool& value, const Attributes<bool>& attributes) override;
    void visitObject(const std::string& name, IObject& object, const Attributes<std::string>& attributes) override;
    void visitArray(const std::string& name, std::unique_ptr<IVectorWrapper>& array,
                    const Attributes<std::string>& attributes) override;
    void visitBinary(const std::string& name, BinaryValue& value, const Attributes<std::string>& attributes) override;

private:
    friend class NumberVisitor<TextSerializer>;
    // Every number kind: floats as doubles, signed as 64-bit, unsigned as unsigned 64-bit.
    template <typename T>
    void visitNumber(const std::string& name, T& value, const Attributes<T>& attributes);

    struct Member {
        std::string name;
        size_t begin = 0;
        size_t end = 0;
    };
    // One object or array being written: its members' texts one after the other (an array's with
    // commas). count is the number of members (elements) written; member slots beyond it are spare.
    struct Level {
        bool isArray = false;
        std::string text;
        std::vector<Member> members;
        size_t count = 0;
    };

    bool selected(uint32_t contexts, uint32_t checks) const;
    // The buffer to write a value of the current level into, after the value's name is noted.
    std::string& beginValue(const std::string& name);
    void endValue();
    Level& openLevel(bool isArray);
    // Writes the level just closed (members sorted by name, the last of a repeated name) into out.
    void closeLevelInto(std::string& out);
    template <typename V>
    void writeNumber(const std::string& name, V value, uint32_t contexts, uint32_t checks);

    std::shared_ptr<IDto> dto_;
    bool omitSecrets_ = false;
    std::vector<Level> levels_;  // levels_[0 .. depth_) are open; deeper ones are kept for reuse
    size_t depth_ = 0;
};

class Deserializer : public NumberVisitor<Deserializer> {
public:
    // mask 0 refuses no field; a field whose contexts are 0 is never refused.
    Deserializer(const nlohmann::json& current, int mode, ErrorCallback errorCallback, int mask);
    ~Deserializer() override;

    void visitString(const std::string& name, std::string& value, const Attributes<std::string>& attributes) override;
    void visitBool(const std::string& name, bool& value, const Attributes<bool>& attributes) override;
    void visitObject(const std::string& name, IObject& object, const Attributes<std::string>& attributes) override;
    void visitArray(const std::string& name, std::unique_ptr<IVectorWrapper>& array,
                    const Attributes<std::string>& attributes) override;
    void visitBinary(const std::string& name, BinaryValue& value, const Attributes<std::string>& attributes) override;

    // Range test of the floating-point readers: refuses value < min, value > max and NaN bounds (a NaN
    // value passes); a refusal is reported with both bounds written with six decimals.
    void checkRange(const std::string& name, double value, double min, double max, double& field);
    void checkRange(const std::string& name, float value, float min, float max, float& field);

private:
    friend class NumberVisitor<Deserializer>;
    // Every number kind: integers through readInteger, floats and doubles through readFloating.
    template <typename T>
    void visitNumber(const std::string& name, T& value, const Attributes<T>& attributes);
    void report(const std::string& text) const;
    void reportMissing(const std::string& name, uint32_t checks) const;
    // The member to read, or null after reporting why there is none (missing or refused).
    const nlohmann::json* lookup(const std::string& name, uint32_t contexts, uint32_t checks) const;
    template <typename T>
    void readInteger(const std::string& name, T& field, const Attributes<T>& attributes);
    template <typename T>
    void readFloating(const std::string& name, T& field, const Attributes<T>& attributes, const char* typeText);

    const nlohmann::json& current_;  // Not owned.
    const int mode_;
    const ErrorCallback errorCallback_;
    // The reader's own field mask, held in place: children are made per record and element.
    const Dto dto_;
};

}  // namespace vms_common::marshalling::json

namespace vms_common::marshalling {
// Instantiated once, in the visitors' own source file.
extern template class NumberVisitor<json::Serializer>;
extern template class NumberVisitor<json::TextSerializer>;
extern template class NumberVisitor<json::Deserializer>;
}  // namespace vms_common::marshalling
