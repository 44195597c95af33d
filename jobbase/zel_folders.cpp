#include "jobbase/zel_folders.h"

#include <system_error>

#include "foundation/zel_utils.h"

std::filesystem::path FindFolderUpwards(const std::filesystem::path& start, std::string_view name) {
    // Compared as text with its trailing separator, so that the stop rule does not depend on how start was spelled.
    auto folder = start.lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    for (;;) {
        const auto text = (folder / "").native();
        std::error_code error;
        if (text.size() < 10 || std::filesystem::is_directory(folder / name, error)) break;
        const auto parent = folder.parent_path();
        if (parent == folder) break;
        folder = parent;
    }
    return folder / name / "";
}

std::filesystem::path GetSkinsFolder() {
    return FindFolderUpwards(GetProgramDir(), "Skins");
}

std::filesystem::path GetLanguagesFolder() {
    return FindFolderUpwards(GetProgramDir(), "Languages");
}
