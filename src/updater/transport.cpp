/*
 * Performs HTTPS GETs with libcurl, either into a string or streamed into a file descriptor. Both
 * public calls fill a Sink with a byte cap and a destination, then hand it to perform. perform
 * sets every option, runs the transfer and turns the flags the callbacks left in the Sink into an
 * error. on_data counts and stores bytes, and on_progress polls for cancellation.
 */
#include "transport.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "manifest.h"

namespace quintara::updater {
namespace {

// Where Debian keeps the system's trusted authorities; read once per transfer when an extra
// authority must be added to them.
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

void global_init() {
  static std::once_flag once;
  // curl_global_init is not thread-safe, so it runs once per process, on whichever thread
  // transfers first.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* text = nullptr;
  int fd = -1;
  std::uint64_t cap = 0, received = 0;
  bool over_cap = false, write_failed = false, started = false, stopped = false;
  CURL* curl = nullptr;
  const DownloadEvents* events = nullptr;
};

void announce(Sink& sink) {
  // Called from the first chunk and again after a successful transfer, so an empty body still
  // reports started; the flag keeps it to one call.
  if (sink.started) return;
  sink.started = true;
  if (sink.events == nullptr || !sink.events->started) return;
  curl_off_t length = -1;
  curl_easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  sink.events->started(length > 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const size_t n = size * count;
  announce(sink);
  // Returning anything but n makes libcurl abort with a write error, and the flag lets perform
  // report the cap instead. With the 1 MiB text cap, a 600 KiB chunk arriving after 500 KiB is
  // refused.
  if (sink.received + n > sink.cap) {
    sink.over_cap = true;
    return 0;
  }
  sink.received += n;
  if (sink.text != nullptr) {
    sink.text->append(data, n);
  } else {
    // write may take only part of a chunk, so it loops until the whole chunk is written.
    for (size_t done = 0; done < n;) {
      const ssize_t w = ::write(sink.fd, data + done, n - done);
      if (w <= 0) {
        sink.write_failed = true;
        return 0;
      }
      done += static_cast<size_t>(w);
    }
  }
  if (sink.events != nullptr && sink.events->progress) sink.events->progress(n);
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& sink = *static_cast<Sink*>(user);
  if (sink.events != nullptr && sink.events->cancelled && sink.events->cancelled()) {
    sink.stopped = true;
    // A non-zero return aborts the transfer. libcurl calls this only because NOPROGRESS is cleared
    // below.
    return 1;
  }
  return 0;
}

using Easy = std::unique_ptr<CURL, void (*)(CURL*)>;

Status perform(const std::string& url, const TransportSettings& settings,
               std::chrono::milliseconds limit, Sink& sink) {
  if (!secure_address(url)) return Error{"update transfer refused: only https addresses"};
  global_init();
  Easy easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) return Error{"update transfer failed: cannot start"};
  CURL* c = easy.get();
  sink.curl = c;
  // Every option is checked: a libcurl that refuses one (the protocol limits above all) must not
  // transfer with its default in its place.
  CURLcode set = CURLE_OK;
  const auto option = [&](CURLoption name, auto value) {
    if (set == CURLE_OK) set = curl_easy_setopt(c, name, value);
  };
  std::string bundle;
  if (!settings.extra_ca_pem.empty()) {
    std::ifstream in(kSystemBundle, std::ios::binary);
    std::stringstream system;
    system << in.rdbuf();
    bundle = system.str() + "\n" + settings.extra_ca_pem + "\n";
    // With NOCOPY, libcurl reads the text in place, so bundle is declared at function scope and
    // lives until perform returns.
    curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_NOCOPY};
    option(CURLOPT_CAINFO_BLOB, &blob);
  }
  char error[CURL_ERROR_SIZE] = "";
  option(CURLOPT_ERRORBUFFER, error);
  option(CURLOPT_URL, url.c_str());
  // Both the first address and every redirect are limited to https; a chain of more than five
  // redirects fails.
  option(CURLOPT_PROTOCOLS_STR, "https");
  option(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  option(CURLOPT_FOLLOWLOCATION, 1L);
  option(CURLOPT_MAXREDIRS, 5L);
  option(CURLOPT_SSL_VERIFYPEER, 1L);
  option(CURLOPT_SSL_VERIFYHOST, 2L);
  option(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  option(CURLOPT_NOSIGNAL, 1L);
  // An HTTP status of 400 or more fails the transfer instead of storing the error page as data.
  option(CURLOPT_FAILONERROR, 1L);
  option(CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  option(CURLOPT_CONNECTTIMEOUT, settings.connect_timeout_seconds);
  option(CURLOPT_LOW_SPEED_LIMIT, settings.low_speed_bytes);
  option(CURLOPT_LOW_SPEED_TIME, settings.low_speed_seconds);
  // An announced length over the cap is refused before the body arrives; on_data enforces the cap
  // when no length is announced.
  option(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.cap));
  option(CURLOPT_USERAGENT, "Quintara-Desktop-Updater");
  option(CURLOPT_WRITEFUNCTION, on_data);
  option(CURLOPT_WRITEDATA, &sink);
  option(CURLOPT_XFERINFOFUNCTION, on_progress);
  option(CURLOPT_XFERINFODATA, &sink);
  option(CURLOPT_NOPROGRESS, 0L);
  if (set != CURLE_OK) {
    return Error{std::string("update transfer refused: an option was not accepted: ") +
                 curl_easy_strerror(set)};
  }
  const CURLcode code = curl_easy_perform(c);
  // The flags are checked before code because a cap or write refusal in on_data, or a
  // cancellation, surfaces as a generic libcurl error; the flags decide the message.
  if (sink.over_cap || code == CURLE_FILESIZE_EXCEEDED)
    return Error{"update transfer refused: larger than allowed"};
  if (sink.stopped) return Error{"update transfer cancelled"};
  if (sink.write_failed) return Error{"update transfer failed: cannot write the package"};
  if (code != CURLE_OK) {
    const std::string detail = error[0] != '\0' ? error : curl_easy_strerror(code);
    return Error{"update transfer failed: " + detail};
  }
  announce(sink);
  return ok_status();
}

}  // namespace

Result<std::string> fetch_text(const std::string& url, const TransportSettings& settings,
                               std::chrono::milliseconds limit) {
  std::string text;
  Sink sink;
  sink.text = &text;
  sink.cap = settings.max_text_bytes;
  auto status = perform(url, settings, limit, sink);
  if (!status.ok()) return Error{status.error()};
  return text;
}

Status download_file(const std::string& url, const std::filesystem::path& file,
                     const TransportSettings& settings, std::chrono::milliseconds limit,
                     const DownloadEvents& events) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"update transfer failed: cannot create the package file"};
  Sink sink;
  sink.fd = fd;
  sink.cap = settings.max_package_bytes;
  sink.events = &events;
  auto status = perform(url, settings, limit, sink);
  // fsync runs before close, so a successful result means the package has reached the disk.
  if (status.ok() && ::fsync(fd) != 0) status = Error{"update transfer failed: cannot write"};
  ::close(fd);
  if (!status.ok()) ::unlink(file.c_str());
  return status;
}

}  // namespace quintara::updater
