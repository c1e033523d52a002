// The companions of the user-management trees: the filter and sort proxy, the kept expansion, the drop
// handler's requests, and where a record's href may lead a request.
#include "client/admin/usermanagement/record_href.h"
#include "client/admin/usermanagement/tree_proxy_model.h"
#include "client/admin/usermanagement/treeview_state.h"
#include "client/admin/usermanagement/vexor_data_dropped_handler.h"
#include "client/views/tree/tree_model.h"
#include "tests/admin/usermanagement/um_test_support.h"

#include <QMimeData>
#include <QTreeView>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace um = vms_common::user_management_client;

um::VexorDeviceGroup umTreeGroup(const std::string& id, const std::string& name,
                                 const std::vector<std::string>& devices)
{
    um::VexorDeviceGroup group;
    group.id = id;
    group.name = name;
    int next = 1;
    for (const std::string& device : devices) {
        um::DeviceGroupItem item;
        item.id = id + "-" + std::to_string(next);
        item.name = device;
        item.serverId = "42";
        item.deviceId = next++;
        group.devices.push_back(item);
    }
    return group;
}

class UmTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        model.collection.items = {umTreeGroup("g1", "Lobby", {"Door cam", "Desk"}),
                                  umTreeGroup("g2", "Parking", {"Gate", "Ramp"}), umTreeGroup("g3", "Zeta", {}),
                                  umTreeGroup("g4", "alpha", {"Roof"})};
        model.announceLoadedRows();
        proxy.setSourceModel(&model);
    }
    void TearDown() override { proxy.setSourceModel(nullptr); }

    // Every visible row as an indented path, depth first.
    std::vector<std::string> visible(const QModelIndex& parent = QModelIndex(), const std::string& indent = "")
    {
        std::vector<std::string> rows;
        for (int row = 0; row < proxy.rowCount(parent); ++row) {
            const QModelIndex index = proxy.index(row, 0, parent);
            rows.push_back(indent + index.data().toString().toStdString());
            for (const std::string& below : visible(index, indent + "  ")) {
                rows.push_back(below);
            }
        }
        return rows;
    }

    TreeModel<um::VexorDeviceGroup> model{"devicegroup", nullptr};
    TreeProxyModel proxy;
};

TEST_F(UmTree, AnEmptyFilterShowsEveryRow)
{
    proxy.setFilterText("");
    EXPECT_EQ(visible(), (std::vector<std::string>{"Lobby", "  devices", "    Door cam", "    Desk", "Parking",
                                                   "  devices", "    Gate", "    Ramp", "Zeta", "  devices", "alpha",
                                                   "  devices", "    Roof"}));
}

TEST_F(UmTree, FilterKeepsMatchesWithTheirPathAndEverythingBelow)
{
    struct FilterCase {
        const char* text;
        std::vector<std::string> rows;
    };
    const FilterCase cases[] = {
        // A leaf only: the path to it, not its siblings; capitals find small letters.
        {"GATE", {"Parking", "  devices", "    Gate"}},
        // A top-level row only: everything below it.
        {"lob", {"Lobby", "  devices", "    Door cam", "    Desk"}},
        // Nothing matches.
        {"nowhere", {}},
        // A list's own name: its group above it, all of it below, an empty list too.
        {"de",
         {"Lobby", "  devices", "    Door cam", "    Desk", "Parking", "  devices", "    Gate", "    Ramp", "Zeta",
          "  devices", "alpha", "  devices", "    Roof"}},
    };
    for (const FilterCase& filter : cases) {
        proxy.setFilterText(filter.text);
        EXPECT_EQ(visible(), filter.rows) << filter.text;
        EXPECT_EQ(proxy.filterText(), QString::fromUtf8(filter.text).toLower().toStdString());
    }
}

TEST_F(UmTree, FilterLowerCasesUnicodeText)
{
    model.collection.items = {umTreeGroup("g1", "ÉCOLE", {"Hall"}), umTreeGroup("g2", "Bureau", {})};
    model.announceLoadedRows();
    proxy.setFilterText("éco");
    EXPECT_EQ(visible(), (std::vector<std::string>{"ÉCOLE", "  devices", "    Hall"}));
}

TEST_F(UmTree, SortComparesCaseSensitively)
{
    proxy.sort(0, Qt::AscendingOrder);
    std::vector<std::string> top;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        top.push_back(proxy.index(row, 0).data().toString().toStdString());
    }
    EXPECT_EQ(top, (std::vector<std::string>{"Lobby", "Parking", "Zeta", "alpha"}));
}

