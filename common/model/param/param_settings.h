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
// A record copied from a fixed catalogue may make its members on first use instead (addLazyCopiesOf):
// a member nobody reached reads as the catalogue's, and a whole-set operation (params(), the text forms,
// lookups by name) first makes every member, so that it sees the same set as a full copy.
// A set takes no lock: whoever shares one between threads guards it. Making a member on first use is the
// exception: it changes no value, so readers on several threads may do it at once; the set orders it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "common/base/lists/typed_list.h"
#include "common/model/param/param_types.h"

namespace vms_common::param {

class TKVSettings : public TKVParam {
public:
    // The most members a set that makes them on first use makes one by one; reaching one more makes all.
    static constexpr int32_t madeOnFirstUseCapacity = 32;
    using MadePositions = std::array<int32_t, madeOnFirstUseCapacity>;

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

    // Every member, in order (made first, in a set that makes them on first use).
    kova::TypedList<TKVParam*>& params()
    {
        makeAllMembers();
        return params_;
    }
    const kova::TypedList<TKVParam*>& params() const
    {
        makeAllMembers();
        return params_;
    }
    // The member at the index (made when it was not yet); the null parameter outside the set.
    TKVParam* member(int32_t index) const;
    // The member at the index as it reads now, without making it: the set's own once made, else the
    // prototype's (whose change flag is not the set's). The null parameter outside the set.
    const TKVParam& memberToRead(int32_t index) const;
    // The member at the index when the set has made it (always in a set that does not make them on first
    // use), else null.
    TKVParam* memberIfMade(int32_t index) const;
    // How many members the set has made (every member, in a set that does not make them on first use).
    int32_t madeMemberCount() const;
    // Makes the members at the positions that are not made yet, taking the set's lock once for all of them
    // (member() takes it for each); positions outside the set are left out.
    void makeMembers(const int32_t* positions, int32_t count) const;
    // While the set makes its members on first use and has not made every one: the positions of those it
    // made, in the order it made them, and their count. -1 when every member is made.
    int32_t madePositions(MadePositions& positions) const;
    // The prototype that members not yet made read as; null for a set that made all its own.
    const TKVSettings* lazyPrototype() const;
    // Sets the change flag of every member, those not yet made included.
    void setAllMembersModified(bool modified);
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
    // Takes the prototype's members as members made on first use: a copy of one is made (in memory of the
    // set's, never one allocation a member) when it is first reached through member(), item() or a
    // whole-set operation. The prototype must outlive the set and never change. For a set without
    // members, which then keeps them in place.
    void addLazyCopiesOf(const TKVSettings& prototype);
    // One line of the whole-set text: routes it to the member it names or creates that member.
    void parseLine(const std::string& line);
    // The first name component of the line's "name" field and its "[n]" index (0 without one); for a
    // dotted name the component and its "." are removed from the line.
    static std::string takeFirstComponent(std::string& line, int32_t& index);
    // A new parameter of the type code (constructor without arguments), or null for an unknown code.
    static TKVParam* createParam(int32_t type);

private:
    struct LazyMembers;
    // Makes every member not yet made and lists them all in params_; nothing for a full set.
    void makeAllMembers() const
    {
        if (lazy_ != nullptr) {
            makeLazyMembers();
        }
    }
    void makeLazyMembers() const;
    // The same, under the lazy set's mutex.
    void makeAllMembersLocked() const;
    int32_t memberCount() const;
    // The lazy set's member at the index, made under its mutex when it is not yet.
    TKVParam* makeMember(int32_t index) const;

    // Like findByName, but null when nothing matches.
    TKVParam* findMember(const std::string& trimmedName);

    // Refuses a removal of members in a set that keeps them in place (logged).
    bool membersMayGo(const char* operation) const;

    // Whether the member lives in memberBlock_ (ended by its destructor) rather than on its own (deleted).
    bool inMemberBlock(const TKVParam* param) const;

    std::unique_ptr<TKVParamNull> nullParam_;
    // Complete, except in a set whose members are made on first use until every one was made.
    mutable kova::TypedList<TKVParam*> params_;
    // The members made on first use and their memory; null in a set that made all its own.
    std::unique_ptr<LazyMembers> lazy_;
    std::unique_ptr<std::byte[]> memberBlock_;
    std::size_t memberBlockSize_ = 0;
    bool membersInPlace_ = false;
};

// A typed member of a record, bound to its position in the record's set: it reads like the pointer to the
// member (->, *, and it converts to one), and makes the member when the set makes them on first use. read()
// gives the value without making it. It finds its set by its own distance from it, the same in every
// record of one class, so the members of a record are a plain copy of another record's.
template <typename T>
class TKVMemberRef {
    static_assert(std::is_base_of_v<TKVParam, T>, "a member is a parameter");

public:
    // Binds the member, in its place inside the record whose set is owner, to the set's index-th member.
    // Throws std::length_error when the two lie too far apart or the index is too large for the member.
    void bind(const TKVSettings* owner, int32_t index)
    {
        const std::ptrdiff_t distance = reinterpret_cast<const char*>(this) - reinterpret_cast<const char*>(owner);
        if (distance < INT16_MIN || distance > INT16_MAX || index < 0 || index > INT16_MAX) {
            throw std::length_error("TKVMemberRef: a member lies too far from its set");
        }
        ownerDistance_ = static_cast<int16_t>(distance);
        index_ = static_cast<int16_t>(index);
    }

    T* get() const { return static_cast<T*>(owner()->member(index_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    const T& read() const { return static_cast<const T&>(owner()->memberToRead(index_)); }
    int32_t index() const { return index_; }

private:
    const TKVSettings* owner() const
    {
        return reinterpret_cast<const TKVSettings*>(reinterpret_cast<const char*>(this) - ownerDistance_);
    }

    // A member lies within its record, a few KiB from its set: a record holds a few hundred of them, which
    // then cost 4 bytes each.
    int16_t ownerDistance_ = 0;
    int16_t index_ = -1;
};

}  // namespace vms_common::param
