// Whole-file reads and saves under the exclusive file lock, reporting which step failed so that each
// caller can log its own texts.
#pragma once

#include <cstddef>
#include <string>

namespace kova {

enum class LockedIoStep {
    Done,
    Open,  // the file (or its temporary sibling) could not be opened or created
    Lock,  // the lock was refused
    Transfer,  // reading or writing failed, or moved fewer bytes than the file holds
};

// Locks the file (it must exist), reads it whole into `out` and unlocks. On failure `out` is unchanged.
LockedIoStep loadLockedFile(const std::string& path, std::string& out);

// Locks the target (creating it empty when missing), writes the bytes to a temporary file beside it,
// syncs it and renames it over the target, then unlocks. A failure leaves the old content whole.
LockedIoStep saveLockedFile(const std::string& path, const void* data, size_t size);

// True for Done. Otherwise logs at debug level "<function>: Could not open file", "... lock file" or
// "... <transferText>" (such as "read file"), followed by " <path>" when a path is given, and gives false.
bool reportLockedIo(LockedIoStep step, const char* function, const char* transferText, const std::string* path);

}  // namespace kova
