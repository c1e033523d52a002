#include "common/system/threads/task.h"

namespace vms_common::KovaTask {

Task::~Task() = default;

void Task::notify(const Callback& callback, int value)
{
    if (callback) {
        callback(this, value);
    }
}

}  // namespace vms_common::KovaTask
