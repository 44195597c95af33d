// Plays the old Fenwix of an update: holds the program's single-instance lock like Fenwix, asks the groupware server
// and the maker's host for an update, installs it and waits to be ended by the restarter that the update starts.
//
//   fenwix_standin                              like Fenwix: ends at once when the lock is taken, else holds it
//                                               until it is ended
//   fenwix_standin --wait                       waits to be ended, without the lock
//   fenwix_standin --stubborn                   the same, deaf to the request to end
//   fenwix_standin --probe                      exit 0 when the lock was free, 3 when another process holds it
//   fenwix_standin --update MAKER CAFILE KEY GROUPWARE_PORT TEMPDIR
//                                               prints "LOCKED", then "INSTALLED" once the restarter runs; an error
//                                               goes to standard error with exit code 1
//
// Its version is the project's, read from its own file as Fenwix reads its own.

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app/update/zel_update.h"
#include "foundation/zel_utils.h"
#include "rpc/zel_rpcpclient.h"

namespace {

constexpr auto kInstanceName = "ED1A12E8-A986-4384-9156-14EC694D8C6A";

[[noreturn]] void WaitToBeEnded() {
    for (;;) ::pause();
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--probe") return IsFirstInstance(kInstanceName) ? 0 : 3;
    if (mode.empty()) {
        if (!IsFirstInstance(kInstanceName)) return 0;
        WaitToBeEnded();
    }
    if (mode == "--wait") WaitToBeEnded();
    if (mode == "--stubborn") {
        ::signal(SIGTERM, SIG_IGN);
        WaitToBeEnded();
    }
    if (mode != "--update" || argc != 7) {
        std::fprintf(stderr,
                     "usage: fenwix_standin [--wait | --stubborn | --probe | --update MAKER CAFILE KEY GROUPWARE_PORT "
                     "TEMPDIR]\n");
        return 2;
    }
    if (!IsFirstInstance(kInstanceName)) return 0;
    std::printf("LOCKED\n");
    std::fflush(stdout);
    try {
        TZelUpdateOptions options;
        options.MakerHost = argv[2];
        options.CaFile = argv[3];
        options.UpdatePublicKey = argv[4];
        options.ProgramVersion = GetFileVersionStr(GetProgramFile(), true);
        options.ProgramDir = GetProgramDir();
        options.TempDir = argv[6];
        options.InstallDelay = {};

        TZelRpcpClient client;
        client.Host = "127.0.0.1";
        client.Port = static_cast<std::uint16_t>(std::stoi(argv[5]));
        client.UseCredentials = true;
        client.UserName = GenerateUniqueHash() + "-admin";
        client.Password = "admin";
        client.ConnectTimeout = 10000;
        client.ReadTimeout = 10000;

        TZelUpdater updater(options, nullptr);
        const auto version = updater.CheckForUpdate(client);
        if (!version) {
            std::fprintf(stderr, "no update offered\n");
            return 1;
        }
        updater.UpdateApplicationExecute(*version);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("INSTALLED\n");
    std::fflush(stdout);
    WaitToBeEnded();
}
