// Folders, files and file versions of the routine library.

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "platform/file_version.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

// A folder as the routines hand it out: with its trailing separator, so that both "/" and text concatenation give
// the path of something inside it.
fs::path AsFolder(fs::path dir) {
    if (!dir.empty() && !dir.filename().empty()) dir /= "";
    return dir;
}

std::string PathToText(const fs::path& path) {
    const auto utf8 = path.u8string();
    return Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

fs::path TextToPath(std::string_view text) {
    const auto utf8 = AnsiToUtf8(text);
    return {std::u8string(utf8.begin(), utf8.end())};
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask == "*.*") return true; // the usual way to say "every file", names without a dot included
    const auto same = [](char a, char b) { return AnsiUpperChar(a) == AnsiUpperChar(b); };
    // One character of name against the mask element at maskPos; advances maskPos past the element.
    const auto matchOne = [&](char c, std::size_t& maskPos) {
        if (mask[maskPos] == '?') {
            ++maskPos;
            return true;
        }
        if (mask[maskPos] == '[') {
            const auto close = mask.find(']', maskPos + 2);
            if (close != std::string_view::npos) {
                std::size_t pos = maskPos + 1;
                const bool negated = mask[pos] == '!' || mask[pos] == '^';
                if (negated) ++pos;
                bool inSet = false;
                const auto upper = static_cast<unsigned char>(AnsiUpperChar(c));
                for (; pos < close; ++pos) {
                    auto from = static_cast<unsigned char>(AnsiUpperChar(mask[pos]));
                    auto to = from;
                    if (pos + 2 < close && mask[pos + 1] == '-') {
                        to = static_cast<unsigned char>(AnsiUpperChar(mask[pos + 2]));
                        pos += 2;
                    }
                    if (from > to) std::swap(from, to);
                    inSet = inSet || (upper >= from && upper <= to);
                }
                maskPos = close + 1;
                return inSet != negated;
            }
        }
        return same(c, mask[maskPos++]);
    };

    // Backtracking over the last "*" only is enough: a later star can always absorb what an earlier one would.
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
            continue;
        }
        std::size_t next = m;
        if (m < mask.size() && matchOne(name[n], next)) {
            m = next;
            ++n;
            continue;
        }
        if (starMask == std::string_view::npos) return false;
        m = starMask;
        n = ++starName;
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Folders

fs::path GetTempDir() {
    return AsFolder(platform::PrivateTempDir());
}

fs::path GetShellFolderDir(TShellFolder folder) {
    const auto kind = [folder] {
        switch (folder) {
            case TShellFolder::AppData: return platform::UserFolder::AppData;
            case TShellFolder::LocalAppData: return platform::UserFolder::LocalAppData;
            case TShellFolder::Desktop: return platform::UserFolder::Desktop;
            case TShellFolder::Programs: return platform::UserFolder::Programs;
            case TShellFolder::Startup: return platform::UserFolder::Startup;
        }
        return platform::UserFolder::AppData;
    }();
    return AsFolder(platform::UserFolderPath(kind));
}

fs::path GetVendorAppDataDir() {
    auto appData = GetShellFolderDir(TShellFolder::AppData);
    if (appData.empty()) appData = fs::current_path().root_path();
    return AsFolder(appData / "VOLANDRIX");
}

fs::path GetProgramFile() {
    return platform::ProgramFile();
}

fs::path GetProgramDir() {
    return AsFolder(GetProgramFile().parent_path());
}

fs::path GetDataDir(const fs::path& baseDir) {
    const fs::path base = baseDir.empty() ? GetProgramDir() : AsFolder(baseDir);
    const auto client = platform::ExecutableFileName("Volandrix");
    fs::path root;
    std::error_code ignored;
    if (fs::exists(base / client, ignored)) {
        root = base.parent_path().parent_path(); // beside the groupware client: its installation is one level up
    } else if (fs::exists(base / "Client" / client, ignored)) {
        root = base.parent_path(); // in the installation's root folder
    }

    fs::path dir = GetVendorAppDataDir();
    if (!root.empty()) {
        auto name = MakeValidFileName(PathToText(root), true, false);
        if (name.size() > 255) name.resize(255);
        dir = AsFolder(dir / TextToPath(name));
    }
    if (!ForceDirs(dir)) throw std::runtime_error("Cannot create directory: " + PathToText(dir) + ".");
    return dir;
}

fs::path GetIniFileName(const fs::path& name, const fs::path& baseDir) {
    return GetDataDir(baseDir) / name.filename().replace_extension(".ini");
}

// ---------------------------------------------------------------------------------------------------------------
// Files

std::string LoadFileToString(const fs::path& fileName) {
    return platform::ReadWholeFile(fileName);
}

bool SaveStringToFile(const fs::path& fileName, std::string_view text) {
    return platform::ReplaceFileContents(fileName, text);
}

