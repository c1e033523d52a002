// A stand-in for the outside panomorph lens library: the nine exports the client binds, recording what
// it is given, plus controls for the tests (FakeLens_*). Its "rendering" copies the source into the
// target row by row, reading both as rows of exactly 3 x width bytes, as the real library does.
// Built twice: complete, and without "Update" (FAKE_LENS_WITHOUT_UPDATE).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Passed by pointer across the C interface, so the order and sizes of the fields must match the
// client's own struct: on a 64-bit build the reserved bytes sit at offset 8 and the pixel pointer
// at 24, with no padding between.
struct FakeVideoParams {
    int32_t width;
    int32_t height;
    uint8_t reserved[8];
    int32_t width2;
    int32_t height2;
    uint8_t* pixels;
};

struct FakeLensEntry {
    const char* name;
    const void* reserved;
};

std::vector<std::string> g_calls;
int32_t g_setVideoParamsResult = 0;
int32_t g_updateResult = 0;
bool g_tiltAnswer = false;
float g_tiltAnswerValue = 0.0f;
// Borrowed from the caller and kept after SetVideoParams returns. Update and FakeLens_Params read
// through them, so the client must keep both structs in place between those calls.
FakeVideoParams* g_source = nullptr;
FakeVideoParams* g_target = nullptr;
// Copies taken during the call, so a test sees the values as they were handed over even if the
// client changes its structs later.
FakeVideoParams g_lastSource{};
FakeVideoParams g_lastTarget{};
int32_t g_lastArguments[3] = {};
float g_lastPosition[3] = {};
int32_t g_lastPositionTail[2] = {};
std::string g_lastLens;
std::string g_errorText;
int g_instances = 0;

// A null name ends the table; GetLensDescriptionCount reports 2 and leaves that entry out.
const FakeLensEntry kFakeLenses[] = {{"ImmerVision RPL", nullptr}, {"B4", nullptr}, {nullptr, nullptr}};

