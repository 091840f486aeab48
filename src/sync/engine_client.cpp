/*
 * Sends HTTP requests to the engine's loopback interface with libcurl, and finds a free loopback
 * port for it. get and send both go through request. request builds a fresh easy handle for each
 * call, adds the API key header and collects the body up to 8 MiB. It turns a transport error, an
 * oversized body or any status outside 2xx into an error.
 */
#include "engine_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

#include "descriptor.h"

namespace quintara::sync {
namespace {

constexpr std::size_t kMaxAnswerBytes = 8u << 20;

struct Collected {
  std::string text;
  bool too_large = false;
};

// libcurl's write callback. Returning fewer bytes than it was given makes the transfer fail, so a
// body that would pass the cap stops the transfer and is marked too_large.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  auto* collected = static_cast<Collected*>(target);
  const std::size_t bytes = size * count;
  if (collected->text.size() + bytes > kMaxAnswerBytes) {
    collected->too_large = true;
    return 0;
  }
  collected->text.append(data, bytes);
  return bytes;
}

}  // namespace

EngineClient::EngineClient(std::uint16_t port, std::string api_key)
    : port_(port), api_key_(std::move(api_key)) {}

Result<std::string> EngineClient::get(std::string_view path,
                                      std::chrono::milliseconds limit) const {
  return request("GET", path, nullptr, limit);
}

Result<std::string> EngineClient::send(std::string_view method, std::string_view path,
                                       const std::string& json,
                                       std::chrono::milliseconds limit) const {
  return request(method, path, &json, limit);
}

Result<std::string> EngineClient::request(std::string_view method, std::string_view path,
                                          const std::string* json,
                                          std::chrono::milliseconds limit) const {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Error{"curl"};
  // The path is appended unchanged, so it must start with "/", as "/rest/system/ping" does.
  const std::string url = "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  const std::string key_header = "X-API-Key: " + api_key_;
  curl_slist* headers = curl_slist_append(nullptr, key_header.c_str());
  if (json != nullptr) headers = curl_slist_append(headers, "Content-Type: application/json");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                          curl_slist_free_all);
  Collected answer;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // Plain http only, no proxy and no redirects, so the request can reach nothing but the given
  // port on 127.0.0.1.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  const std::string verb(method);
  // With a body, the verb is sent as a custom request over POST fields, so PUT, PATCH and DELETE
  // carry the JSON too; without a body libcurl sends GET.
  if (json != nullptr) {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, verb.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, json->c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(json->size()));
  }
  const CURLcode code = curl_easy_perform(handle);
  // Checked before the curl code because the cap appears there as a write error; this check gives
  // it its own message.
  if (answer.too_large) return Error{"answer too large"};
  if (code != CURLE_OK) return Error{curl_easy_strerror(code)};
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) return Error{"HTTP " + std::to_string(status)};
  return std::move(answer.text);
}

// Binding with port 0 lets the kernel pick a free port, and getsockname reads it back. The probe
// socket closes on return, so the port is only known free at the moment of the call.
Result<std::uint16_t> free_loopback_port() {
  const Descriptor probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!probe.valid() ||
      ::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return Error{std::strerror(errno)};
  }
  return static_cast<std::uint16_t>(ntohs(address.sin_port));
}

}  // namespace quintara::sync
