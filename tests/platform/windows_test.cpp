// What only the Windows side does: wide paths, known folders, the session's mutex, the version resource, the
// registry, processes, the deferred delete, the session's messages and the network's small pieces. The registry
// and the system's messages are looked at through the system's own functions, beside the platform's.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/autostart.h"
#include "platform/certificates.h"
#include "platform/file_version.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/processes.h"
#include "platform/session_end.h"
#include "platform/socket.h"
#include "platform/system_info.h"
#include "platform/windows/delete_script.h"
#include "platform/windows/folder_access.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// Built beside the tests.
const fs::path kHoldFile = platform::ProgramFile().parent_path() / FENWIX_HOLD_FILE;
const fs::path kEcho = platform::ProgramFile().parent_path() / FENWIX_ECHO_ARGUMENTS;

std::string Utf8(const fs::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

std::string UniqueName() {
    return "FenwixTest-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(test::FreePort());
}

// A child that holds file open, without sharing its deletion, once this returns.
std::unique_ptr<platform::ChildProcess> HoldOpen(const fs::path& file) {
    auto child = std::make_unique<platform::ChildProcess>(
        platform::ProcessStart{.Arguments = {Utf8(kHoldFile), Utf8(file)}, .Hidden = true});
    EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(fs::path(file.native() + L".held")); }));
    return child;
}

std::vector<fs::path> BatchFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".bat") found.push_back(entry.path());
    return found;
}

void SetValue(HKEY key, const std::wstring& name, DWORD type, const void* data, std::size_t bytes) {
    ASSERT_EQ(::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes)),
              ERROR_SUCCESS);
}

void SetText(HKEY key, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) {
    SetValue(key, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

std::wstring ReadText(HKEY root, const std::wstring& path, const std::wstring& name) {
    wchar_t buffer[1024] = {};
    DWORD bytes = sizeof buffer;
    if (::RegGetValueW(root, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS)
        return L"<none>";
    return buffer;
}

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreer>;

// This user's account, as security descriptors write it.
std::wstring UserSid() {
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return {};
    std::vector<BYTE> buffer(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE);
    DWORD size = 0;
    const BOOL read = ::GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    if (read == 0 || ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text) == 0)
        return {};
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// The descriptor that sddl writes, "{U}" standing for this user.
SecurityDescriptor Descriptor(std::wstring sddl) {
    const std::wstring user = UserSid();
    for (auto at = sddl.find(L"{U}"); at != std::wstring::npos; at = sddl.find(L"{U}")) sddl.replace(at, 3, user);
    PSECURITY_DESCRIPTOR security = nullptr;
    EXPECT_NE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &security, nullptr),
              0)
        << ::GetLastError();
    return SecurityDescriptor(security);
}

// Gives folder the access list of sddl alone, none handed down from the folder above.
void SetOwnAccessList(const fs::path& folder, const std::wstring& sddl) {
    const auto security = Descriptor(sddl);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_NE(::GetSecurityDescriptorDacl(security.get(), &present, &dacl, &defaulted), 0);
    std::wstring name = folder.native();
    ASSERT_EQ(::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      dacl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
}

const std::wstring kOnlyUserAndSystem = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;{U})";

// Makes link a junction to target; false where the file system cannot.
bool MakeJunction(const fs::path& link, const fs::path& target) {
    if (::CreateDirectoryW(link.c_str(), nullptr) == 0) return false;
    const HANDLE handle = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // A mount point's reparse data: the target as the system names it, then as it is shown, each ended by a null.
    const std::wstring substitute = L"\\??\\" + target.native();
    const std::wstring& shown = target.native();
    const auto substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    const auto shownBytes = static_cast<WORD>(shown.size() * sizeof(wchar_t));
    struct {
        DWORD Tag;
        WORD DataLength;
        WORD Reserved;
        WORD SubstituteOffset, SubstituteLength, ShownOffset, ShownLength;
        wchar_t Names[2 * MAX_PATH + 8];
    } data{};
    if (substitute.size() + shown.size() + 2 > std::size(data.Names)) return false;
    data.Tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.SubstituteLength = substituteBytes;
    data.ShownOffset = static_cast<WORD>(substituteBytes + sizeof(wchar_t));
    data.ShownLength = shownBytes;
    std::memcpy(data.Names, substitute.c_str(), substituteBytes);
    std::memcpy(data.Names + substitute.size() + 1, shown.c_str(), shownBytes);
    data.DataLength = static_cast<WORD>(4 * sizeof(WORD) + data.ShownOffset + shownBytes + sizeof(wchar_t));
    DWORD returned = 0;
    const BOOL made =
        ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &data, 8 + data.DataLength, nullptr, 0, &returned, nullptr);
    ::CloseHandle(handle);
    return made != 0;
}