TEST_F(UmTree, ViewStateExpandsWhatStillStandsWhereItStood)
{
    QTreeView view;
    view.setModel(&proxy);
    view.expand(proxy.index(0, 0));  // Lobby
    view.expand(proxy.index(0, 0, proxy.index(0, 0)));  // its devices
    view.expand(proxy.index(1, 0));  // Parking
    TreeviewState state;
    state.store(&view);
    ASSERT_EQ(state.nodes.size(), 4u);
    EXPECT_TRUE(state.nodes[0].expanded);
    EXPECT_EQ(state.nodes[0].value.toString(), QStringLiteral("Lobby"));
    ASSERT_EQ(state.nodes[0].children.size(), 1u);
    EXPECT_TRUE(state.nodes[0].children[0].expanded);
    EXPECT_FALSE(state.nodes[2].expanded);

    // Parking renamed: its row stays collapsed; Lobby and its list open again.
    model.collection.items[1].name = "Car park";
    model.announceLoadedRows();
    EXPECT_FALSE(view.isExpanded(proxy.index(0, 0)));
    state.apply(&view);
    EXPECT_TRUE(view.isExpanded(proxy.index(0, 0)));
    EXPECT_TRUE(view.isExpanded(proxy.index(0, 0, proxy.index(0, 0))));
    EXPECT_FALSE(view.isExpanded(proxy.index(1, 0)));
    EXPECT_FALSE(view.isExpanded(proxy.index(3, 0)));
    view.setModel(nullptr);
}

TEST_F(UmTree, ViewStateOfRowsAFilterHidIsNeverMatched)
{
    QTreeView view;
    view.setModel(&proxy);
    proxy.setFilterText("gate");
    view.expand(proxy.index(0, 0));  // Parking, the one row left
    TreeviewState state;
    state.store(&view);
    ASSERT_EQ(state.nodes.size(), 1u);
    // Its one list is shown; the nodes' count rules, so nothing hidden comes in.
    ASSERT_EQ(state.nodes[0].children.size(), 1u);
    ASSERT_EQ(state.nodes[0].children[0].children.size(), 2u);
    EXPECT_TRUE(state.nodes[0].children[0].children[0].value.isValid());  // Gate
    EXPECT_FALSE(state.nodes[0].children[0].children[1].value.isValid());  // Ramp, hidden
    proxy.setFilterText("");
    state.apply(&view);
    // The stored Parking row is now Lobby's place: its value differs, nothing opens.
    EXPECT_FALSE(view.isExpanded(proxy.index(0, 0)));
    view.setModel(nullptr);
}

// ---- The drop handler

struct UmDropCall {
    std::string path;
    nlohmann::json body;
};

std::vector<UmDropCall> umDrop(const std::vector<std::pair<std::string, std::string>>& formats,
                               const std::string& recordId = "G1")
{
    std::vector<UmDropCall> calls;
    VexorDataDroppedHandler handler([&](const std::string& path, const nlohmann::json& body) {
        calls.push_back({path, body});
    });
    QMimeData data;
    for (const auto& [format, bytes] : formats) {
        data.setData(QString::fromStdString(format), QByteArray::fromStdString(bytes));
    }
    handler.dataDropped(data, "/usermanagement/v1/devicegroups", recordId);
    return calls;
}

TEST(UmDrops_parser, EachKindPostsItsRecordsToItsList)
{
    const std::string users = R"({"count":2,"items":[{"id":"u1","username":"anna","name":"Anna B","email":"a@x",
        "password":"never"},{"id":"u2","username":"bob"}]})";
    const std::string devices = R"({"count":1,"items":[{"id":"I7","name":"Gate","serverId":"42","deviceId":5}]})";
    const std::string monitors = R"({"items":[{"id":"m1","name":"One"},{"id":"m2","name":"Two"},{"id":"m3"}]})";
    const std::string servers =
        R"({"items":[{"id":"s1","host":"10.0.0.5","port":51410,"name":"Main","loginAs":true,"username":"op","userId":"7"}]})";

    // Users win over devices; each body holds the id and the user name, nothing else.
    auto calls = umDrop({{"vexor/device", ""}, {"vexor/user", ""}, {"application/json", users}});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, "/usermanagement/v1/devicegroups/G1/users");
    EXPECT_EQ(calls[0].body, (nlohmann::json{{"id", "u1"}, {"name", "anna"}}));
    EXPECT_EQ(calls[1].body, (nlohmann::json{{"id", "u2"}, {"name", "bob"}}));

    calls = umDrop({{"vexor/device", ""}, {"vexor/server", ""}, {"application/json", devices}});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/usermanagement/v1/devicegroups/G1/devices");
    EXPECT_EQ(calls[0].body, nlohmann::json::parse(R"({"id":"I7","name":"Gate","serverId":"42","deviceId":5})"));

    calls = umDrop({{"vexor/devicegroup", ""}, {"application/json", R"({"items":[{"id":"g9","name":"East"}]})"}});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/usermanagement/v1/devicegroups/G1/deviceGroups");
    EXPECT_EQ(calls[0].body["id"], "g9");
    EXPECT_EQ(calls[0].body["interval"], 1);

    calls = umDrop({{"vexor/monitor", ""}, {"application/json", monitors}});
    ASSERT_EQ(calls.size(), 3u);
    for (const UmDropCall& call : calls) {
        EXPECT_EQ(call.path, "/usermanagement/v1/devicegroups/G1/monitors");
    }
    EXPECT_EQ(calls[2].body, (nlohmann::json{{"id", "m3"}, {"name", ""}}));

    calls = umDrop({{"vexor/server", ""}, {"application/json", servers}});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, nlohmann::json::parse(servers)["items"][0]);

    const std::pair<const char*, const char*> lists[] = {{"vexor/layout", "layouts"},
                                                         {"vexor/multilayout", "multilayouts"},
                                                         {"vexor/fixedlayout", "fixedlayouts"},
                                                         {"vexor/viewermacro", "viewermacros"},
                                                         {"vexor/function", "functions"}};
    for (const auto& [marker, list] : lists) {
        calls = umDrop({{marker, ""}, {"application/json", monitors}});
        ASSERT_EQ(calls.size(), 3u) << marker;
        EXPECT_EQ(calls[0].path, std::string("/usermanagement/v1/devicegroups/G1/") + list);
    }
}

