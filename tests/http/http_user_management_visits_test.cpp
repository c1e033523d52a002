// What the user-management records and the collection envelope present to a visitor, typed in by hand
// from their member tables: type names, keys in visit order (which is also the JSON and column order),
// contexts, checks and number ranges, nested records and lists with their elements; and the values a
// new record starts with.
#include "common/http/oidc/oidc_provider.h"
#include "common/http/user_management/user_management_collection.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/visitors/marshalling_wrappers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

namespace marshalling = vms_common::marshalling;
namespace um = vms_common::user_management_client;

// Writes one line per visit: "begin T" / "end T", "<kind> <key> <contexts>/<checks>" (checks without the
// credential mark, which adds " secret"), numbers with " <min>..<max>" when they ask for a range check,
// nested records and lists between "{" and "}".
class UmVisitRecorder : public marshalling::IVisitor {
public:
    // Holds the visits in call order, which the tests compare as a whole, so an added, missing or
    // moved field changes the result.
    std::vector<std::string> lines;

    // Leaves the indentation alone, so a type's fields stand at the same depth as its begin and
    // end lines; only nested() shifts them.
    void beginObject(const std::string& typeName) override { lines.push_back(indent_ + "begin " + typeName); }
    void endObject(const std::string& typeName) override { lines.push_back(indent_ + "end " + typeName); }
    // The value parameter is unnamed because only the key and its attributes are recorded. What a
    // test puts into a text field therefore never shows up in the expected lines.
    void visitString(const std::string& name, std::string&, const marshalling::Attributes<std::string>& a) override
    {
        plain("text", name, a.contexts, a.checks);
    }
    void visitBool(const std::string& name, bool&, const marshalling::Attributes<bool>& a) override
    {
        plain("bool", name, a.contexts, a.checks);
    }
    void visitInt32(const std::string& name, int32_t&, const marshalling::Attributes<int32_t>& a) override
    {
        plain("int32", name, a.contexts, a.checks);
        // The bounds are written only when the range bit is set, so a field with limits but no
        // check looks like any other number. With checks 7 the bit 4 is set and the bounds follow;
        // with checks 0 the line ends after the slash part.
        if ((a.checks & marshalling::kCheckRange) != 0) {
            // Extends the line plain() has just pushed, so nothing may be recorded between the two
            // calls.
            lines.back() += " " + std::to_string(a.min) + ".." + std::to_string(a.max);
        }
    }
    void visitObject(const std::string& name, marshalling::IObject& object,
                     const marshalling::Attributes<std::string>& a) override
    {
        plain("object", name, a.contexts, a.checks);
        // The nested object gets this same recorder, so its lines land in the same vector between
        // the braces, and deeper objects recurse through here again.
        nested([&] { object.accept(*this); });
    }
    // The pointer must hold a wrapper, as it is dereferenced without a test. An empty list still
    // records its own line and an empty pair of braces, while each element adds its lines under
    // the key "item".
    void visitArray(const std::string& name, std::unique_ptr<marshalling::IVectorWrapper>& array,
                    const marshalling::Attributes<std::string>& a) override
    {
        plain("list", name, a.contexts, a.checks);
        nested([&] { array->acceptItems(*this); });
    }

private:
    // Writes the part common to all kinds, at the current depth. Contexts and checks are bit masks
    // printed as decimal sums, so 22 stands for the bits 16, 4 and 2.
    void plain(const char* kind, const std::string& name, uint32_t contexts, uint32_t checks)
    {
        // The credential bit is taken out of the number and spelled as a word instead, so the
        // expected lines don't depend on which bit it is. A password with the checks 3 plus that
        // bit reads "6/3 secret".
        lines.push_back(indent_ + kind + " " + name + " " + std::to_string(contexts) + "/" +
                        std::to_string(checks & ~marshalling::kSecret) +
                        ((checks & marshalling::kSecret) != 0 ? " secret" : ""));
    }
    // Takes the visit as a callable so that objects and lists share the brace and indentation
    // handling.
    template <typename F>
    void nested(F&& visit)
    {
        lines.push_back(indent_ + "{");
        indent_ += "  ";
        visit();
        // Removes exactly the two spaces added above, so the closing brace lines up with the
        // opening one. Both steps must change together if the width does.
        indent_.resize(indent_.size() - 2);
        lines.push_back(indent_ + "}");
    }

    // Empty at the top level and two spaces longer for each open brace: a field of an object
    // inside a list is written with four.
    std::string indent_;
};

