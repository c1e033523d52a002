// Data-dictionary members, resources, JSON writer and reader, contexts.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/marshalling/data_dict/data_dict_serialization.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/nvpacket_api/event_clip_result.h"
#include "tests/common/recording_log_sink.h"

namespace vexor::test {
namespace {

using namespace vms_common::data_dict;
using namespace vms_common::data_dict::resources;
using namespace vms_common::data_dict::serialization;
using reflect::MemberMap;

// Lists a resource's members in the order the map walks them, each followed by a space, which is
// why the expected texts end in one. With flags, each name is followed by a colon and the decimal
// flag value.
std::string names(Object& resource, bool withFlags = false)
{
    MemberMap map;
    resource.members(map);
    std::string result;
    for (const auto& [name, member] : map) {
        result += name;
        if (withFlags) {
            result += ":" + std::to_string(member->flags());
        }
        result += " ";
    }
    return result;
}

TEST(DataDict, MemberMapsInByteOrderWithFlags)
{
    EdgeDevices devices;
    EXPECT_EQ(names(devices),
              "autoSync cloudDevice cloudDeviceId cloudServerId edgeDeviceId enabled href id name server type ");
    EdgeServers servers;
    // Members with flag 1 are those missing from the request body in RequestBodyAndDragForm, and
    // members with 16 are those missing from its drag form. Changing a flag here therefore changes
    // what is sent.
    EXPECT_EQ(names(servers, true), "authorised:1 bandwidth:0 host:0 href:1 id:1 name:1 password:16 port:0 retention:0 "
                                    "threshold:0 type:1 username:16 ");
    UserResponse user;
    // Here name has flag 0, while EdgeServers has it with 1.
    EXPECT_EQ(names(user, true), "href:1 id:1 isAdmin:0 name:0 type:1 username:16 ");
    OnvifAudioDevice onvif;
    // Credentials marked secret so that drag data leaves them out.
    EXPECT_EQ(names(onvif, true), "host:0 id:0 name:0 password:16 port:0 username:16 ");
    ErrorResponse error;
    EXPECT_EQ(names(error), "code message name severity status ");
    TokenResponse token;
    EXPECT_EQ(names(token, true), "access_token:16 expires_in:0 refresh_token:16 token_type:0 ");
    AuthorizationDelegate delegate;
    EXPECT_EQ(names(delegate, true), "clientId:0 clientSecret:16 grantType:0 tokens:0 ");
    ValidateTokenResponse validate;
    EXPECT_EQ(names(validate), "exp grant_type iat user ");
    EdgeRequest request;
    MemberMap map;
    request.members(map);
    // dynamic_cast of a null pointer is null, so the one assertion below covers both a missing
    // member and one of another kind.
    auto* device = dynamic_cast<reflect::IObjectMember*>(map.find("device"));
    ASSERT_NE(device, nullptr);
    // The eleven names listed for EdgeDevices at the top of this test.
    EXPECT_EQ(device->members().size(), 11u);
    EXPECT_EQ(device->members().at("id").flags(), 1u);
}

// Members added in any order, more of them than the map's first room, some under a name already taken and
// some handed over rather than made in the arena: walked and found in name order, the first under a name kept,
// and a cleared map filled again holds only the new members.
TEST(DataDict, MemberMapKeepsNameOrderAndFirstMember)
{
    // Sized once and not resized afterwards, because the members keep pointers into it.
    std::vector<int> fields(40);
    std::vector<std::string> added;
    MemberMap map;
    for (int i = 0; i < 40; ++i) {
        // 7 and 40 share no factor: the names arrive in a scrambled order, each once.
        const int n = i * 7 % 40;
        const std::string name = "m" + std::to_string(n);
        added.push_back(name);
        if (i % 3 == 0) {
            // Every third member is made outside and handed over, the others are built by the map
            // itself, so both ways of storing are mixed in one map. The flags 1 and 2 tell them
            // apart later.
            map.add(name, std::make_unique<reflect::TypeMember<int>>(&fields[n], 1u));
        } else {
            // The name is a local that is gone after this pass, yet the walk below still expects
            // it, so the map may not rely on the pointer it was given.
            map.emplace<reflect::TypeMember<int>>(name.c_str(), &fields[n], 2u);
        }
    }
    // Later members under taken names, with flags that would show if they replaced the first.
    map.emplace<reflect::TypeMember<int>>("m5", &fields[0], 64u);
    map.add("m0", std::make_unique<reflect::TypeMember<int>>(&fields[1], 64u));
    // String order, not numeric order: m1, m10, m11 and so on come before m2.
    std::sort(added.begin(), added.end());
    std::vector<std::string> walked;
    for (const auto& [name, member] : map) {
        walked.push_back(name);
    }
    EXPECT_EQ(walked, added);
    EXPECT_EQ(map.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        const int n = i * 7 % 40;
        auto* member = dynamic_cast<reflect::ITypeMember*>(map.find("m" + std::to_string(n)));
        ASSERT_NE(member, nullptr) << n;
        // Written after the member was added: the member reads the field through its pointer, so
        // it must report the new value. This also proves that each name leads to its own field.
        fields[n] = 1000 + n;
        EXPECT_EQ(member->intValue(), 1000 + n) << n;
        EXPECT_EQ(member->flags(), i % 3 == 0 ? 1u : 2u) << n;
    }
    // Just past the last name, the empty name, and "m", a prefix of every name: lookups match
    // whole names. find answers null for a missing name, while at throws.
    EXPECT_EQ(map.find("m40"), nullptr);
    EXPECT_EQ(map.find(""), nullptr);
    EXPECT_THROW(map.at("m"), std::out_of_range);

    map.clear();
    EXPECT_EQ(map.begin(), map.end());
    // Added in reverse order, so the walk giving a, b shows that sorting also works in a map that
    // was cleared.
    map.emplace<reflect::TypeMember<int>>("b", &fields[2], 0u);
    map.emplace<reflect::TypeMember<int>>("a", &fields[3], 0u);
    walked.clear();
    for (const auto& entry : map) {
        walked.push_back(entry.first);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(map.find("m0"), nullptr);
}

TEST(DataDict, EqualsComparesIdentityOnly)
{
    EdgeServers a, b;
    a.host = "x";
    // The hosts differ and the records still count as equal, whereas a different href makes them
    // unequal.
    EXPECT_TRUE(a.equals(b));
    b.href = "/h";
    EXPECT_FALSE(a.equals(b));
}

TEST(DataDict_parser_numbers, TypeMemberTexts)
{
    int number = 9;
    // The last two arguments are the bounds, 1 to 10.
    reflect::TypeMember<int> intMember(&number, 0, 1, 10);
    const struct {
        const char* text;
        int value;
    } ints[] = {{" 42abc", 42}, {"abc", 0}, {"99999999999", 0}, {"-7", -7}, {"", 0}};
    for (const auto& c : ints) {
        intMember.fromString(c.text);
        EXPECT_EQ(number, c.value) << c.text;
    }
    EXPECT_EQ(intMember.toString(), "0");
    // The last case, the empty text, left 0 in the field, which is below the minimum of 1. The
    // range is reported on request and not enforced.
    EXPECT_FALSE(intMember.isInRange());
    EXPECT_EQ(intMember.minimumText(), "1");
    number = -7;
    // A negative int is widened with its sign, so -7 becomes 2^64 - 7 = 18446744073709551609.
    EXPECT_EQ(intMember.uint64Value(), static_cast<uint64_t>(-7));
    bool flag = false;
    reflect::TypeMember<bool> boolMember(&flag, 0);
    const struct {
        const char* text;
        bool value;
    } bools[] = {{"true", true}, {"false", false}, {"1", true},   {" TRUE ", true},
                 {"-1", true},   {"", false},      {"yes", false}};
    for (const auto& c : bools) {
        boolMember.fromString(c.text);
        EXPECT_EQ(flag, c.value) << c.text;
    }
}

TEST(DataDict, ArrayMemberAppendsAndRefillsOneMap)
{
    std::vector<EdgeDevices> devices(2);
    devices[1].name = "second";
    reflect::ArrayMember<EdgeDevices> array(&devices);
    // Both calls return the same map, filled anew for the element asked last. After the second
    // call the reference named first also shows devices[1], so a caller must finish with one
    // element before asking for the next.
    MemberMap& first = array.element(0);
    MemberMap& second = array.element(1);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(dynamic_cast<reflect::ITypeMember&>(second.at("name")).toString(), "second");
    // Any index past the end appends a single element: with two records, element(5) gives a size
    // of 3, not 6.
    array.element(5);
    EXPECT_EQ(array.size(), 3u);
    array.erase(0);
    EXPECT_EQ(devices[0].name, "second");
    // An index past the end is ignored by erase, so the size stays at 2.
    array.erase(7);
    // newElement makes a record of the array's type without adding it to the array, as the
    // unchanged size below shows.
    EXPECT_NE(std::dynamic_pointer_cast<EdgeDevices>(array.newElement()), nullptr);
    EXPECT_EQ(array.size(), 2u);
}

// Gives the body text of a resource under one filter, copied out of the SecureBuffer so that tests
// can compare and search it.
std::string written(const Object& resource, int filter)
{
    SecureBuffer body;
    JsonSerializer(filter).serialize(resource, body);
    return std::string(body.begin(), body.end());
}

TEST(DdJson_numbers, RequestBodyAndDragForm)
{
    EdgeServers server;
    auto request = createRequestContext("application/json");
    ASSERT_NE(request, nullptr);
    // The body holds the keys in name order with defaults written out, even empty texts. The
    // members flagged 1 (authorised, href, id, name, type) are left out, and the credentials stay
    // because the service needs them.
    request->serialize(server);
    EXPECT_EQ(
        std::string(request->body.begin(), request->body.end()),
        R"({"bandwidth":10000000,"host":"","password":"","port":443,"retention":168,"threshold":120,"username":""})");
    server.username = "admin";
    server.password = "hunter2";
    // The reverse choice: members flagged 1 are kept, and username and password are gone even
    // though both are set.
    EXPECT_EQ(written(server, kFilterDragData),
              R"({"authorised":false,"bandwidth":10000000,"host":"","href":"","id":"","name":"","port":443,)"
              R"("retention":168,"threshold":120,"type":""})");
    EdgeRequest edge;
    edge.progress = -5;
    edge.device.name = "cam";
    // The read-only filter works on the top level: the request's own id is dropped, while the
    // nested device keeps its id although that is flagged 1 as well.
    const std::string body = written(edge, kFilterReadOnly);
    nlohmann::json value = nlohmann::json::parse(body);
    EXPECT_FALSE(value.contains("deviceName"));
    EXPECT_FALSE(value.contains("id"));
    EXPECT_EQ(value["progress"], -5);
    EXPECT_EQ(value["internal"], false);
    EXPECT_EQ(value["device"]["name"], "cam");
    EXPECT_TRUE(value["device"].contains("id"));
    std::string text;
    // Unlike the compact body, toText writes indented by two spaces with one member per line.
    // Filter 0 leaves no member out.
    JsonSerializer(0).toText(ErrorResponse(), text);
    EXPECT_EQ(text,
              "{\n  \"code\": 0,\n  \"message\": \"\",\n  \"name\": \"\",\n  \"severity\": 0,\n  \"status\": 0\n}");
}

// A scalar member of any kind the writer knows, for the kinds no resource of the dictionary has.
class AnyKindMember final : public reflect::ITypeMember {
public:
    // The kind decides which of the three questions isTextual, isUnsigned and isDouble is answered
    // with true. Other answers false to all of them, so the writer meets a member it cannot
    // classify.
    enum class Kind { Textual, Unsigned, Double, Other };
    // Each value has its own slot, and callers fill the one that matters for the kind, passing 0
    // or an empty text for the rest.
    AnyKindMember(Kind kind, std::string text, uint64_t whole, double number, uint32_t flags = 0)
        : kind_(kind), text_(std::move(text)), whole_(whole), number_(number), flags_(flags)
    {
    }
    uint32_t flags() const override { return flags_; }
    // Ignored, as these members are written in the tests and not read back.
    void fromString(const std::string&) override {}
    bool isTextual() const override { return kind_ == Kind::Textual; }
    bool isString() const override { return false; }
    bool isInt() const override { return false; }
    bool isUnsigned() const override { return kind_ == Kind::Unsigned; }
    bool isDouble() const override { return kind_ == Kind::Double; }
    bool isBool() const override { return false; }
    std::string toString() const override { return text_; }
    int intValue() const override { return 0; }
    uint64_t uint64Value() const override { return whole_; }
    double doubleValue() const override { return number_; }
    bool boolValue() const override { return false; }
    bool isEmpty() const override { return false; }
    bool isInRange() const override { return true; }
    std::string minimumText() const override { return {}; }
    std::string maximumText() const override { return {}; }

private:
    Kind kind_;
    std::string text_;
    uint64_t whole_;
    double number_;
    uint32_t flags_;
};

// One value under the name of its place, as an array of scalars presents its first element.
class ScalarElement : public Object {
public:
    double value = 0;
    void members(MemberMap& map) override
    {
        map.clear();
        // The value is copied into the member, so a map filled earlier does not see a later change
        // of the field.
        map.add("0", std::make_unique<AnyKindMember>(AnyKindMember::Kind::Double, "", 0, value));
    }
};

// Every kind of member the writer knows, texts that need escapes, numbers at their bounds, a selected member,
// a nested record with a secret, arrays of records and of a scalar.
class EveryKindResource : public Object {
public:
    void members(MemberMap& map) override
    {
        // Brings in the base members, among them id, which the test below sets to each of its
        // texts.
        Object::members(map);
        // The AnyKindMember entries copy text, whole and number at this moment, while the delegate
        // and the arrays further down are reached by pointer. members() must therefore be called
        // again after the plain fields change.
        map.add("textual", std::make_unique<AnyKindMember>(AnyKindMember::Kind::Textual, text, 0, 0));
        map.add("unsigned",
                std::make_unique<AnyKindMember>(AnyKindMember::Kind::Unsigned, "", whole, 0, reflect::kFlagSelected));
        map.add("double", std::make_unique<AnyKindMember>(AnyKindMember::Kind::Double, "", 0, number));
        map.add("other", std::make_unique<AnyKindMember>(AnyKindMember::Kind::Other, text, 0, 0));
        // A fixed secret at the top level. The delegate holds further ones inside a nested record,
        // so the secrets filter is compared at both depths.
        map.add("secret",
                std::make_unique<AnyKindMember>(AnyKindMember::Kind::Textual, "s3cret", 0, 0, reflect::kFlagSecret));
        map.add("delegate", std::make_unique<reflect::ObjectMember<AuthorizationDelegate>>(&delegate));
        map.add("devices", std::make_unique<reflect::ArrayMember<EdgeDevices>>(&devices));
        map.add("scalars", std::make_unique<reflect::ArrayMember<ScalarElement>>(&scalars));
    }
    std::string text;
    uint64_t whole = 0;
    double number = 0;
    AuthorizationDelegate delegate;
    std::vector<EdgeDevices> devices;
    std::vector<ScalarElement> scalars;
};

// The body writer writes the text without building a JSON value: for every resource and filter it must be
// byte for byte what the value of toJson dumps to.
TEST(DdJson, BodyTextIsTheDumpOfTheValue)
{
    // Quotes and backslashes apart and together, control characters with and without a short
    // escape, and UTF-8 of two, three and four bytes. The last text has a lead byte without its
    // follower, bytes that UTF-8 does not allow, and a sequence cut off at the end.
    const std::vector<std::string> texts = {
        "",
        "plain text",
        "quote \" backslash \\ slash /",
        "only a \"quote\"",
        "only a back\\slash",
        "controls \x01\x1f\t\n\r\b\f and \x7f",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5",
        "broken \xc3 utf-8 \xff\xfe end \xe2\x82",
    };
    // JSON has no form for nan or infinity, and the library dumps both as null. It also keeps the
    // sign of -0.0 and writes 1.0 with its fraction, all of which the direct writer has to match.
    const std::vector<double> numbers = {0.0,   -0.0,    0.1,          1.0,
                                         1e300, -2.5e-7, std::nan(""), std::numeric_limits<double>::infinity()};
    const std::vector<int> filters = {0,
                                      kFilterReadOnly,
                                      kFilterSelected,
                                      kFilterSecrets,
                                      kFilterReadOnly | kFilterSecrets,
                                      kFilterReadOnly | kFilterSelected | kFilterSecrets};
    std::vector<std::unique_ptr<Object>> resources;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto every = std::make_unique<EveryKindResource>();
        every->id = texts[i];
        // The texts are shifted by one for each member, so that over the eight rounds id, text and
        // access_token each take every text, and neighbouring members differ within a round.
        every->text = texts[(i + 1) % texts.size()];
        // Even rounds use 18446744073709551615, which fits no signed type, and odd rounds a small
        // number.
        every->whole = i % 2 == 0 ? std::numeric_limits<uint64_t>::max() : i;
        every->number = numbers[i % numbers.size()];
        every->delegate.clientSecret = texts[i];
        every->delegate.tokens.access_token = texts[(i + 2) % texts.size()];
        // Gives 0, 1 or 2 records, so that the empty array, the single element and the comma
        // between two are all written.
        every->devices.resize(i % 3);
        for (auto& device : every->devices) {
            device.name = texts[(i + 3) % texts.size()];
        }
        // An array of a scalar presents its first element alone (later ones are not named by their place).
        every->scalars.resize(i % 2);
        for (auto& scalar : every->scalars) {
            scalar.value = numbers[(i + 1) % numbers.size()];
        }
        resources.push_back(std::move(every));
        auto server = std::make_unique<EdgeServers>();
        server->host = texts[i];
        server->password = texts[(i + 1) % texts.size()];
        // Runs from 0 down to -7000, so the sign is written too.
        server->port = -static_cast<int>(i) * 1000;
        server->authorised = i % 2 == 1;
        resources.push_back(std::move(server));
        auto request = std::make_unique<EdgeRequest>();
        request->device.name = texts[i];
        // Starts at the smallest int, whose positive counterpart does not fit into int. A writer
        // that negates before printing the digits would overflow here.
        request->progress = std::numeric_limits<int>::min() + static_cast<int>(i);
        resources.push_back(std::move(request));
    }
    resources.push_back(std::make_unique<ValidateTokenResponse>());
    resources.push_back(std::make_unique<ErrorResponse>());
    resources.push_back(std::make_unique<Object>());
    for (const auto& resource : resources) {
        for (const int filter : filters) {
            nlohmann::json value = nlohmann::json::object();
            JsonSerializer(filter).toJson(*resource, value);
            // Compact, as the body is. The default error handler would throw on the broken UTF-8
            // text; replace puts U+FFFD in place of the bad bytes, so the body writer has to
            // substitute at exactly the same places.
            const std::string dumped = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            EXPECT_EQ(written(*resource, filter), dumped) << "filter " << filter;
        }
    }
}

// Sends a text through the response context as a received body. The factory supplies the empty
// record for each item read, and no value comes back when the body is refused.
std::optional<ResourceList> readDevices(const std::string& text)
{
    auto response = createResponseContext("application/json");
    response->body.assign(text.begin(), text.end());
    return response->deserialize([] { return std::make_shared<EdgeDevices>(); });
}

std::vector<std::string> deviceNames(const ResourceList& list)
{
    std::vector<std::string> result;
    for (const auto& r : list) {
        // The cast is unchecked and holds because the factory in readDevices makes nothing but
        // EdgeDevices.
        result.push_back(static_cast<EdgeDevices&>(*r).name);
    }
    return result;
}

TEST(DdJson_parser, CollectionsAndSingleBodies)
{
    // A count of zero or more means a collection, so a body with a count of 3 and no items gives
    // an empty list even though it has a name. A negative count means the body is itself the one
    // record. Items may also be an object: its values are taken in key order, k1 before k2,
    // whatever the order in the text. A fractional count is accepted.
    const struct {
        const char* body;
        bool hasValue;
        std::vector<std::string> names;
    } cases[] = {
        {R"({"count":2,"items":[{"name":"a"},{"name":"b"}]})", true, {"a", "b"}},
        {R"({"count":0,"items":[]})", true, {}},
        {R"({"count":-1,"name":"x"})", true, {"x"}},
        {R"({"name":"x","count":3})", true, {}},
        {R"({"count":2,"items":{"k2":{"name":"second"},"k1":{"name":"first"}}})", true, {"first", "second"}},
        {R"({"count":1.9,"items":[{"name":"f"}]})", true, {"f"}},
        {"", false, {}},
        {"{\"count\":", false, {}},
        // A count of the wrong type is no value, never an exception out of the reader.
        {R"({"count":"2","items":[]})", false, {}},
        {R"({"count":null,"items":[{"name":"n"}]})", false, {}},
    };
    for (const auto& c : cases) {
        auto result = readDevices(c.body);
        // An empty list and no value are different results: the first is a collection without
        // items, the second a body that could not be read.
        ASSERT_EQ(result.has_value(), c.hasValue) << c.body;
        if (result) {
            EXPECT_EQ(deviceNames(*result), c.names) << c.body;
        }
    }
}

TEST(DdJson, DragFormLeavesEveryCredentialOut)
{
    EdgeRequest edge;
    edge.token = "edge-token-1";
    UserResponse user;
    user.username = "operator7";
    user.name = "Operator Seven";
    OnvifAudioDevice audio;
    audio.username = "cam-admin";
    audio.password = "cam-pass";
    ValidateTokenResponse validated;
    // The credential sits one level down, so the secrets filter has to follow nested records,
    // which the read-only filter does not do.
    validated.user.username = "nested-user";
    // Each credential is a text found nowhere else in its record, so a plain search of the output
    // cannot hit another member. The pointers refer to the locals above.
    const std::vector<std::pair<const Object*, std::vector<std::string>>> cases = {
        {&edge, {"edge-token-1"}},
        {&user, {"operator7"}},
        {&audio, {"cam-admin", "cam-pass"}},
        {&validated, {"nested-user"}},
    };
    for (const auto& [resource, secrets] : cases) {
        const std::string drag = written(*resource, kFilterDragData);
        const std::string body = written(*resource, kFilterReadOnly);
        for (const std::string& secret : secrets) {
            EXPECT_EQ(drag.find(secret), std::string::npos) << drag;
            // Bodies for the service still carry them.
            EXPECT_NE(body.find(secret), std::string::npos) << body;
        }
    }
    // An ordinary member is still there, so the searches above did not succeed merely because the
    // output was empty.
    EXPECT_NE(written(user, kFilterDragData).find("Operator Seven"), std::string::npos);
}

// "items" nested depth levels deep in a collection body (depth 1 is the items array itself).
std::string itemsNested(int depth, const std::string& inner = "")
{
    // For example, depth 2 gives {"count":1,"items":[[]]}. Together with the outer object the body
    // is depth + 1 levels deep.
    return R"({"count":1,"items":)" + std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']') + "}";
}

TEST(DdJson_parser, DeeplyNestedBodiesAreRefusedWithoutCrashing)
{
    ScopedLogCapture capture;
    // About 200 KB, far deeper than the stack could follow a recursive copy.
    EXPECT_FALSE(readDevices(itemsNested(100000)).has_value());
    EXPECT_TRUE(capture->contains("error", "refused a body nested deeper than 512 levels"));
    // The message names the bound, not the depth or any other part of the body.
    EXPECT_FALSE(capture->contains("100000"));
    // 512 arrays and the outer object make 513 levels, the first depth that is refused.
    EXPECT_FALSE(readDevices(itemsNested(512)).has_value());
    // Emptied so that the check for "nested deeper" further down speaks for the accepted bodies
    // alone.
    capture->clear();

    // The outer object counts as one level: items nested 511 deep reach the bound and are read.
    const auto atBound = readDevices(itemsNested(511));
    ASSERT_TRUE(atBound.has_value());
    // The one item is itself an array and not an object, and still yields one record.
    EXPECT_EQ(atBound->size(), 1u);
    // Brackets inside texts are no nesting.
    const auto inText =
        readDevices(R"({"count":1,"items":[{"name":")" + std::string(2000, '[') + std::string(2000, '{') + R"("}]})");
    ASSERT_TRUE(inText.has_value());
    ASSERT_EQ(inText->size(), 1u);
    EXPECT_EQ(deviceNames(*inText)[0].size(), 4000u);
    // The quote after the first backslash is escaped and does not end the text, so the brackets
    // after it are content. The two backslashes at the end are one escaped backslash, and the
    // quote behind them does end it. The name read is a quote, six brackets and a backslash.
    const auto escapedQuote = readDevices(R"({"count":1,"items":[{"name":"\"[[[[[[\\"}]})");
    ASSERT_TRUE(escapedQuote.has_value());
    EXPECT_EQ(deviceNames(*escapedQuote), std::vector<std::string>{"\"[[[[[[\\"});
    EXPECT_FALSE(capture->contains("nested deeper"));

    // A text ending in escaped backslashes is closed by its quote: the nesting after it still counts.
    EXPECT_FALSE(
        readDevices(R"({"note":"a\\\\","count":1,"items":)" + std::string(600, '[') + std::string(600, ']') + "}")
            .has_value());
    EXPECT_TRUE(capture->contains("nested deeper"));
}