bool IsReparsePoint(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace

TEST(WindowsFiles, ReplaceAndReadAFileWhoseNameLiesOutsideTheCodePage) {
    test::TempDir dir;
    // UTF-8 in the program; a name that no single code page holds whole.
    const auto folder = dir / fs::path(u8"Größe \u0416\u4e2d");
    ASSERT_TRUE(platform::CreateDirectories(folder / "a" / "b"));
    const auto file = folder / "a" / "b" / fs::path(u8"Einstellungen \u20ac.ini");
    ASSERT_TRUE(platform::ReplaceFileContents(file, "first"));
    ASSERT_TRUE(platform::ReplaceFileContents(file, std::string("second\0\r\n", 9)));
    EXPECT_EQ(platform::ReadWholeFile(file), std::string("second\0\r\n", 9));
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    try {
        platform::ReadWholeFile(folder / "missing.ini");
        FAIL() << "read a missing file";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("missing.ini"), std::string::npos) << error.what();
    }
    // A folder in the way of the new name keeps the new content from taking its place.
    fs::create_directory(folder / "taken");
    EXPECT_THROW(platform::ReplaceFileContents(folder / "taken", "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
}

// What a replace that never finished left beside a file goes; a name that merely looks alike stays.
TEST(WindowsFiles, RemoveWhatAnUnfinishedReplaceLeftAndNothingElse) {
    test::TempDir dir;
    const auto folder = dir / fs::path(u8"Daten für Ωmega");
    ASSERT_TRUE(platform::CreateDirectories(folder));
    const auto file = folder / "SupplierSync.log";
    ASSERT_TRUE(platform::ReplaceFileContents(file, "pairs"));
    const fs::path leftovers[] = {folder / "SupplierSync.log.123456789.tmp", folder / "SupplierSync.log.7.tmp"};
    const fs::path others[] = {folder / "SupplierSync.log.old.tmp", folder / "SupplierSync.log.tmp",
                               folder / "CustomerSync.log.42.tmp", folder / "SupplierSync.log.5.bak"};
    for (const auto& path : leftovers) ASSERT_TRUE(platform::ReplaceFileContents(path, "x"));
    for (const auto& path : others) ASSERT_TRUE(platform::ReplaceFileContents(path, "x"));
    platform::RemoveUnfinishedReplaces(file);
    for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << Utf8(path);
    for (const auto& path : others) EXPECT_TRUE(fs::exists(path)) << Utf8(path);
    EXPECT_EQ(platform::ReadWholeFile(file), "pairs");
}

// A library that opens files by a narrow name only reaches the file whatever its folder is named.
TEST(WindowsFiles, GiveANarrowNameThatTheCodePageFunctionsOpen) {
    test::TempDir dir;
    for (const auto* name : {u8"plain", u8"Temp für Jürgen", u8"Temp für Jürgen Ωmega"}) {
        const auto file = dir / fs::path(name) / "Fenwix.conf";
        SCOPED_TRACE(Utf8(file));
        ASSERT_TRUE(platform::CreateDirectories(file.parent_path()));
        ASSERT_TRUE(platform::ReplaceFileContents(file, "[fenwix1]\n"));
        const std::string narrow = platform::NarrowFileName(file);
        FILE* opened = std::fopen(narrow.c_str(), "rb");
        ASSERT_NE(opened, nullptr) << narrow;
        char content[16] = {};
        EXPECT_EQ(std::fread(content, 1, sizeof content, opened), 10U);
        std::fclose(opened);
        EXPECT_STREQ(content, "[fenwix1]\n");
    }
}

TEST(WindowsFolders, NameTheUsersFoldersAndTheProgram) {
    for (const auto folder :
         {platform::UserFolder::AppData, platform::UserFolder::LocalAppData, platform::UserFolder::Desktop,
          platform::UserFolder::Programs, platform::UserFolder::Startup}) {
        const auto path = platform::UserFolderPath(folder);
        EXPECT_TRUE(path.is_absolute()) << path;
    }
    EXPECT_NE(platform::UserFolderPath(platform::UserFolder::AppData),
              platform::UserFolderPath(platform::UserFolder::LocalAppData));
    EXPECT_TRUE(fs::is_directory(platform::PrivateTempDir()));
    EXPECT_EQ(platform::RuntimeDir(), platform::PrivateTempDir());
    EXPECT_EQ(platform::ProgramFile().filename(), "platform_tests.exe");
    EXPECT_TRUE(fs::is_regular_file(platform::ProgramFile()));
    EXPECT_EQ(platform::ExecutableFileName("Fenwix"), "Fenwix.exe");
}

TEST(WindowsFolderAccess, TellsAPrivateFolderFromOneThatOthersCanWriteToOrReplace) {
    test::TempDir dir;
    const auto own = dir / "own";
    ASSERT_TRUE(fs::create_directory(own));
    SetOwnAccessList(own, kOnlyUserAndSystem);
    EXPECT_TRUE(platform::OnlyUserCanWrite(own));
    EXPECT_TRUE(platform::OnlyUserCanWrite(own.native() + L"\\"));
    // What is made inside takes on the same access list.
    ASSERT_TRUE(platform::CreateDirectories(own / "a" / "b"));
    EXPECT_TRUE(platform::OnlyUserCanWrite(own / "a" / "b"));
    EXPECT_TRUE(platform::OnlyUserCanWrite(own / "a" / ".." / "a"));

    const auto open = dir / "open";
    ASSERT_TRUE(fs::create_directory(open));
    SetOwnAccessList(open, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;{U})(A;OICI;FA;;;WD)");
    EXPECT_FALSE(platform::OnlyUserCanWrite(open));
    // A folder of the same access list as own's, in a folder where others may replace it.
    const auto inside = open / "inside";
    ASSERT_TRUE(fs::create_directory(inside));
    SetOwnAccessList(inside, kOnlyUserAndSystem);
    EXPECT_FALSE(platform::OnlyUserCanWrite(inside));

    EXPECT_FALSE(platform::OnlyUserCanWrite(own / "missing"));
    ASSERT_TRUE(platform::ReplaceFileContents(own / "file", "x"));
    EXPECT_FALSE(platform::OnlyUserCanWrite(own / "file"));
    EXPECT_FALSE(platform::OnlyUserCanWrite(fs::path()));

    // The user's own temporary folder, where the updater downloads, is private as the system sets it up.
    EXPECT_TRUE(platform::OnlyUserCanWrite(platform::PrivateTempDir()));
}

TEST(WindowsFolderAccess, RefusesAJunctionAndWhatLiesBelowOne) {
    test::TempDir dir;
    const auto own = dir / "own";
    ASSERT_TRUE(platform::CreateDirectories(own / "inside"));
    SetOwnAccessList(own, kOnlyUserAndSystem);
    SetOwnAccessList(own / "inside", kOnlyUserAndSystem);
    ASSERT_TRUE(platform::OnlyUserCanWrite(own / "inside"));
    if (MakeJunction(dir / "junction", own)) {
        ASSERT_TRUE(IsReparsePoint(dir / "junction"));
        EXPECT_FALSE(platform::OnlyUserCanWrite(dir / "junction"));
        EXPECT_FALSE(platform::OnlyUserCanWrite(dir / "junction" / "inside"));
        return;
    }
    // Wine makes no junctions, but shows the user's desktop, a link to the home folder there, as one.
    const auto desktop = platform::UserFolderPath(platform::UserFolder::Desktop);
    if (!IsReparsePoint(desktop)) GTEST_SKIP() << "no junction can be made here";
    EXPECT_FALSE(platform::OnlyUserCanWrite(desktop));
}

// What the owner and each kind of entry in the access list make of a folder, as the folder itself and as one
// further up; "{U}" is this user. The system's drive lets every user make folders (AU, 0x4) but nothing more.
TEST(WindowsFolderAccess, JudgesTheOwnerAndEachKindOfEntry) {
    struct Case {
        const wchar_t* Sddl;
        bool WriteInto;
        bool ReplaceBelow;
    };
    const Case cases[] = {
        {L"O:{U}D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;{U})(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)", true, true},
        {L"O:SYD:(A;;FA;;;SY)", true, true},
        {L"O:BAD:(A;;FA;;;BA)", true, true},
        {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:(A;;FA;;;SY)", true, true},
        {L"O:{U}D:", true, true},
        {L"O:WDD:(A;;FA;;;{U})", false, false},
        {L"O:AUD:(A;;FA;;;{U})", false, false},
        {L"O:{U}D:(A;OICI;FA;;;WD)", false, false},
        {L"O:{U}D:(A;;GA;;;AU)", false, false},
        {L"O:{U}D:(A;;0x40;;;AU)", false, false}, // FILE_DELETE_CHILD
        {L"O:{U}D:(A;;SD;;;AU)", false, false},
        {L"O:{U}D:(A;;WD;;;AU)", false, false},
        {L"O:{U}D:(A;;WO;;;AU)", false, false},
        {L"O:{U}D:(A;;GW;;;AU)", false, true},
        {L"O:{U}D:(A;;0x2;;;AU)", false, true}, // FILE_ADD_FILE
        {L"O:{U}D:(A;;0x4;;;AU)(A;OICIIO;0x1301bf;;;AU)(A;OICIIO;GA;;;CO)", false, true},
        {L"O:{U}D:(A;OICIIO;FA;;;WD)", true, true},
        {L"O:{U}D:(D;OICI;FA;;;WD)", true, true},
    };
    const auto trusted = platform::windows::TrustedAccounts();
    ASSERT_FALSE(trusted.empty());
    for (const auto& entry : cases) {
        const auto security = Descriptor(entry.Sddl);
        ASSERT_NE(security, nullptr);
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        BOOL present = FALSE;
        PACL dacl = nullptr;
        ASSERT_NE(::GetSecurityDescriptorOwner(security.get(), &owner, &defaulted), 0);
        ASSERT_NE(::GetSecurityDescriptorDacl(security.get(), &present, &dacl, &defaulted), 0);
        const std::string name = Utf8(entry.Sddl);
        EXPECT_EQ(platform::windows::KeepsOthersOut(owner, dacl, platform::windows::kWriteIntoRights, trusted),
                  entry.WriteInto)
            << name;
        EXPECT_EQ(platform::windows::KeepsOthersOut(owner, dacl, platform::windows::kReplaceBelowRights, trusted),
                  entry.ReplaceBelow)
            << name;
    }
    // No access list at all lets everyone in.
    const auto security = Descriptor(L"O:{U}");
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_NE(::GetSecurityDescriptorOwner(security.get(), &owner, &defaulted), 0);
    EXPECT_FALSE(platform::windows::KeepsOthersOut(owner, nullptr, platform::windows::kReplaceBelowRights, trusted));
}

TEST(WindowsInstanceLock, IsHeldOncePerName) {
    const std::string name = "FenwixTest-" + std::to_string(test::FreePort()) + "\\part";
    EXPECT_TRUE(platform::TryLockInstance(name));
    EXPECT_FALSE(platform::TryLockInstance(name));
    EXPECT_TRUE(platform::TryLockInstance(name + "-other"));
}

TEST(WindowsFileVersion, IsReadFromTheVersionResource) {
    const auto version = platform::ResourceFileVersion(platform::ProgramFile());
    ASSERT_TRUE(version.has_value());
    const auto text = std::to_string((*version)[0]) + "." + std::to_string((*version)[1]) + "." +
                      std::to_string((*version)[2]) + "." + std::to_string((*version)[3]);
    EXPECT_EQ(text, FENWIX_TEST_PROGRAM_VERSION);

    test::TempDir dir;
    std::ofstream(dir / "plain.exe") << "MZ no resources";
    EXPECT_FALSE(platform::ResourceFileVersion(dir / "plain.exe").has_value());
    EXPECT_FALSE(platform::ResourceFileVersion(dir / "missing.exe").has_value());
}

TEST(WindowsAutostart, IsAQuotedRunValueThatTellsExactlyThisProgram) {
    const std::string name = UniqueName();
    const std::wstring wideName(name.begin(), name.end());
    const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::wstring approved = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    const fs::path program = fs::path(u8"C:\\Program Files\\Fenwix Größe\\Fenwix.exe");

    EXPECT_FALSE(platform::AutostartProgram(name).has_value());
    EXPECT_NO_THROW(platform::RemoveAutostart(name));
    platform::SetAutostartProgram(name, "Fenwix", program);
    EXPECT_EQ(platform::AutostartProgram(name), program);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, run, wideName), L"\"" + program.wstring() + L"\"");
    EXPECT_THROW(platform::SetAutostartProgram(name, "Fenwix", "Fenwix.exe"), std::system_error);

    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, run.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    // What an older version wrote, or a user by hand.
    const struct {
        std::wstring value;
        std::optional<fs::path> program;
    } cases[] = {
        {L"C:\\Program Files\\Fenwix\\Fenwix.exe", fs::path(L"C:\\Program Files\\Fenwix\\Fenwix.exe")},
        {L"  \"C:\\Fenwix\\Fenwix.exe\" ", fs::path(L"C:\\Fenwix\\Fenwix.exe")},
        {L"\"C:\\Fenwix\\Fenwix.exe\" /minimized", std::nullopt},
        {L"C:\\Fenwix\\Fenwix.exe \"/minimized\"", std::nullopt},
        {L"\"C:\\Fenwix\\Fenwix.exe", std::nullopt},
        {L"\"\"", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& c : cases) {
        SetText(key, wideName, c.value);
        EXPECT_EQ(platform::AutostartProgram(name), c.program) << fs::path(c.value);
    }
    const DWORD number = 1;
    SetValue(key, wideName, REG_DWORD, &number, sizeof number);
    EXPECT_FALSE(platform::AutostartProgram(name).has_value());
    ::RegCloseKey(key);

    // Switched off in the task manager, and on again by the program.
    platform::SetAutostartProgram(name, "Fenwix", program);
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, approved.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const BYTE off[12] = {3};
    SetValue(key, wideName, REG_BINARY, off, sizeof off);
    EXPECT_FALSE(platform::AutostartProgram(name).has_value());
    const BYTE on[12] = {2};
    SetValue(key, wideName, REG_BINARY, on, sizeof on);
    EXPECT_EQ(platform::AutostartProgram(name), program);
    SetValue(key, wideName, REG_BINARY, off, sizeof off);
    platform::SetAutostartProgram(name, "Fenwix", program);
    EXPECT_EQ(platform::AutostartProgram(name), program);
    ::RegCloseKey(key);

    platform::RemoveAutostart(name);
    EXPECT_FALSE(platform::AutostartProgram(name).has_value());
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, run, wideName), L"<none>");
    EXPECT_NO_THROW(platform::RemoveAutostart(name));
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, approved.c_str(), wideName.c_str());
}

