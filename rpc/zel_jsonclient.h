#pragma once

// JSON-RPC 1.1 over HTTP or HTTPS, at the endpoint "json/" with the media type "application/json".

#include "rpc/zel_httprpcclient.h"

class TZelJsonClient : public TZelHttpRpcClient {
public:
    TZelJsonClient();

protected:
    [[nodiscard]] std::string MediaType() const override { return "application/json"; }
    [[nodiscard]] std::string Envelope(const std::string& methodName, const std::string& params) const override;
    bool ReadError(const std::string& document, std::int32_t& code, std::string& text) const override;
};