TEST(DdJson_parser_numbers, MemberTypeRulesAndLogs)
{
    ScopedLogCapture capture;
    // 443 is the default, so it shows where the value was left alone. A text is refused and
    // logged, and null is passed over silently. A fraction is cut off, true counts as 1, and a
    // number too large for int becomes 0, as it does in fromString.
    const struct {
        const char* body;
        int port;
        const char* log;
    } cases[] = {
        {R"({"port":"80"})", 443,
         "Read json value exception: [json.exception.type_error.302] type must be number, but is string, when reading "
         "key: port"},
        {R"({"port":80.9})", 80, nullptr},
        {R"({"port":true})", 1, nullptr},
        {R"({"port":null})", 443, nullptr},
        {R"({"port":99999999999})", 0, nullptr},
    };
    for (const auto& c : cases) {
        capture->clear();
        EdgeServers server;
        JsonDeserializer().fromText(c.body, server);
        EXPECT_EQ(server.port, c.port) << c.body;
        if (c.log) {
            EXPECT_TRUE(capture->contains("normalDebug", c.log)) << c.body;
        } else {
            EXPECT_FALSE(capture->contains("Read json value exception")) << c.body;
        }
    }
    capture->clear();
    EdgeServers named;
    named.name = "keep";
    // A member of the wrong type keeps its old value and does not stop the others: host is still
    // read.
    JsonDeserializer().fromText(R"({"name":5,"host":"h"})", named);
    EXPECT_EQ(named.name, "keep");
    EXPECT_EQ(named.host, "h");
    EXPECT_TRUE(capture->contains("normalDebug", "Read json value exception: [json.exception.type_error.302] type must "
                                                 "be string, but is number, when reading key: name"));
    EdgeDevices device;
    // The rule is not symmetric: a boolean is accepted for a number, as port showed, but the
    // number 1 is refused for a boolean.
    JsonDeserializer().fromText(R"({"enabled":1,"autoSync":true})", device);
    EXPECT_FALSE(device.enabled);
    EXPECT_TRUE(device.autoSync);
    EXPECT_TRUE(capture->contains("normalDebug", "type must be boolean, but is number, when reading key: enabled"));
    UserResponse user;
    // UserResponse has no member called user, so that key is ignored. In ValidateTokenResponse
    // below the same key is a nested record and is read into it.
    JsonDeserializer().fromText(R"({"id":"u1","user":{"x":1}})", user);
    EXPECT_EQ(user.id, "u1");
    ValidateTokenResponse validate;
    JsonDeserializer().fromText(R"({"user":{"username":"bob"},"iat":5})", validate);
    EXPECT_EQ(validate.user.username, "bob");
    EXPECT_EQ(validate.iat, 5);
}

