// An event clip record for the clip-export box's tests and benchmark: the common members plus
// "description", "status" and "progress", and the test controller over such records.
#pragma once

#include "tests/fakes/model_config_ctrl.h"

#include <string>
#include <utility>

namespace mainwindow_test {

class ClipTestRecord : public vms_common::config::BaseConfig {
public:
    explicit ClipTestRecord(std::string typeName = "eventclip") : BaseConfig(std::move(typeName)) { appendOwn(); }
    ClipTestRecord(const ClipTestRecord& other)
        : BaseConfig(other), description(other.description), status(other.status), progress(other.progress)
    {
        appendOwn();
    }

    vms_common::config::String description{"description"};
    vms_common::config::Int status{"status"};
    vms_common::config::Int progress{"progress"};

private:
    void appendOwn()
    {
        append(description);
        append(status);
        append(progress);
    }
};

using ClipCtrl = vexor::fakes::BasicModelConfigCtrl<ClipTestRecord>;

}  // namespace mainwindow_test
