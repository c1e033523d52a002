// ExportRequests: what the macros and the clip export hand to the export's run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExportRequests {
    // A waiting "exportvideotag" request; equal when the six fields of the export are, whoever asked.
    struct PendingExport {
        double start = 0;  // UTC
        double end = 0;
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        std::string path;
        std::string title;
        // The command-API account that asked; empty for the viewer's own macros.
        std::string account;
        bool operator==(const PendingExport& other) const;
    };
    // What became of an "exportvideotag" request; true when it started or waits.
    struct TagRequest {
        enum class Outcome { Taken, PathRefused, TooManyWaiting };
        Outcome outcome = Outcome::Taken;
        explicit operator bool() const { return outcome == Outcome::Taken; }
    };
    // One report of a clip export: the device's picture at the clips' start, written into that file.
    struct ClipReport {
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        std::string path;
    };
    // What the end of a clip export does, as the accepted dialog asked when the clips were requested.
    struct ClipFinish {
        // The clip folder (ending with "/"); empty when no clip was built, and then nothing is written.
        std::string folder;
        double startUtc = 0;
        bool liftPrivacyMask = false;
        bool addComments = false;
        std::string comments;
        std::string reference;
        bool compress = false;
        std::string password;
        // In the order of the dialog's devices; written only with addComments.
        std::vector<ClipReport> reports;
    };
};
