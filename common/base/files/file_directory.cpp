#include "common/base/files/file_directory.h"

#include "common/base/files/file_functions.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

DirEntryReader::~DirEntryReader()
{
    close();
}

void DirEntryReader::reopen()
{
    open(folder_);
}

void DirEntryReader::open(const std::string& folder)
{
    close();
    folder_ = folder;
    if (!folder_.empty() && folder_.back() != '/' && folder_.back() != '\\') {
        folder_ += '/';
    }
    if (!folder_.empty()) {
        listing_ = opendir(folder_.c_str());
    }
}

void DirEntryReader::close()
{
    current_ = nullptr;
    if (listing_) {
        closedir(listing_);
        listing_ = nullptr;
    }
}

void DirEntryReader::readEntry(DirEntry& record) const
{
    if (!current_) {
        return;
    }
    record.name = current_->d_name;
    record.path = folder_ + record.name;
    struct stat st {};
    record.isDirectory = stat(record.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void DirEntryReader::next()
{
    current_ = nullptr;
    if (!listing_) {
        return;
    }
    while (dirent* entry = readdir(listing_)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            current_ = entry;
            return;
        }
    }
}

bool DirEntryReader::equals(const IDirEntryReader& other) const
{
    const auto& reader = dynamic_cast<const DirEntryReader&>(other);
    return current_ == reader.current_;
}

const DirEntry& DirIterator::entry()
{
    record_ = DirEntry{};
    reader_->readEntry(record_);
    return record_;
}

DirIterator& DirIterator::operator++()
{
    reader_->next();
    return *this;
}

bool DirIterator::operator!=(const DirIterator& other) const
{
    return reader_->differs(*other.reader_);
}

Directory::Directory(const std::string& folder)
{
    entries_.open(folder);
}

bool Directory::removeFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool Directory::copyFile(const std::string& source, const std::string& destination)
{
    return kova::CopyFile(source, destination);
}

DirIterator Directory::begin()
{
    entries_.reopen();
    entries_.next();
    return DirIterator(entries_);
}

DirIterator Directory::end()
{
    endReader_.open("");
    endReader_.next();
    return DirIterator(endReader_);
}
