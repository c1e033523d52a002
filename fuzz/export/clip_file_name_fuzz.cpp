// A downloaded clip's name from a server's description, a run's suffix, any start date and part numbers:
// the name is always a direct child of the export folder, never "." or "..", and ends in ".mp4". The
// device's report, named from the same description and start, is a direct child too and ends in ".pdf".
//
// Input: the description and the suffix separated by a zero byte, then 8 bytes of the start (a day count,
// any double) and two bytes of part and part count.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/export/clips/clip_files.h"
#include "common/system/datetime/date_time.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t tail = input.size() >= 10 ? input.size() - 10 : input.size();
    const std::string texts = input.substr(0, tail);
    const size_t zero = texts.find('\0');
    const std::string description = texts.substr(0, zero);
    const std::string suffix = zero == std::string::npos ? std::string() : texts.substr(zero + 1);
    double start = 45413.5;
    size_t part = 0;
    size_t parts = 1;
    if (input.size() >= 10) {
        std::memcpy(&start, input.data() + tail, 8);
        part = static_cast<unsigned char>(input[tail + 8]);
        parts = static_cast<unsigned char>(input[tail + 9]);
    }
    if (!std::isfinite(start) || std::fabs(start) > 3e6) {
        start = 45413.5;
    }
    const std::string folder = "/media/stick/VexorClip_20240501_120000/";
    const std::filesystem::path name = clipFileName(folder, description, kova::TDateTime(start), suffix, part, parts);
    fuzzCheck(name.parent_path().string() + "/" == folder);
    const std::string file = name.filename().string();
    fuzzCheck(!file.empty() && file != "." && file != "..");
    fuzzCheck(file.find('/') == std::string::npos && file.find('\0') == std::string::npos);
    fuzzCheck(name.extension() == ".mp4");
    fuzzCheck(name.lexically_normal() == name);
    const std::filesystem::path report = clipReportFileName(folder, description, kova::TDateTime(start));
    fuzzCheck(report.parent_path().string() + "/" == folder);
    const std::string reportFile = report.filename().string();
    fuzzCheck(!reportFile.empty() && reportFile != "." && reportFile != "..");
    fuzzCheck(reportFile.find('/') == std::string::npos && reportFile.find('\0') == std::string::npos);
    fuzzCheck(report.extension() == ".pdf");
    fuzzCheck(report.lexically_normal() == report);
    return 0;
}
