// Directory search in the shape the program's callers use:
//
//   kova::TSearchRec rec;
//   for (int rc = kova::FindFirst(folder + "*.txt", kova::faAnyFile, rec); rc == 0; rc = kova::FindNext(rec)) {
//       if (rec.name == "." || rec.name == "..") continue;
//       ... rec.name, rec.attributes & kova::faDirectory, rec.size ...
//   }
//   kova::FindClose(rec);
//
// The name part of the pattern matches as on Windows (see matchFilePattern): without regard to
// case, and "*.*" also matches names without a dot. "." and ".." are returned like any other entry.
// Entries come in the order the file system lists them; callers that need an order sort.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kova {

constexpr uint32_t faDirectory = 16;  // attribute bit of a folder; as a search attribute: folders only
constexpr uint32_t faAnyFile = 63;  // search attribute for every entry

namespace details {
struct SearchState;
}

// The record of one directory search: construct, FindFirst, FindNext until it fails, FindClose (or let
// the destructor close it). Belongs to one thread.
class TSearchRec {
public:
    TSearchRec();
    ~TSearchRec();
    TSearchRec(const TSearchRec&) = delete;
    TSearchRec& operator=(const TSearchRec&) = delete;

    std::string name;  // file name of the current entry, without folder
    uint32_t attributes = 0;  // faDirectory for a folder (also one reached through a link), else 0
    int64_t size = 0;  // bytes of the current entry; 0 for folders

private:
    friend int FindFirst(const std::string& pattern, uint32_t attribute, TSearchRec& rec);
    friend int FindNext(TSearchRec& rec);
    friend void FindClose(TSearchRec& rec);
    std::unique_ptr<details::SearchState> state_;
};

// Closes a search still open in the record, then searches "folder/namepattern" ("/" or "\" before the
// name pattern; no folder means the current one). Attribute faDirectory returns folders only; any other
// value returns every entry. 0 with the record filled from the first match; -1 when nothing matches or
// the folder cannot be read (no search is then open).
int FindFirst(const std::string& pattern, uint32_t attribute, TSearchRec& rec);

// 0 with the record filled from the next match; -1 at the end or on an error.
int FindNext(TSearchRec& rec);

// Closes an open search; harmless when none is open.
void FindClose(TSearchRec& rec);

}  // namespace kova
