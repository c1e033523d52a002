// Helpers of the analytics editor tests: answers to the next modal dialog (the name entry and the message
// boxes run their own event loops), recording stand-ins of the controller interfaces that the views call, a
// view that counts model refreshes, the audit lines of the process logger, and rule sets by name.
#pragma once

#include "client/widgets/drawing/vca_objects.h"
#include "common/base/models/generic_model.h"
#include "common/http/login/http_current_login.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vca_editor_test {

using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::PelmarVcaSettings;
using VcaRuleSetList = ryx::mvc::Model<PelmarVcaModel>;

// Runs the answer on the modal dialog that the next call shows, once its own event loop runs: the answer is
// posted before the call and taken by the dialog's loop (the test's thread runs no other loop meanwhile).
// Without a modal widget yet the answer is posted again, a bounded number of times.
inline void answerNextModal(std::function<void(QWidget*)> answer, int attempts = 1000)
{
    QTimer::singleShot(0, qApp, [answer = std::move(answer), attempts]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr && attempts > 0) {
            answerNextModal(std::move(answer), attempts - 1);
            return;
        }
        answer(modal);
    });
}

// Counts the refreshes a model gives.
struct VcaRefreshCounter : GenericView {
    void update(const GenericModel*) override { ++updates; }
    int updates = 0;
};

// What a view asked of its controller, one name per call.
class RecordingVcaObjects : public IVcaObjects, public IVcaRuleSets {
public:
    bool addObject() override { return note("addObject"); }
    bool addIgnoreObject() override { return note("addIgnoreObject"); }
    bool removeSelectedObject() override { return note("removeSelectedObject"); }
    bool updateSelectedObject() override { return note("updateSelectedObject"); }
    bool togglePerspective() override { return note("togglePerspective"); }
    bool toggleMinObjectSize() override { return note("toggleMinObjectSize"); }
    bool toggleMaxObjectSize() override { return note("toggleMaxObjectSize"); }
    bool setRuleSetType(const std::string& kind) override { return note("setRuleSetType " + kind); }
    void applyViewSettings() override { note("applyViewSettings"); }
    GenericModel* objectsModel() override { return &ruleSets; }
    GenericModel* settingsModel() override { return &settings; }
    GenericModel* objectSettingsModel() override { return &objectSettings; }

    bool addRuleSet() override { return note("addRuleSet"); }
    bool deleteRuleSet() override { return note("deleteRuleSet"); }
    bool applySettings() override { return note("applySettings"); }
    bool copyRuleSet() override { return note("copyRuleSet"); }
    bool renameRuleSet() override { return note("renameRuleSet"); }
    void selectRuleSet(const std::string& fileName) override { note("selectRuleSet " + fileName); }
    void saveRuleSets() override { note("saveRuleSets"); }

    bool note(const std::string& call)
    {
        calls.push_back(call);
        return answer;
    }

    VcaRuleSetList ruleSets;
    PelmarVcaSettings settings;
    vms_common::kova_core::DorskSettings objectSettings;
    std::vector<std::string> calls;
    // What the rule-set operations return.
    bool answer = true;
};

inline PelmarVcaModel namedRuleSet(const std::string& name, const std::string& type = "zone")
{
    PelmarVcaModel ruleSet;
    ruleSet.name = name;
    ruleSet.ruleSetType = type;
    return ruleSet;
}

// The user lines of the process logger while it lives; the operator is logged in as the given name.
class AuditCapture {
public:
    explicit AuditCapture(const std::string& operatorName = "op1")
    {
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) { record.userName = operatorName; });
        vms_common::logger::Logger::instance().addSink(sink_);
    }
    ~AuditCapture()
    {
        vms_common::logger::Logger::instance().removeSink(sink_);
        CurrentLogin::instance().reset();
    }
    AuditCapture(const AuditCapture&) = delete;
    AuditCapture& operator=(const AuditCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::vector<std::string> user;
        for (const auto& line : sink_->lines()) {
            if (line.kind == "user") {
                user.push_back(line.text);
            }
        }
        return user;
    }
    bool logged(const std::string& kind, const std::string& part) const { return sink_->contains(kind, part); }

private:
    std::shared_ptr<vexor::test::RecordingLogSink> sink_ = std::make_shared<vexor::test::RecordingLogSink>();
};

}  // namespace vca_editor_test
