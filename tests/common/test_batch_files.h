// What a test program running a batch of cases (tests/common/test_batch.h) and the reporter of one case
// (tests/common/test_case_report.cpp) share: the files of the results folder and the identity of the CTest
// run both belong to. Header only and without GoogleTest, so that the reporter stays a small program.
//
// The results folder of a batch holds
//   run             the identity of the CTest run that started the batch (written first);
//   <index>.out     the output of the case in line <index> (1-based) of the batch's list, made when the case
//                   starts: a case whose file exists but whose verdict does not was under way when the
//                   batch's process ended;
//   <index>.verdict "passed", "failed" or "skipped", written when the case has ended.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace vexor::test::batch {

inline std::string runFile(const std::string& folder)
{
    return folder + "/run";
}

inline std::string caseOutputFile(const std::string& folder, int index)
{
    return folder + "/" + std::to_string(index) + ".out";
}

inline std::string caseVerdictFile(const std::string& folder, int index)
{
    return folder + "/" + std::to_string(index) + ".verdict";
}

// "<parent pid> <its start time in clock ticks since boot>": the CTest process that started this one. A
// pid alone could be a later process's; with its start time it names one CTest run. "" when unreadable.
inline std::string parentRunIdentity()
{
    const pid_t parent = getppid();
    const std::string path = "/proc/" + std::to_string(parent) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        return "";
    }
    char buffer[1024];
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[length] = '\0';
    // The fields after the command name, which may hold spaces and parentheses: state is field 3, the
    // start time field 22.
    const std::string stat(buffer, length);
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return "";
    }
    size_t at = nameEnd + 1;
    for (int field = 3; field <= 22; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos) {
            return "";
        }
        const size_t end = stat.find(' ', at);
        if (field == 22) {
            return std::to_string(parent) + " " + stat.substr(at, end == std::string::npos ? end : end - at);
        }
        if (end == std::string::npos) {
            return "";
        }
        at = end;
    }
    return "";
}

}  // namespace vexor::test::batch
