// Replays a fuzz target's corpus without libFuzzer: "<program> <target> <folder or file>...". Every file in
// the given folders (or the given files) is fed once to the named target's entry point, then the empty
// input. Used by the tests of every build without libFuzzer, the sanitizer build's among them.
#include "fuzz/fuzz_replay_targets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// As libFuzzer does, the input lies in a heap block of exactly its size, never at a null pointer (also when
// empty), so the address sanitizer catches a read past its end and an empty input is not a null argument.
void replayBytes(const FuzzReplayTarget& target, const std::vector<char>& bytes)
{
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    target.entry(copy.get(), bytes.size());
}

int replayFile(const FuzzReplayTarget& target, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    replayBytes(target, std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return 1;
}

const FuzzReplayTarget* findTarget(const char* name)
{
    for (size_t i = 0; i < kFuzzReplayTargetCount; ++i) {
        if (std::strcmp(kFuzzReplayTargets[i].name, name) == 0) {
            return &kFuzzReplayTargets[i];
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    const FuzzReplayTarget* target = argc > 1 ? findTarget(argv[1]) : nullptr;
    if (target == nullptr) {
        std::fprintf(stderr, "usage: %s <target> <corpus folder or file>...\ntargets:", argv[0]);
        for (size_t i = 0; i < kFuzzReplayTargetCount; ++i) {
            std::fprintf(stderr, " %s", kFuzzReplayTargets[i].name);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p)) {
                if (e.is_regular_file()) {
                    count += replayFile(*target, e.path());
                }
            }
        } else if (std::filesystem::exists(p)) {
            count += replayFile(*target, p);
        } else {
            std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
            return 1;
        }
    }
    // Also the empty input, which every parser must take.
    replayBytes(*target, {});
    std::printf("%s: replayed %d inputs\n", target->name, count);
    return count > 0 ? 0 : 1;
}