TEST(DdJson_parser, BrokenBodyIsLoggedWithoutItsContent)
{
    ScopedLogCapture capture;
    EdgeServers server;
    // The body is cut off after its first member. The library's parse error text quotes what it
    // read last, which could be the password, so the log carries just the error id, 101. The
    // record keeps its defaults.
    JsonDeserializer().fromText(R"({"password":"hunter2",)", server);
    EXPECT_TRUE(capture->contains("normalDebug", "Exception in JsonDeserializer::setData() id: 101"));
    EXPECT_FALSE(capture->contains("hunter2"));
    EXPECT_EQ(server.port, 443);
}

TEST(DdJson_parser, ReadTextValue)
{
    ScopedLogCapture capture;
    nlohmann::json value = nlohmann::json::parse(R"({"a":"x","n":5,"z":null})");
    // A null, a missing key and a value that is no object all give the fallback without a log
    // line. A present value of another type also gives the fallback, but is logged.
    EXPECT_EQ(readTextValue(value, "a", "f"), "x");
    EXPECT_EQ(readTextValue(value, "z", "f"), "f");
    EXPECT_EQ(readTextValue(value, "missing", "f"), "f");
    EXPECT_EQ(readTextValue(nlohmann::json::array(), "a", "f"), "f");
    // Checked before the number is read, as that call adds a line.
    EXPECT_EQ(capture->lines().size(), 0u);
    EXPECT_EQ(readTextValue(value, "n", "f"), "f");
    EXPECT_TRUE(capture->contains("normalDebug", "when reading key: n"));
}

