// Walking one folder's entries with iterators, and the small file interface the configuration backup
// is driven through.
//
//   Directory dir("/path/to/backups");
//   for (DirIterator it = dir.begin(), end = dir.end(); it != end; ++it)
//       if (it.entry().isDirectory) ... it.entry().path ...
//
// "." and ".." never appear. Iterators share their directory's readers, so a directory is walked by one
// loop at a time, and the directory must outlive its iterators.
#pragma once

#include <dirent.h>

#include <string>

// What an iterator gives for the current entry.
struct DirEntry {
    std::string name;  // the entry's name
    std::string path;  // the reader's folder followed by the name
    bool isDirectory = false;  // the path is a folder (links followed)
};

class IDirEntryReader {
public:
    virtual ~IDirEntryReader() = default;
    // open() with the stored folder.
    virtual void reopen() = 0;
    // Closes an open listing, stores the folder ("/" added when it ends in neither "/" nor "\") and opens
    // its listing unless the folder is empty. Reads no entry.
    virtual void open(const std::string& folder) = 0;
    virtual void close() = 0;
    // Fills the record from the current entry; without one the record is left as it is.
    virtual void readEntry(DirEntry& record) const = 0;
    // Moves to the next entry other than "." and ".."; no current entry at the end.
    virtual void next() = 0;
    // Both hold the same current entry; two readers without one are equal.
    virtual bool equals(const IDirEntryReader& other) const = 0;
    virtual bool differs(const IDirEntryReader& other) const { return !equals(other); }
};

class DirEntryReader : public IDirEntryReader {
public:
    DirEntryReader() = default;
    ~DirEntryReader() override;
    DirEntryReader(const DirEntryReader&) = delete;
    DirEntryReader& operator=(const DirEntryReader&) = delete;

    void reopen() override;
    void open(const std::string& folder) override;
    void close() override;
    void readEntry(DirEntry& record) const override;
    void next() override;
    bool equals(const IDirEntryReader& other) const override;

    const std::string& folder() const { return folder_; }

private:
    dirent* current_ = nullptr;  // owned by listing_; valid until the next read or close
    DIR* listing_ = nullptr;
    std::string folder_;
};

class DirIterator {
public:
    // Not owned: the reader belongs to a Directory.
    explicit DirIterator(IDirEntryReader& reader) : reader_(&reader) {}
    virtual ~DirIterator() = default;
    DirIterator(const DirIterator&) = default;
    DirIterator& operator=(const DirIterator&) = default;

    // The current entry, read afresh from the reader (cleared first).
    virtual const DirEntry& entry();
    virtual const DirEntry& operator*() { return entry(); }
    virtual DirIterator& operator++();
    virtual bool operator!=(const DirIterator& other) const;

private:
    IDirEntryReader* reader_;
    DirEntry record_;
};

class IDirectory {
public:
    virtual ~IDirectory() = default;
    virtual bool removeFile(const std::string& path) = 0;
    virtual bool copyFile(const std::string& source, const std::string& destination) = 0;
    virtual DirIterator begin() = 0;
    virtual DirIterator end() = 0;
};

class Directory : public IDirectory {
public:
    // Binds the directory to a folder and opens its listing.
    explicit Directory(const std::string& folder);

    // Deletes a file; true when it was removed.
    bool removeFile(const std::string& path) override;
    // Copies a file over the destination; true when the copy is complete.
    bool copyFile(const std::string& source, const std::string& destination) override;
    // Opens the folder's listing again and stands on its first entry.
    DirIterator begin() override;
    // An iterator that never has an entry.
    DirIterator end() override;

private:
    DirEntryReader entries_;
    DirEntryReader endReader_;
};
