/*
 * Tests the functions that locate and prepare a per-application data folder. local_data_folder
 * resolves it from an injected environment lookup, and create_web_view_folder and
 * open_web_view_folder make a WebView2 subfolder under it. can_write_in checks writability, and
 * data_folder_problem turns a failure into display text. Environment values come from a map-backed
 * reader, so no real variables are read. The folder tests work under a per-process temporary root
 * that they clear before and after.
 */
#include "data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace quintara {
namespace {

// Builds an EnvironmentReader from a fixed map. The lambda copies the map so it outlives this
// call, and a name missing from the map reads as unset (nullopt), not as an empty string.
EnvironmentReader environment(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(DataFolder, FollowsXdgDataHomeThenTheHomeDefault) {
  EXPECT_EQ(
      local_data_folder("app.id", environment({{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}})).value(),
      "/d/app.id");
  EXPECT_EQ(local_data_folder("app.id", environment({{"HOME", "/h"}})).value(),
            "/h/.local/share/app.id");
  // A relative XDG_DATA_HOME such as "rel" is passed over and the HOME default is used, so only an
  // absolute value is taken.
  EXPECT_EQ(
      local_data_folder("app.id", environment({{"XDG_DATA_HOME", "rel"}, {"HOME", "/h"}})).value(),
      "/h/.local/share/app.id");
  // With neither variable set there is no base to build on, so the call fails rather than
  // returning a guessed path.
  EXPECT_FALSE(local_data_folder("app.id", environment({})).ok());
}

TEST(DataFolder, CreatesWebView2WithParentsAndReportsAFailure) {
  // The process id in the name keeps two runs of the test binary from sharing a folder.
  const auto root = std::filesystem::temp_directory_path() /
                    ("quintara-folder-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  // Both missing levels, a and b, must be made along with WebView2 itself.
  const auto created = create_web_view_folder(root / "a" / "b");
  ASSERT_TRUE(created.ok()) << created.error();
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "WebView2"));
  // A second call on a folder that already exists still succeeds.
  EXPECT_TRUE(create_web_view_folder(root / "a" / "b").ok());  // already there

  // A regular file where a parent folder should be fails even for root.
  std::ofstream(root / "file") << "x";
  const auto failed = create_web_view_folder(root / "file" / "app");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find("WebView2"), std::string::npos);
  std::filesystem::remove_all(root);
}

TEST(DataFolder, OpensAWritableFolderForWritingAndNamesAnUnusableOne) {
  const auto root =
      std::filesystem::temp_directory_path() / ("quintara-open-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  // The second argument is a storage path relative to the folder. This test checks only the folder
  // path, its read_only flag and its writability.
  const auto opened = open_web_view_folder(root / "app", "storage/db.sqlite");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened.value().path, root / "app" / "WebView2");
  EXPECT_FALSE(opened.value().read_only);
  EXPECT_TRUE(can_write_in(opened.value().path));
  // The probe leaves nothing behind.
  EXPECT_TRUE(std::filesystem::is_empty(opened.value().path));

  std::ofstream(root / "file") << "x";
  const auto failed = open_web_view_folder(root / "file", "storage/db.sqlite");
  ASSERT_FALSE(failed.ok());
  // The failure text is exactly the WebView2 path that could not be made, which
  // data_folder_problem then places inside its detail.
  EXPECT_EQ(failed.error(), (root / "file" / "WebView2").string());
  EXPECT_FALSE(can_write_in(root / "file"));

  const auto text = data_folder_problem(failed.error());
  EXPECT_NE(text.detail.find(failed.error()), std::string::npos);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quintara
