// What a tree model hands a drop to: it does not read the dropped data itself. The owner of the model
// holds the handler by value beside it and decides what the data means for the target record.
#pragma once

#include <string>

class QMimeData;

class IDropDataHandler {
public:
    // The data dropped onto the record with that id, in the collection at that REST path. Called on the UI
    // thread during the drop; the data belongs to the drop.
    virtual void dataDropped(const QMimeData& data, const std::string& collectionHref, const std::string& recordId) = 0;

protected:
    // Owners destroy the handler as its own type, never through this interface.
    ~IDropDataHandler() = default;
};