TEST(WindowsSystemInfo, ReadsTheVersionAndTheInstallersFolder) {
    // The test prefix claims Windows 10.
    EXPECT_TRUE(platform::OperatingSystemSupported());

    const std::string product = UniqueName();
    const std::wstring path =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + std::wstring(product.begin(), product.end());
    EXPECT_FALSE(platform::InstalledProductFolder(product).has_value());
    EXPECT_FALSE(platform::InstalledProductFolder("").has_value());
    EXPECT_FALSE(platform::InstalledProductFolder("..\\" + product).has_value());

    wchar_t windowsFolder[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"SystemRoot", windowsFolder, MAX_PATH);
    const DWORD number = 7;
    const struct {
        REGSAM view;
        DWORD type;
        std::wstring value;
        std::optional<fs::path> folder;
    } cases[] = {
        {KEY_WOW64_64KEY, REG_SZ, L"C:\\Programme\\Client Größe\\", fs::path(L"C:\\Programme\\Client Größe")},
        {KEY_WOW64_64KEY, REG_SZ, L"D:\\Client", fs::path(L"D:\\Client")},
        {KEY_WOW64_64KEY, REG_SZ, L"C:\\", fs::path(L"C:\\")},
        {KEY_WOW64_64KEY, REG_EXPAND_SZ, L"%SystemRoot%\\Client\\", fs::path(windowsFolder) / L"Client"},
        {KEY_WOW64_64KEY, REG_SZ, L"", std::nullopt},
        {KEY_WOW64_64KEY, REG_DWORD, L"", std::nullopt},
        // Where a 32-bit installer records itself.
        {KEY_WOW64_32KEY, REG_SZ, L"C:\\Programme (x86)\\Client\\", fs::path(L"C:\\Programme (x86)\\Client")},
    };
    for (const auto& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | c.view, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        if (c.type == REG_DWORD)
            SetValue(key, L"InstallLocation", REG_DWORD, &number, sizeof number);
        else
            SetText(key, L"InstallLocation", c.value, c.type);
        ::RegCloseKey(key);
        EXPECT_EQ(platform::InstalledProductFolder(product), c.folder) << fs::path(c.value);
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), c.view, 0);
    }
    // A key without the value.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_FALSE(platform::InstalledProductFolder(product).has_value());
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
}

