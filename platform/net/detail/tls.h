// platform/net/detail/tls.h
#pragma once
// TLS contexts for both sides: TLS 1.2 or later. A client checks the server's
// certificate chain and name unless told not to.

#include <memory>
#include <string>

#include "platform/net/detail/asio.h"

namespace net::detail {

// From PEM files; nothing, with the reason, when they do not load.
std::shared_ptr<ssl::context> MakeServerTls(const std::string& certificateFile, const std::string& privateKeyFile,
                                            std::string* error);
// Trusts the CA file when given, else the system's roots.
std::shared_ptr<ssl::context> MakeClientTls(bool verifyPeer, const std::string& caFile, std::string* error);
// SNI and the name check for one connection.
bool PrepareClientStream(ssl::stream<tcp::socket>& stream, const std::string& host, bool verifyPeer,
                         std::string* error);

}  // namespace net::detail
