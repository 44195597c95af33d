#pragma once

// XML-RPC over HTTP or HTTPS, at the endpoint "xmlrpc/" with the media type "text/xml".

#include "rpc/zel_httprpcclient.h"

class TZelXmlRpcClient : public TZelHttpRpcClient {
public:
    TZelXmlRpcClient();

protected:
    [[nodiscard]] std::string MediaType() const override { return "text/xml"; }
    [[nodiscard]] std::string Envelope(const std::string& methodName, const std::string& params) const override;
    bool ReadError(const std::string& document, std::int32_t& code, std::string& text) const override;
};
