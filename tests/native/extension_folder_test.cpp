/*
 * Tests trusted_extension_folder and executable_folder. trusted_extension_folder accepts the
 * webext folder beside a program folder only when its permission bits, owner and entry kinds pass
 * its checks. executable_folder finds the running program's folder. The fixture builds one layout:
 * a 0755 program folder, a 0755 webext folder and a 0644 module. The refusal test rebuilds it for
 * each case, so every case spoils a fresh copy. Each refusal must start with a fixed prefix and
 * contain the reason text its case names.
 */
#include "extension_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace quintara {
namespace {

namespace fs = std::filesystem;

// A program folder with a webext folder holding one module, as the build and install make it.
class ExtensionFolderTest : public ::testing::Test {
 protected:
  // The explicit chmod calls fix the modes, so the umask of whoever runs the tests cannot leave a
  // folder group- or world-writable and cause a refusal in the accepting test.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quintara-webext-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "webext");
    std::ofstream(root_ / "webext" / "quintara-webext.so") << "module";
    ::chmod(root_.c_str(), 0755);
    ::chmod((root_ / "webext").c_str(), 0755);
    ::chmod((root_ / "webext" / "quintara-webext.so").c_str(), 0644);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(ExtensionFolderTest, AcceptsTheFolderBesideTheProgramWhenOnlyItsOwnerCanChangeIt) {
  const auto folder = trusted_extension_folder(root_);
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(folder.value(), root_ / "webext");
}

TEST_F(ExtensionFolderTest, RefusesAFolderThatOthersCouldChangeOrThatIsNotWhatItSeems) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* reason;
  };
  // Each case changes one thing. It removes the folder, opens write bits to all at one of three
  // levels, adds a symlink or a subfolder inside, or replaces the folder with a link.
  const std::vector<Case> cases = {
      {"missing", [](const fs::path& r) { fs::remove_all(r / "webext"); }, "não foi possível ler"},
      {"folder writable by all", [](const fs::path& r) { ::chmod((r / "webext").c_str(), 0777); },
       "pode ser alterado por outros usuários"},
      {"module writable by all",
       [](const fs::path& r) { ::chmod((r / "webext" / "quintara-webext.so").c_str(), 0666); },
       "pode ser alterado por outros usuários"},
      {"program folder writable by all", [](const fs::path& r) { ::chmod(r.c_str(), 0777); },
       "pode ser alterado por outros usuários"},
      {"module is a link",
       [](const fs::path& r) { fs::create_symlink("/etc/hostname", r / "webext" / "other.so"); },
       "não é um arquivo comum"},
      {"folder is a link",
       [](const fs::path& r) {
         // The real folder is moved aside and a link to it takes its place. The contents stay as
         // before, so only the link itself can cause the refusal.
         fs::rename(r / "webext", r / "real");
         fs::create_directory_symlink(r / "real", r / "webext");
       },
       "não é uma pasta"},
      {"a folder inside", [](const fs::path& r) { fs::create_directory(r / "webext" / "more"); },
       "não é um arquivo comum"},
  };
  for (const auto& c : cases) {
    // Calling SetUp again removes and rebuilds the root, which undoes the previous case's change
    // before this one is applied.
    SetUp();
    c.spoil(root_);
    const auto folder = trusted_extension_folder(root_);
    ASSERT_FALSE(folder.ok()) << c.name;
    // rfind starting at position 0 looks only at the start of the text, so it returns 0 exactly
    // when the error begins with the prefix.
    EXPECT_EQ(folder.error().rfind("o armazenamento da página não foi carregado: ", 0), 0u)
        << c.name;
    EXPECT_NE(folder.error().find(c.reason), std::string::npos) << c.name << ": " << folder.error();
  }
}

TEST_F(ExtensionFolderTest, RefusesAModuleOfAnotherUser) {
  // Giving a file to another user needs effective uid 0, so without it the case is skipped, not
  // failed.
  if (::geteuid() != 0) GTEST_SKIP() << "only the system can give a file to another user";
  ASSERT_EQ(::chown((root_ / "webext" / "quintara-webext.so").c_str(), 65534, 65534), 0);
  const auto folder = trusted_extension_folder(root_);
  ASSERT_FALSE(folder.ok());
  EXPECT_NE(folder.error().find("pertence a outro usuário"), std::string::npos);
}

TEST(ExecutableFolder, IsTheRunningProgramsFolderAndFailsRatherThanGuess) {
  const auto here = executable_folder();
  ASSERT_TRUE(here.ok());
  EXPECT_TRUE(fs::exists(here.value()));
  EXPECT_TRUE(here.value().is_absolute());
  // Given a path that does not exist, the lookup must fail with a fixed message instead of
  // producing a folder.
  const auto unknown = executable_folder("/nonexistent/quintara-self");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "não foi possível localizar a pasta do programa");
}

}  // namespace
}  // namespace quintara
