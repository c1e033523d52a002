// Shared pieces of the controller tests: the application object, a model watch, small record kinds, a
// controller over them and a recording backend.
#pragma once

#include "client/config/config_members.h"
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/layout_config_set.h"

#include <QAbstractItemModelTester>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace config_controllers_test {

QApplication& app();

// Checks the model's signals and answers while it lives; a broken rule aborts the test program.
class ModelWatch {
public:
    explicit ModelWatch(QAbstractItemModel* model);

private:
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// A record kind of its own type name with one extra member.
class TestNode : public vms_common::config::BaseConfig {
public:
    explicit TestNode(std::string typeName) : BaseConfig(std::move(typeName)) { append(note); }
    TestNode(const TestNode& other) : BaseConfig(other), note(other.note) { append(note); }
    vms_common::config::String note{"Note"};
};

class TestStatus : public vms_common::config::BaseConfig {
public:
    explicit TestStatus(std::string uid) : BaseConfig("teststatus", std::move(uid)) { append(complete); }
    vms_common::config::Bool complete{"complete"};
};

// Everything the backends saw, in order: "add <type> <name>", "remove <type> <name>", "result <uid> <code>".
using CallLog = std::vector<std::string>;

class RecordingClient : public IConfigClient {
public:
    explicit RecordingClient(CallLog& log, int code = 0) : log_(log), code_(code) {}
    void queryConfigs(std::vector<Record>& records) override { records = held; }
    ConfigResult addConfig(const Record& record) override;
    ConfigResult removeConfig(const Record& record) override;
    ConfigResult downloadConfig(const Record& record) override;
    std::vector<Record> held;

private:
    CallLog& log_;
    int code_;
};

// A read layouts ini: records by kind and a map version as the test sets them; asks and the installed
// look-up are kept.
class RecordingLayoutSet : public vms_common::config::ILayoutConfigSet {
public:
    using Records = std::vector<std::shared_ptr<vms_common::config::BaseConfig>>;
    Records objectsOfType(int kind) const override;
    int mapVersion() const override { return version; }
    void setMacroUidLookup(MacroUidLookup lookup) override { macroUidLookup = std::move(lookup); }

    std::map<int, Records> byKind;
    int version = 0;
    MacroUidLookup macroUidLookup;
    mutable std::vector<int> asked;
};

// The "Uid" of every record (or status) in row order.
std::vector<std::string> recordUids(const QBaseConfigCtrl& ctrl, bool status = false);
// The "Name" of every record in row order.
std::vector<std::string> recordNames(const QBaseConfigCtrl& ctrl);

// A controller of TestNode records that copies them, optionally with statuses.
class TestCtrl : public QBaseConfigCtrl {
public:
    explicit TestCtrl(const std::string& typeName, CallLog* log = nullptr);
    TestCtrl(const std::string& typeName, bool withStatuses, CallLog* log = nullptr);

    Record createConfig() override { return std::make_shared<TestNode>(typeName_); }
    Record createStatus(const std::string& uid) override;
    void copy(const QString& uid, const QString& newParentUid, bool withChildren) override;
    void onBackendResult(const std::string& uid, int code) override;

    // Appends a record with the uid, parent and name, not reported.
    void put(const std::string& uid, const std::string& parentUid, const std::string& name);
    std::vector<std::string> names() const;
    std::vector<std::string> uids(bool status = false) const;

private:
    std::string typeName_;
    bool withStatuses_ = false;
    CallLog* log_ = nullptr;
};

}  // namespace config_controllers_test
