// A release archive is unpacked only after its signature verified, but the unpacking must hold
// on its own: any bytes must end in a tree inside the fresh folder or a refusal that leaves
// nothing behind, never in a crash, a hang or a file outside.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "updater/archive.h"

namespace {

// A private work folder, removed when the run ends.
struct Work {
  std::filesystem::path folder;
  Work() {
    std::string name = (std::filesystem::temp_directory_path() / "fuzz-archive-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    folder = name;
  }
  ~Work() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Work fixture;
  const auto& work = fixture.folder;
  const auto archive = work / "package.tar.gz";
  const auto folder = work / "unpacked";
  std::ofstream(archive, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Small limits keep every run quick; the refusals are the same as a release's.
  (void)quintara::updater::unpack_archive(archive, folder, {1 << 20, 4 << 20, 64});
  // Nothing may appear in the work folder but the archive and the unpacked folder.
  for (const auto& entry : std::filesystem::directory_iterator(work))
    if (entry.path() != archive && entry.path() != folder) std::abort();
  std::filesystem::remove_all(folder);
  return 0;
}
