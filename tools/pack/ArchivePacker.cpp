#include "ArchivePacker.h"

#include "core/ArchiveFormat.h"
#include "core/Lzss.h"
#include "core/Md5.h"
#include "core/SjisString.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformText.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    WriteLe32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

} // namespace

std::vector<uint8_t> BuildArchive(const std::string& archiveFileName,
                                  const std::vector<CPackMember>& members) {
    // One member per lower-cased name, in name order so that archives of the
    // same folder come out byte for byte the same.
    std::map<std::string, const CPackMember*> byName;
    for (const CPackMember& member : members) byName[SjisToLowerCopy(member.name)] = &member;

    std::vector<uint8_t> out(kArchiveMagic, kArchiveMagic + 8);
    AppendLe32(out, kArchiveVersion);
    AppendLe32(out, static_cast<uint32_t>(archiveFileName.size()));
    const size_t nameAt = out.size();
    out.insert(out.end(), archiveFileName.begin(), archiveFileName.end());
    ScrambleArchiveName(out.data() + nameAt, archiveFileName.size());
    AppendLe32(out, static_cast<uint32_t>(byName.size()));
    const size_t indexAt = out.size();
    out.resize(out.size() + byName.size() * kArchiveEntrySize);

    size_t slot = 0;
    for (const auto& [lowerName, member] : byName) {
        const std::vector<uint8_t> packed = LzssEncode(member->data.data(), member->data.size());
        const bool usePacked = !member->data.empty() && packed.size() < member->data.size();
        std::vector<uint8_t> stored = usePacked ? packed : member->data;
        ScrambleMemberData(MakeMemberTable(lowerName), 0, stored.data(), stored.size());

        CArchiveEntry entry;
        entry.digest = CMd5::Of(lowerName);
        entry.offset = static_cast<uint32_t>(out.size());
        entry.storedSize = static_cast<uint32_t>(stored.size());
        entry.unpackedSize = static_cast<uint32_t>(member->data.size());
        // Encoded before the data are appended: appending may move `out`.
        uint8_t* raw = out.data() + indexAt + slot * kArchiveEntrySize;
        EncodeArchiveEntry(entry, raw);
        ScrambleArchiveEntry(raw);
        out.insert(out.end(), stored.begin(), stored.end());
        ++slot;
    }
    return out;
}

bool PackFolder(const std::string& nativeFolder, std::string& error) {
    namespace fs = std::filesystem;
    std::string folder = nativeFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (StatNative(folder).kind != NativeEntryKind::kFolder) {
        error = "not a folder: " + folder;
        return false;
    }
    std::vector<CPackMember> members;
    // Lower-cased member name -> the file that took it. The engine finds a
    // member by its CP932 name without case, so a name with no CP932 form
    // could never be found, and two files with one such name would leave
    // only one of them: both are refused, not packed.
    std::map<std::string, std::string> taken;
    std::string refused;
    std::error_code ec;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, ec)) {
        // Hidden files (".gitkeep", editor droppings) are not game data, nor
        // a sub-folder's archive (read beside its folder, never as a member)
        // or the temporary one it is being written to while this folder is
        // packed in parallel.
        const std::string fileName = item.path().filename().string();
        if (!item.is_regular_file(ec) || fileName.starts_with('.') || fileName.ends_with(".dat") ||
            fileName.ends_with(".dat.tmp")) {
            continue;
        }
        const std::string native = item.path().string();
        std::string name;
        if (!TryUtf8ToCp932(fileName, name)) {
            refused += "\n  " + native + ": the name is not valid UTF-8 or has no CP932 form";
            continue;
        }
        const auto [at, added] = taken.emplace(SjisToLowerCopy(name), native);
        if (!added) {
            refused += "\n  " + native + ": the same member name as " + at->second;
            continue;
        }
        auto file = CNativeFile::Open(native, CNativeFile::Mode::kRead);
        uint64_t size = 0;
        if (!file || !file->GetSize(size) || size >= 0xFFFFFFFFu) {
            error = "cannot read " + native;
            return false;
        }
        CPackMember member;
        member.name = std::move(name);
        member.data.resize(static_cast<size_t>(size));
        if (size > 0 && !file->ReadExact(member.data.data(), member.data.size())) {
            error = "cannot read " + native;
            return false;
        }
        members.push_back(std::move(member));
    }
    if (ec) {
        error = "cannot list " + folder;
        return false;
    }
    if (!refused.empty()) {
        error = "files that cannot become members, nothing packed:" + refused;
        return false;
    }
    const std::string archive = folder + ".dat";
    const std::string archiveName = Utf8ToCp932(fs::path(archive).filename().string());
    const std::vector<uint8_t> bytes = BuildArchive(archiveName, members);
    if (bytes.size() >= 0xFFFFFFFFu) {
        error = "archive too large: " + archive;
        return false;
    }

    const std::string temporary = archive + ".tmp";
    auto out = CreateNativeTemporary(temporary);
    bool ok = out && out->WriteAll(bytes.data(), bytes.size()) && out->Sync();
    ok = out && out->Close() && ok;
    if (!ok || !RenameNative(temporary, archive)) {
        (void)RemoveNativeFile(temporary);
        error = "cannot write " + archive;
        return false;
    }
    return true;
}