bool CopyFileByStream(const fs::path& source, const fs::path& dest) {
    std::error_code ignored;
    if (!fs::exists(source, ignored)) return false;
    const auto fail = [](const char* what, const fs::path& file) {
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                std::string(what) + " \"" + file.string() + "\"");
    };
    std::ifstream in(source, std::ios::binary);
    if (!in) fail("Cannot open file", source);
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) fail("Cannot create file", dest);
    std::array<char, 65536> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        if (in.bad()) fail("Cannot read file", source);
        if (!out.write(buffer.data(), in.gcount())) fail("Cannot write file", dest);
    }
    if (!out.flush()) fail("Cannot write file", dest);
    return true;
}

bool DeleteFileSafe(const fs::path& fileName) noexcept {
    std::error_code error;
    const auto status = fs::symlink_status(fileName, error);
    if (error || fs::is_directory(status)) return false;
    return fs::remove(fileName, error) && !error;
}

void ListFiles(const fs::path& dir, std::string_view mask, std::vector<fs::path>& list) {
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored)) continue;
        const auto name = it->path().filename();
        if (MatchesMask(PathToText(name), mask)) list.push_back(dir / name);
    }
}

bool ForceDirs(const fs::path& dir) noexcept {
    return platform::CreateDirectories(dir);
}

bool DeleteDirectory(const fs::path& dir, bool recursive) {
    return DeleteDirectoryContents(dir, recursive, {});
}

bool DeleteDirectoryContents(const fs::path& dir, bool recursive, const TStringList& excludeMasks) {
    const fs::path path = dir.filename().empty() ? dir.parent_path() : dir;
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) return true;
    // A link is only ever removed itself: what it points at is somebody else's.
    if (fs::is_symlink(status)) return fs::remove(path, error);
    if (!fs::is_directory(status)) return true;

    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
    bool failed = static_cast<bool>(error);

    for (const auto& entry : entries) {
        try {
            if (MatchesAnyMask(PathToText(entry.path().filename()), excludeMasks)) continue;
            std::error_code entryError;
            const bool isFolder = fs::is_directory(entry.symlink_status(entryError)) && !entryError;
            if (isFolder && recursive) {
                if (!DeleteDirectoryContents(entry.path(), recursive, excludeMasks)) failed = true;
            } else if (!fs::remove(entry.path(), entryError) || entryError) {
                failed = true; // for a folder without recursion: only an empty one goes
            }
        } catch (...) {
            failed = true;
        }
    }
    fs::remove(path, error); // only when empty; what remained decides nothing
    return !failed;
}

bool MatchesAnyMask(std::string_view name, const TStringList& masks) {
    return std::any_of(masks.begin(), masks.end(), [name](const std::string& mask) { return MatchesMask(name, mask); });
}

// ---------------------------------------------------------------------------------------------------------------
// File version
//
// The build compiles a version record into every program (fenwix_add_version in cmake/Targets.cmake): the 16 bytes
// of kVersionMarker, the four numbers as 16-bit little-endian values and a check word, 0xA5A5 with each number
// xor-ed in. The check tells the record from a mere copy of the marker, such as the one in this very file.

namespace {

constexpr std::string_view kVersionMarker =
    "\x7F"
    "FENWIX-VERSION\x7F";
constexpr std::size_t kVersionRecordSize = kVersionMarker.size() + 5 * 2;

bool ReadVersionRecord(std::string_view bytes, TFileVersion& version) {
    const auto word = [&](std::size_t index) {
        const auto at = kVersionMarker.size() + 2 * index;
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const TFileVersion found{word(0), word(1), word(2), word(3)};
    if ((0xA5A5 ^ found.Major ^ found.Minor ^ found.Release ^ found.Build) != word(4)) return false;
    version = found;
    return true;
}

} // namespace

bool GetFileVersionParts(const fs::path& fileName, TFileVersion& version) {
    // Where the system keeps a version resource in programs, that one is the version that everyone else sees.
    if (const auto parts = platform::ResourceFileVersion(fileName)) {
        version = {(*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]};
        return true;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    // The file is read in pieces that overlap by one record less a byte, so that no record falls between two.
    std::string window;
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())), in.gcount() > 0) {
        window.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        for (auto at = window.find(kVersionMarker); at != std::string::npos; at = window.find(kVersionMarker, at + 1)) {
            if (window.size() - at < kVersionRecordSize) break;
            if (ReadVersionRecord(std::string_view(window).substr(at, kVersionRecordSize), version)) return true;
        }
        if (window.size() >= kVersionRecordSize) window.erase(0, window.size() - (kVersionRecordSize - 1));
    }
    return false;
}

std::string GetFileVersionStr(const fs::path& fileName, bool fourPart) {
    TFileVersion version;
    if (!GetFileVersionParts(fileName, version)) return {};
    const auto number = [](std::uint16_t n) { return std::to_string(n); };
    return number(version.Major) + "." + number(version.Minor) + "." + number(version.Release) +
           (fourPart ? "." : " build ") + number(version.Build);
}