TEST(DataDict, ContextsByExactContentType)
{
    // The type must match exactly: a parameter after it or other letter case gives no context.
    // Callers have to expect null.
    EXPECT_EQ(createRequestContext("application/json; charset=utf-8"), nullptr);
    EXPECT_EQ(createRequestContext("APPLICATION/JSON"), nullptr);
    EXPECT_EQ(createResponseContext("text/plain"), nullptr);
    auto multipart = createRequestContext("multipart/form-data");
    ASSERT_NE(multipart, nullptr);
    // The context adds the boundary to its content type. The header has to be taken from here and
    // not from the name passed in, or the receiver could not split the parts.
    EXPECT_EQ(multipart->contentType, "multipart/form-data; boundary=KovaHttpFormBoundaryA1b2C3d4E5f6G7h8");
    std::istringstream stream("--part--");
    multipart->setData(stream);
    // The record is ignored here: the body is what the stream held, so setData has to come first.
    multipart->serialize(EdgeServers());
    EXPECT_EQ(std::string(multipart->body.begin(), multipart->body.end()), "--part--");
    auto jpeg = createRequestContext("image/jpeg");
    // Filled beforehand to show that serialize empties the body rather than leaving old bytes in
    // it.
    jpeg->body.assign(3, 'x');
    jpeg->serialize(EdgeServers());
    EXPECT_TRUE(jpeg->body.empty());
    auto jpegResponse = createResponseContext("image/jpeg");
    EXPECT_FALSE(jpegResponse->deserialize([] { return std::make_shared<EdgeDevices>(); }).has_value());
    // A quote would end the quoted value early, and a line break would end the header line, so
    // these characters are written as %22, %0D and %0A.
    EXPECT_EQ(multipart::dispositionLine("f\"x", "a\r\nb"),
              "Content-Disposition: form-data; name=\"f%22x\"; filename=\"a%0D%0Ab\"\r\n");
    // The closing line is the boundary from contentType with two hyphens before and after it. The
    // two texts have to change together.
    EXPECT_EQ(multipart::kClosing, "--KovaHttpFormBoundaryA1b2C3d4E5f6G7h8--\r\n");
}

