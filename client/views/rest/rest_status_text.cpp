#include "client/views/rest/rest_status_text.h"

#include "common/base/strings/state_names.h"
#include "common/http/rest_collection/rest_collection_records.h"

#include <QCoreApplication>

namespace {

QString restStatusTr(const char* text)
{
    return QCoreApplication::translate("RestStatus", text);
}

bool restStatusStartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

QString restStatusText(int level, int source, const std::string& text)
{
    if (level == 0) {
        // The client's own words for what went well; a websocket's comings and goings are not the user's.
        if (source == 1 && restStatusStartsWith(text, "load model")) {
            return restStatusTr("The list is up to date.");
        }
        if (source == 1 && text == "Successfully saved") {
            return restStatusTr("Successfully saved");
        }
        return QString();
    }
    if (level == 1) {
        if (source == 2) {
            return restStatusTr("The live updates from the server are interrupted; they come back by themselves.");
        }
        return restStatusTr("The server refused a request or did not answer it.");
    }
    return QString();
}

QString restLoadFailureText(const vms_common::rest_collection::VexorError& error)
{
    const QString retry = restStatusTr("Open the page again to ask once more.");
    if (error.statusMsg == kova::kJsonParseError) {
        // The client's own record of a reply that did not parse: an empty one is none at all.
        return (error.body.empty() ? restStatusTr("The list did not arrive: the server did not answer.")
                                   : restStatusTr("The list could not be read: the server's answer is not a list.")) +
               QLatin1Char(' ') + retry;
    }
    QString reason = QString::fromStdString(!error.message.empty() ? error.message : error.statusMsg);
    if (reason.isEmpty()) {
        reason = restStatusTr("status %1").arg(error.status);
    }
    return restStatusTr("The list could not be read: %1").arg(reason) + QLatin1Char(' ') + retry;
}
