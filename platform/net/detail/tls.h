// platform/net/detail/tls.h
#pragma once
// TLS contexts: TLS 1.2 or later on both sides. A client checks the server's
// certificate chain and name unless told not to.

#include <memory>
#include <string>

#include "platform/net/detail/asio.h"

namespace net::detail {

// A context of either side with what both keep: the protocol floor, no compression.
std::shared_ptr<ssl::context> MakeTls(ssl::context::method method);
// Trusts the CA file when given, else the system's roots.
std::shared_ptr<ssl::context> MakeClientTls(bool verifyPeer, const std::string& caFile, std::string* error);
// SNI and the name check for one connection.
bool PrepareClientStream(ssl::stream<tcp::socket>& stream, const std::string& host, bool verifyPeer,
                         std::string* error);

}  // namespace net::detail
