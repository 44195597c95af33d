// One pass over the five suppliers of the tables in memory against the groupware stand-in at 127.0.0.1:PORT, with
// the key maps in DIR; a test kills it mid-pass, as the system would kill the program.
//     sync_pass_child DIR PORT

#include <iostream>
#include <string>

#include "app/sync/zel_sync.h"
#include "fake_erp.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_jobprogress.h"
#include "rpc/zel_rpcpclient.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: sync_pass_child DIR PORT\n";
        return 2;
    }
    fake::Tables erp;
    fake::FiveSuppliers(erp);
    TZelRpcpClient client;
    client.Host = "127.0.0.1";
    client.Port = static_cast<std::uint16_t>(std::stoi(argv[2]));
    client.UseCredentials = true;
    client.UserName = "0123456789ABCDEF0123456789ABCDEF-sync";
    client.Password = "geheim";
    TZelSyncHooks hooks;
    hooks.OpenDatabase = [&]() -> std::unique_ptr<TZelSyncDatabase> { return std::make_unique<fake::Database>(erp); };
    TZelJobState progress;
    TZelSyncPass pass(TSettings(), argv[1], PerfCounter(), hooks, nullptr);
    try {
        pass.SyncPassExecute(progress, client);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
