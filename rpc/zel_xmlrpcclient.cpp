#include "rpc/zel_xmlrpcclient.h"

TZelXmlRpcClient::TZelXmlRpcClient() : TZelHttpRpcClient(pkXmlRpc, "xmlrpc/") {}

std::string TZelXmlRpcClient::Envelope(const std::string& methodName, const std::string& params) const {
    return TZelRpcXmlRequest{methodName}.GetText(params);
}

bool TZelXmlRpcClient::ReadError(const std::string& document, std::int32_t& code, std::string& text) const {
    TZelRpcXmlResponse response;
    response.Parse(document);
    code = response.FaultCode;
    text = response.FaultString;
    return response.IsFault();
}
