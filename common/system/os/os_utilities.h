// Small stateless wrappers around the operating system, plus a few builders of identifiers, file names and
// network texts. Every function may be called from any thread.
//
// Child processes are always started from an argument list: no shell, no joined command line, so an
// argument holding blanks, quotes or switches reaches the child as exactly one argument. Children that
// are not waited for are reaped in the background, so none is left as a zombie.
//
//   kova::executeProcess("/usr/bin/7zz", true, {"a", archivePath, sourcePath});     // pid, 0 on failure
//   int status = kova::executeProcessAndWait("/usr/bin/7zz", {"t", archivePath});  // exit status
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kova {

// ---------------------------------------------------------------------------------------------------------
// Time and waiting

// Milliseconds of a monotonic clock cut to 32 bits; wraps after about 49.7 days.
uint32_t tickCount();

// Milliseconds from tick a to tick b, also across the 32-bit wrap (from 2^32 - 16 to 5 is 21).
uint32_t tickDiff(uint32_t a, uint32_t b);

// A high-resolution monotonic clock in milliseconds.
int64_t performanceTickMs();

// Suspends the calling thread for the given milliseconds.
void sleep(uint32_t milliseconds);

// ---------------------------------------------------------------------------------------------------------
// Modules (shared libraries)

// Handle of the loaded library, or null (logged at debug level with the loader's error).
void* libOpen(const std::string& name);

// Unloads a library opened by libOpen; a failure is logged at debug level.
void libClose(void* handle);

// Address of the named symbol, or null.
void* libSymbol(void* handle, const std::string& name);

// The name with the shared-library extension (".so") appended.
std::string withDllExtension(const std::string& name);

// ---------------------------------------------------------------------------------------------------------
// Threads, processes, system

// The kernel's id of the calling thread.
uint32_t currentThreadId();

// Gives the calling thread's name to the OS (its first 15 bytes; the kernel keeps no more).
void setCurrentThreadName(const std::string& name);

// Called after a fatal message of the UI toolkit has been logged; does nothing.
void fatalErrorHook();

// Number of logical processors online.
int processorCount();

// Ends the process (SIGKILL): -1 when it cannot be signalled, otherwise 1.
int terminateProcess(uint32_t processId);

// Starts program with the given arguments (each one argv element, no shell), standard input and output
// on /dev/null, in the caller's environment and folder. With wait, returns once the child has ended.
// Returns the child's process id, 0 when it could not be started. Children not waited for are reaped
// in the background.
uint32_t executeProcess(const std::string& program, bool wait, const std::vector<std::string>& arguments);

// The same with count C-string arguments after count (each one argv element, never joined or split).
uint32_t executeProcess(const char* program, bool wait, int count, ...);

// Starts program with the arguments, waits for it and returns its exit status (0..255); 128 + the
// signal number when a signal ended it; -1 when it could not be started.
int executeProcessAndWait(const std::string& program, const std::vector<std::string>& arguments);

// Opens a file or URL with the desktop's handler (xdg-open, started without a shell); with parameters,
// file is a program started with parameters as its one argument. True when the start succeeded. It does
// not wait for the started program to become ready for input: Linux has no such state.
bool shellOpen(const std::string& file, const std::string& parameters);

// The host name's first label, first letter upper-case and the rest lower-case ("WORKSTATION7" ->
// "Workstation7"); empty when it cannot be read.
std::string computerName();

// Name of the effective user (at most 1023 characters); empty when it cannot be read.
std::string userName();

// Kept for callers written for Windows versions; always true.
bool isWindows7OrLater();

// The calling thread's last system error code (errno).
int lastError();

// The system's message text for lastError(); empty when there is no error.
std::string lastErrorText();

// The message text for lastError() written into buffer, which must hold lastErrorMessageCapacity bytes;
// returns the number of characters written (without the terminator).
constexpr int lastErrorMessageCapacity = 512;
int lastErrorMessage(char* buffer);

// ---------------------------------------------------------------------------------------------------------
// Identifiers and names

// Random version-4 UUID from the system's cryptographic generator: 32 lower-case hex characters, no
// dashes. Throws a std::runtime_error subclass when the generator fails.
std::string createUuid();

// The same kind of UUID in its canonical text form: 36 characters, lower-case hex in groups of 8-4-4-4-12
// separated by "-" ("3f2a...-....-4...-[89ab]...-............"). Throws like createUuid.
std::string createCanonicalUuid();

// base + "_part" + number with at least two digits + ".mp4" ("export", 3 -> "export_part03.mp4").
std::string partFileName(const std::string& base, int number);

// The name with ".mp4" appended.
std::string withMp4Extension(const std::string& name);

// ---------------------------------------------------------------------------------------------------------
// Network texts

// The pieces of a URL text.
struct UrlParts {
    std::string url;  // the whole text, trimmed of blanks
    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    std::string path;  // from the first '/' after the host on, the slash included
    int32_t port = 0;
};

// Dotted IPv4 text of four numbers 0..255, except "0.0.0.0" and "255.255.255.255".
bool isValidIpAddress(const std::string& text);

// Fills parts from "scheme://[user[:password]@]host[:port][/path]"; port is defaultPort unless given.
// True when a scheme and a host were found.
bool splitUrl(const std::string& text, UrlParts& parts, int32_t defaultPort);

// path + "?md5=" + base64url(MD5(expires + path + " " + secret)) + "&expires=" + expires.
std::string signedLink(const std::string& secret, const std::string& path, int64_t expires);

}  // namespace kova
