/*
 * Implements the shared helpers the controller tests run on. The application is made on first use
 * and every later call gets the same object. TestCtrl adapts the base controller to TestNode
 * records, while the recording client and TestCtrl's backend results write plain strings to a
 * caller's log that tests compare. The record readers walk a controller's items, so their results
 * follow its order.
 */
#include "tests/config_controllers/config_controllers_test_support.h"

#include "client/views/config/abstract_base_model.h"

#include <QApplication>

#include <cstdlib>

namespace config_controllers_test {

namespace {

// QApplication keeps references to argc and argv, so these must live as long as it does. The array
// ends in a null pointer as main's does.
int g_argc = 1;
char g_name[] = "config_controllers_tests";
char* g_argv[] = {g_name, nullptr};

}  // namespace

QApplication& app()
{
    static QApplication* application = [] {
        // A platform chosen in the environment wins; offscreen is the fallback, so the tests run
        // without a display.
        if (!std::getenv("QT_QPA_PLATFORM")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        return new QApplication(g_argc, g_argv);
    }();
    return *application;
}

ModelWatch::ModelWatch(QAbstractItemModel* model)
{
    app();
    tester_ = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

ConfigResult RecordingClient::addConfig(const Record& record)
{
    log_.push_back("add " + record->typeName() + " " + record->name.value);
    return {code_, "message"};
}

ConfigResult RecordingClient::removeConfig(const Record& record)
{
    log_.push_back("remove " + record->typeName() + " " + record->name.value);
    return {code_, "message"};
}

ConfigResult RecordingClient::downloadConfig(const Record& record)
{
    log_.push_back("download " + record->typeName() + " " + record->name.value);
    return {code_, "message"};
}

TestCtrl::TestCtrl(const std::string& typeName, CallLog* log)
    : QBaseConfigCtrl(TestNode(typeName)), typeName_(typeName), log_(log)
{
}

TestCtrl::TestCtrl(const std::string& typeName, bool withStatuses, CallLog* log)
    : QBaseConfigCtrl(TestNode(typeName), TestStatus(std::string())), typeName_(typeName), withStatuses_(withStatuses),
      log_(log)
{
}

QBaseConfigCtrl::Record TestCtrl::createStatus(const std::string& uid)
{
    return withStatuses_ ? std::make_shared<TestStatus>(uid) : nullptr;
}

void TestCtrl::copy(const QString& uid, const QString& newParentUid, bool withChildren)
{
    // An unknown uid, or a record that isn't a TestNode, gives null here and nothing is copied.
    const auto original = std::dynamic_pointer_cast<TestNode>(find(uid, false));
    if (original) {
        copyConfig(std::make_shared<TestNode>(*original), uid, newParentUid, withChildren);
    }
}

void TestCtrl::onBackendResult(const std::string& uid, int code)
{
    if (log_ != nullptr) {
        log_->push_back("result " + uid + " " + std::to_string(code));
    }
}

void TestCtrl::put(const std::string& uid, const std::string& parentUid, const std::string& name)
{
    auto record = std::make_shared<TestNode>(typeName_);
    record->uid.value = uid;
    record->parentUid.value = parentUid;
    record->name.value = name;
    // The uid is set before the append and addStatus, since both the row and its status are found
    // by it.
    configModel()->append(record);
    addStatus(uid);
}

std::vector<std::string> recordNames(const QBaseConfigCtrl& ctrl)
{
    std::vector<std::string> result;
    for (const QBaseConfigCtrl::Record& record : ctrl.items(false)) {
        result.push_back(record->name.value);
    }
    return result;
}

std::vector<std::string> TestCtrl::names() const
{
    return recordNames(*this);
}

RecordingLayoutSet::Records RecordingLayoutSet::objectsOfType(int kind) const
{
    // The ask is noted before the look-up, so kinds without records are logged too.
    asked.push_back(kind);
    const auto found = byKind.find(kind);
    return found == byKind.end() ? Records() : found->second;
}

std::vector<std::string> recordUids(const QBaseConfigCtrl& ctrl, bool status)
{
    std::vector<std::string> result;
    for (const QBaseConfigCtrl::Record& record : ctrl.items(status)) {
        result.push_back(record->uid.value);
    }
    return result;
}

std::vector<std::string> TestCtrl::uids(bool status) const
{
    return recordUids(*this, status);
}

}  // namespace config_controllers_test
