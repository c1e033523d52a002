// JSON form of data-dictionary resources (written and read only through their member maps) and the
// request and response bodies of one REST call, made by content type.
//
//   auto request = createRequestContext("application/json");
//   request->serialize(server);                   // body: {"bandwidth":10000000,"host":"",...}
//   auto response = createResponseContext("application/json");
//   response->body.assign(reply.begin(), reply.end());
//   auto records = response->deserialize([] { return std::make_shared<EdgeServers>(); });
//
// Reading never throws for a body from a peer: a body that is no JSON, or a collection whose "count"
// is not a number, gives no value and is logged (sizes only; bodies may hold credentials).
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/http/client/http_secure_buffer.h"
#include "common/marshalling/data_dict/data_dict_resources.h"

namespace vms_common::data_dict {

using http::client::SecureBuffer;
using ResourceFactory = std::function<std::shared_ptr<resources::Object>()>;
using ResourceList = std::vector<std::shared_ptr<resources::Object>>;

class DataContext {
public:
    virtual ~DataContext() = default;
    SecureBuffer body;
};

class RequestDataContext : public DataContext {
public:
    explicit RequestDataContext(std::string contentType) : contentType(std::move(contentType)) {}
    // The body becomes the stream's bytes (where the content type takes a stream).
    virtual void setData(std::istream& stream) = 0;
    virtual void serialize(const resources::Object& resource) = 0;
    std::string contentType;
};

class ResponseDataContext : public DataContext {
public:
    virtual std::optional<ResourceList> deserialize(const ResourceFactory& factory) = 0;
};

namespace serialization {

// Filter bits of the JSON writer.
constexpr int kFilterReadOnly = 0x1;  // top-level read-only members left out (request bodies)
constexpr int kFilterSelected = 0x2;  // only members flagged 2 written (top level)
constexpr int kFilterSecrets = 0x4;  // secret members left out at every depth
// Drag data of table rows leaves every credential out.
constexpr int kFilterDragData = kFilterSecrets;

class ISerializer {
public:
    virtual ~ISerializer() = default;
    virtual void serialize(const resources::Object& resource, SecureBuffer& body) = 0;
};

class JsonSerializer : public ISerializer {
public:
    explicit JsonSerializer(int filter) : filter(filter) {}

    // Compact JSON text (keys in byte order) from the body's first byte on.
    void serialize(const resources::Object& resource, SecureBuffer& body) override;
    // Appends the text serialize writes: what toJson's value dumps to without indentation, invalid UTF-8
    // replaced.
    void writeText(const resources::Object& resource, std::string& text) const;
    // Adds the resource's members to target (an empty object).
    void toJson(const resources::Object& resource, nlohmann::json& target) const;
    // Indented by 2 spaces per level.
    void toText(const resources::Object& resource, std::string& text) const;
    void writeMemberMap(const reflect::MemberMap& map, nlohmann::json& target) const;
    void writeMember(const std::string& name, reflect::IMember& member, nlohmann::json& target) const;
    void writeArray(reflect::IArrayMember& array, nlohmann::json& target) const;

    const int filter;
};

class JpegSerializer : public ISerializer {
public:
    void serialize(const resources::Object& resource, SecureBuffer& body) override {}
};

class IDeserializer {
public:
    virtual ~IDeserializer() = default;
    virtual void deserialize(const SecureBuffer& body, resources::Object& resource) = 0;
    virtual std::optional<ResourceList> read(const SecureBuffer& body, const ResourceFactory& factory) = 0;
};

class JsonDeserializer : public IDeserializer {
public:
    JsonDeserializer();
    ~JsonDeserializer() override;

    // Deepest nesting of arrays and objects accepted in a body.
    static constexpr int kMaxDepth = 512;

    // Parses text into root; a collection ({"count":..., "items":...}) also sets count and items.
    // False (logged) for an empty text, a text that is no JSON, one nested deeper than kMaxDepth, or a
    // "count" that is no number.
    bool setData(const std::string& text);
    void deserialize(const SecureBuffer& body, resources::Object& resource) override;
    void fromText(const std::string& text, resources::Object& resource);
    // The resources of a response: one per element of "items" for a collection, else one from the
    // whole body. No value for an empty or unreadable body.
    std::optional<ResourceList> read(const SecureBuffer& body, const ResourceFactory& factory) override;
    // Fills the map's members from value; members whose name is absent keep their values. Never throws
    // for any value: a member of the wrong JSON type keeps its value and is logged.
    void toObject(const nlohmann::json& value, const reflect::MemberMap& map);
    void clear();

    int count() const { return count_; }

private:
    std::unique_ptr<nlohmann::json> root_;
    // The "items" value inside root_, or null.
    const nlohmann::json* items_ = nullptr;
    int count_ = -1;
};

// The text under key when value is an object holding a JSON text there; else fallback (a value of
// another type is logged at normal-debug level).
std::string readTextValue(const nlohmann::json& value, const std::string& key, const std::string& fallback);

class JsonRequestContext : public RequestDataContext {
public:
    JsonRequestContext() : RequestDataContext("application/json") {}
    void setData(std::istream& stream) override;
    // The resource written with read-only members left out.
    void serialize(const resources::Object& resource) override;
};

class JpegRequestContext : public RequestDataContext {
public:
    JpegRequestContext() : RequestDataContext("image/jpeg") {}
    void setData(std::istream& stream) override {}
    void serialize(const resources::Object& resource) override;
};

extern const char kMultipartBoundary[];

class MultiPartRequestContext : public RequestDataContext {
public:
    MultiPartRequestContext();
    void setData(std::istream& stream) override;
    void serialize(const resources::Object& resource) override {}
};

class JsonResponseContext : public ResponseDataContext {
public:
    std::optional<ResourceList> deserialize(const ResourceFactory& factory) override;
};

class JpegResponseContext : public ResponseDataContext {
public:
    std::optional<ResourceList> deserialize(const ResourceFactory& factory) override { return std::nullopt; }
};

class MultiPartResponseContext : public ResponseDataContext {
public:
    std::optional<ResourceList> deserialize(const ResourceFactory& factory) override { return std::nullopt; }
};

// Exactly "application/json", "image/jpeg" or "multipart/form-data"; null for any other text.
std::shared_ptr<RequestDataContext> createRequestContext(const std::string& contentType);
std::shared_ptr<ResponseDataContext> createResponseContext(const std::string& contentType);

// Pieces of a multipart form body (RFC 7578) with the fixed boundary.
namespace multipart {
extern const std::string kLineBreak;  // "\r\n"
extern const std::string kPartOpener;  // "--" boundary "\r\n"
extern const std::string kClosing;  // "--" boundary "--\r\n"
std::string dispositionLine(const std::string& fieldName);
std::string dispositionLine(const std::string& fieldName, const std::string& fileName);
std::string contentTypeLine(const std::string& type);
}  // namespace multipart

}  // namespace serialization
}  // namespace vms_common::data_dict
