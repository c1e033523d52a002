// A file of pictures kept between the site's starts, so that a start reads its cameras' pictures rather than
// have ffmpeg draw them and libjpeg encode them again (some seconds of CPU a start). The file names what made
// its pictures (the key: sizes, rate, hues, the content's version, the ffmpeg program); a file of another key,
// or one cut short or changed by a single byte, is not read, and the caller makes the pictures again.
//
//   std::optional<std::vector<std::string>> kept = demoReadPictureCache(path, key);
//   if (!kept) { ...make them...; demoWritePictureCache(path, key, pictures); }
//
// Writes go to a file of their own beside the path and are renamed over it: sites started side by side never
// read a half-written file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexor::demo {

// The pictures of the file at path, in the order written; nothing when there is no such file, when it was
// written under another key, or when it is damaged (short, a length past its end, bytes after its end, a
// checksum that does not match).
std::optional<std::vector<std::string>> demoReadPictureCache(const std::string& path, const std::string& key);

// Writes the file whole; false (and no file at path changed) when it cannot be written.
bool demoWritePictureCache(const std::string& path, const std::string& key, const std::vector<std::string>& pictures);

}  // namespace vexor::demo
