// ObjectWrapper<T> presents one record to a visitor through IObject; VectorWrapper<T> one vector field
// (of records or of texts) through IVectorWrapper. Both are made for one visit and never own the data.
//
// Inside a record's accept:
//   ObjectWrapper<DatabaseConnection> connection(databaseConnection);
//   visitor.visitObject("databaseConnection", connection, Attributes<std::string>(kContextAll, 0));
//   std::unique_ptr<IVectorWrapper> items = std::make_unique<VectorWrapper<Backup>>(backups);
//   visitor.visitArray("items", items, Attributes<std::string>(kContextIdentity, 0));
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/marshalling/visitors/marshalling_visitor.h"

namespace vms_common::marshalling {

namespace details {
template <typename T, typename = void>
struct HasIdMember : std::false_type {
};
template <typename T>
struct HasIdMember<T, std::void_t<decltype(std::declval<const T&>().id)>> : std::true_type {
};
template <typename T, typename = void>
struct HasHrefMember : std::false_type {
};
template <typename T>
struct HasHrefMember<T, std::void_t<decltype(std::declval<const T&>().href)>> : std::true_type {
};
template <typename T, typename = void>
struct HasTypeMember : std::false_type {
};
template <typename T>
struct HasTypeMember<T, std::void_t<decltype(std::declval<const T&>().type)>> : std::true_type {
};
}  // namespace details

// The id, href and type texts of a record that keeps them in members of other names or kinds (a JSON "id"
// that is a number, texts outside the record's JSON form). A specialisation beside the record sets kCustom
// and gives the three as static functions of the record:
//
//   template <>
//   struct RecordTexts<Recording> {
//       static constexpr bool kCustom = true;
//       static std::string id(const Recording& r) { return r.identifier; }
//       ...href, type
//   };
template <typename T>
struct RecordTexts {
    static constexpr bool kCustom = false;
};

template <typename T>
class ObjectWrapper final : public IObject {
public:
    explicit ObjectWrapper(T& record) : record(&record) {}

    void accept(IVisitor& visitor) override { record->accept(visitor); }

    std::optional<std::string> id() const override
    {
        if constexpr (RecordTexts<T>::kCustom) {
            return RecordTexts<T>::id(*record);
        } else if constexpr (details::HasIdMember<T>::value) {
            return std::string(record->id);
        } else {
            return std::string();
        }
    }
    std::optional<std::string> href() const override
    {
        if constexpr (RecordTexts<T>::kCustom) {
            return RecordTexts<T>::href(*record);
        } else if constexpr (details::HasHrefMember<T>::value) {
            return std::string(record->href);
        } else {
            return std::string();
        }
    }
    std::optional<std::string> type() const override
    {
        if constexpr (RecordTexts<T>::kCustom) {
            return RecordTexts<T>::type(*record);
        } else if constexpr (details::HasTypeMember<T>::value) {
            return std::string(record->type);
        } else {
            return std::string();
        }
    }

    T* const record;  // Not owned.
};

// Contexts of an element presented for writing. The JSON writer does not test elements against its
// selection: an array field that is selected carries all of its elements.
constexpr uint32_t kWrittenElementContexts = kContextIdentity;

template <typename T, typename = void>
class VectorWrapper final : public IVectorWrapper {
public:
    explicit VectorWrapper(std::vector<T>& elements) : elements(&elements) {}

    void acceptItems(IVisitor& visitor) override
    {
        const Attributes<std::string> attributes(kWrittenElementContexts, 0);
        for (T& element : *elements) {
            ObjectWrapper<T> wrapper(element);
            visitor.visitObject("item", wrapper, attributes);
        }
    }
    void appendItem(IVisitor& visitor) override
    {
        // Filled in place rather than built aside and moved in; a visit that throws appends nothing.
        T& element = elements->emplace_back();
        try {
            ObjectWrapper<T> wrapper(element);
            visitor.visitObject("item", wrapper, Attributes<std::string>(0, 0));
        } catch (...) {
            elements->pop_back();
            throw;
        }
    }
    bool removeItem(const std::string& id) override
    {
        for (auto it = elements->begin(); it != elements->end(); ++it) {
            if (ObjectWrapper<T>(*it).id() == id) {
                elements->erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() override { elements->clear(); }
    void reserve(size_t count) override { elements->reserve(elements->size() + count); }

    std::vector<T>* const elements;  // Not owned.
};

template <typename T>
class VectorWrapper<T, std::enable_if_t<std::is_same_v<T, std::string>>> final : public IVectorWrapper {
public:
    explicit VectorWrapper(std::vector<std::string>& elements) : elements(&elements) {}

    void acceptItems(IVisitor& visitor) override
    {
        const Attributes<std::string> attributes(kWrittenElementContexts, 0);
        for (std::string& element : *elements) {
            visitor.visitString("item", element, attributes);
        }
    }
    void appendItem(IVisitor& visitor) override
    {
        std::string element;
        visitor.visitString("item", element, Attributes<std::string>(0, 0));
        elements->push_back(std::move(element));
    }
    bool removeItem(const std::string& id) override
    {
        for (auto it = elements->begin(); it != elements->end(); ++it) {
            if (*it == id) {
                elements->erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() override { elements->clear(); }
    void reserve(size_t count) override { elements->reserve(elements->size() + count); }

    std::vector<std::string>* const elements;  // Not owned.
};

// Presents a nested record field: visitObject with a wrapper made on the stack.
template <typename U>
void visitNested(IVisitor& visitor, const std::string& name, U& member, const Attributes<std::string>& attributes)
{
    ObjectWrapper<U> wrapper(member);
    visitor.visitObject(name, wrapper, attributes);
}

// Presents a vector field: visitArray with a wrapper held by one owner, released also when the visit
// throws.
template <typename U>
void visitVector(IVisitor& visitor, const std::string& name, std::vector<U>& member,
                 const Attributes<std::string>& attributes)
{
    std::unique_ptr<IVectorWrapper> wrapper = std::make_unique<VectorWrapper<U>>(member);
    visitor.visitArray(name, wrapper, attributes);
}

}  // namespace vms_common::marshalling
