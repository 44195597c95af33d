// Stands in for Fenwix.exe beside the restarter: notes "<process id> <its own program file>" as a line of
// "started.txt" in its folder, holds "Fenwix.old" there open when it finds one (as a running program holds the file
// that an update renamed), and waits until it is ended.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

int main() {
    std::wstring file(MAX_PATH, L'\0');
    file.resize(::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size())));
    const std::filesystem::path program(file);
    const auto old = program.parent_path() / L"Fenwix.old";
    ::CreateFileW(old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    {
        const auto text = program.u8string();
        std::ofstream(program.parent_path() / L"started.txt", std::ios::app)
            << ::GetCurrentProcessId() << ' ' << std::string(text.begin(), text.end()) << '\n';
    }
    ::Sleep(INFINITE);
    return 0;
}