TEST(WindowsProcesses, ListsAChildAndEndsIt) {
    platform::ChildProcess child({.Arguments = {Utf8(kEcho), "--wait"}, .CaptureOutput = true});
    std::int64_t id = 0;
    ASSERT_TRUE(test::WaitUntil([&] {
        for (const auto& process : platform::ListProcesses()) {
            if (process.ParentId == ::GetCurrentProcessId() &&
                platform::SameProgramName(process.ProgramName, kEcho.filename().string()))
                id = process.Id;
        }
        return id != 0;
    }));
    EXPECT_TRUE(platform::EndProcess(id, milliseconds(10000)));
    EXPECT_TRUE(child.WaitFor(milliseconds(0)));
    EXPECT_EQ(child.ExitCode(), 0U);
    EXPECT_FALSE(platform::EndProcess(0, milliseconds(10)));

    EXPECT_TRUE(platform::SameProgramName("FENWIX.EXE", "Fenwix.exe"));
    EXPECT_TRUE(platform::SameProgramName("FENWIX PRÜFUNG.EXE", "Fenwix Prüfung.exe"));
    EXPECT_FALSE(platform::SameProgramName("Fenwix.exe", "Fenwix.ex"));
    EXPECT_FALSE(platform::SameProgramName("Fenwix.exe", "FenwixRestart.exe"));
}

