#include "common/base/process/version_info.h"

#include "common/base/files/file_functions.h"
#include "common/base/process/build_info.h"
#include "common/base/text/text_conversions.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kNoteType = 1;
constexpr char kNoteOwner[] = "Vexor";  // with its terminator: 6 bytes
constexpr uint64_t kMaxNoteSection = 1 << 20;

struct FileVersion {
    uint16_t numbers[4];
};

uint32_t align4(uint32_t n)
{
    return (n + 3u) & ~3u;
}

std::optional<FileVersion> findVersionNote(const std::vector<char>& notes)
{
    size_t pos = 0;
    while (pos + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes.data() + pos, sizeof header);
        pos += sizeof header;
        const uint64_t nameEnd = pos + static_cast<uint64_t>(align4(header.n_namesz));
        const uint64_t descEnd = nameEnd + static_cast<uint64_t>(align4(header.n_descsz));
        if (header.n_namesz > notes.size() || header.n_descsz > notes.size() || descEnd > notes.size()) {
            return std::nullopt;
        }
        if (header.n_type == kNoteType && header.n_namesz == sizeof kNoteOwner &&
            std::memcmp(notes.data() + pos, kNoteOwner, sizeof kNoteOwner) == 0 &&
            header.n_descsz == sizeof(FileVersion)) {
            FileVersion v;
            std::memcpy(&v, notes.data() + nameEnd, sizeof v);
            return v;
        }
        pos = static_cast<size_t>(descEnd);
    }
    return std::nullopt;
}

// The version note of a 64-bit little-endian ELF file; nothing for any other file.
std::optional<FileVersion> readVersionNote(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) {
        return std::nullopt;
    }
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr)) {
        return std::nullopt;
    }
    for (uint16_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        in.seekg(static_cast<std::streamoff>(header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr)));
        if (!in.read(reinterpret_cast<char*>(&section), sizeof section)) {
            return std::nullopt;
        }
        if (section.sh_type != SHT_NOTE || section.sh_size > kMaxNoteSection) {
            continue;
        }
        std::vector<char> notes(section.sh_size);
        in.seekg(static_cast<std::streamoff>(section.sh_offset));
        if (!in.read(notes.data(), static_cast<std::streamsize>(notes.size()))) {
            return std::nullopt;
        }
        if (std::optional<FileVersion> v = findVersionNote(notes)) {
            return v;
        }
    }
    return std::nullopt;
}

}  // namespace

VersionInfo::VersionInfo()
{
    readFile(kova::GetApplicationFileName());
    sourceRevision = vexor::sourceRevision();
}

VersionInfo::VersionInfo(const std::string& fileName)
{
    readFile(fileName);
}

void VersionInfo::readFile(const std::string& fileName)
{
    if (const std::optional<FileVersion> v = readVersionNote(fileName)) {
        versionMajor = v->numbers[0];
        versionMinor = v->numbers[1];
        versionPatch = v->numbers[2];
        versionBuild = v->numbers[3];
    }
    version = kova::format("%d.%d.%d", versionMajor, versionMinor, versionPatch);
}
