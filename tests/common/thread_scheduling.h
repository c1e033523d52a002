// The time the threads of a process have run and waited for a core so far, in seconds: the sums of the
// kernel's run and run-queue times of each thread (/proc/PID/task/*/schedstat). A thread that has ended is no
// longer counted, so the difference of two readings is the time of the threads that lived through both.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <utility>

namespace vexor::test {

// {ran, waited} of the threads listed in a task folder (/proc/self/task, /proc/PID/task); {0, 0} without it.
inline std::pair<double, double> threadScheduling(const std::string& taskFolder)
{
    std::pair<double, double> times{0, 0};
    DIR* tasks = ::opendir(taskFolder.c_str());
    if (tasks == nullptr) {
        return times;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream file(taskFolder + "/" + entry->d_name + "/schedstat");
        double ran = 0;
        double waited = 0;
        if (file >> ran >> waited) {
            times.first += ran * 1e-9;
            times.second += waited * 1e-9;
        }
    }
    ::closedir(tasks);
    return times;
}

inline std::pair<double, double> processScheduling(pid_t pid)
{
    return threadScheduling("/proc/" + std::to_string(pid) + "/task");
}

}  // namespace vexor::test
