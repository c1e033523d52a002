// vms_common::fish_eye::LensLibrary: the binding to the outside panomorph lens library, which dewarps
// the pictures of cameras with panomorph lenses. The library is optional: it is loaded by absolute path
// from the program's library folder ("lib" beside the program), never through the system's search path,
// so a file of that name elsewhere (the working folder, LD_LIBRARY_PATH) is never loaded. When the file
// or one of its nine exports is missing the binding is unavailable: every call does nothing and returns
// 0 or an empty text, and the lens list is empty.
//
//   LensLibrary library;                     // loads <program folder>/lib/libCwrapperDLL.so
//   if (!library.available()) { ...show that panomorph dewarping is not available... }
//
// One binding per user, used by one thread at a time; the library instance is made on loading and
// deleted before the library is released.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::fish_eye {

// A picture as the library takes it: rows of exactly 3 x width bytes, width and height multiples of 4.
struct VideoParams {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t reserved[8] = {};
    int32_t width2 = 0;
    int32_t height2 = 0;
    uint8_t* pixels = nullptr;
};

// An entry of the library's lens table; only the name is read.
struct LensDescription {
    const char* name;
    const void* reserved;
};

class LensLibrary {
public:
    static constexpr const char* kFileName = "libCwrapperDLL.so";

    // Loads the library at lensLibraryPath().
    LensLibrary();
    // Loads the library at an absolute path; any other path is refused (the binding stays unavailable).
    explicit LensLibrary(const std::string& absolutePath);
    ~LensLibrary();
    LensLibrary(const LensLibrary&) = delete;
    LensLibrary& operator=(const LensLibrary&) = delete;

    bool available() const { return module_ != nullptr; }
    const std::string& path() const { return path_; }
    // Why the library is unavailable (empty when it is loaded).
    const std::string& loadError() const { return loadError_; }

    int32_t lensCount();
    // The name of entry index of the lens table; empty outside 0 to lensCount() - 1 or for a null name.
    std::string lensName(int32_t index);
    void setLens(const std::string& name);
    // 0 means accepted. The library keeps the addresses of both records until the next call.
    int32_t setVideoParams(VideoParams& source, VideoParams& target, int32_t value, int32_t mode, int32_t mount);
    // The library may change the three values.
    void setPosition(float& pan, float& tilt, float& fieldOfView);
    // Makes the target picture from the source; 0 means success, anything else is an error code.
    int32_t update();
    std::string errorMessage(int32_t code);

private:
    void load(const std::string& absolutePath);

    std::string path_;
    std::string loadError_;
    void* module_ = nullptr;
    void* instance_ = nullptr;
    void* (*newInterface_)() = nullptr;
    void (*deleteInterface_)(void*) = nullptr;
    int32_t (*setVideoParams_)(void*, VideoParams*, VideoParams*, int32_t, int32_t, int32_t) = nullptr;
    int32_t (*setPosition_)(void*, float*, float*, float*, int32_t, int32_t) = nullptr;
    int32_t (*update_)(void*) = nullptr;
    int32_t (*setLens_)(void*, const char*) = nullptr;
    int32_t (*getLensDescriptionCount_)(void*) = nullptr;
    const LensDescription* (*getLensDescription_)(void*) = nullptr;
    const char* (*getErrorString_)(void*, int32_t) = nullptr;
};

// "<folder of the running program>/lib/libCwrapperDLL.so"; empty when the program's path is unknown.
std::string lensLibraryPath();

// The lens names the library knows, read through a binding of its own; empty without the library or
// when it reports a negative count.
std::vector<std::string> lensList();
std::vector<std::string> lensList(const std::string& absoluteLibraryPath);

}  // namespace vms_common::fish_eye
