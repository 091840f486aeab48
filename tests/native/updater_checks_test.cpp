// The updater's pure checks: version order, the minisign verification (against signatures made
// by the real minisign tool), the manifest and the release archive.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "updater/archive.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/minisign.h"
#include "updater/version.h"

namespace fs = std::filesystem;
using namespace quintara::updater;

namespace {

// Returns an empty string when the file cannot be opened. The /proc scan further down relies on
// this for entries that have no cmdline.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Appending the process id keeps concurrent runs apart. Anything an earlier run with the same id
// left there is wiped first.
fs::path fresh_folder(const std::string& name) {
  auto folder = fs::temp_directory_path() / ("quintara-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Redirects output and input so the external tools neither print into the test log nor wait on a
// terminal. The result is std::system's raw status, which is 0 on success.
int run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
}

}  // namespace

TEST(UpdaterVersion, ComparesSemanticVersions) {
  struct Case {
    const char *a, *b;
    int expected;
  };
  const Case cases[] = {
      {"0.1.7", "0.1.7", 0},
      {"0.1.8", "0.1.7", 1},
      {"0.1.10", "0.1.9", 1},
      {"0.2.0", "0.1.99", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.1.6", "0.1.7", -1},
      {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"1.0.0+build.5", "1.0.0", 0},
      {"10.0.0", "9.0.0", 1},
  };
  for (const auto& c : cases) {
    const auto order = compare_versions(c.a, c.b);
    ASSERT_TRUE(order.has_value()) << c.a << " vs " << c.b;
    // compare_versions may return any signed magnitude, so the result is reduced to its sign
    // before comparing: 7 becomes 1, -3 becomes -1, 0 stays 0.
    EXPECT_EQ((*order > 0) - (*order < 0), c.expected) << c.a << " vs " << c.b;
  }
  // None of these may parse. They include a missing component, a prefix, leading zeros in a number
  // or pre-release part, an empty pre-release or pre-release part, a fourth component, a
  // non-numeric component, leading space, and a first component too large to hold.
  for (const char* bad : {"", "1", "1.2", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3.4",
                          "1.2.x", " 1.2.3", "1.2.3-a..b", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(compare_versions(bad, "1.0.0").has_value()) << bad;
  }
}

class UpdaterSignature : public ::testing::Test {
 protected:
  static inline fs::path dir;
  static inline std::string pubkey;  // as the application description holds it

  // Creates one key pair to sign with and one foreign pair for the whole suite. -W writes the
  // secret keys without a password, so signing never prompts.
  static void SetUpTestSuite() {
    dir = fresh_folder("minisign");
    ASSERT_EQ(run("cd " + dir.string() + " && minisign -G -W -p ours.pub -s ours.key"), 0);
    ASSERT_EQ(run("cd " + dir.string() + " && minisign -G -W -p other.pub -s other.key"), 0);
    const auto file = read_file(dir / "ours.pub");
    // pubkey becomes the base64 of the whole ours.pub file, comment line included.
    // sodium_base64_ENCODED_LEN counts a trailing NUL, which the resize after encoding drops.
    pubkey.resize(sodium_base64_ENCODED_LEN(file.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(pubkey.data(), pubkey.size(),
                      reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    pubkey.resize(pubkey.size() - 1);
    // The fixed seed makes every run sign the same 300000 pseudo-random bytes.
    std::mt19937 random(7);
    std::string package(300000, '\0');
    for (auto& c : package) c = static_cast<char>(random());
    write_file(dir / "package.tar.gz", package);
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }

  // Signs file with key's secret key and the given trusted comment, and returns the signature
  // file's text. legacy adds -l, which signs the whole file instead of its hash.
  static std::string sign(const std::string& key, const std::string& comment, bool legacy = false,
                          const std::string& file = "package.tar.gz") {
    // The path depends only on key and comment, so a legacy and a prehashed signature with the
    // same pair share one path. The text is read back at once, so a later overwrite never changes
    // a string already returned.
    const auto sig = dir / ("sig-" + std::to_string(std::hash<std::string>{}(key + comment)));
    const std::string command = "cd " + dir.string() + " && minisign -S " + (legacy ? "-l " : "") +
                                "-s " + key + ".key -m " + file + " -x " + sig.string() + " -t '" +
                                comment + "'";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void.
    EXPECT_EQ(run(command), 0) << command;
    return read_file(sig);
  }
};

TEST_F(UpdaterSignature, AcceptsOnlyAGenuineNewerPrehashedRelease) {
  const auto key = parse_public_key(pubkey);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(pubkey.size(), 152u);
  // The fourth value is the version now running. The cases below expect the signed version, app
  // and target to match, and the offered version to be newer than the running one.
  const Expectation expected{"0.1.8", "br.com.quintara.desktop", "linux-x86_64", "0.1.7"};
  const std::string good_comment = trusted_comment_for({"0.1.8", expected.app, expected.target});
  const std::string good = sign("ours", good_comment);

  auto replace_line = [](const std::string& sig, int index, const std::string& line) {
    std::istringstream in(sig);
    std::string out, current;
    for (int i = 0; std::getline(in, current); ++i) out += (i == index ? line : current) + "\n";
    return out;
  };
  auto line = [](const std::string& sig, int index) {
    std::istringstream in(sig);
    std::string current;
    for (int i = 0; i <= index; ++i) std::getline(in, current);
    return current;
  };
  // The other key's signature with our key id written over its own.
  std::string relabelled = sign("other", good_comment);
  {
    const auto ours = line(good, 1);
    // A decoded signature line is 74 bytes. Bytes 2 to 9 are the key id, so copying them from ours
    // over theirs gives a line that names our key but carries the other key's signature bytes.
    std::vector<unsigned char> a(74), b(74);
    size_t n = 0;
    sodium_base642bin(a.data(), a.size(), ours.data(), ours.size(), nullptr, &n, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    const auto theirs = line(relabelled, 1);
    sodium_base642bin(b.data(), b.size(), theirs.data(), theirs.size(), nullptr, &n, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    std::copy(a.begin() + 2, a.begin() + 10, b.begin() + 2);
    std::string encoded(sodium_base64_ENCODED_LEN(74, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), b.data(), 74, sodium_base64_VARIANT_ORIGINAL);
    // Drops the NUL counted by sodium_base64_ENCODED_LEN.
    encoded.resize(encoded.size() - 1);
    relabelled = replace_line(relabelled, 1, encoded);
  }
  // Our key id changed by one bit.
  std::string other_id = line(good, 1);
  // Base64 character 5 holds bits of decoded bytes 3 and 4, which lie inside the key id. 'A' and
  // 'B' encode 0 and 1, so the id changes in exactly one bit.
  other_id[5] = other_id[5] == 'A' ? 'B' : 'A';

  write_file(dir / "flipped.tar.gz", [&] {
    auto bytes = read_file(dir / "package.tar.gz");
    // One bit flipped at byte 1000 gives a package of the same length whose hash no longer matches
    // the good signature.
    bytes[1000] = static_cast<char>(bytes[1000] ^ 1);
    return bytes;
  }());
  // Dropping the last of the 300000 bytes gives the second mismatching package.
  write_file(dir / "truncated.tar.gz", read_file(dir / "package.tar.gz").substr(0, 299999));

  struct Case {
    const char* name;
    std::string signature;
    std::string file = "package.tar.gz";
    Expectation expected;
    bool accepted = false;
  };
  // A genuinely signed release that is still refused, because 0.1.6 is older than the running
  // 0.1.7.
  const Expectation old_release{"0.1.6", expected.app, expected.target, "0.1.7"};
  // Only the first case is accepted. Each other case spoils one thing: the signature form, the
  // package bytes, the key id, the signing key, the trusted comment, the line layout, or the
  // signed version, program or platform; or it offers a version not newer than the running one. In
  // "truncated lines", rfind starts at size-2 to skip the final newline, finds the newline before
  // the last line, and keeps only the first three lines.
  const std::vector<Case> cases = {
      {"good prehashed signature", good, "package.tar.gz", expected, true},
      {"legacy whole-file signature", sign("ours", good_comment, true), "package.tar.gz", expected},
      {"flipped byte in the package", good, "flipped.tar.gz", expected},
      {"truncated package", good, "truncated.tar.gz", expected},
      {"changed key id", replace_line(good, 1, other_id), "package.tar.gz", expected},
      {"another key relabelled with our id", relabelled, "package.tar.gz", expected},
      {"altered trusted comment",
       replace_line(
           good, 2,
           "trusted comment: " + trusted_comment_for({"0.1.9", expected.app, expected.target})),
       "package.tar.gz", expected},
      {"truncated lines", good.substr(0, good.rfind('\n', good.size() - 2) + 1), "package.tar.gz",
       expected},
      {"an extra line", good + "extra\n", "package.tar.gz", expected},
      {"truncated signature line", replace_line(good, 1, line(good, 1).substr(0, 60)),
       "package.tar.gz", expected},
      {"another version signed",
       sign("ours", trusted_comment_for({"0.1.9", expected.app, expected.target})),
       "package.tar.gz", expected},
      {"another program signed",
       sign("ours", trusted_comment_for({"0.1.8", "br.com.other.app", expected.target})),
       "package.tar.gz", expected},
      {"another platform signed",
       sign("ours", trusted_comment_for({"0.1.8", expected.app, "linux-aarch64"})),
       "package.tar.gz", expected},
      {"no signed version", sign("ours", "timestamp:1 file:package.tar.gz"), "package.tar.gz",
       expected},
      {"old genuine release re-offered",
       sign("ours", trusted_comment_for({"0.1.6", expected.app, expected.target})),
       "package.tar.gz", old_release},
      {"same version re-offered",
       good,
       "package.tar.gz",
       {"0.1.8", expected.app, expected.target, "0.1.8"}},
  };
  for (const auto& c : cases) {
    const auto result = verify_package(key.value(), dir / c.file, c.signature, c.expected);
    // On failure, the streamed message carries the refusal reason for the named case.
    EXPECT_EQ(result.ok(), c.accepted) << c.name << ": " << (result.ok() ? "" : result.error());
    if (!result.ok()) {
      // Whatever the cause, every refusal must mention the signature in its error.
      EXPECT_NE(result.error().find("signature"), std::string::npos) << c.name;
    }
  }
}

TEST_F(UpdaterSignature, RefusesUnprintableTrustedComments) {
  // minisign takes the comment from the command line; a tab is the unprintable byte it passes.
  const auto key = parse_public_key(pubkey);
  // The trusted comment has the expected version=, app= and target= shape, with a tab embedded
  // between fields. The only reason to refuse it is the unprintable byte.
  const auto sig = sign("ours", "version=0.1.8 app=a\ttarget=b");
  const auto result =
      verify_package(key.value(), dir / "package.tar.gz", sig, {"0.1.8", "a", "b", "0.1.7"});
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("printable"), std::string::npos) << result.error();
}

TEST(UpdaterPublicKey, RefusesMalformedKeys) {
  // A key must be the base64 of a whole key file. The last case is such a file's text left
  // unencoded, so it too is refused.
  for (const char* bad :
       {"", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK",
        "untrusted comment: x\nRWSb1Lfu8XvAHihLIjSXS8974Rovbp4ZfFIwncqn0YMXUEXx\n"}) {
    EXPECT_FALSE(parse_public_key(bad).ok()) << bad;
  }
}

TEST(UpdaterManifest, ReadsTheOfferAndRefusesWhatIsMissingOrMalformed) {
  // The C++ string holds backslash-n escapes for the JSON, so the parsed signature holds real
  // newlines. The 21-character check below covers the 20 characters of the first line plus its
  // newline.
  const std::string sig = "untrusted comment: x\\nRUS\\ntrusted comment: y\\nZZ";
  auto manifest = [&](const std::string& version, const std::string& url,
                      const std::string& extra = "") {
    // Builds a manifest with fixed notes, date and signature. extra is spliced in just before
    // platforms.
    return R"({"version":")" + version +
           R"(","notes":"Novidades\nlinha 2","pub_date":"2026-12-01T12:00:00Z",)" + extra +
           R"("platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":")" + sig + R"("}}})";
  };
  const auto good =
      parse_manifest(manifest("0.1.8", "https://127.0.0.1:8443/p.tar.gz"), "linux-x86_64");
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(good.value().version, "0.1.8");
  EXPECT_EQ(good.value().notes, "Novidades\nlinha 2");
  EXPECT_EQ(good.value().url, "https://127.0.0.1:8443/p.tar.gz");
  EXPECT_EQ(good.value().signature.substr(0, 21), "untrusted comment: x\n");

  // Each refusal must mention "manifest". The cases drop one required field, give a field the
  // wrong type or shape, offer no package for linux-x86_64, or give a package address that is not
  // https with a host.
  const std::pair<std::string, std::string> refusals[] = {
      {"not json", "{"},
      {"not an object", "[]"},
      {"version missing", R"({"notes":"","pub_date":"x","platforms":{}})"},
      {"version not semantic", manifest("v0.1.8", "https://h/p")},
      {"version not text", R"({"version":18,"notes":"","pub_date":"x","platforms":{}})"},
      {"notes missing", R"({"version":"0.1.8","pub_date":"x","platforms":{}})"},
      {"pub_date missing", R"({"version":"0.1.8","notes":"","platforms":{}})"},
      {"platforms missing", R"({"version":"0.1.8","notes":"","pub_date":"x"})"},
      {"no package for this platform",
       R"({"version":"0.1.8","notes":"","pub_date":"x","platforms":{"windows-x86_64":{}}})"},
      {"plain http package", manifest("0.1.8", "http://127.0.0.1/p.tar.gz")},
      {"no host", manifest("0.1.8", "https:///p.tar.gz")},
      {"another scheme", manifest("0.1.8", "file:///etc/passwd")},
      {"signature missing",
       R"({"version":"0.1.8","notes":"","pub_date":"x","platforms":{"linux-x86_64":{"url":"https://h/p"}}})"},
  };
  for (const auto& [name, text] : refusals) {
    const auto result = parse_manifest(text, "linux-x86_64");
    EXPECT_FALSE(result.ok()) << name;
    if (!result.ok()) {
      EXPECT_NE(result.error().find("manifest"), std::string::npos) << name;
    }
  }
}

namespace {

// An archive member. type is a libarchive AE_IF* file type; data is used only for regular files
// and link only for symlinks.
struct Entry {
  std::string name;
  unsigned type;
  std::string data;
  std::string link;
};

Entry regular(const std::string& name, const std::string& data) {
  return {name, AE_IFREG, data, ""};
}
Entry folder(const std::string& name) { return {name, AE_IFDIR, "", ""}; }
Entry symlink_entry(const std::string& name, const std::string& target) {
  return {name, AE_IFLNK, "", target};
}
Entry device_entry(const std::string& name) { return {name, AE_IFCHR, "", ""}; }

// Writes a gzip-compressed tar in the restricted pax format, one header per entry. Folders and the
// top-level program entry get 0755 and everything else 0644, so the program is executable once
// unpacked.
void make_archive(const fs::path& path, const std::vector<Entry>& entries) {
  struct archive* out = archive_write_new();
  archive_write_add_filter_gzip(out);
  archive_write_set_format_pax_restricted(out);
  archive_write_open_filename(out, path.c_str());
  for (const auto& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.type == AE_IFDIR || e.name == "quintara" ? 0755 : 0644);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
    if (e.type == AE_IFREG) archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    // Gives the character device entry a device number so it is written as a device node. The test
    // only needs its type to be refused.
    if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, 0x0101);
    archive_write_header(out, entry);
    // Only regular files carry data, and exactly size bytes of it, matching the size set in the
    // header.
    if (e.type == AE_IFREG) archive_write_data(out, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
}

}  // namespace

TEST(UpdaterArchive, UnpacksTheTreeAndRefusesWhatLeavesTheFolder) {
  const auto dir = fresh_folder("archive");
  // The first two limits bound one entry's size and the total size, as the oversized cases show. A
  // 1001-byte entry exceeds 1000. Six 1000-byte entries total 6000, which exceeds 5000.
  const UnpackLimits limits{1000, 5000, 100};
  make_archive(dir / "good.tar.gz",
               {regular("quintara", "#!/bin/sh\n"), folder("webext"),
                regular("webext/module.so", "elf"), symlink_entry("webext/current", "module.so")});
  const auto good = unpack_archive(dir / "good.tar.gz", dir / "good", limits);
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(read_file(dir / "good" / "webext" / "module.so"), "elf");
  EXPECT_EQ(fs::read_symlink(dir / "good" / "webext" / "current"), "module.so");
  // The unpacked root is open to its owner only, 0700, whatever modes the archive held.
  EXPECT_EQ(fs::status(dir / "good").permissions() & fs::perms::all, fs::perms::owner_all);

  // Each archive must be refused. The cases cover paths or link targets that leave the target, a
  // link whose path climbs through another link (a/b points at a itself, so c goes up through it),
  // a device node, and contents past either limit.
  const std::pair<std::string, std::vector<Entry>> refusals[] = {
      {"absolute path", {regular("/tmp/quintara-evil", "x")}},
      {"dot-dot", {regular("webext/../../evil", "x")}},
      {"escaping link", {folder("webext"), symlink_entry("webext/up", "../../outside")}},
      {"absolute link", {symlink_entry("passwd", "/etc/passwd")}},
      {"link climbing through another",
       {folder("a"), symlink_entry("a/b", "."), symlink_entry("c", "a/b/..")}},
      {"device", {device_entry("dev")}},
      {"oversized entry", {regular("big", std::string(1001, 'x'))}},
      {"oversized total",
       {regular("a", std::string(1000, 'a')), regular("b", std::string(1000, 'b')),
        regular("c", std::string(1000, 'c')), regular("d", std::string(1000, 'd')),
        regular("e", std::string(1000, 'e')), regular("f", std::string(1000, 'f'))}},
  };
  for (const auto& [name, entries] : refusals) {
    const auto archive = dir / (name + ".tar.gz");
    make_archive(archive, entries);
    const auto target = dir / ("out-" + name);
    const auto result = unpack_archive(archive, target, limits);
    EXPECT_FALSE(result.ok()) << name;
    // A refused unpack leaves no target folder behind, not even a partly filled one.
    EXPECT_FALSE(fs::exists(target)) << name;
  }
  // The escaping paths must not have been written where they pointed.
  EXPECT_FALSE(fs::exists(dir.parent_path() / "evil"));
  EXPECT_FALSE(fs::exists("/tmp/quintara-evil"));
  // The first 40 bytes of the gzip stream make an archive that cannot be read through.
  write_file(dir / "damaged.tar.gz", read_file(dir / "good.tar.gz").substr(0, 40));
  EXPECT_FALSE(unpack_archive(dir / "damaged.tar.gz", dir / "damaged", limits).ok());
  // Unpacking into a folder that already exists is refused.
  EXPECT_FALSE(unpack_archive(dir / "good.tar.gz", dir / "good", limits).ok()) << "exists";
  fs::remove_all(dir);
}

TEST(UpdaterInstall, SwitchesToTheNewVersionOnlyWhenItReportsTheSignedOne) {
  const auto dir = fresh_folder("install");
  const auto root = dir / "lib" / "quintara";
  fs::create_directories(root / "versions" / "0.1.7");
  write_file(root / "versions" / "0.1.7" / "quintara", "#!/bin/sh\necho 0.1.7\n");
  fs::permissions(root / "versions" / "0.1.7" / "quintara", fs::perms::owner_all);
  // The layout is root/versions/<version>, with root/current a relative symlink to the active
  // version.
  fs::create_directory_symlink("versions/0.1.7", root / "current");

  // installation_root walks from the program's path back to root, and refuses a path outside that
  // layout.
  EXPECT_FALSE(installation_root(dir / "build" / "quintara").ok()) << "a build folder";
  const auto found = installation_root(root / "versions" / "0.1.7" / "quintara");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(found.value(), root);

  // Builds a release whose program prints says when run. The refusals below show the install
  // compares that output with the signed version.
  auto program = [](const std::string& says) {
    auto entry = regular("quintara", "#!/bin/sh\necho " + says + "\n");
    return std::vector<Entry>{entry, folder("webext"), regular("webext/module.so", "elf")};
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
  };
  const Case refused[] = {
      {"reports another version", program("0.1.9")},
      {"reports nothing", {regular("quintara", "#!/bin/sh\nexit 3\n")}},
      {"has no program", {regular("README", "x")}},
  };
  for (const auto& c : refused) {
    make_archive(dir / "p.tar.gz", c.entries);
    const auto result = install_release(root, dir / "p.tar.gz", "0.1.8");
    EXPECT_FALSE(result.ok()) << c.name;
    // After each refusal, current still points at 0.1.7 and versions holds only that entry, so no
    // staging folder survives.
    EXPECT_EQ(fs::read_symlink(root / "current"), "versions/0.1.7") << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "versions"), fs::directory_iterator()), 1)
        << c.name << ": nothing is left beside the installed version";
  }

  // Written by hand rather than through make_archive because the entry needs mode 04755, which
  // sets the set-user-id bit.
  struct archive* out = archive_write_new();
  archive_write_add_filter_gzip(out);
  archive_write_set_format_pax_restricted(out);
  archive_write_open_filename(out, (dir / "good.tar.gz").c_str());
  const std::string script = "#!/bin/sh\necho 0.1.8\n";
  struct archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "quintara");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 04755);  // the set-id bit must not survive
  archive_entry_set_size(entry, static_cast<la_int64_t>(script.size()));
  archive_write_header(out, entry);
  archive_write_data(out, script.data(), script.size());
  archive_entry_free(entry);
  archive_write_close(out);
  archive_write_free(out);

  const auto installed = install_release(root, dir / "good.tar.gz", "0.1.8");
  ASSERT_TRUE(installed.ok()) << installed.error();
  // Success returns the program's path through current, not through versions/0.1.8.
  EXPECT_EQ(installed.value(), root / "current" / "quintara");
  EXPECT_EQ(fs::read_symlink(root / "current"), "versions/0.1.8");
  EXPECT_TRUE(fs::exists(root / "versions" / "0.1.7" / "quintara")) << "the previous version stays";
  EXPECT_EQ(fs::status(root / "versions" / "0.1.8" / "quintara").permissions() & fs::perms::set_uid,
            fs::perms::none);
  // Installing a version that is already present is refused.
  EXPECT_FALSE(install_release(root, dir / "good.tar.gz", "0.1.8").ok()) << "already installed";
  fs::remove_all(dir);
}

// A new program that never answers --version is killed, with what it started, once its time is
// up; the install is refused and the installed version stays current.
TEST(UpdaterInstall, ANewProgramThatNeverAnswersIsKilledAndTheInstallRefused) {
  const auto dir = fresh_folder("install-hang");
  const auto root = dir / "lib" / "quintara";
  fs::create_directories(root / "versions" / "0.1.7");
  fs::create_directory_symlink("versions/0.1.7", root / "current");
  // The program's own child outlives it unless its whole group is killed.
  make_archive(dir / "hang.tar.gz",
               {regular("quintara", "#!/bin/sh\nsleep 6127 &\nexec sleep 6128\n")});
  const auto started = std::chrono::steady_clock::now();
  // The new program gets 300 ms to answer.
  const auto result =
      install_release(root, dir / "hang.tar.gz", "0.1.8", std::chrono::milliseconds(300));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(result.ok());
  // The 20-second bound only shows the wait did not run until the sleeps ended on their own.
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_EQ(fs::read_symlink(root / "current"), "versions/0.1.7");
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "versions"), fs::directory_iterator()), 1);
  // SIGKILL reaches the whole group at once, but each process still has to be scheduled to die:
  // on a busy machine one may outlast the install by a moment, never by seconds.
  const auto left_running = [] {
    std::vector<std::string> left;
    for (const auto& process : fs::directory_iterator("/proc")) {
      const auto command = read_file(process.path() / "cmdline");
      // The sleep arguments 6127 and 6128 serve as markers that identify the script's two
      // processes.
      if (command.find("sleep") != std::string::npos &&
          (command.find("6127") != std::string::npos ||
           command.find("6128") != std::string::npos)) {
        left.push_back(process.path().string());
      }
    }
    return left;
  };
  auto left = left_running();
  // Up to 50 retries, 100 ms apart, allow about 5 seconds.
  for (int tries = 0; !left.empty() && tries < 50; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = left_running();
  }
  EXPECT_TRUE(left.empty()) << "left running: " << (left.empty() ? "" : left.front());
  fs::remove_all(dir);
}

