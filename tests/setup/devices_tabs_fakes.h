// Recording fakes of the intercom and I/O module tabs' views: a list that shows the records that are not
// hidden, and detail views that show the current record and hand back what the test typed. The intercom
// detail holds a real station table (IntercomStationProxyModel with the camera delegate) that tests edit
// with QTest.
#pragma once

#include "client/setup/delegates/device_combo_box_delegate.h"
#include "client/setup/devices/devices_setup_views.h"
#include "client/views/intercom/intercom_station_model.h"
#include "common/http/login/http_current_login.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "tests/setup/camera_setup_fakes.h"

#include "common/system/os/os_utilities.h"

#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace devices_tabs_test {

using vms_common::kova_core::AdamIOSettings;
using vms_common::kova_core::AdamIOSettingsList;
using vms_common::kova_core::IntercomSettings;
using vms_common::kova_core::IntercomSettingsList;
using vms_common::kova_core::IntercomStation;

// These two overloads let FakeTabList serve both record types: an intercom record exposes its name
// as a field, an I/O module through a getter. A further record type used with the list needs its
// own overload.
inline std::string tabsRecordName(const IntercomSettings* record)
{
    return record->deviceName;
}
inline std::string tabsRecordName(const AdamIOSettings* record)
{
    return record->getDeviceName();
}

// The list view: the names of the shown records, rebuilt unless only the current record changed.
template <typename List>
class FakeTabList : public IDeviceSetupListView {
public:
    // Does nothing: the fake reacts only to the overload with a change code, so a test that sends
    // a plain update sees no new rows and no higher count.
    void update(const GenericModel*) override {}
    void update(const GenericModel* model, int code) override
    {
        // A model of another list type gives a null cast and is ignored, as is any update while
        // the view is not shown. Neither raises the updates count, so that number tells how often
        // the view really took in the list.
        const auto* list = dynamic_cast<const List*>(model);
        if (list == nullptr || !shown) {
            return;
        }
        ++updates;
        // When only the current record changed, the names stay as they were and just the row is
        // worked out again below.
        if (code != kDeviceViewsCurrentChanged) {
            rows.clear();
        }
        // The row counts shown records only. With records A, B (hidden) and C, and C current, A is
        // row 0, B is skipped and C gives row 1. It stays -1 when there is no current record or
        // the current one is hidden.
        row = -1;
        int shownIndex = 0;
        for (const auto* record : *list->items) {
            if (record->hidden) {
                continue;
            }
            if (code != kDeviceViewsCurrentChanged) {
                rows.push_back(tabsRecordName(record));
            }
            if (record == list->current) {
                row = shownIndex;
            }
            ++shownIndex;
        }
    }
    // Showing the view does not fill it; the rows come with the next coded update.
    void setShown(bool on) override { shown = on; }
    int currentRow() const override { return row; }
    void setSelectionCallback(std::function<void()> callback) override { selected = std::move(callback); }
    // The operator picks a shown row.
    void pick(int shownRow)
    {
        // The row is set before the callback runs, because a handler that asks currentRow() has to
        // get the new choice. A selection callback must have been set, since calling an empty
        // std::function throws.
        row = shownRow;
        selected();
    }

    std::vector<std::string> rows;
    int row = -1;
    bool shown = false;
    int updates = 0;
    std::function<void()> selected;
};

// What both detail fakes share: the fields, the edited mark, the type choice.
template <typename Base>
class FakeTabDetail : public Base {
public:
    void setShown(bool on) override { shown = on; }
    void setEditCallback(std::function<void()> callback) override { edited_ = std::move(callback); }
    bool isUserEdited() const override { return userEdited; }
    void setUserEdited(bool on) override { userEdited = on; }
    std::string name() const override { return fields.name; }
    std::string deviceType() const override { return fields.type; }
    std::string address() const override { return fields.address; }
    // Types are appended as they come, duplicates included, so the vector also records how often
    // and in what order they were added.
    void addDeviceType(const std::string& type) override { types.push_back(type); }
    void setViewEnabled(bool on) override { enabled = on; }
    void setReadOnly(bool on) override { readOnly = on; }
    // Keeps the last reason given for each field. An empty reason replaces the earlier one but
    // leaves the entry in the map, so test the text and not just whether the key exists.
    void setFieldReason(DeviceField field, const QString& reason) override { reasons[field] = reason; }