// Takes the record by value because the visitor interface hands out non-const references; this
// lets the tests pass temporaries and keeps their own records untouched.
template <typename T>
std::vector<std::string> umVisits(T record)
{
    UmVisitRecorder recorder;
    marshalling::ObjectWrapper<T> wrapper(record);
    recorder.visit(wrapper);
    return recorder.lines;
}

using Lines = std::vector<std::string>;
// The upper bound expected for numbers that are limited only from below, such as a count of
// 1..2147483647.
const std::string kUmMax = std::to_string(std::numeric_limits<int32_t>::max());

TEST(UserManagementVisits, UsersAndTheirPasswordRules)
{
    um::VexorUser user;
    // One element is enough to make the item line appear; with an empty list the attributes of the
    // elements would go unchecked.
    user.oldPasswords = {"old"};
    // The list itself carries the credential mark but its item line does not, so the two are set
    // apart from each other.
    EXPECT_EQ(umVisits(user),
              (Lines{"begin VexorUser", "text id 2/0", "text type 2/0", "text href 2/0", "text foreignKey 2/0",
                     "text username 22/3", "text password 6/3 secret", "text digest 2/0 secret", "bool isAdmin 22/0",
                     "bool firstLogin 2/0", "text name 22/0", "text email 22/0", "list oldPasswords 2/0 secret", "{",
                     "  text item 2/0", "}", "end VexorUser"}));
    // The recorded type name differs from the C++ class name, and href comes before type here,
    // unlike in the user record.
    EXPECT_EQ(umVisits(um::PasswordHistory()),
              (Lines{"begin ReUsePassword", "text id 2/0", "text href 2/0", "text type 2/0", "bool enabled 18/0",
                     "int32 count 18/4 1.." + kUmMax, "end ReUsePassword"}));
    EXPECT_EQ(umVisits(um::ForeignUser()), (Lines{"begin ForeignUser", "text id 22/0", "text username 22/0",
                                                  "text name 22/0", "text email 22/0", "end ForeignUser"}));
}

TEST(UserManagementVisits, RolesWithTheirListsAndDeviceGroups)
{
    um::VexorRole role;
    // Only this list gets an element; the other eight are expected as bare braces.
    role.layouts = {{"l1", "Layout 1"}};
    Lines expected = {"begin VexorRole",
                      "text id 2/0",
                      "text type 2/0",
                      "text href 2/0",
                      "text name 22/3",
                      "int32 ptzPriority 22/0",
                      "text defaultMultiLayout 22/0",
                      "text userScheme 22/0"};
    // The order of these names is part of the check, since each one appends its lines to the
    // expected result in turn.
    for (const char* list : {"users", "servers", "deviceGroups", "monitors", "multiLayouts", "layouts", "fixedLayouts",
                             "viewerMacros", "functions"}) {
        expected.push_back(std::string("list ") + list + " 2/0");
        expected.push_back("{");
        if (std::string(list) == "layouts") {
            // The indentation is typed out because the comparison is on whole strings: two spaces
            // inside the list's braces, four inside the item's.
            for (const char* line : {"  object item 2/0", "  {", "    begin VexorRoleItem", "    text id 22/3",
                                     "    text name 22/0", "    end VexorRoleItem", "  }"}) {
                expected.push_back(line);
            }
        }
        expected.push_back("}");
    }
    expected.push_back("end VexorRole");
    EXPECT_EQ(umVisits(role), expected);

    um::VexorDeviceGroup group;
    // A default element will do, because the recorder writes keys and attributes, not values.
    group.devices.emplace_back();
    // The deviceId checks of 7 are the 3 of its neighbours plus the range bit 4, which is why only
    // that field of the item shows bounds.
    EXPECT_EQ(umVisits(group), (Lines{"begin VexorDeviceGroup",
                                      "text id 2/0",
                                      "text type 2/0",
                                      "text href 2/0",
                                      "text name 22/3",
                                      "bool sequence 22/0",
                                      "int32 interval 22/4 1..3600",
                                      "list devices 2/0",
                                      "{",
                                      "  object item 2/0",
                                      "  {",
                                      "    begin DeviceGroupItem",
                                      "    text id 6/3",
                                      "    text name 6/3",
                                      "    text serverId 6/3",
                                      "    int32 deviceId 6/7 1.." + kUmMax,
                                      "    end DeviceGroupItem",
                                      "  }",
                                      "}",
                                      "end VexorDeviceGroup"}));
}

