#include "common/base/files/file_search.h"

#include "common/base/files/file_pattern.h"
#include "common/base/text/text_ascii.h"

#include <dirent.h>
#include <sys/stat.h>

namespace kova {

namespace details {

struct SearchState {
    DIR* dir = nullptr;
    std::string folder;  // ends in "/"
    std::string namePattern;
    bool directoriesOnly = false;

    ~SearchState()
    {
        if (dir) {
            closedir(dir);
        }
    }
};

}  // namespace details

namespace {

bool filePatternMatchFrom(const std::string& name, const std::string& pattern)
{
    // Iterative glob with one backtracking point: the most recent "*".
    size_t n = 0;
    size_t p = 0;
    size_t starPattern = std::string::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || toAsciiLower(pattern[p]) == toAsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool matchFilePattern(const std::string& name, const std::string& pattern)
{
    if (filePatternMatchFrom(name, pattern)) {
        return true;
    }
    const size_t size = pattern.size();
    return size >= 2 && pattern.compare(size - 2, 2, ".*") == 0 &&
           filePatternMatchFrom(name, pattern.substr(0, size - 2));
}

namespace {

// Reads entries until one matches; fills the record from it. False at the end.
bool readMatch(details::SearchState& state, TSearchRec& rec)
{
    while (dirent* entry = readdir(state.dir)) {
        const std::string name = entry->d_name;
        if (!matchFilePattern(name, state.namePattern)) {
            continue;
        }
        const std::string path = state.folder + name;
        struct stat st {};
        // A link counts as what it points to, as Windows reports a link to a folder as a folder; a
        // dangling link as itself.
        if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) {
            continue;  // removed since it was listed
        }
        const bool isDirectory = S_ISDIR(st.st_mode);
        if (state.directoriesOnly && !isDirectory) {
            continue;
        }
        rec.name = name;
        rec.attributes = isDirectory ? faDirectory : 0;
        rec.size = isDirectory ? 0 : static_cast<int64_t>(st.st_size);
        return true;
    }
    return false;
}

}  // namespace

TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;

int FindFirst(const std::string& pattern, uint32_t attribute, TSearchRec& rec)
{
    FindClose(rec);
    auto state = std::make_unique<details::SearchState>();
    const auto pos = pattern.find_last_of("/\\");
    if (pos == std::string::npos) {
        state->folder = "./";
        state->namePattern = pattern;
    } else {
        // The separator before the name pattern may be a Windows one; the folder is read with "/".
        state->folder = pattern.substr(0, pos) + "/";
        state->namePattern = pattern.substr(pos + 1);
    }
    if (state->namePattern.empty()) {
        return -1;
    }
    state->directoriesOnly = attribute == faDirectory;
    state->dir = opendir(state->folder.c_str());
    if (!state->dir) {
        return -1;
    }
    if (!readMatch(*state, rec)) {
        return -1;
    }
    rec.state_ = std::move(state);
    return 0;
}

int FindNext(TSearchRec& rec)
{
    if (!rec.state_) {
        return -1;
    }
    return readMatch(*rec.state_, rec) ? 0 : -1;
}

void FindClose(TSearchRec& rec)
{
    rec.state_.reset();
}

}  // namespace kova
