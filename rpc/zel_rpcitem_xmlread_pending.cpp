// Until the XML pull parser is part of the foundation, reading XML-RPC fails plainly.

#include <stdexcept>

#include "rpc/zel_rpcitem.h"
#include "rpc/zel_rpcitem_detail.h"

namespace {
[[noreturn]] void NotYet() {
    throw std::logic_error("Reading XML-RPC needs the XML pull parser, which this build lacks.");
}
} // namespace

void zel_rpc_detail::ReadXmlMessage(TZelRpcParameters& /*params*/, std::string_view /*text*/) {
    NotYet();
}
void TZelRpcItem::LoadFromXml(TXmlParser& /*parser*/) {
    NotYet();
}
void TZelRpcItem::ReadXml(TXmlParser& /*parser*/, int /*depth*/) {
    NotYet();
}
void TZelRpcArray::ReadXml(TXmlParser& /*parser*/, int /*depth*/) {
    NotYet();
}
void TZelRpcArray::LoadItemFromXml(TXmlParser& /*parser*/, int /*depth*/) {
    NotYet();
}
void TZelRpcStructArray::LoadItemFromXml(TXmlParser& /*parser*/, int /*depth*/) {
    NotYet();
}
void TZelRpcParameters::ReadXml(TXmlParser& /*parser*/, int /*depth*/) {
    NotYet();
}
void TZelRpcXmlResponse::Parse(std::string_view /*text*/) {
    NotYet();
}
