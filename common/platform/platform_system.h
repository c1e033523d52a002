// Facts about the machine, the user and the calling thread, the system's random generator and shared
// libraries. Errors come back as results; nothing here logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexor::platform {

// The host name as the kernel has it (may hold dots); empty when it cannot be read.
std::string hostName();

// Login name of the effective user from the user database; empty when there is no entry.
std::string effectiveUserName();

// Fills buffer with bytes of the kernel's cryptographic random generator. Returns 0, or the errno.
int randomBytes(void* buffer, std::size_t count);

// The kernel's id of the calling thread.
uint32_t currentThreadId();

// Gives the calling thread's name to the kernel: at most its first 15 bytes, cut back to a whole UTF-8
// character. Returns 0, or the error number.
int setCurrentThreadName(const std::string& name);

// Number of logical processors online (at least 1).
int onlineProcessorCount();

// Number of processors the calling thread may run on (its affinity mask, which taskset and cgroup cpusets
// narrow), at least 1; the online count when the mask cannot be read. Pools sized by cores ask this: a
// process held to 4 of 15 cores gets threads for 4.
int usableProcessorCount();

// The system's message text for an errno value.
std::string errorText(int code);

// Absolute path of the running program (/proc/self/exe); empty when it cannot be read.
std::string executablePath();

// Shared libraries: open (RTLD_NOW), close and look up. On failure *error gets the loader's message.
void* openLibrary(const std::string& name, std::string* error);
bool closeLibrary(void* handle, std::string* error);
void* librarySymbol(void* handle, const std::string& name);

}  // namespace vexor::platform
