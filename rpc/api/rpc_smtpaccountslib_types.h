#pragma once

// The SMTP accounts area: the server's outgoing mail accounts.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

ZEL_RPC_ENUM(TRpcSmtpState, ssInactive, ssActive)
ZEL_RPC_ENUM(TRpcSmtpKind, skEmail, skFax, skLetter)
ZEL_RPC_ENUM(TRpcSmtpAuthenticate, saNone, saLogin, saOAuth2)
ZEL_RPC_ENUM(TRpcSmtpEncrypt, seNo, seSSL, seSTARTTLS)
ZEL_RPC_ENUM(TRpcSmtpSslKind, sskAuto, sskSslv3, sskTlsv1, sskTlsv11, sskTlsv12, sskTlsv13)
ZEL_RPC_ENUM(TRpcSmtpFlag, sfOverwriteFrom, sfOverwriteTo)

using TRpcSmtpFlags = TZelRpcSet<TRpcSmtpFlag>;

struct TRpcSmtpAccount : TZelRpcRecord<TRpcSmtpAccount> {
    std::int32_t ID{};
    std::string Name;
    TRpcSmtpState State{};
    std::string Host;
    std::int32_t Port{};
    std::int32_t Timeout{};
    std::int32_t MaxSize{};
    TRpcSmtpAuthenticate Authenticate{};
    TRpcSmtpEncrypt Encrypt{};
    TRpcSmtpSslKind SslKind{};
    std::string Username;
    std::string Password;
    TRpcSmtpKind Kind{};
    std::string Filter;
    std::string FilterRecipients;
    TRpcSmtpFlags Flags{};
    std::string FromOverwrite;
    std::string ToOverwrite;
    std::int32_t ErrorCount{};
    std::string Message;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcSmtpAccount, ID, Name, State, Host, Port, Timeout, MaxSize, Authenticate, Encrypt, SslKind,
                   Username, Password, Kind, Filter, FilterRecipients, Flags, FromOverwrite, ToOverwrite, ErrorCount,
                   Message, LockData, Created, Modified)
};

struct TRpcSmtpAccountList : TZelRpcList<TRpcSmtpAccountList, TRpcSmtpAccount> {};

// Parameter sets of the remote methods.

struct TRpcSmtpAccountsGetList : TZelRpcParams<TRpcSmtpAccountsGetList> {
    TZelRpcRef<TRpcSmtpAccountList> Return;
    ZEL_RPC_FIELDS(TRpcSmtpAccountsGetList, Return)
};

struct TRpcSmtpAccountsNew : TZelRpcParams<TRpcSmtpAccountsNew> {
    TZelRpcRef<TRpcSmtpAccount> SmtpAccount;
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcSmtpAccountsNew, SmtpAccount, Return)
};

struct TRpcSmtpAccountsPut : TZelRpcParams<TRpcSmtpAccountsPut> {
    TZelRpcRef<TRpcSmtpAccount> SmtpAccount;
    ZEL_RPC_FIELDS(TRpcSmtpAccountsPut, SmtpAccount)
};

struct TRpcSmtpAccountsLock : TZelRpcParams<TRpcSmtpAccountsLock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcSmtpAccountsLock, ID)
};

struct TRpcSmtpAccountsUnlock : TZelRpcParams<TRpcSmtpAccountsUnlock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcSmtpAccountsUnlock, ID)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcSmtpAccountsLockStateChanged : TZelRpcParams<TRpcSmtpAccountsLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcSmtpAccountsLockStateChanged, ID, LockData)
};
