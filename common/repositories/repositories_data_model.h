// The data model a REST repository keeps in step with one server-side collection: it reloads it (clear,
// then addAll), applies the server's create, update and delete notifications (add, update, remove), and
// makes the records its parser fills (create). Owners delete models through this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::data_dict::resources {
class Object;
}

namespace vms_common::repositories {

class IDataModel {
public:
    using Object = data_dict::resources::Object;
    using Record = std::shared_ptr<Object>;
    // Decides from the stored and the incoming record whether an update is taken.
    using UpdatePredicate = std::function<bool(const Object& current, const Object& incoming)>;

    virtual ~IDataModel() = default;

    virtual bool hasUrl() const = 0;
    virtual void setUrl(std::string url) = 0;
    virtual std::string url() const = 0;
    virtual void setName(std::string name) = 0;
    virtual const std::string& name() const = 0;

    // Drops every record.
    virtual void clear() = 0;
    // Appends the records in order: 0, or -1 (nothing announced) for an empty vector or a record that is
    // null or of another type than the model's.
    virtual int addAll(const std::vector<Record>& records) = 0;
    // Appends one record: 0, or -1 for a null record or one of another type.
    virtual int add(const Record& record) = 0;
    // Replaces the first record with the incoming record's id when the predicate agrees: 0 (taken or
    // refused by the predicate), -1 when no record has that id (or the record is null or of another type).
    virtual int update(const Record& record, const UpdatePredicate& predicate) = 0;
    int update(const Record& record)
    {
        return update(record, [](const Object&, const Object&) { return true; });
    }
    // Removes the first record with the given record's id (nothing else of it is looked at): 0, or -1.
    virtual int remove(const Record& record) = 0;
    // True when no record's member `member` has the text `value`; without `caseSensitive` the texts are
    // compared with ASCII letters folded.
    virtual bool isUnique(const std::string& value, const std::string& member, bool caseSensitive) const = 0;
    virtual int count() const = 0;
    // Calls the visitor with each record in row order and stops after the first call that answers true.
    // The visitor may change the record in place; nothing is announced.
    virtual void forEach(const std::function<bool(Object*)>& visitor) = 0;
    virtual void forEach(const std::function<bool(const Object&)>& visitor) const = 0;
    // A new default record of the model's type. Touches no state of the model: safe on any thread.
    virtual std::shared_ptr<Object> create() const = 0;
};

}  // namespace vms_common::repositories