TEST(WindowsDeleteWhenReleased, DeletesTheFileOnceItsHolderLetsGo) {
    test::TempDir dir;
    const fs::path folder = dir / fs::path(u8"Prüf 100% Ordner");
    fs::create_directories(folder);
    const fs::path file = folder / "Fenwix.old";
    std::ofstream(file) << "old";

    // Nobody holds it: gone at once. Nothing there: nothing to do.
    EXPECT_TRUE(platform::DeleteFileWhenReleased(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(platform::DeleteFileWhenReleased(file));

    std::ofstream(file) << "old";
    const auto batchesBefore = BatchFiles(platform::PrivateTempDir());
    auto holder = HoldOpen(file);
    EXPECT_TRUE(platform::DeleteFileWhenReleased(file));
    EXPECT_TRUE(fs::exists(file));
    holder->Kill();
    EXPECT_TRUE(test::WaitUntil([&] { return !fs::exists(file); }));
    // The batch file has deleted itself too.
    EXPECT_TRUE(test::WaitUntil([&] {
        return std::ranges::all_of(BatchFiles(platform::PrivateTempDir()),
                                   [&](const fs::path& batch) { return std::ranges::count(batchesBefore, batch) > 0; });
    }));
}

TEST(WindowsDeleteWhenReleased, GivesUpOnAFileThatStaysHeld) {
    test::TempDir dir;
    const fs::path folder = dir / fs::path(u8"Prüf 100% Ordner");
    fs::create_directories(folder);
    const fs::path file = folder / "Fenwix.old";
    std::ofstream(file) << "old";
    auto holder = HoldOpen(file);

    // The batch file of the deferred delete, with two tries in place of minutes of them.
    const fs::path script = dir / "delete.bat";
    std::ofstream(script, std::ios::binary) << platform::windows::DeleteScript(file, 2);
    platform::ChildProcess run({.CommandLine = "cmd.exe /d /c .\\delete.bat", .WorkDir = dir.path(), .Hidden = true});
    EXPECT_TRUE(run.WaitFor(milliseconds(60000)));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(script));
}

TEST(WindowsDeleteWhenReleased, WritesTheBatchFileInACodePageThatHoldsTheName) {
    // "%" is doubled; the console's own page where it holds the name, else UTF-8.
    const fs::path inOem = fs::path(u8"C:\\Prüf 100% Ordner\\Fenwix.old");
    const auto oem = platform::windows::DeleteScript(inOem, 5);
    const std::string page = "chcp " + std::to_string(::GetOEMCP()) + ">nul\r\n";
    EXPECT_NE(oem.find(page), std::string::npos) << oem;
    wchar_t umlaut = L'\u00fc';
    char oemUmlaut = 0;
    ASSERT_EQ(::WideCharToMultiByte(::GetOEMCP(), 0, &umlaut, 1, &oemUmlaut, 1, nullptr, nullptr), 1);
    const std::string oemPath = std::string("\"C:\\Pr") + oemUmlaut + "f 100%% Ordner\\Fenwix.old\"";
    EXPECT_NE(oem.find("\r\ndel " + oemPath + "\r\nif exist " + oemPath + " goto Repeat\r\n"), std::string::npos)
        << oem;
    EXPECT_NE(oem.find("if %tries% geq 5 goto End\r\n"), std::string::npos) << oem;

    const fs::path outside = fs::path(u8"C:\\Ordner \u0416\u4e2d\\Fenwix.old");
    const auto utf8 = platform::windows::DeleteScript(outside, 5);
    EXPECT_NE(utf8.find("chcp 65001>nul\r\n"), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("\r\ndel \"C:\\Ordner \u0416\u4e2d\\Fenwix.old\"\r\n"), std::string::npos) << utf8;
    EXPECT_LT(utf8.find("chcp"), utf8.find("del"));
}

namespace {

HWND SessionWindow() {
    struct Search {
        HWND found = nullptr;
        int count = 0;
    } search;
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            if (process == ::GetCurrentProcessId() && ::GetClassNameW(window, name, 64) > 0 &&
                std::wstring(name) == L"FenwixSessionMessages") {
                s.found = window;
                ++s.count;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count == 1 ? search.found : nullptr;
}

// Sends the message from another thread, as the system does, while this thread runs its event loop.
LRESULT SendFromAnotherThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::atomic<bool> done = false;
    LRESULT result = 0;
    std::thread sender([&] {
        result = ::SendMessageW(window, message, wParam, lParam);
        done = true;
    });
    while (!done) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    sender.join();
    return result;
}

} // namespace

TEST(WindowsSessionMessages, ReachAHiddenTopLevelWindowAndTheHandler) {
    EXPECT_EQ(platform::SessionEndDescriptor(), -1);
    EXPECT_EQ(platform::TakeSessionEndRequests(), 0);

    std::vector<platform::SessionEvent> events;
    const DWORD thread = ::GetCurrentThreadId();
    bool otherThread = false;
    platform::WatchSessionMessages([&](platform::SessionEvent event) {
        events.push_back(event);
        otherThread = otherThread || ::GetCurrentThreadId() != thread;
    });
    const HWND window = SessionWindow();
    ASSERT_NE(window, nullptr);
    // Top-level, so that the system's broadcasts reach it, and never shown.
    EXPECT_EQ(::GetAncestor(window, GA_PARENT), ::GetDesktopWindow());
    EXPECT_FALSE(::IsWindowVisible(window));

    using Event = platform::SessionEvent;
    EXPECT_EQ(SendFromAnotherThread(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_TRUE(events.empty());
    SendFromAnotherThread(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    SendFromAnotherThread(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    SendFromAnotherThread(window, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
    SendFromAnotherThread(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    SendFromAnotherThread(window, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(events, (std::vector{Event::EndCalledOff, Event::Suspend, Event::Resume, Event::Ending}));
    EXPECT_FALSE(otherThread);

    // A later call replaces the handler and keeps the one window.
    std::vector<Event> later;
    platform::WatchSessionMessages([&](Event event) { later.push_back(event); });
    EXPECT_EQ(SessionWindow(), window);
    SendFromAnotherThread(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(later, std::vector{Event::Suspend});
    EXPECT_EQ(events.size(), 4U);
    platform::WatchSessionMessages({});
    SendFromAnotherThread(window, WM_ENDSESSION, TRUE, 0);
}

TEST(WindowsNet, ExchangesADatagramAndEndsABlockedReceive) {
    WSADATA winsock{};
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &winsock), 0);
    // An echo on a loopback port of its own.
    const SOCKET echo = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(echo, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(echo, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    int length = sizeof address;
    ::getsockname(echo, reinterpret_cast<sockaddr*>(&address), &length);
    const auto port = ntohs(address.sin_port);
    std::thread answer([&] {
        char buffer[512];
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int got = ::recvfrom(echo, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got > 0)
            ::sendto(echo, ("re:" + std::string(buffer, got)).c_str(), got + 3, 0,
                     reinterpret_cast<const sockaddr*>(&from), fromLength);
    });
    EXPECT_EQ(platform::UdpExchange("127.0.0.1", port, "ping", milliseconds(10000)), "re:ping");
    answer.join();
    // Nobody answers, or there is no such host.
    EXPECT_FALSE(platform::UdpExchange("127.0.0.1", port, "ping", milliseconds(300)).has_value());
    ::closesocket(echo);
    EXPECT_FALSE(platform::UdpExchange("nowhere.invalid", port, "ping", milliseconds(300)).has_value());

    // A receive of another thread on a connection that the peer keeps open.
    platform::TcpListener listener(platform::AddressFamily::IPv4, 0);
    const SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    address.sin_port = htons(static_cast<u_short>(listener.Port()));
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    auto accepted = listener.Accept(milliseconds(10000));
    ASSERT_NE(accepted, nullptr);
    std::atomic<bool> returned = false;
    std::thread reader([&] {
        char received = 0;
        ::recv(client, &received, 1, 0);
        returned = true;
    });
    // Time for the reader to block; were it not blocked yet, its receive would end at once all the same.
    std::this_thread::sleep_for(milliseconds(200));
    platform::ShutdownSocket(static_cast<int>(client));
    EXPECT_TRUE(test::WaitUntil([&] { return returned.load(); }));
    reader.join();
    ::closesocket(client);
    ::WSACleanup();
}

// OpenSSL cannot read the system's store; the program hands it the roots as PEM text, which must hold every
// certificate whole.
TEST(WindowsCertificates, TheSystemsRootsArriveAsPemBlocks) {
    const std::string pem = platform::SystemRootCertificatesPem();
    const std::string begin = "-----BEGIN CERTIFICATE-----";
    const std::string end = "-----END CERTIFICATE-----";
    std::size_t blocks = 0;
    for (auto at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at + 1)) {
        const auto close = pem.find(end, at);
        ASSERT_NE(close, std::string::npos);
        const auto next = pem.find(begin, at + 1);
        EXPECT_TRUE(next == std::string::npos || close < next);
        ++blocks;
    }
    EXPECT_GT(blocks, 0U) << "no trusted root certificate read from the system";
}
