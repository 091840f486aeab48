// Updater benchmark: a 50 MB package downloaded from the loopback HTTPS channel and verified,
// as a ratio to the curl command line fetching the same file in the same run; verification
// alone as a ratio to one BLAKE2b pass; and the memory the download adds at its peak.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

#include "../tests/native/updater_channel.h"
#include "updater/minisign.h"
#include "updater/transport.h"

namespace fs = std::filesystem;
using namespace quintara::updater;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the fastest of `runs` timings in seconds. The 1e30 start means the first run always
// replaces it, and it is what comes back when `runs` is 0.
double best_of(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Finds the first line of /proc/self/status that begins with `field` (rfind at position 0 is a
// prefix test) and parses the number after the field name. stol skips the spaces and stops before
// " kB". Returns -1 when no line matches.
long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// Stops the whole benchmark with exit code 1 and names the step that failed, so a broken step
// never yields a timing.
void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "updater bench: %s failed\n", what);
    std::exit(1);
  }
}

}  // namespace

int main() {
  // The process id in the name keeps runs that happen at the same time apart, and remove_all
  // clears anything an earlier run left behind.
  const auto dir =
      fs::temp_directory_path() / ("quintara-updater-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  quintara::testing::LoopbackChannel channel(dir);
  must(channel.ready(), "starting the loopback channel");
  {
    std::ofstream out(channel.files() / "package.tar.gz", std::ios::binary);
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> block(1 << 16);
    // Only the first 1 << 16 bytes (64 KiB) of each 512 KiB block are written, so 800 writes give
    // 800 × 64 KiB = 50 MiB. The fixed seed makes the package the same in every run.
    for (int i = 0; i < 50 * 16; ++i) {  // 50 MiB in 64 KiB * 8 blocks
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), 1 << 16);
    }
  }
  const auto keys = dir / "keys";
  fs::create_directories(keys);
  // Makes a fresh key pair with no password (-W) and writes the signature to `sig`. The trusted
  // comment carries the version, app and target that `expected` must match.
  const std::string sign =
      "cd " + keys.string() + " && minisign -G -W -p k.pub -s k.key >/dev/null 2>&1 </dev/null" +
      " && minisign -S -s k.key -m " + (channel.files() / "package.tar.gz").string() +
      " -x sig -t " + "'version=9.9.9 app=bench target=bench' >/dev/null 2>&1 </dev/null";
  must(std::system(sign.c_str()) == 0, "signing with minisign");
  std::ifstream pub_in(keys / "k.pub"), sig_in(keys / "sig");
  const std::string pub((std::istreambuf_iterator<char>(pub_in)), {});
  const std::string signature((std::istreambuf_iterator<char>(sig_in)), {});
  const auto key = parse_public_key(pub);
  must(key.ok(), "reading the key");
  // The first three fields repeat the trusted comment's version=9.9.9, app=bench and target=bench.
  // A mismatch would make each verification below fail.
  const Expectation expected{"9.9.9", "bench", "bench", "0.1.7"};
  const auto url = channel.url("good", "/file/package.tar.gz");
  const auto target = dir / "download.tar.gz";
  TransportSettings settings;
  settings.extra_ca_pem = channel.ca_pem();

  // Peak resident memory the first download and verification add, with the peak mark reset first.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before_kb = status_kb("VmRSS:");
  must(download_file(url, target, settings, std::chrono::minutes(5), {}).ok(), "download");
  must(verify_package(key.value(), target, signature, expected).ok(), "verification");
  const long peak_kb = status_kb("VmHWM:");

  // curl trusts the channel's CA file and writes over the same target, so both sides fetch and
  // store the same bytes.
  const std::string curl = "curl -sS --fail --cacert " + (dir / "certs" / "ca.pem").string() +
                           " -o " + target.string() + " " + url;
  const double curl_s = best_of(3, [&] { must(std::system(curl.c_str()) == 0, "curl"); });
  const double ours_s = best_of(3, [&] {
    must(download_file(url, target, settings, std::chrono::minutes(5), {}).ok(), "download");
    must(verify_package(key.value(), target, signature, expected).ok(), "verification");
  });
  // One BLAKE2b pass over the downloaded file is the floor that verification is measured against.
  const double hash_s = best_of(3, [&] { must(blake2b_file(target).ok(), "hashing"); });
  const double verify_s = best_of(3, [&] {
    must(verify_package(key.value(), target, signature, expected).ok(), "verification");
  });

  std::printf(
      "download+verify 50 MiB: %.3f s; curl command line: %.3f s; ratio %.2f (goal <= 1.5)\n",
      ours_s, curl_s, ours_s / curl_s);
  std::printf("verification alone: %.3f s; one BLAKE2b pass: %.3f s; ratio %.2f (goal <= 1.2)\n",
              verify_s, hash_s, verify_s / hash_s);
  std::printf("memory added at the peak of a download: %.1f MiB (goal < 16)\n",
              (peak_kb - before_kb) / 1024.0);
  fs::remove_all(dir);
  return 0;
}
