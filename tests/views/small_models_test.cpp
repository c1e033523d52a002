// The small observable records and lists: licence-plate countries, client connections, plug-in
// notifications, setup records and recording profiles.
#include "client/views/admin/client_connection_status_model.h"
#include "client/views/admin/plavik_countries_model.h"
#include "client/views/plugins/notification_model.h"
#include "client/views/setup/profile_models.h"
#include "client/views/setup/setup_record_models.h"
#include "common/marshalling/data_dict/data_dict_members.h"
#include "tests/views/views_test_support.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Counts the updates without looking at which model sent them. Models are given its address, and
// in these tests the view is destroyed before the model, so each test takes it out with removeView
// before it ends.
struct RecordCountingView : GenericView {
    void update(const GenericModel*) override { ++updates; }
    int updates = 0;
};

kova::StringList lines(std::initializer_list<const char*> texts)
{
    kova::StringList list;
    for (const char* text : texts) {
        list.add(text);
    }
    return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Licence-plate countries

TEST(PlavikCountries, SelectedNamesMissingFromTheOfferAreAdded)
{
    PlavikAvailableCountriesModel model;
    RecordCountingView view;
    model.addView(&view);
    model.setCountries(lines({"A", "B", "C"}), lines({"C", "D"}));
    // "C" is in both lists and stays one entry; "D" comes from the selection alone and joins the
    // offer.
    EXPECT_EQ(model.countries.keys(), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(model.selectedCount(), 2u);
    EXPECT_EQ(model.selectedCountries().lines, (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(view.updates, 1);

    model.addCountry("C");  // present again, and no longer selected
    model.setSelected("A", true);
    // Setting a name the model lacks adds it, even when it is set to unselected: "A" to "E" make
    // five entries, of which only "A" and "D" are selected.
    model.setSelected("E", false);
    EXPECT_EQ(model.selectedCountries().lines, (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(model.countries.size(), 5);
    model.clear();
    EXPECT_EQ(model.selectedCount(), 0u);
    // Still the one update from setCountries: addCountry, setSelected and clear changed the model
    // without telling the view.
    EXPECT_EQ(view.updates, 1);
    model.removeView(&view);
}

// ---------------------------------------------------------------------------------------------------------
// Client connections

namespace {

// Only the user and the id vary, so two entries made from the same pair are equal. The removal
// test depends on that.
vms_common::kova_core_client::ClientConnectionEntry entry(const std::string& user, const std::string& id)
{
    return {"desk", "Native Vexor Client", "10.0.0.5", user, id};
}

}  // namespace

TEST(ClientConnections, AssignNotifiesOnlyWhenTheListChanged)
{
    ClientConnectionStatusModel shown;
    RecordCountingView view;
    shown.addView(&view);
    ClientConnectionStatusModel reported;
    reported.add(entry("ann", "1"));
    reported.add(entry("bob", "2"));
    reported.desktopClientCount = 2;

    shown.assign(reported);
    EXPECT_EQ(view.updates, 1);
    EXPECT_EQ(shown.desktopClientCount, 0);  // not copied
    shown.assign(reported);
    // The same list again brings no update. The client counts still differ, 0 here against 2 in
    // the reported model, and that does not count as a change.
    EXPECT_EQ(view.updates, 1);

    ClientConnectionStatusModel oneUserDiffers(reported);
    // The id stays "2" and only the name changes, so the comparison has to look at more than the
    // id.
    oneUserDiffers.connections[1].username = "carl";
    EXPECT_NE(oneUserDiffers, shown);
    shown.assign(oneUserDiffers);
    EXPECT_EQ(view.updates, 2);
    shown.removeView(&view);
}

TEST(ClientConnections, CopiesStartWithoutCountAndRemoveTakesEveryEqualEntry)
{
    ClientConnectionStatusModel model;
    RecordCountingView view;
    model.addView(&view);
    model.add(entry("ann", "1"));
    model.add(entry("bob", "2"));
    model.add(entry("ann", "1"));
    model.add(entry("ann", "1"));
    model.desktopClientCount = 4;

    // A copy takes the connections but neither the count nor the views, so it starts with nobody
    // to notify.
    ClientConnectionStatusModel copy(model);
    EXPECT_EQ(copy.connections.size(), 4u);
    EXPECT_EQ(copy.desktopClientCount, 0);
    EXPECT_TRUE(copy.registeredViews().empty());

    // The equal entries are the first, third and fourth; all three go and "bob" alone is left.
    model.remove(entry("ann", "1"));
    ASSERT_EQ(model.connections.size(), 1u);
    EXPECT_EQ(model.connections[0].username, "bob");
    model.clear();
    EXPECT_TRUE(model.connections.empty());
    EXPECT_EQ(model.desktopClientCount, 0);
    // add, remove and clear do not notify. A caller that uses them has to refresh the views by
    // other means.
    EXPECT_EQ(view.updates, 0);
    model.removeView(&view);
}

// ---------------------------------------------------------------------------------------------------------
// Plug-in notifications

namespace {

reflect::Notification notification(const std::string& type, const std::string& message,
                                   const std::string& dateTime = "2024-03-01 10:00")
{
    reflect::Notification record;
    record.type = type;
    record.message = message;
    record.dateTime = dateTime;
    return record;
}

// Needs a running application, because the icons come from its style; the tests call app() first.
// Without "info" the map lacks the icon that types with none of their own fall back to.
std::map<std::string, QIcon> standardIcons(bool withInfo)
{
    QStyle* style = QApplication::style();
    std::map<std::string, QIcon> icons{{"error", style->standardIcon(QStyle::SP_MessageBoxCritical)},
                                       {"warning", style->standardIcon(QStyle::SP_MessageBoxWarning)},
                                       {"apply", style->standardIcon(QStyle::SP_DialogApplyButton)}};
    if (withInfo) {
        icons["info"] = style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return icons;
}

}  // namespace

TEST(PluginNotification_parser, MembersAreTheSixFieldsByName)
{
    reflect::Notification record;
    vms_common::data_dict::reflect::MemberMap map;
    // members() must empty the map before it fills it. As the stale entry holds a null pointer,
    // looking it up would give null even if it were still there; the size of 6 instead of 7 shows
    // that it went.
    map.add("stale", nullptr);
    record.members(map);
    EXPECT_EQ(map.size(), 6u);
    EXPECT_EQ(map.find("stale"), nullptr);
    EXPECT_EQ(map.find("id"), nullptr);
    EXPECT_EQ(map.find("href"), nullptr);
    // A dynamic_cast of null gives null, so a missing field and a field of another kind both fail
    // the check below.
    auto text = [&](const char* name) {
        return dynamic_cast<vms_common::data_dict::reflect::ITypeMember*>(map.find(name));
    };
    for (const char* name : {"sender", "type", "message", "color", "dateTime", "value"}) {
        ASSERT_NE(text(name), nullptr) << name;
    }
    text("sender")->fromString("calendar");
    text("type")->fromString("warning");
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 42abc" gives 42.
    text("value")->fromString(" 42abc");
    EXPECT_EQ(record.sender, "calendar");
    EXPECT_EQ(record.type, "warning");
    EXPECT_EQ(record.value, 42);
    EXPECT_TRUE(text("value")->isInt());
}

TEST(Notifications, TheListKeepsTheHundredNewest)
{
    views_test::app();
    NotificationModel model(standardIcons(true));
    views_test::ModelWatch watch(&model);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (int i = 1; i <= 150; ++i) {
        model.addNotification(notification("info", "message " + std::to_string(i)));
    }
    EXPECT_EQ(model.rowCount(), 100);
    // The spy counts signals, not rows: additions 101 to 150 each push out one old row with a
    // signal of its own. Row 0 is the newest, so message 150 is on top and message 51 is last.
    EXPECT_EQ(removed.count(), 50);
    EXPECT_EQ(model.index(0, 0).data().toString(), "2024-03-01 10:00: message 150");
    EXPECT_EQ(model.index(99, 0).data().toString(), "2024-03-01 10:00: message 51");
    EXPECT_EQ(model.columnCount(), 1);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(Notifications, IconsByTypeWithInfoAsFallBack)
{
    views_test::app();
    std::map<std::string, QIcon> icons = standardIcons(true);
    // QIcon has no equality operator, but copies of an icon share its cache key. The keys are read
    // before the map is moved into the model.
    const qint64 warningKey = icons["warning"].cacheKey();
    const qint64 infoKey = icons["info"].cacheKey();
    NotificationModel model(std::move(icons));
    EXPECT_TRUE(icons.empty());
    model.addNotification(notification("warning", "disk"));
    model.addNotification(notification("Reload", "again", ""));
    // The later notification went in at row 0 and moved the warning to row 1. "Reload" has no icon
    // of its own and gets the one for "info".
    EXPECT_EQ(model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), warningKey);
    EXPECT_EQ(model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), infoKey);
    // An empty date leaves its separator in place.
    EXPECT_EQ(model.index(0, 0).data().toString(), ": again");
    EXPECT_FALSE(model.index(0, 0).data(Qt::ToolTipRole).isValid());

    NotificationModel withoutInfo(standardIcons(false));
    withoutInfo.addNotification(notification("status", "x"));
    // With neither an icon for the type nor one for "info", the role gives an invalid value, not
    // an empty icon.
    EXPECT_FALSE(withoutInfo.index(0, 0).data(Qt::DecorationRole).isValid());
}

// ---------------------------------------------------------------------------------------------------------
// Setup records

TEST(SetupRecords, AdvancedSettingsClearToOneButKeepTheEdgeFolder)
{
    ServerTabAdvancedModel model;
    EXPECT_EQ(model.videoTagMaxStorage, 99999);
    EXPECT_FALSE(model.editable);
    model.playbackLimit = 30;
    model.failoverOSPassword = "secret password";
    model.edgeTempPath = "/var/edge";
    model.preEventVideoTag = 5;
    model.editable = true;

    ServerTabAdvancedModel saved(model);
    EXPECT_EQ(saved.failoverOSPassword, "secret password");
    EXPECT_EQ(saved.playbackLimit, 30);

    // Address and length are taken before clear(), since the string reports itself empty
    // afterwards. Reading them again below relies on clear() keeping the string in the same
    // buffer.
    const std::string& password = model.failoverOSPassword;
    const char* bytes = password.data();
    const size_t length = password.size();
    model.clear();
    // clear() does not go back to the starting values: this field begins at 99999 and is 1 once
    // cleared.
    EXPECT_EQ(model.videoTagMaxStorage, 1);
    EXPECT_EQ(model.edgeTempPath, "/var/edge");
    EXPECT_EQ(model.playbackLimit, 0);
    EXPECT_EQ(model.preEventVideoTag, 0);
    EXPECT_FALSE(model.editable);
    EXPECT_TRUE(model.failoverOSPassword.empty());
    // The password's bytes are zeroed in place, not just forgotten.
    EXPECT_EQ(std::string(bytes, length), std::string(length, '\0'));

    // The copy still held the old password; assigning the cleared record empties it there too.
    saved = model;
    EXPECT_TRUE(saved.failoverOSPassword.empty());
    EXPECT_EQ(saved.videoTagMaxStorage, 1);
}

TEST(SetupRecords, DefaultsOfTheOtherRecords)
{
    SystemTabLiveControlModel liveControl;
    EXPECT_EQ(liveControl.keyboardType, 3);
    EXPECT_FALSE(liveControl.keyboardActive);
    SetupDevicesModel devices;
    EXPECT_EQ(devices.kind, SetupDevicesModel::Cameras);
    SetupPosModel pos;
    EXPECT_FALSE(pos.connected);
    EXPECT_TRUE(pos.posPassword.empty());
    // Both passwords start empty and are set here, so the copy below has something to carry over.
    pos.posPassword = "pos secret";
    pos.ftpPassword = "ftp secret";
    SetupPosModel copy(pos);
    EXPECT_EQ(copy.ftpPassword, "ftp secret");
    ServerTabServerStatusModel status;
    EXPECT_TRUE(status.taggedVideoStorageStatus.empty());
}

// ---------------------------------------------------------------------------------------------------------
// Recording profiles

TEST(ProfilesAdmin, NextIdLookupsAndSelection)
{
    ProfilesAdminModel model;
    EXPECT_EQ(model.nextId(), 0);
    EXPECT_EQ(model.current, -1);
    model.profiles = {{"Default Profile", 0}, {"Night", 4}, {"Day", 2}};
    // One more than the highest id, 4, and not the number of profiles or the first free id, which
    // would be 3 and 1.
    EXPECT_EQ(model.nextId(), 5);
    EXPECT_EQ(model.indexOfName("Day"), 2);
    EXPECT_EQ(model.indexOfName("day"), -1);
    // The lookups give the position in the list, not the id: id 4 is in row 1.
    EXPECT_EQ(model.indexOfId(4), 1);
    EXPECT_EQ(model.indexOfId(9), -1);

    RecordCountingView view;
    model.addView(&view);
    model.selectByName("Night");
    EXPECT_EQ(model.current, 1);
    model.selectByName("Absent");
    // An unknown name drops the selection instead of keeping "Night", and the view is told of that
    // too, which makes the second update.
    EXPECT_EQ(model.current, -1);
    EXPECT_EQ(view.updates, 2);
    model.removeView(&view);

    model.profiles = {{"Only", -7}};
    // One above the highest id would be -6 here; the answer does not go below 0.
    EXPECT_EQ(model.nextId(), 0);
}

TEST(ProfilesAdmin, RemoveMovesTheCurrentRowUp)
{
    struct Case {
        ProfileEntry removed;
        int32_t current;
        size_t remaining;
    };
    // The current row becomes the one above the removed row, whatever it was before: removing row
    // 0 gives -1, removing row 2 gives 1. Without a match the 7 stays.
    const Case cases[] = {
        {{"First", 1}, -1, 2},
        {{"Third", 3}, 1, 2},
        {{"Third", 9}, 7, 3},  // the name matches but the id does not: nothing happens
    };
    for (const Case& c : cases) {
        ProfilesAdminModel model;
        model.profiles = {{"First", 1}, {"Second", 2}, {"Third", 3}};
        // 7 lies outside the three rows, so any other value afterwards must come from remove().
        model.current = 7;
        RecordCountingView view;
        model.addView(&view);
        model.remove(c.removed);
        EXPECT_EQ(model.current, c.current) << c.removed.name;
        EXPECT_EQ(model.profiles.size(), c.remaining) << c.removed.name;
        // remove() moves the current row without an update, unlike selectByName.
        EXPECT_EQ(view.updates, 0);
        model.removeView(&view);
    }
}

TEST(ProfilesAdmin, DeviceSettingsStartWithAnHourIntervalAndAnInsetRegion)
{
    ProfileDeviceSettingsModel settings;
    EXPECT_EQ(settings.storageInterval, 3600);
    // The coordinates are fractions. Points 0 and 3 are opposite corners, and point 1 shares its y
    // with the one and its x with the other, so code that draws the outline cannot go from point 0
    // straight to point 3.
    EXPECT_FLOAT_EQ(settings.region[0].x, 0.1F);
    EXPECT_FLOAT_EQ(settings.region[0].y, 0.1F);
    EXPECT_FLOAT_EQ(settings.region[3].x, 0.9F);
    EXPECT_FLOAT_EQ(settings.region[3].y, 0.9F);
    EXPECT_FLOAT_EQ(settings.region[1].x, 0.9F);
    EXPECT_FLOAT_EQ(settings.region[1].y, 0.1F);
    EXPECT_FLOAT_EQ(settings.perspective[2].y, 0.0F);
    EXPECT_EQ(settings.framerateChoices.count(), 0);
    EXPECT_EQ(settings.osdTextColor, 0u);
}
