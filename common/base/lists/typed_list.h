// Ordered lists of pointers to objects of one class, which may own the objects they point to.
//
//   kova::TypedList<TLayout*> layouts(true);      // owning: Remove, Delete, Clear and the destructor
//   layouts.Add(new TLayout);                     // delete the objects that leave the list
//   for (TLayout* layout : layouts) { ... }       // it is a std::vector<TLayout*> as well
//
//   kova::TSafeTypedList<TTask*> queue(false);    // shared by threads: every user brackets each access
//   { kova::TMutexLocker locker(*queue.lock); queue.Add(task); }
//
//   kova::TSharedSafeTypedList<TServer*> servers(true);
//   { kova::TReadLocker reader(*servers.lock); int n = servers.Count(); ... }   // readers share
//   { kova::TWriteLocker writer(*servers.lock); servers.Add(server); }         // writers exclude
//
// The lists never lock by themselves. Null pointers may be stored; deleting operations skip them.
// Indexes run from 0 to Count() - 1; operations given an index outside the range they accept change
// nothing (element access through the vector is not checked).
#pragma once

#include "common/base/threads/thread_locks.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace kova {

// T is the pointer type of the items (TypedList<TLayout*>).
template <typename T>
class TypedList : public std::vector<T> {
    static_assert(std::is_pointer_v<T>, "a typed list holds pointers");
    using Base = std::vector<T>;

public:
    explicit TypedList(bool ownsObjects) : ownsObjects_(ownsObjects), cursor() {}
    // An owning list cannot be copied (both copies would delete the objects).
    TypedList(const TypedList&) = delete;
    TypedList& operator=(const TypedList&) = delete;
    virtual ~TypedList() { Clear(); }

    bool ownsObjects() const { return ownsObjects_; }
    int Count() const { return static_cast<int>(Base::size()); }

    // Index of the first slot holding item, or -1.
    int IndexOf(T item) const
    {
        for (size_t i = 0; i < Base::size(); ++i) {
            if ((*this)[i] == item) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void Add(T item) { Base::push_back(item); }

    // Inserts at index (0 to Count(); Count() appends); the items from index on move up by one.
    void Insert(int index, T item)
    {
        if (index < 0 || index > Count()) {
            return;
        }
        cursor = Base::begin() + index;
        Base::insert(cursor, item);
    }

    // Removes the first slot holding item, deleting the object when the list owns it.
    void Remove(T item)
    {
        cursor = Base::begin();
        while (cursor != Base::end() && *cursor != item) {
            ++cursor;
        }
        eraseAtCursor();
    }

    // Removes the slot at index (0 to Count() - 1), deleting its object when the list owns it.
    void Delete(int index)
    {
        if (index < 0 || index > Count()) {
            return;
        }
        cursor = Base::begin() + index;
        eraseAtCursor();
    }

    // Removes the last slot, deleting its object when the list owns it. Nothing on an empty list.
    void DeleteLast()
    {
        if (Base::empty()) {
            return;
        }
        if (ownsObjects_) {
            delete Base::back();
        }
        Base::pop_back();
    }

    // Empties the list, keeping its storage; an owning list deletes its objects first, in index order.
    void Clear()
    {
        if (ownsObjects_) {
            const int count = Count();
            for (int i = 0; i < count; ++i) {
                delete (*this)[static_cast<size_t>(i)];
            }
        }
        Base::clear();
    }

protected:
    const bool ownsObjects_;
    // The position Insert, Remove and Delete last worked on.
    typename Base::iterator cursor;

private:
    void eraseAtCursor()
    {
        if (cursor == Base::end()) {
            return;
        }
        if (ownsObjects_) {
            delete *cursor;  // before its slot goes
        }
        Base::erase(cursor);
    }
};

// A typed list with a mutex that its users take around every access.
template <typename T>
class TSafeTypedList : public TypedList<T> {
public:
    explicit TSafeTypedList(bool ownsObjects) : TypedList<T>(ownsObjects), lock(std::make_unique<TMutex>()) {}
    // Deletes the objects (when owning) before the lock. Takes no lock: every other user is done.
    ~TSafeTypedList() override { this->Clear(); }

    const std::unique_ptr<TMutex> lock;
};

// A typed list with a reader/writer lock: shared around reads, exclusive around changes.
template <typename T>
class TSharedSafeTypedList : public TypedList<T> {
public:
    explicit TSharedSafeTypedList(bool ownsObjects)
        : TypedList<T>(ownsObjects), lock(std::make_unique<TReadWriteLock>())
    {
    }
    ~TSharedSafeTypedList() override { this->Clear(); }

    const std::unique_ptr<TReadWriteLock> lock;
};

}  // namespace kova
