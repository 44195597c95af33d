// Holds the file named by its argument open, sharing it for reading only, so that nobody can delete it, until it
// is ended; a file beside it, named like it with ".held" added, says that it holds it.
#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

int main() {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr || count != 2) return 2;
    const std::wstring name = words[1];
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::ofstream(std::filesystem::path(name + L".held")) << "held";
    ::Sleep(INFINITE);
    return 0;
}