    // The operator changes fields; the view reports the edit as the real one does.
    template <typename Change>
    void edit(Change change)
    {
        // The fields and the edited mark change before the callback, so a handler that reads the
        // view back already sees the new values and isUserEdited() as true. The edit callback must
        // be set first, since an empty std::function throws when called.
        change(fields);
        userEdited = true;
        edited_();
    }

    // All values are held as text, the port included, so a test can enter something that is not a
    // number. Both detail fakes share the struct: the intercom one leaves location unused, the I/O
    // one leaves port, password and block number unused.
    struct Fields {
        std::string name;
        std::string type;
        std::string address;
        std::string port;
        std::string password;
        std::string blockNumber;
        std::string location;
    } fields;
    bool shown = false;
    bool userEdited = false;
    bool enabled = true;
    bool readOnly = false;
    std::vector<std::string> types;
    // Counts the updates the detail view accepted, including those that came without a current
    // record.
    int shows = 0;
    std::map<DeviceField, QString> reasons;

protected:
    std::function<void()> edited_;
};

// Pairs the plain text fields with a live table, so station edits pass through the Qt model and
// delegate while the other fields are changed through edit().
class FakeIntercomDetail : public FakeTabDetail<IIntercomDetailView> {
public:
    FakeIntercomDetail()
    {
        table.setModel(&stationTable);
        // The view does not take ownership of a delegate set for a column; this one is freed as a
        // child of the table.
        table.setItemDelegateForColumn(2, cameras);
        table.resize(800, 300);
    }
    void update(const GenericModel*) override {}
    void update(const GenericModel* model, int) override
    {
        const auto* list = dynamic_cast<const IntercomSettingsList*>(model);
        if (list == nullptr || !shown) {
            return;
        }
        ++shows;
        // Loading a record overwrites whatever was typed, so the edited mark goes down with it.
        userEdited = false;
        const IntercomSettings* record = list->current;
        if (record == nullptr) {
            fields = Fields{};
            return;
        }
        fields.name = record->deviceName;
        fields.type = record->deviceType;
        fields.address = record->ipAddress;
        fields.port = std::to_string(record->port);
        fields.password = record->adminPassword;
        fields.blockNumber = record->blockNumber;
        stationTable.stationModel().clear();
        std::vector<IntercomStation*> stations;
        for (int i = 0; i < record->stationCount(); ++i) {
            stations.push_back(record->stationAt(i));
        }
        stationTable.stationModel().setStations(stations);
    }
    std::string port() const override { return fields.port; }
    std::string password() const override { return fields.password; }
    std::string blockNumber() const override { return fields.blockNumber; }
    // Hands back copies that the caller owns, in row order, so a controller can keep them while
    // the table goes on being edited or is loaded with another record.
    std::vector<std::unique_ptr<IntercomStation>> stations() const override
    {
        std::vector<std::unique_ptr<IntercomStation>> copies;
        for (int row = 0; row < stationTable.stationModel().rowCount(); ++row) {
            copies.push_back(std::make_unique<IntercomStation>(*stationTable.stationModel().stationAt(row)));
        }
        return copies;
    }
    void setAddressWarningVisible(bool on) override { warning = on; }
    void setPortValid(bool on) override { portValid = on; }
    void setBlockNumberValid(bool on) override { blockValid = on; }
    // The camera list of the station table and its delegate.
    void setDeviceChoices(const DeviceChoices& choices) override
    {
        // The delegate and the model each hold the choices, so both must be given the same ones on
        // every change.
        cameras->setDeviceChoices(choices);
        stationTable.stationModel().setDeviceChoices(choices);
    }

    bool warning = false;
    bool portValid = true;
    bool blockValid = true;
    // Mutable because stations() is const and still goes through stationModel(). It is declared
    // before the table so that it outlives the view that displays it.
    mutable IntercomStationProxyModel stationTable;
    QTableView table;
    DeviceComboBoxDelegate* cameras = new DeviceComboBoxDelegate(&table);
};

