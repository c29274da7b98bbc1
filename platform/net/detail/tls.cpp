// platform/net/detail/tls.cpp
#include "platform/net/detail/tls.h"

#include <openssl/ssl.h>

namespace net::detail {

std::shared_ptr<ssl::context> MakeTls(ssl::context::method method) {
  auto context = std::make_shared<ssl::context>(method);
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_compression);
  return context;
}

std::shared_ptr<ssl::context> MakeClientTls(bool verifyPeer, const std::string& caFile, std::string* error) {
  auto context = MakeTls(ssl::context::tls_client);
  error_code ec;
  if (verifyPeer) {
    context->set_verify_mode(ssl::verify_peer, ec);
    if (!caFile.empty()) {
      context->load_verify_file(caFile, ec);
    } else {
      context->set_default_verify_paths(ec);
    }
    if (ec) {
      if (error) *error = "trusted certificates " + (caFile.empty() ? std::string("(system)") : caFile) + ": " +
                          ec.message();
      return nullptr;
    }
  } else {
    context->set_verify_mode(ssl::verify_none, ec);
  }
  return context;
}

bool PrepareClientStream(ssl::stream<tcp::socket>& stream, const std::string& host, bool verifyPeer,
                         std::string* error) {
  error_code ec;
  asio::ip::make_address(host, ec);
  // SNI takes names only, never addresses.
  if (ec && !SSL_set_tlsext_host_name(stream.native_handle(), host.c_str())) {
    if (error) *error = "cannot set the TLS server name";
    return false;
  }
  if (verifyPeer) stream.set_verify_callback(ssl::host_name_verification(host));
  return true;
}

}  // namespace net::detail
