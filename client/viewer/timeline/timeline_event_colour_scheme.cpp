/*
 * Keeps a list of event kinds with their colour texts, filled from one row of a user scheme table
 * or from a built-in list. A new scheme id and a "load model" message from the REST client both
 * lead to loadEventColours, which rewrites the list and hands it to the callback. Following joins
 * the service's subscription to the client's connection, and a flag remembers it so that a service
 * swapped in meanwhile is subscribed too.
 */
#include "client/viewer/timeline/timeline_event_colour_scheme.h"

#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/session/connection_settings.h"
#include "common/base/events/event_types.h"

#include <QObject>
#include <QVariant>

#include <algorithm>

namespace {

const char* const kTimelineSchemeNotificationPath = "/usermanagement/v1/notifications";

}  // namespace

// The members' declaration order matters: the service is made from *restClient_, so the client
// must be built before it and is destroyed after it. The callback is not called here; until the
// first reload the defaults can only be read through eventColours().
TimelineEventColourScheme::TimelineEventColourScheme(QObject* receiver,
                                                     std::function<void(const EventColours&)> onColoursChanged)
    : receiver_(receiver), onColoursChanged_(std::move(onColoursChanged)),
      restClient_(std::make_unique<vms_common::rest_collection::Client>(*this)),
      userSchemes_(makeUserSchemeService(*restClient_, receiver)), eventColours_(defaultEventColours())
{
}

TimelineEventColourScheme::~TimelineEventColourScheme() = default;

TimelineEventColourScheme::EventColours TimelineEventColourScheme::defaultEventColours()
{
    // The kinds are matched with the scheme's column names exactly, including case, so a renamed
    // kind no longer finds its column.
    return {{"connection", "#000000"},
            {"alarm", "#FFFFFF"},
            {"quirogeneral", "#e51837"},
            {"pavro", "#ff7247"},
            {"sarnel", "#9443bd"},
            {"facefound", "#002768"},
            {"facematch", "#3044b5"},
            {"plaviklicenseplatefound", "#006b5b"},
            {"plavikmatch", "#00af50"},
            {"licenseplatenotread", "#006b00"},
            {"licenseplatenotfound", "#006b3b"},
            {"licenseplatematch", "#00af50"},
            {"pos", "#ff0066"},
            {"system", "#ffa0c0"},
            {"aid", "#ffc61d"},
            {"bookmarks", "#c2cd23"},
            {"dorsk", "#e51837"},
            {"plugins", "#99e352"},
            {"temperature", "#8B4513"},
            {"preset", "#00ffff"},
            {"edge", "#3c1361"},
            {"storage", "#428715"},
            {"videotag", "#f542cb"},
            {"database", "#d1f542"},
            {"citilog", "#acaae5"},
            {"licenseplatespeed", "#1E5945"}};
}

void TimelineEventColourScheme::follow()
{
    // Set even when there is no service, so that setService can subscribe one that arrives later.
    following_ = true;
    if (userSchemes_) {
        userSchemes_->subscribe();
    }
    restClient_->connect(kTimelineSchemeNotificationPath);
}

void TimelineEventColourScheme::stopFollowing()
{
    following_ = false;
    if (userSchemes_) {
        userSchemes_->unsubscribe();
    }
    restClient_->disconnect();
}

void TimelineEventColourScheme::setService(std::shared_ptr<IUserSchemeService> service)
{
    // Only the subscription moves to the new service; the client's connection and the current
    // colours stay as they are until the next reload.
    if (userSchemes_ && following_) {
        userSchemes_->unsubscribe();
    }
    userSchemes_ = std::move(service);
    if (userSchemes_ && following_) {
        userSchemes_->subscribe();
    }
}

std::string TimelineEventColourScheme::schemeColour(int row, const std::string& kind) const
{
    if (!userSchemes_) {
        return std::string();
    }
    const std::vector<std::string> columns = userSchemes_->columnNames();
    const auto found = std::find(columns.begin(), columns.end(), kind);
    if (found == columns.end() || row < 0 || row >= userSchemes_->rowCount()) {
        return std::string();
    }
    // The position of a name in columnNames() serves as the column index: with columns "a",
    // "alarm", "pos", the kind "pos" reads column 2.
    const QVariant text = userSchemes_->displayData(row, static_cast<int>(found - columns.begin()));
    return text.isValid() ? text.toString().toStdString() : std::string();
}

void TimelineEventColourScheme::setUserSchemeId(const std::string& id)
{
    userSchemeId = id;
    loadEventColours();
}

void TimelineEventColourScheme::loadEventColours()
{
    const int row = userSchemes_ ? userSchemes_->getUserSchemeIndex(userSchemeId) : 0;
    // An id that gives a row outside 0..rowCount() - 1 falls back to the defaults, as an empty id
    // does.
    if (userSchemes_ && !userSchemeId.empty() && row >= 0 && row < userSchemes_->rowCount()) {
        // Overwrites in place, which keeps the drawing order. A kind without a column gets an
        // empty text here, not its default.
        for (auto& [kind, colour] : eventColours_) {
            colour = schemeColour(row, kind);
        }
        // A scheme colours every event category it has a column for, also those without a default of their
        // own (motion): without it their marks would take the colour of an event of no category.
        const std::vector<std::string> columns = userSchemes_->columnNames();
        for (const EventCategoryInfo& category : eventCategories()) {
            const std::string kind(category.name);
            const bool listed = std::any_of(eventColours_.begin(), eventColours_.end(),
                                            [&kind](const auto& pair) { return pair.first == kind; });
            // Kinds appended by an earlier reload are already listed and were refreshed by the
            // loop above, so repeated reloads add no duplicates.
            if (!listed && std::find(columns.begin(), columns.end(), kind) != columns.end()) {
                eventColours_.emplace_back(kind, schemeColour(row, kind));
            }
        }
    } else {
        // Replacing the whole list also drops the kinds a scheme had appended.
        eventColours_ = defaultEventColours();
    }
    if (onColoursChanged_) {
        onColoursChanged_(eventColours_);
    }
}

// ---- IConnectionHandler

void TimelineEventColourScheme::post(std::function<void()> function)
{
    postFunction(receiver_, std::move(function));
}

vms_common::rest_collection::ConnectionInfo TimelineEventColourScheme::connectionInfo()
{
    return currentConnectionSettings();
}

void TimelineEventColourScheme::onError(int severity, int source, const std::string& text)
{
    (void)severity;
    (void)source;
    // Severity and source play no part; the match is a case-sensitive substring search, so the
    // reload depends on the wording of the message.
    if (text.find("load model") != std::string::npos) {
        loadEventColours();
    }
}