TEST(DataDict, UserSchemeDefaultsAndVisitOrder)
{
    UserScheme named("night");
    EXPECT_EQ(named.name, "night");
    EXPECT_EQ(named.citilog, "#BBBBBB");
    EXPECT_EQ(named.exportpath, "%userprofile%/Documents/");
    // Records the names in the order accept visits them and counts the ends of objects.
    struct Order : vms_common::marshalling::IVisitor {
        std::vector<std::string> names;
        int ends = 0;
        void visitString(const std::string& n, std::string&,
                         const vms_common::marshalling::Attributes<std::string>&) override
        {
            names.push_back(n);
        }
        void endObject(const std::string&) override { ++ends; }
    } order;
    named.accept(order);
    ASSERT_EQ(order.names.size(), 31u);
    EXPECT_EQ(order.names[29], "exportpath");
    EXPECT_EQ(order.names[30], "licenseplatespeed");
    // accept visits the fields alone and leaves closing the object to whoever called it.
    EXPECT_EQ(order.ends, 0);
    UserScheme fresh("night");
    fresh.alarm = "#FF0000";
    // The JSON keys come out sorted by name and not in visit order: exportpath is visited near the
    // end but stands after edge here.
    EXPECT_EQ(vms_common::marshalling::json::dumpText(vms_common::marshalling::json::serialize(fresh, 4)),
              R"({"aid":"#BBBBBB","alarm":"#FF0000","bookmarks":"#BBBBBB","citilog":"#BBBBBB",)"
              R"("connection":"#BBBBBB","database":"#BBBBBB","dorsk":"#BBBBBB","edge":"#BBBBBB",)"
              R"("exportpath":"%userprofile%/Documents/","facefound":"#BBBBBB","facematch":"#BBBBBB",)"
              R"("licenseplatenotfound":"#BBBBBB","licenseplatenotread":"#BBBBBB","licenseplatespeed":"#BBBBBB",)"
              R"("motion":"#BBBBBB","name":"night","pavro":"#BBBBBB","plaviklicenseplatefound":"#BBBBBB",)"
              R"("plavikmatch":"#BBBBBB","plugins":"#BBBBBB","pos":"#BBBBBB","preset":"#BBBBBB",)"
              R"("quirogeneral":"#BBBBBB","sarnel":"#BBBBBB","storage":"#BBBBBB","system":"#BBBBBB",)"
              R"("temperature":"#BBBBBB","videotag":"#BBBBBB"})");
    std::vector<std::string> reports;
    UserScheme read;
    // The empty name is the single report: the other fields are absent from the body, and that is
    // not reported.
    vms_common::marshalling::json::deserialize(
        nlohmann::json::parse(R"({"name":""})"), 1, [&](const std::string& t) { reports.push_back(t); }, 0, read);
    EXPECT_EQ(reports, std::vector<std::string>{"key 'name' empty field not allowed"});
}

TEST(ClipResult, Texts)
{
    using vms_common::kova_core::event_clip::resultText;
    EXPECT_EQ(resultText(1), "Ok");
    // -15 lies just below the last code with a text tested here, -14. It and INT32_MIN give "Ok"
    // like 1 does, so the text alone does not tell which code was returned.
    EXPECT_EQ(resultText(-15), "Ok");
    EXPECT_EQ(resultText(INT32_MIN), "Ok");
    EXPECT_EQ(resultText(-13), "Clip Segment Not Found");
    EXPECT_EQ(resultText(-7), "Storage location doesn't exist");
    EXPECT_EQ(resultText(-14), "Not enough storage space");
}

TEST(SecureBuffer, MovesLeaveTheSourceEmpty)
{
    // Pins that a move takes the bytes along and leaves none behind in the source, while the copy
    // assignment below leaves its source intact and equal.
    SecureBuffer a{'a', 'b'};
    SecureBuffer b(std::move(a));
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
    EXPECT_EQ(b.size(), 2u);
    SecureBuffer c;
    c = b;
    EXPECT_EQ(c, b);
}

}  // namespace
}  // namespace vexor::test
