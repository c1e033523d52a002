#include "client/views/rest/rest_status_text.h"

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
