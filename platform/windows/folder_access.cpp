#include "platform/windows/folder_access.h"

#include <sddl.h>

#include <algorithm>
#include <optional>

#include "platform/windows/wide.h"

namespace platform::windows {
namespace {

// NT SERVICE\TrustedInstaller: a service's account is the hash of its name, the same on every system.
constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

Sid CopySid(PSID sid) {
    const auto* bytes = static_cast<const BYTE*>(sid);
    return {bytes, bytes + ::GetLengthSid(sid)};
}

std::optional<Sid> ProcessUser() {
    HANDLE raw = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw) == 0) return std::nullopt;
    const Handle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER)) return std::nullopt;
    std::vector<BYTE> buffer(size);
    if (::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) == 0) return std::nullopt;
    return CopySid(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

std::optional<Sid> WellKnown(WELL_KNOWN_SID_TYPE type) {
    Sid sid(SECURITY_MAX_SID_SIZE);
    auto size = static_cast<DWORD>(sid.size());
    if (::CreateWellKnownSid(type, nullptr, sid.data(), &size) == 0) return std::nullopt;
    sid.resize(size);
    return sid;
}

std::optional<Sid> FromText(const wchar_t* text) {
    PSID sid = nullptr;
    if (::ConvertStringSidToSidW(text, &sid) == 0) return std::nullopt;
    Sid copy = CopySid(sid);
    ::LocalFree(sid);
    return copy;
}

bool IsTrusted(PSID sid, const std::vector<Sid>& trusted) {
    if (::IsValidSid(sid) == 0) return false;
    const auto* bytes = static_cast<const BYTE*>(sid);
    const DWORD length = ::GetLengthSid(sid);
    return std::any_of(trusted.begin(), trusted.end(), [&](const Sid& account) {
        return std::equal(account.begin(), account.end(), bytes, bytes + length);
    });
}

// Whether an access-list entry gives an account outside trusted any of rights on the folder itself. An entry that
// is only handed on to what is made inside does not apply to the folder.
bool GrantsOther(void* entry, ACCESS_MASK rights, const std::vector<Sid>& trusted) {
    const auto& header = *static_cast<const ACE_HEADER*>(entry);
    if ((header.AceFlags & INHERIT_ONLY_ACE) != 0) return false;
    // Every kind that grants begins with the header and the mask.
    auto& allowed = *static_cast<ACCESS_ALLOWED_ACE*>(entry);
    switch (header.AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: // the condition follows the account
            return (allowed.Mask & rights) != 0 && !IsTrusted(&allowed.SidStart, trusted);
        case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            // Kinds that files do not use: whoever they name counts as another.
            return (allowed.Mask & rights) != 0;
        default: return false;
    }
}

} // namespace

std::vector<Sid> TrustedAccounts() {
    const auto user = ProcessUser();
    if (!user) return {};
    std::vector<Sid> trusted{*user};
    for (const auto& account :
         {WellKnown(WinLocalSystemSid), WellKnown(WinBuiltinAdministratorsSid), FromText(kTrustedInstaller)})
        if (account) trusted.push_back(*account);
    return trusted;
}

bool KeepsOthersOut(PSID owner, PACL dacl, ACCESS_MASK rights, const std::vector<Sid>& trusted) {
    if (owner == nullptr || !IsTrusted(owner, trusted) || dacl == nullptr) return false;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (::GetAce(dacl, index, &entry) == 0 || GrantsOther(entry, rights, trusted)) return false;
    }
    return true;
}

} // namespace platform::windows