// What an interrupted install left goes at the next start; installed versions, and working
// folders of a copy that still runs, stay.
TEST(UpdaterInstall, LeftoversOfAnInterruptedInstallAreRemovedAtStart) {
  const auto dir = fresh_folder("leftovers");
  const auto versions = dir / "versions";
  // getppid names the process that started this test, which is still running. self names this test
  // process.
  const std::string alive = std::to_string(getppid());
  const std::string self = std::to_string(getpid());
  struct Case {
    std::string name;
    bool stays;
  };
  // Plain version folders stay. .staging- and .old- folders that name process 999999999 or no
  // process id go. An .old- folder goes even when it names this very process, but a .staging-
  // folder naming the running parent stays. A pre-release version with hyphens, such as
  // 1.0.0-rc.1, does not stop its folder from going.
  const Case cases[] = {
      {"0.1.7", true},
      {"0.1.8", true},
      {".staging-0.1.9-999999999-abcdef", false},
      {".staging-0.1.9-abcdef012345", false},
      {".old-0.1.8-" + self + "-abcdef", false},
      {".old-0.1.8-999999999-abcdef", false},
      {".staging-0.1.9-" + alive + "-abcdef", true},
      {".staging-1.0.0-rc.1-999999999-abcdef", false},
  };
  for (const auto& c : cases) {
    fs::create_directories(versions / c.name / "webext");
    write_file(versions / c.name / "quintara", "x");
  }
  // Takes the folder that holds versions, not versions itself.
  remove_install_leftovers(dir);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(versions / c.name), c.stays) << c.name;
  fs::remove_all(dir);
}
