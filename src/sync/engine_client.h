// The engine's REST interface, reached on loopback only, with the API key in its header. Plain
// http is enough: the traffic never leaves this computer, and the key is the engine's only
// credential (it is never logged, nor put in an address or a command line).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "../result.h"

namespace quintara::sync {

class EngineClient {
 public:
  EngineClient(std::uint16_t port, std::string api_key);

  // GET `path` ("/rest/system/ping"); the answer's text.
  Result<std::string> get(std::string_view path, std::chrono::milliseconds limit) const;
  // `method` ("POST", "PUT", "PATCH", "DELETE") with a JSON body.
  Result<std::string> send(std::string_view method, std::string_view path, const std::string& json,
                           std::chrono::milliseconds limit) const;

  std::uint16_t port() const { return port_; }

 private:
  Result<std::string> request(std::string_view method, std::string_view path,
                              const std::string* json, std::chrono::milliseconds limit) const;

  std::uint16_t port_;
  std::string api_key_;
};

// A loopback port nobody listens on now, for the engine's interface.
Result<std::uint16_t> free_loopback_port();

}  // namespace quintara::sync
