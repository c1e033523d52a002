// A small notification record that writes and reads itself through a named-field archive.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::ryx_object {

// Element and field access of one archive; a reading archive fills the references, a writing one reads
// them.
class IArchive {
public:
    virtual ~IArchive() = default;
    virtual bool begin(const std::string& element) = 0;
    virtual bool end(const std::string& element) = 0;
    virtual void text(const std::string& field, std::string& value) = 0;
    virtual void number(const std::string& field, uint32_t& value) = 0;
};

class IObject {
public:
    virtual ~IObject() = default;
    virtual bool read(IArchive& archive) = 0;
    virtual bool write(IArchive& archive) = 0;
    virtual bool writeAll(IArchive& archive) = 0;
};

}  // namespace vms_common::ryx_object

namespace vms_common::ryx_notification {

class Notification : public ryx_object::IObject {
public:
    // Element "notification"; fields "sender", "type", "message", "color", "dateTime", "value".
    bool read(ryx_object::IArchive& archive) override;
    bool write(ryx_object::IArchive& archive) override;
    // Writes without looking at begin's answer.
    bool writeAll(ryx_object::IArchive& archive) override;

    std::string sender;
    std::string type;
    std::string message;
    std::string color;
    std::string dateTime;
    uint32_t value = 0;

private:
    void fields(ryx_object::IArchive& archive, uint32_t& number);
};

}  // namespace vms_common::ryx_notification
