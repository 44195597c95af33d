#include "app/archive/archive_users.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "app/archive/archive_setup.h"
#include "app/archive/archive_steps.h"
#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "rpc/api/rpc_infolib_types.h"
#include "rpc/api/rpc_profileslib_intf.h"
#include "rpc/api/rpc_userslib_intf.h"

namespace {

// A character of alphabet, drawn evenly: bytes above the last whole multiple of its size are drawn again.
char RandomCharacter(std::string_view alphabet) {
    const unsigned limit = 256 - 256 % alphabet.size();
    for (;;) {
        std::array<unsigned char, 16> bytes{};
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
            throw std::runtime_error("The system's random source failed");
        for (const unsigned char byte : bytes)
            if (byte < limit) return alphabet[byte % alphabet.size()];
    }
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AnsiSameText(text.substr(0, prefix.size()), prefix);
}

void FillArchiveLogin(TRpcUser& user, std::int32_t profile, const TArchiveUsers& users) {
    user.ProfileRef = profile;
    user.Username = users.ArchiveUserName;
    user.Password = users.ArchivePassword;
    user.State = usActive;
    user.FormattedName = "Benutzer f\xFCr den Zugriff auf KRV-Archive";
}

} // namespace

std::string GeneratePassword() {
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string password;
    while (password.size() < 10) password += RandomCharacter(kAlphabet);
    return password;
}

std::int32_t GetDefaultProfileId(TZelRpcClient& client) {
    TRpcProfiles profiles(client);
    const TRpcProfileList list = profiles.GetList(false);
    for (const TRpcProfile& profile : list)
        if (AnsiSameText(profile.Name, "Standard")) return profile.ID;
    for (const TRpcProfile& profile : list)
        if (StartsWithText(profile.Name, "Mitarbeiter")) return profile.ID;
    return 0;
}

TArchiveUsers EnsureArchiveUsers(TZelRpcClient& client) {
    const std::int32_t profile = GetDefaultProfileId(client);
    if (profile == 0) throw EArchiveSetupError("Cannot find default profile \"Standard\"");

    TArchiveUsers users;
    users.ArchiveUserName = "krvarchive";
    TRpcUsers api(client);
    for (const TRpcUserItem& user : api.GetList(false)) {
        if (AnsiSameText(user.Username, "vxsmtp")) {
            users.RelayId = user.ID;
        } else if (AnsiSameText(user.Username, "admin")) {
            users.AdminId = user.ID;
        } else if (AnsiSameText(user.Username, users.ArchiveUserName)) {
            users.ArchiveUserId = user.ID;
        }
    }
    if (users.AdminId == 0)
        throw EArchiveSetupError("Cannot find default user admin configured for system administration");
    if (users.RelayId == 0) throw EArchiveSetupError("Cannot find default user vxsmtp configured for smtp relaying");

    WithLock(api, users.RelayId, [&] {
        TRpcUser relay = api.Get(users.RelayId);
        users.RelayPassword = GeneratePassword();
        relay.State = usActive;
        relay.Password = users.RelayPassword;
        api.Put(relay);
    });

    users.ArchivePassword = GeneratePassword();
    if (users.ArchiveUserId > 0) {
        WithLock(api, users.ArchiveUserId, [&] {
            TRpcUser login = api.Get(users.ArchiveUserId);
            FillArchiveLogin(login, profile, users);
            api.Put(login);
        });
    } else {
        TRpcUser login;
        FillArchiveLogin(login, profile, users);
        users.ArchiveUserId = api.New(login);
    }
    return users;
}

std::string ArchiveAutoLoginUrl(const TRpcServerInfo& server, const std::string& userName,
                                const std::string& password) {
    // The web client reads exactly this form: the members unescaped, a blank after each colon and comma, and the
    // Base64 text between two random letters with "_" for "=".
    const std::string payload =
        "{\"username\": \"" + userName + "\", \"password\": \"" + password + "\", \"save\": true}";
    const std::string encoded = FastStringReplace(Base64EncodeStr(AnsiToUtf8(payload)), "=", "_", rfReplaceAll);
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
    std::string url = server.PublicUrl + "/vimba/?";
    if (server.Edition == 8) url += "edition=8&";
    url += "auth=";
    url += RandomCharacter(kLetters);
    url += encoded;
    url += RandomCharacter(kLetters);
    return url;
}
