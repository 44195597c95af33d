#pragma once

// What the three encodings of the value model share; not for use outside rpc/.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "rpc/zel_rpcitem.h"

namespace zel_rpc_detail {

// Values nest no deeper than this on reading; the classes themselves never nest so deep.
inline constexpr int kMaxNesting = 64;

bool SameName(std::string_view a, std::string_view b); // ignoring ASCII case

// The pattern's %s and %d in turn replaced by args.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);

// Stores an integer, enumeration or set value; an enumeration outside its bounds throws the bounds message.
void SetOrdinalChecked(const TZelRpcItem& owner, const TZelRpcProperty& property, TZelRpcItem& item,
                       std::int64_t value);

[[noreturn]] void Fail(std::string_view pattern, std::initializer_list<std::string_view> args);

void WriteXmlParams(const TZelRpcParameters& params, std::string& out);
void WriteJsonParams(const TZelRpcParameters& params, std::string& out);
void ReadXmlMessage(TZelRpcParameters& params, std::string_view text);
void ReadJsonMessage(TZelRpcParameters& params, std::string_view text);

} // namespace zel_rpc_detail
