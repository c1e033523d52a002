/*
 * Loads an optional shared library at run time and forwards calls to it through function pointers.
 * The constructors run load(), which opens the file, binds nine exports and creates the library's
 * instance; module_ is set only once every export is bound. Each forwarding method tests its own
 * pointer and falls back to 0, an empty text or no action, so callers run without the library too.
 * lensList() reads the names through a short-lived binding.
 */
#include "common/media/dewarp/lens_library.h"

#include "common/platform/platform_system.h"
#include "common/system/logger/logger.h"

#include <cstring>

namespace vms_common::fish_eye {

// Both records cross a binary interface, so their sizes are checked at compile time: 4 + 4 + 8 + 4
// + 4 bytes and an 8-byte pointer make 32, and two pointers make 16. A build with 4-byte pointers
// stops here.
static_assert(sizeof(VideoParams) == 32, "the library's picture record is 32 bytes");
static_assert(sizeof(LensDescription) == 16, "the library's lens entries are 16 bytes");

namespace {

template <typename Function>
bool lensLibraryBind(void* module, const char* name, Function& out)
{
    // Function is deduced from the member passed in and the cast checks nothing, so the member's
    // declared signature must match the export. A null lookup result is stored in out as well.
    out = reinterpret_cast<Function>(vexor::platform::librarySymbol(module, name));
    return out != nullptr;
}

}  // namespace

std::string lensLibraryPath()
{
    const std::string program = vexor::platform::executablePath();
    const size_t slash = program.rfind('/');
    if (program.empty() || slash == std::string::npos) {
        return {};
    }
    // For /opt/app/viewer the last slash is at 8 and the result is /opt/app/lib/libCwrapperDLL.so.
    return program.substr(0, slash) + "/lib/" + LensLibrary::kFileName;
}

LensLibrary::LensLibrary()
{
    load(lensLibraryPath());
}

LensLibrary::LensLibrary(const std::string& absolutePath)
{
    load(absolutePath);
}

void LensLibrary::load(const std::string& absolutePath)
{
    path_ = absolutePath;
    auto& log = vms_common::logger::Logger::instance();
    // An empty result of lensLibraryPath() is refused here too, with loadError_ set.
    if (absolutePath.empty() || absolutePath[0] != '/') {
        loadError_ = "the library path is not absolute";
        log.errorf("LensLibrary: '%s' not loaded: %s", absolutePath.c_str(), loadError_.c_str());
        return;
    }
    std::string error;
    void* module = vexor::platform::openLibrary(absolutePath, &error);
    if (!module) {
        loadError_ = error.empty() ? "cannot be loaded" : error;
        // An optional library that cannot be opened is an expected state and goes to the debug
        // log; a path that is not absolute or an incomplete library is logged as an error.
        log.normalDebugf("LensLibrary: '%s' not loaded: %s", absolutePath.c_str(), loadError_.c_str());
        return;
    }
    const char* missing = nullptr;
    if (!lensLibraryBind(module, "NewInterface", newInterface_)) {
        missing = "NewInterface";
    } else if (!lensLibraryBind(module, "DeleteInterface", deleteInterface_)) {
        missing = "DeleteInterface";
    } else if (!lensLibraryBind(module, "SetVideoParams", setVideoParams_)) {
        missing = "SetVideoParams";
    } else if (!lensLibraryBind(module, "SetPosition", setPosition_)) {
        missing = "SetPosition";
    } else if (!lensLibraryBind(module, "Update", update_)) {
        missing = "Update";
    } else if (!lensLibraryBind(module, "SetLens", setLens_)) {
        missing = "SetLens";
    } else if (!lensLibraryBind(module, "GetLensDescriptionCount", getLensDescriptionCount_)) {
        missing = "GetLensDescriptionCount";
    } else if (!lensLibraryBind(module, "GetLensDescription", getLensDescription_)) {
        missing = "GetLensDescription";
    } else if (!lensLibraryBind(module, "GetErrorString", getErrorString_)) {
        missing = "GetErrorString";
    }
    if (missing) {
        // A library without one of the calls cannot be driven; it counts as absent.
        loadError_ = std::string("the export ") + missing + " is missing";
        log.errorf("LensLibrary: '%s' not used: %s", absolutePath.c_str(), loadError_.c_str());
        // The forwarding methods test these pointers, not module_, so the ones already bound must
        // be cleared: closeLibrary() makes their addresses invalid.
        newInterface_ = nullptr;
        deleteInterface_ = nullptr;
        setVideoParams_ = nullptr;
        setPosition_ = nullptr;
        update_ = nullptr;
        setLens_ = nullptr;
        getLensDescriptionCount_ = nullptr;
        getLensDescription_ = nullptr;
        getErrorString_ = nullptr;
        vexor::platform::closeLibrary(module, nullptr);
        return;
    }
    module_ = module;
    instance_ = newInterface_();
}

LensLibrary::~LensLibrary()
{
    if (!module_) {
        return;
    }
    // The instance goes first because deleteInterface_ points into the module that is closed next.
    deleteInterface_(instance_);
    std::string error;
    if (!vexor::platform::closeLibrary(module_, &error)) {
        vms_common::logger::Logger::instance().errorf("LensLibrary: releasing '%s' failed: %s", path_.c_str(),
                                                      error.c_str());
    }
}

int32_t LensLibrary::lensCount()
{
    return getLensDescriptionCount_ ? getLensDescriptionCount_(instance_) : 0;
}

std::string LensLibrary::lensName(int32_t index)
{
    // lensCount() asks the library on each call, so the index is checked against the current count
    // before the table is read.
    if (!getLensDescription_ || index < 0 || index >= lensCount()) {
        return {};
    }
    const LensDescription* table = getLensDescription_(instance_);
    if (!table || !table[index].name) {
        return {};
    }
    return table[index].name;
}

void LensLibrary::setLens(const std::string& name)
{
    if (setLens_) {
        setLens_(instance_, name.c_str());
    }
}

int32_t LensLibrary::setVideoParams(VideoParams& source, VideoParams& target, int32_t value, int32_t mode,
                                    int32_t mount)
{
    // Without the library this gives 0, the same value as acceptance, and so does update(); check
    // available() first to tell the cases apart.
    return setVideoParams_ ? setVideoParams_(instance_, &source, &target, value, mode, mount) : 0;
}

void LensLibrary::setPosition(float& pan, float& tilt, float& fieldOfView)
{
    if (setPosition_) {
        setPosition_(instance_, &pan, &tilt, &fieldOfView, 0, 1);
    }
}

int32_t LensLibrary::update()
{
    return update_ ? update_(instance_) : 0;
}

std::string LensLibrary::errorMessage(int32_t code)
{
    if (!getErrorString_) {
        return {};
    }
    const char* text = getErrorString_(instance_, code);
    return text ? std::string(text) : std::string();
}

std::vector<std::string> lensList()
{
    return lensList(lensLibraryPath());
}

std::vector<std::string> lensList(const std::string& absoluteLibraryPath)
{
    std::vector<std::string> names;
    LensLibrary library(absoluteLibraryPath);
    const int32_t count = library.lensCount();
    for (int32_t i = 0; i < count; ++i) {
        // An entry without a name is kept as an empty text, so a position in the list stays equal
        // to the index in the lens table.
        names.push_back(library.lensName(i));
    }
    return names;
}

}  // namespace vms_common::fish_eye
