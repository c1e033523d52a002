// Parameter sets: a named, ordered set of typed parameters, the base of every settings object. A set is
// itself a parameter (type code 9), so sets nest; a nested set's members are written under a dotted name.
//
//   vms_common::param::TKVSettings settings;
//   auto* width = static_cast<TKVParamInteger*>(settings.add(new TKVParamInteger("Width", 640, 0, 0)));
//   settings.toText("", false);   // "name=Width;type=2;id=0;flags=0;value=640\n"
//   settings.fromText("name=Stream1.Codec;type=5;value=H264\n");   // adds a nested set "Stream1"
//
// The set owns its members from add() on; callers keep raw pointers to them and never delete them.
// Records with a fixed catalogue of members that they reach through typed pointers mark themselves with
// keepMembersInPlace(): assign then copies values into their members, and clear and removeAt leave them,
// so those pointers stay valid whatever a caller holding the base class does.
// A set takes no lock: whoever shares one between threads guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/lists/typed_list.h"
#include "common/model/param/param_types.h"

namespace vms_common::param {

class TKVSettings : public TKVParam {
public:
    TKVSettings();
    explicit TKVSettings(const std::string& name);
    TKVSettings(const std::string& name, const std::string& alias);
    // A set of its own, then assign(other).
    TKVSettings(const TKVSettings& other);
    TKVSettings& operator=(const TKVSettings& other);
    ~TKVSettings() override;

    // A plain TKVSettings holding clones of the members, also when called on a subclass.
    TKVParam* clone() const override;
    // reset() of every member, in order.
    void reset() override;
    // Applies a whole text, line by line: lines update the members they name and add missing ones.
    void fromText(const std::string& text) override;
    // Every member's line, in member order; a nested set's lines one name component deeper.
    std::string toText(const std::string& prefix, bool onlyModified) const override;
    TKVSettings* asSettings() override { return this; }
    // copyBase, then the members are replaced by clones of the other's members. A set that keeps its
    // members in place takes the values instead: member by member in order, where the kinds match.
    void assign(const TKVSettings& other) override;
    // Itself when its name matches, else the first member (depth first) whose name matches; the null
    // parameter when nothing does (never null).
    TKVParam* findByName(const std::string& name) override;
    // Itself when its id matches, else the first member (depth first); null when nothing does.
    TKVParam* findById(uint32_t id) override;
    // The member at the index, or the null parameter for an index outside the set.
    virtual TKVParam* item(int32_t index) const;
    virtual int32_t size() const;

    // Appends the parameter and returns it; the set owns it from then on.
    TKVParam* add(TKVParam* param);
    // Deletes the member at the index; an index that names no member does nothing. A set that keeps its
    // members in place deletes nothing (logged).
    void removeAt(int32_t index);
    // Deletes every member; not in a set that keeps its members in place (logged).
    void clear();

    kova::TypedList<TKVParam*>& params() { return params_; }
    const kova::TypedList<TKVParam*>& params() const { return params_; }
    // The "not found" answer of the lookups, named "NULL"; not a member.
    TKVParamNull* nullParam() const { return nullParam_.get(); }

protected:
    // For records whose members are reached through typed pointers; called once the members are added.
    void keepMembersInPlace() { membersInPlace_ = true; }
    // Appends a copy of each of the prototype's members, all made in one block of memory that the set owns
    // (a member whose kind has no copy in place is cloned): one allocation for a record copied from a fixed
    // catalogue instead of one per member. For a set without members that keeps them in place from then on,
    // since those members can only end with the set.
    void addCopiesOf(const TKVSettings& prototype);
    // One line of the whole-set text: routes it to the member it names or creates that member.
    void parseLine(const std::string& line);
    // The first name component of the line's "name" field and its "[n]" index (0 without one); for a
    // dotted name the component and its "." are removed from the line.
    static std::string takeFirstComponent(std::string& line, int32_t& index);
    // A new parameter of the type code (constructor without arguments), or null for an unknown code.
    static TKVParam* createParam(int32_t type);

private:
    // Like findByName, but null when nothing matches.
    TKVParam* findMember(const std::string& trimmedName);

    // Refuses a removal of members in a set that keeps them in place (logged).
    bool membersMayGo(const char* operation) const;

    // Whether the member lives in memberBlock_ (ended by its destructor) rather than on its own (deleted).
    bool inMemberBlock(const TKVParam* param) const;

    std::unique_ptr<TKVParamNull> nullParam_;
    kova::TypedList<TKVParam*> params_;
    std::unique_ptr<std::byte[]> memberBlock_;
    std::size_t memberBlockSize_ = 0;
    bool membersInPlace_ = false;
};

}  // namespace vms_common::param