// Follows the same steps as the intercom detail, with the location as its extra field and no
// table.
class FakeIODetail : public FakeTabDetail<IIODeviceDetailView> {
public:
    void update(const GenericModel*) override {}
    void update(const GenericModel* model, int) override
    {
        const auto* list = dynamic_cast<const AdamIOSettingsList*>(model);
        if (list == nullptr || !shown) {
            return;
        }
        ++shows;
        userEdited = false;
        const AdamIOSettings* module = list->current;
        if (module == nullptr) {
            fields = Fields{};
            return;
        }
        fields.name = module->getDeviceName();
        fields.type = module->getDeviceType();
        fields.address = module->getIpAddress();
        fields.location = module->getLocationName();
    }
    std::string location() const override { return fields.location; }
    void setAddressWarning(const std::string& text) override { warning = text; }

    // Holds the warning text itself, where the intercom fake keeps only an on/off flag.
    std::string warning;
};

// Returns a raw pointer that the caller has to place with an owner, such as a settings list. The
// record has no stations added here; port 17600 and block "01" are filled in so that a test sets
// only what it is about.
inline IntercomSettings* makeIntercom(const std::string& id, const std::string& name, const std::string& address,
                                      const std::string& type = "GE300")
{
    auto* record = new IntercomSettings();
    record->id = id;
    record->deviceName = name;
    record->ipAddress = address;
    record->deviceType = type;
    record->port = 17600;
    record->blockNumber = "01";
    return record;
}

// The default server id 42 matches the one the devices page tests give the camera controller.
inline AdamIOSettings* makeModule(int id, const std::string& name, const std::string& address,
                                  const std::string& type = "6050", uint64_t serverId = 42)
{
    auto* module = new AdamIOSettings();
    module->setId(id);
    module->setServerId(serverId);
    module->setDeviceName(name);
    module->setIpAddress(address);
    module->setDeviceType(type);
    return module;
}

// Logged in as "admin", with a site key; every sent packet and user-level log line recorded.
class TabsFixture : public widgets_test::WithApp, public ::testing::Test {
protected:
    TabsFixture() : sink(std::make_shared<vexor::test::RecordingLogSink>())
    {
        // The login record and the logger are shared by the whole process, so the destructor has
        // to undo both steps; otherwise the next test would start logged in and this sink would go
        // on collecting lines.
        CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.userName = "admin"; });
        vms_common::logger::Logger::instance().addSink(sink);
    }
    ~TabsFixture() override
    {
        vms_common::logger::Logger::instance().removeSink(sink);
        CurrentLogin::instance().reset();
    }
    std::function<void(vms_common::network::TNVPacket*)> recorder()
    {
        // The function captures the fixture, so it must not be called after the fixture is
        // destroyed. Each packet is read at once into a SentPacket, which lets tests inspect it
        // later without the packet itself.
        return [this](vms_common::network::TNVPacket* packet) {
            camera_setup_test::SentPacket read = camera_setup_test::readSentPacket(*packet);
            // The camera tab asks for pictures with every selection; the tests see the device commands.
            if (read.command != 0x400300E6 && read.command != 0x40110159) {
                sent.push_back(read);
            }
        };
    }
    std::vector<std::string> userLines() const
    {
        std::vector<std::string> lines;
        for (const vexor::test::RecordingLogSink::Line& line : sink->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }
    // The plain ini text of an enciphered record text, deciphered by the independent checker.
    std::string decipher(const std::string& enciphered)
    {
        // The text travels through files in the key folder: sent.bin goes in, the script deciphers
        // it with the fixture's key file, and plain.txt comes out. The exit code check is not
        // fatal, so after a failure the test is marked failed but the function still goes on to
        // read plain.txt.
        const std::string python = "/usr/bin/python3";
        vexor::test::writeFile(keyFolder.file("sent.bin"), enciphered);
        EXPECT_EQ(kova::executeProcessAndWait(python, {vexor::test::dataDir() + "/foundation/ryxenc_check.py",
                                                       "decrypt", keys->path(), "site", keyFolder.file("sent.bin"),
                                                       keyFolder.file("plain.txt")}),
                  0);
        return vexor::test::readFile(keyFolder.file("plain.txt"));
    }

    vexor::test::TempDir keyFolder;
    // Built from keyFolder, which therefore has to be declared first; it is also destroyed before
    // the folder.
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys = std::make_unique<vexor::test::ScopedTestKeyFile>(keyFolder);
    std::shared_ptr<vexor::test::RecordingLogSink> sink;
    std::vector<camera_setup_test::SentPacket> sent;
    camera_setup_test::BoxAnswerer boxes;
};

}  // namespace devices_tabs_test
