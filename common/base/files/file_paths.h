// Path texts: pure text operations, no file system access.
//
// Paths may come from Windows peers and stored files, so "/" and "\" both separate folders; paths the
// program builds use "/". ":" separates a drive only at index 1 ("C:x"); anywhere else it is an ordinary
// character of a Linux file name, so "/tmp/cam:1.jpg" has the file name "cam:1.jpg".
#pragma once

#include <string>

namespace kova {

// "/" appended unless the path is empty or already ends in "/" or "\".
std::string IncludeTrailingPathDelimiter(const std::string& path);

// One trailing "/" removed; a trailing "\" stays.
std::string ExcludeTrailingPathDelimiter(const std::string& path);

// Index of the last character of text that occurs in delimiters; -1 when none.
int LastDelimiter(const std::string& delimiters, const std::string& text);

// The text before the last separator ("/", "\" or a drive ":"), without it; empty when there is none or
// it is the first character. "C:x" gives "C".
std::string ExtractFileDir(const std::string& path);

// The text after the last separator when that is "/" or "\"; empty for a bare name and after a drive.
std::string ExtractFileName(const std::string& path);

// From the last "." to the end, dot included, when no separator follows that dot; else empty.
std::string ExtractFileExt(const std::string& path);

// The path with its extension (as ExtractFileExt finds it) replaced by `extension`; a path without
// extension is returned unchanged.
std::string ChangeFileExt(const std::string& path, const std::string& extension);

// The first two characters when the second is ":" or they are "//" or "\\"; else empty.
std::string ExtractFileDrive(const std::string& path);

}  // namespace kova