TEST(UmDrops_parser, WhatCannotBeReadSendsNothing)
{
    const std::string devices = R"({"count":1,"items":[{"id":"I7","name":"Gate","serverId":"42","deviceId":5}]})";
    EXPECT_TRUE(umDrop({{"vexor/device", ""}, {"application/json", devices.substr(0, devices.size() - 9)}}).empty())
        << "cut off";
    EXPECT_TRUE(umDrop({{"vexor/device", ""}, {"application/json", R"([{"id":"I7"}])"}}).empty()) << "bare array";
    EXPECT_TRUE(umDrop({{"vexor/device", ""}, {"application/json", R"({"items":[]})"}}).empty()) << "no items";
    EXPECT_TRUE(umDrop({{"vexor/device", ""}}).empty()) << "no JSON at all";
    EXPECT_TRUE(umDrop({{"text/plain", "x"}, {"application/json", devices}}).empty()) << "no marker";
    // A record id never adds a path segment.
    const auto calls = umDrop({{"vexor/device", ""}, {"application/json", devices}}, "G1/../../x?y");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/usermanagement/v1/devicegroups/G1%2F..%2F..%2Fx%3Fy/devices");
}

// ---- Record hrefs

TEST(UmRecordHref_parser, OnlyPathsOnTheLoginsEndpoint)
{
    vms_common::rest_collection::Endpoint endpoint;
    endpoint.scheme = "https";
    endpoint.host = "10.0.0.5";
    endpoint.port = 443;
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/usermanagement/v1/providers/p1", "/usermanagement/v1/providers/p1"},
        {"https://10.0.0.5/usermanagement/v1/providers/p1", "/usermanagement/v1/providers/p1"},
        {"https://10.0.0.5:443/usermanagement/v1/devicegroups/G?a=1", "/usermanagement/v1/devicegroups/G?a=1"},
        {"HTTPS://10.0.0.5/x", "/x"},
        {"https://10.0.0.6/usermanagement/v1/providers/p1", std::nullopt},
        {"https://10.0.0.5:8443/x", std::nullopt},
        {"http://10.0.0.5/x", std::nullopt},
        {"https://user:pw@10.0.0.5/x", std::nullopt},
        {"//evil.example/x", std::nullopt},
        {"/\\evil.example/x", std::nullopt},
        {"", std::nullopt},
        {"/x\r\nHost: evil", std::nullopt},
        {"usermanagement/v1/providers", std::nullopt},
    };
    for (const auto& [href, expected] : cases) {
        EXPECT_EQ(recordRequestPath(href, endpoint), expected) << href;
    }
    endpoint.port = 10000;
    EXPECT_EQ(recordRequestPath("https://10.0.0.5:10000/a", endpoint), std::optional<std::string>("/a"));
    EXPECT_EQ(recordRequestPath("https://10.0.0.5/a", endpoint), std::nullopt);
    endpoint.host.clear();
    EXPECT_EQ(recordRequestPath("https:///a", endpoint), std::nullopt) << "no login: no host matches";
}

TEST(UmRecordHref_parser, PathPartsAreEncoded)
{
    EXPECT_EQ(encodedPathPart("42"), "42");
    EXPECT_EQ(encodedPathPart("-5"), "-5");
    EXPECT_EQ(encodedPathPart("a b/é?&="), "a%20b%2F%C3%A9%3F%26%3D");
}

}  // namespace