// Runs when the shared object is loaded, before a client can call an export, so the marker file
// proves loading itself rather than use.
__attribute__((constructor)) void fakeLensLoaded()
{
    if (const char* marker = std::getenv("FAKE_LENS_LOAD_MARKER")) {
        if (FILE* f = std::fopen(marker, "w")) {
            std::fputs("loaded\n", f);
            std::fclose(f);
        }
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* NewInterface()
{
    g_calls.push_back("NewInterface");
    ++g_instances;
    // A made-up handle that is not dereferenced; it lets DeleteInterface check that it gets the
    // same value back.
    return reinterpret_cast<void*>(uintptr_t(0x5150));
}

__attribute__((visibility("default"))) void DeleteInterface(void* instance)
{
    g_calls.push_back(instance == reinterpret_cast<void*>(uintptr_t(0x5150)) ? "DeleteInterface" : "DeleteInterface?");
    --g_instances;
}

__attribute__((visibility("default"))) int32_t SetVideoParams(void*, FakeVideoParams* source, FakeVideoParams* target,
                                                              int32_t value, int32_t mode, int32_t mount)
{
    g_calls.push_back("SetVideoParams");
    g_source = source;
    g_target = target;
    g_lastSource = *source;
    g_lastTarget = *target;
    g_lastArguments[0] = value;
    g_lastArguments[1] = mode;
    g_lastArguments[2] = mount;
    return g_setVideoParamsResult;
}

__attribute__((visibility("default"))) int32_t SetPosition(void*, float* pan, float* tilt, float* fieldOfView,
                                                           int32_t a, int32_t b)
{
    g_calls.push_back("SetPosition");
    // Recorded before the answer below overwrites the tilt, so the tests read what the client
    // passed.
    g_lastPosition[0] = *pan;
    g_lastPosition[1] = *tilt;
    g_lastPosition[2] = *fieldOfView;
    g_lastPositionTail[0] = a;
    g_lastPositionTail[1] = b;
    if (g_tiltAnswer) {
        *tilt = g_tiltAnswerValue;
    }
    return 0;
}

#if !defined(FAKE_LENS_WITHOUT_UPDATE)
__attribute__((visibility("default"))) int32_t Update(void*)
{
    g_calls.push_back("Update");
    // A forced failure returns before the copy, so the target keeps its pixels.
    if (g_updateResult != 0) {
        return g_updateResult;
    }
    if (!g_source || !g_target || !g_source->pixels || !g_target->pixels) {
        return 99;
    }
    // No scaling: 1280x720 into 640x360 copies the top left 640x360 pixels one to one.
    const int rows = std::min(g_source->height, g_target->height);
    const int columns = std::min(g_source->width, g_target->width);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(g_target->pixels + size_t(y) * size_t(g_target->width) * 3,
                    g_source->pixels + size_t(y) * size_t(g_source->width) * 3, size_t(columns) * 3);
    }
    return 0;
}
#endif

__attribute__((visibility("default"))) int32_t SetLens(void*, const char* name)
{
    g_calls.push_back("SetLens");
    g_lastLens = name ? name : "";
    return 0;
}

__attribute__((visibility("default"))) int32_t GetLensDescriptionCount(void*)
{
    return 2;
}

__attribute__((visibility("default"))) const FakeLensEntry* GetLensDescription(void*)
{
    return kFakeLenses;
}

__attribute__((visibility("default"))) const char* GetErrorString(void*, int32_t code)
{
    // Kept in a global so that the returned pointer outlives the call; the next GetErrorString
    // replaces the text.
    g_errorText = "Lens error " + std::to_string(code);
    return g_errorText.c_str();
}

// ---- controls of the tests ----

__attribute__((visibility("default"))) void FakeLens_Reset()
{
    // Forced results and the tilt answer go too, but the instance count and the source and target
    // pointers stay, so a client that set its parameters earlier can go on with Update.
    g_calls.clear();
    g_setVideoParamsResult = 0;
    g_updateResult = 0;
    g_tiltAnswer = false;
    g_lastLens.clear();
}

__attribute__((visibility("default"))) void FakeLens_SetResults(int32_t setVideoParams, int32_t update)
{
    g_setVideoParamsResult = setVideoParams;
    g_updateResult = update;
}

__attribute__((visibility("default"))) void FakeLens_AnswerTilt(int32_t on, float value)
{
    g_tiltAnswer = on != 0;
    g_tiltAnswerValue = value;
}

// The recorded calls, one name per line.
__attribute__((visibility("default"))) const char* FakeLens_Calls()
{
    // Static so that the pointer stays good after returning, until the next call rebuilds the
    // text.
    static std::string joined;
    joined.clear();
    for (const auto& c : g_calls) {
        joined += c + "\n";
    }
    return joined.c_str();
}

// width, height, width2, height2 of the last source (which 0) or target (1), and whether its reserved
// bytes were zero; the pixel pointer it holds now.
__attribute__((visibility("default"))) void FakeLens_Params(int32_t which, int32_t out[5], const void** pixels)
{
    const FakeVideoParams& p = which == 0 ? g_lastSource : g_lastTarget;
    out[0] = p.width;
    out[1] = p.height;
    out[2] = p.width2;
    out[3] = p.height2;
    out[4] = 1;
    for (uint8_t b : p.reserved) {
        out[4] &= b == 0;
    }
    // The sizes come from the copy, but the pixel pointer comes from the client's live struct,
    // which shows a pointer swapped after SetVideoParams.
    const FakeVideoParams* live = which == 0 ? g_source : g_target;
    *pixels = live ? live->pixels : nullptr;
}

__attribute__((visibility("default"))) void FakeLens_LastCall(int32_t arguments[3], float position[3],
                                                              int32_t positionTail[2])
{
    std::memcpy(arguments, g_lastArguments, sizeof g_lastArguments);
    std::memcpy(position, g_lastPosition, sizeof g_lastPosition);
    std::memcpy(positionTail, g_lastPositionTail, sizeof g_lastPositionTail);
}

__attribute__((visibility("default"))) const char* FakeLens_LastLens()
{
    return g_lastLens.c_str();
}

__attribute__((visibility("default"))) int32_t FakeLens_Instances()
{
    return g_instances;
}

}  // extern "C"
