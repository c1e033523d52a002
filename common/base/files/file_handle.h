// Files opened by UTF-8 path, with results shaped like the C library's fopen/fseek/ftell/fread/fwrite,
// plus an exclusive whole-file lock and truncation. Nothing here logs or throws: failures show in the
// result (null, false, -1 or 0) and errno is left as the failed call set it.
//
//   kova::FileHandle file = kova::fileOpen(path, "r+b", 0);
//   if (!file)
//       return false;
//   kova::fileLock(file);
//   ...
//   kova::fileUnlock(file);
//   kova::fileCloseAndClear(file);
//
// Reads and writes move every byte they can: a write reports success only when all bytes reached the
// file, and a read counts only the whole items that arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kova {

struct FileHandleData;
// An open file; null means "no file". Owned by whoever opened it until fileClose.
using FileHandle = FileHandleData*;

// Flags of fileOpen.
enum FileOpenFlags : uint32_t {
    FileOpenWriteThrough = 1u << 0,  // each write reaches the device before it returns
    FileOpenNoCache = 1u << 1,  // accepted; the kernel's page cache stays in use
};

// Opens by mode letters: "r" read an existing file; "w" write a new empty file (replacing one); "a"
// write, creating when missing, positioned at the end; "+" adds write access. Access accumulates, the
// creation rule of the last of r/w/a wins; other letters ("b") are ignored. So "w+" and "a+" write
// only, and "r+b" reads and writes an existing file. Folders do not open. Null on failure.
FileHandle fileOpen(const std::string& path, const std::string& mode, uint32_t flags = 0);

bool fileClose(FileHandle handle);
// Closes a non-null handle and sets the variable to null; false for a null handle.
bool fileCloseAndClear(FileHandle& handle);
// Written data reaches the device (fsync).
bool fileFlush(FileHandle handle);

// Origin 0 from the start, 1 from the current position, 2 from the end. New position, or -1.
int64_t fileSeek(FileHandle handle, int64_t distance, int origin);
int64_t fileTell(FileHandle handle);
// 0 after moving to the start, -1 when the move failed.
int fileRewind(FileHandle handle);

// Reads size * count bytes; returns the number of whole items read (a trailing partial item is in the
// buffer but not counted). 0 for item size 0, at the end of the file, on a failed read, and for a
// request whose byte count does not fit in size_t.
size_t fileRead(void* buffer, size_t size, size_t count, FileHandle handle);
// Writes size * count bytes; returns count when every byte was written, else 0.
size_t fileWrite(const void* buffer, size_t size, size_t count, FileHandle handle);

// Exclusive lock of the whole file, waiting until granted (flock, so the shell's flock(1) sees it).
// 0 on success, -1 on failure.
int fileLock(FileHandle handle);
int fileUnlock(FileHandle handle);

// The file ends at `size` and the position is there.
bool fileTruncate(FileHandle handle, int64_t size);

// A C library stream with fopen's mode meanings; the descriptor is not inherited by child processes.
FILE* fopenUtf8(const std::string& path, const std::string& mode);

}  // namespace kova
