// The version of a program file, and the one of the running program with the revision of its sources.
// On Linux the file version lives in an ELF note (owner "Vexor", type 1, four 16-bit numbers: major,
// minor, patch, build) that every program of this system carries; other files give "0.0.0".
//
//   VersionInfo version;
//   request.add("version", version.version);   // "1.0.0"
#pragma once

#include <string>

class VersionInfo {
public:
    // The running program (kova::GetApplicationFileName), with the source revision it was built from.
    VersionInfo();
    // The given file; the source revision stays empty.
    explicit VersionInfo(const std::string& fileName);

    std::string version;  // "%d.%d.%d" of major, minor and patch
    int versionMajor = 0;
    int versionMinor = 0;
    int versionPatch = 0;
    int versionBuild = 0;
    std::string sourceRevision;  // 40 lower-case hex characters, or empty

private:
    void readFile(const std::string& fileName);
};
