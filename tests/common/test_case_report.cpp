// The CTest test of one case of a batch (tests/common/test_batch.h):
//   vexor_case_report RESULTS INDEX -- PROGRAM ARGUMENT...
// When the batch ran in this CTest run and the case started in it, prints the case's output and ends with
// its verdict: 0 when it passed or was skipped, 1 when it failed or the batch's process ended during it (a
// crash, a case over its time limit, a kill). Otherwise (the batch was not selected, or ended before the
// case) runs PROGRAM ARGUMENT..., the case alone, in its place. A small program without GoogleTest: one
// runs for every case.
#include "tests/common/test_batch_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string reportReadFile(const std::string& path, bool& found)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    found = file != nullptr;
    if (!file) {
        return "";
    }
    std::string content;
    char buffer[65536];
    size_t length = 0;
    while ((length = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        content.append(buffer, length);
    }
    std::fclose(file);
    return content;
}

int reportRunAlone(char** program)
{
    std::fflush(stdout);
    execv(program[0], program);
    std::fprintf(stderr, "cannot start %s: %s\n", program[0], std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: %s RESULTS INDEX -- PROGRAM ARGUMENT...\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    char* end = nullptr;
    const long index = std::strtol(argv[2], &end, 10);
    if (!end || *end != '\0' || index < 1) {
        std::fprintf(stderr, "not a case index: %s\n", argv[2]);
        return 2;
    }
    char** program = argv + 4;

    bool found = false;
    const std::string run = reportReadFile(vexor::test::batch::runFile(folder), found);
    const std::string identity = vexor::test::batch::parentRunIdentity();
    if (!found || identity.empty() || run != identity + "\n") {
        return reportRunAlone(program);
    }
    const std::string output =
        reportReadFile(vexor::test::batch::caseOutputFile(folder, static_cast<int>(index)), found);
    if (!found) {
        // The batch ended before this case started.
        return reportRunAlone(program);
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    const std::string verdict =
        reportReadFile(vexor::test::batch::caseVerdictFile(folder, static_cast<int>(index)), found);
    if (!found) {
        std::printf("\n[ batch    ] the batch's process ended during this case (a crash, the case's time limit or "
                    "a kill): see the batch's test\n");
        return 1;
    }
    if (verdict == "passed\n" || verdict == "skipped\n") {
        return 0;
    }
    if (verdict != "failed\n") {
        std::printf("\n[ batch    ] unknown verdict: %s\n", verdict.c_str());
    }
    return 1;
}
