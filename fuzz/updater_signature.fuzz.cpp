// A package's signature text comes from the channel's manifest, the public key from the build's
// settings: any bytes must end in a verdict from the minisign reader. The key below is a test
// key's public half (its secret was thrown away); the seeds are its signatures of `kPayload`, so
// the fuzzer starts past the key id and reaches the signature checks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "updater/minisign.h"

namespace {

constexpr std::string_view kPublicKey =
    "untrusted comment: minisign public key FE8F55527CDF6A94\n"
    "RWSUat98UlWP/l1S0QnBMp1Jnhd309ZV3OFW6km5mJ/Y0xpdR09OfBJp\n";
constexpr std::string_view kPayload = "quintara";

struct Fixture {
  quintara::updater::PublicKey key;
  std::filesystem::path payload;
  Fixture() {
    key = quintara::updater::parse_public_key(kPublicKey).value();
    std::string folder =
        (std::filesystem::temp_directory_path() / "fuzz-signature-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    payload = std::filesystem::path(folder) / "payload";
    std::ofstream(payload, std::ios::binary) << kPayload;
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(payload.parent_path(), ignored);
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)quintara::updater::parse_public_key(text);
  (void)quintara::updater::verify_package(
      fixture.key, fixture.payload, text,
      {"9.9.9", "br.com.quintara.desktop", "linux-x86_64", "0.1.7"});
  return 0;
}