TEST(UserManagementVisits, ServersAndIdentityProviders)
{
    EXPECT_EQ(umVisits(um::VexorServer()), (Lines{"begin VexorServer", "text id 30/3", "text host 30/0",
                                                  "int32 port 30/4 1024..65536", "text name 30/0", "bool loginAs 30/0",
                                                  "text username 30/0", "text userId 30/0", "end VexorServer"}));
    // The provider settings and their endpoints carry no type name of their own.
    EXPECT_EQ(umVisits(um::IdentityProvider()), (Lines{"begin IdentityProvider",
                                                       "text id 2/0",
                                                       "text type 2/0",
                                                       "text href 2/0",
                                                       "object enabled 22/1",
                                                       "{",
                                                       "  begin EnabledProvider",
                                                       "  bool vexor 18/0",
                                                       "  bool keycloak 18/0",
                                                       "  bool oidc 18/0",
                                                       "  end EnabledProvider",
                                                       "}",
                                                       "text tokenUri 22/3",
                                                       "text queryUri 22/3",
                                                       "text clientId 22/3",
                                                       "text clientSecret 22/3 secret",
                                                       "object oidc 22/0",
                                                       "{",
                                                       "  text pathToBrowser 18/0",
                                                       "  text authorityUri 18/0",
                                                       "  text clientId 18/0",
                                                       "  object configuration 18/0",
                                                       "  {",
                                                       "    text authorization_endpoint 18/0",
                                                       "    text token_endpoint 18/0",
                                                       "    text end_session_endpoint 18/0",
                                                       "    text userinfo_endpoint 18/0",
                                                       "  }",
                                                       "}",
                                                       "end IdentityProvider"}));
    um::IdentityProviderTypes types;
    // The list holds plain strings, so its element is a single text line with no braces of its
    // own.
    types.types = {"oidc"};
    EXPECT_EQ(umVisits(types), (Lines{"begin IdentityProviderTypes", "text id 2/0", "text type 2/0", "text href 2/0",
                                      "list types 2/0", "{", "  text item 2/0", "}", "end IdentityProviderTypes"}));
}

TEST(UserManagementVisits, TheCollectionEnvelopeHasNoTypeName)
{
    // Any record type could fill the envelope; a small one keeps the expected lines short.
    um::VexorCollection<um::VexorRoleItem> collection;
    // Two elements show that the whole item block is repeated for each one and that the
    // indentation returns to the list's depth in between.
    collection.items = {{"a", "A"}, {"b", "B"}};
    UmVisitRecorder recorder;
    // The envelope is visited directly instead of through umVisits(), so no ObjectWrapper is
    // involved.
    collection.accept(recorder);
    // The 2 after count is its context mask, not the number of items.
    EXPECT_EQ(recorder.lines,
              (Lines{"text href 2/0", "int32 count 2/0", "list items 2/0", "{", "  object item 2/0", "  {",
                     "    begin VexorRoleItem", "    text id 22/3", "    text name 22/0", "    end VexorRoleItem",
                     "  }", "  object item 2/0", "  {", "    begin VexorRoleItem", "    text id 22/3",
                     "    text name 22/0", "    end VexorRoleItem", "  }", "}"}));
}

// A new record is what a table's inserted row holds: within its own ranges, a new user asked for a new
// password at the first login, the service's own login switched on.
TEST(UserManagementVisits, NewRecordsStartWithTheirDefaults)
{
    const um::VexorUser user;
    EXPECT_TRUE(user.firstLogin);
    EXPECT_FALSE(user.isAdmin);
    EXPECT_TRUE(user.oldPasswords.empty());
    const um::VexorDeviceGroup group;
    // The lowest value the field's range of 1..3600 allows; a default of 0 would fall outside it.
    EXPECT_EQ(group.interval, 1);
    EXPECT_FALSE(group.sequence);
    EXPECT_TRUE(group.devices.empty());
    const um::PasswordHistory history;
    // Within the range that starts at 1, even though the rule itself starts switched off.
    EXPECT_EQ(history.count, 2);
    EXPECT_FALSE(history.enabled);
    const um::IdentityProvider provider;
    EXPECT_TRUE(provider.enabled.vexor);
    EXPECT_FALSE(provider.enabled.keycloak);
    EXPECT_FALSE(provider.enabled.oidc);
    EXPECT_EQ(provider.clientSecret, "");
    // The visit of the provider settings above has no line for this field, so its default is
    // checked only here.
    EXPECT_EQ(provider.oidc.redirectUri, "http://127.0.0.1:10003/authorized");
}

}  // namespace
