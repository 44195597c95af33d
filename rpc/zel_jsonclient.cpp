#include "rpc/zel_jsonclient.h"

TZelJsonClient::TZelJsonClient() : TZelHttpRpcClient(pkJsonRpc, "json/") {}

std::string TZelJsonClient::Envelope(const std::string& methodName, const std::string& params) const {
    return TZelRpcJsonRequest{methodName}.GetText(params);
}

bool TZelJsonClient::ReadError(const std::string& document, std::int32_t& code, std::string& text) const {
    TZelRpcJsonResponse response;
    response.Parse(document);
    code = response.ErrorCode;
    text = response.ErrorMessage;
    return response.IsError();
}
