#pragma once

// What the API client classes have in common: the call sequence of a remote method, written once, and the
// notification plumbing (receivers, handler fields, unregistering).
//
// A remote method is one line:
//
//     TRpcDetailedItem TRpcItems::Get(std::int32_t ID, bool MarkAsReading) {
//         return RpcCall<TRpcItemsGet>(Client, "RpcItems.Get", ID, MarkAsReading);
//     }
//
// The arguments go into the parameter set's fields in declared order; an object argument is borrowed, not copied,
// and the answer never writes into it. The result is a value that the caller owns.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "rpc/zel_rpcclient.h"
#include "rpc/zel_rpcitem.h"

namespace rpc_api_detail {

template <class T>
struct RefTarget {
    using Type = void;
};
template <class T>
struct RefTarget<TZelRpcRef<T>> {
    using Type = T;
};

// A parameter field takes its argument: an object parameter refers to the caller's object, a scalar is copied.
template <class Field, class Arg>
void Bind(Field& field, const Arg& argument) {
    if constexpr (!std::is_void_v<typename RefTarget<Field>::Type>) {
        static_assert(std::is_same_v<typename RefTarget<Field>::Type, Arg>, "object argument of another class");
        field = &argument;
    } else {
        field = argument;
    }
}

template <class Params>
constexpr bool HasReturn = requires(Params& params) {
    params.Return;
};

// The number of fields of a parameter set, Return included.
template <class Params>
constexpr std::size_t FieldCount = std::tuple_size_v<decltype(std::declval<Params&>().ZelRpcTie())>;

// An object parameter of a notification as its handler sees it: the set read and owns it; one that the payload left
// out is an empty object, so a handler never meets a null.
template <class Field>
decltype(auto) Argument(Field& field) {
    using Target = typename RefTarget<Field>::Type;
    if constexpr (!std::is_void_v<Target>) {
        if (!field) field = std::make_unique<Target>();
        return static_cast<const Target&>(*field);
    } else {
        return static_cast<const Field&>(field);
    }
}

} // namespace rpc_api_detail

// One remote call: the parameter set of the method with the arguments in declared order, encoded in the client's
// protocol, sent under the method's name, the answer decoded. Gives Return (an object Return as a value of its own,
// never absent), or nothing when the method has none. Exceptions of the encodings and of the client pass on
// unchanged; nothing is left allocated.
template <class Params, class... Args>
auto RpcCall(TZelRpcClient& client, const char* method, const Args&... arguments) {
    static_assert(rpc_api_detail::FieldCount<Params> == sizeof...(Args) + (rpc_api_detail::HasReturn<Params> ? 1 : 0),
                  "a remote method takes every parameter of its parameter set");
    Params params(rdOutgoing);
    auto fields = params.ZelRpcTie();
    [&]<std::size_t... I>(std::index_sequence<I...> /*unused*/) {
        (rpc_api_detail::Bind(std::get<I>(fields), arguments), ...);
    }
    (std::index_sequence_for<Args...>{});
    const auto kind = client.ProtocolKind();
    std::string response;
    client.Call(method, params.SaveTo(kind), response);
    params.LoadFrom(kind, response, 1);
    if constexpr (rpc_api_detail::HasReturn<Params>) {
        using Result = typename rpc_api_detail::RefTarget<decltype(params.Return)>::Type;
        if constexpr (std::is_void_v<Result>) {
            return params.Return;
        } else {
            auto result = params.Return.Release();
            return result ? std::move(*result) : Result{};
        }
    }
}

// A notification's handler field: called with the notification's parameters in declared order.
template <class... Args>
using TRpcNotifyEvent = std::function<void(const Args&...)>;

// Decodes a notification's payload in the encoding of source and calls handler with its parameters; nothing happens
// without a handler. Params is the notification's parameter class, or TZelRpcParameters for one without parameters.
template <class Params, class Handler>
void RpcReceive(const TZelRpcEventSource* source, const std::string& data, const Handler& handler) {
    if (!handler) return;
    Params params(rdIncoming);
    params.LoadFrom(source != nullptr ? source->ProtocolKind() : pkRpcp, data, 1);
    if constexpr (requires { params.ZelRpcTie(); }) {
        std::apply([&](auto&... fields) { handler(rpc_api_detail::Argument(fields)...); }, params.ZelRpcTie());
    } else {
        handler();
    }
}

class TRpcApiClient;

// One notification of an API area: its remote name and the receiver that decodes it.
struct TRpcNotification {
    const char* Name;
    void (*Receive)(void* client, const std::string& data);
};

// The registry entry of a receiver: Api's member Receiver called on the client class that registered it.
template <class Api, void (Api::*Receiver)(const std::string&)>
void RpcReceiverEntry(void* client, const std::string& data) {
    (static_cast<Api*>(static_cast<TRpcApiClient*>(client))->*Receiver)(data);
}

// The part that every client class shares: the client it sends through and the notification source it may listen
// to. It neither owns nor frees either; both must outlive it.
class TRpcApiClient {
public:
    TRpcApiClient(const TRpcApiClient&) = delete;
    TRpcApiClient& operator=(const TRpcApiClient&) = delete;
    virtual ~TRpcApiClient();

    TZelRpcClient& Client;
    // Nothing in the program assigns one: it subscribes to no notification.
    TZelRpcEventSource* EventSource = nullptr;

    // Registers every receiver of the area with source, which becomes EventSource; the destructor unregisters them.
    void Subscribe(TZelRpcEventSource& source);
    // Removes the receivers from EventSource, which becomes nil.
    void Unsubscribe() noexcept;

protected:
    TRpcApiClient(TZelRpcClient& client, std::span<const TRpcNotification> notifications)
        : Client(client), notifications_(notifications) {}

private:
    [[nodiscard]] TZelRpcNotificationHandler HandlerOf(const TRpcNotification& notification);

    std::span<const TRpcNotification> notifications_;
};
