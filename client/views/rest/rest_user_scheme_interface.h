// What the timeline and event list panels and the export dialogs read of the user schemes of the
// user-management service: the colour texts of one scheme per event kind and its export folder. The real
// service is UserSchemeService of the user-management screens (client/admin/usermanagement/); it follows
// the schemes collection over the reader's own REST client while subscribed, and the client reports a
// (re)loaded collection to the reader's connection handler as an error text containing "load model".
//
//   int row = schemes.getUserSchemeIndex(userSchemeId);        // rowCount() when no scheme has the id
//   int column = indexOf(schemes.columnNames(), "alarm");      // -1 when the scheme has no such field
//   QVariant colour = schemes.displayData(row, column);        // invalid outside the table
//
// Each reader makes its own service over its own client when it is built (makeUserSchemeService); the
// program installs the maker of the real service at start-up, and without one (tests, a build without the
// user-management screens) the readers keep their default colours and export folder.
//
//   setUserSchemeServiceMaker([](Client& client, QObject* receiver) { return std::make_shared<...>(client, receiver); });
//   userSchemes_ = makeUserSchemeService(*restClient_, this);   // null without a maker
//
// UI thread only.
#pragma once

#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace vms_common::rest_collection {
class Client;
}  // namespace vms_common::rest_collection

class IUserSchemeService {
public:
    virtual ~IUserSchemeService() = default;

    // Registers the schemes collection with the REST client / removes it again.
    virtual void subscribe() = 0;
    virtual void unsubscribe() = 0;
    // The row of the scheme with that id; the number of schemes when none has it.
    virtual int getUserSchemeIndex(const std::string& id) const = 0;
    virtual int rowCount() const = 0;
    // The field names of a scheme record, one per column: id, type, href, name, then one per event kind.
    virtual std::vector<std::string> columnNames() const = 0;
    // The display text of a cell; an invalid value outside the table.
    virtual QVariant displayData(int row, int column) const = 0;
};

// client: the reader's own, which outlives the service; receiver: runs the service's posted functions (it hands
// FunctionEvent to FunctionEvent::dispatch).
using UserSchemeServiceMaker =
    std::function<std::shared_ptr<IUserSchemeService>(vms_common::rest_collection::Client& client, QObject* receiver)>;

// The process's maker (empty: none). Set before the first reader is built.
void setUserSchemeServiceMaker(UserSchemeServiceMaker maker);
// A new service of the installed maker; null without one.
std::shared_ptr<IUserSchemeService> makeUserSchemeService(vms_common::rest_collection::Client& client,
                                                          QObject* receiver);
