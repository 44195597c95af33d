#pragma once

// The server information area: how the groupware server describes itself.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

struct TRpcServerInfo : TZelRpcRecord<TRpcServerInfo> {
    TDateTime OnlineSince;
    TDateTime ServerTime;
    std::string Version;
    std::int32_t Connections{};
    std::int32_t MaxConnections{};
    std::int32_t HttpPort{};
    std::int32_t RpcpPort{};
    bool KeepAlive{};
    bool Compress{};
    bool UseRpcps{};
    bool UseSSL{};
    std::int32_t MethodCount{};
    std::string Win32ClientVersion;
    std::string CPU;
    std::int32_t CPUUsage{};
    std::string OS;
    std::int64_t TotalPhysicalMemory{};
    std::int64_t AvailablePhysicalMemory{};
    std::int64_t TotalVirtualMemory{};
    std::int64_t AvailableVirtualMemory{};
    std::int64_t ProcessUsedMemory{};
    std::int64_t ProcessReservedMemory{};
    std::int64_t DatabaseSize{};
    std::string Hostname;
    std::string IPAddress;
    std::int64_t DiskSize{};
    std::int64_t DiskFree{};
    std::string ServerTimeZone;
    std::int64_t BiggestDatabaseTableSize{};
    std::int32_t Edition{};
    std::int32_t GatewayPop3Port{};
    std::int32_t GatewaySmtpPort{};
    std::int32_t AccessPop3Port{};
    std::int32_t AccessSmtpPort{};
    std::int32_t UsedCuls{};
    std::int32_t MaxCuls{};
    std::string PublicHost;
    std::string PublicUrl;
    ZEL_RPC_FIELDS(TRpcServerInfo, OnlineSince, ServerTime, Version, Connections, MaxConnections, HttpPort, RpcpPort,
                   KeepAlive, Compress, UseRpcps, UseSSL, MethodCount, Win32ClientVersion, CPU, CPUUsage, OS,
                   TotalPhysicalMemory, AvailablePhysicalMemory, TotalVirtualMemory, AvailableVirtualMemory,
                   ProcessUsedMemory, ProcessReservedMemory, DatabaseSize, Hostname, IPAddress, DiskSize, DiskFree,
                   ServerTimeZone, BiggestDatabaseTableSize, Edition, GatewayPop3Port, GatewaySmtpPort, AccessPop3Port,
                   AccessSmtpPort, UsedCuls, MaxCuls, PublicHost, PublicUrl)
};

// Parameter sets of the remote methods.

struct TRpcInfoGetServerInfo : TZelRpcParams<TRpcInfoGetServerInfo> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcServerInfo> Return;
    ZEL_RPC_FIELDS(TRpcInfoGetServerInfo, AdvancedFields, Return)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcInfoServerStatusUpdated : TZelRpcParams<TRpcInfoServerStatusUpdated> {
    std::int64_t DiskFree{};
    std::int64_t DiskSize{};
    std::int64_t BiggestTableSize{};
    bool HasFailurePop3Accounts{};
    bool HasFailureSmtpAccounts{};
    ZEL_RPC_FIELDS(TRpcInfoServerStatusUpdated, DiskFree, DiskSize, BiggestTableSize, HasFailurePop3Accounts,
                   HasFailureSmtpAccounts)
};
