/*
 * Checks the folder lookup, directory creation and file reading against real temporary
 * directories. The environment variables are replaced per scope, so one test can go through the
 * default folders, the overrides and the failures in turn.
 */
#include "platform/host_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

using platform::ShellFolder;

TEST(HostFolders, ExecutablePath) {
  std::string path;
  ASSERT_TRUE(platform::GetExecutablePath(&path));
  EXPECT_EQ(path[0], '/');
  EXPECT_EQ(access(path.c_str(), X_OK), 0);
}

TEST(HostFolders, ShellFoldersFollowTheEnvironment) {
  TempDir home;
  ASSERT_TRUE(home.MakeDir("Documents"));
  ASSERT_TRUE(home.MakeDir(".local"));
  ASSERT_TRUE(home.MakeDir(".local/bin"));
  ASSERT_TRUE(home.MakeDir(".local/share"));
  ASSERT_TRUE(home.MakeDir("docs"));
  ASSERT_TRUE(home.MakeDir("data"));
  // The trailing slash is deliberate: the expected paths below hold a single separator, which
  // requires that it be stripped from HOME.
  ScopedEnv h("HOME", (home.path() + "/").c_str());
  ScopedEnv d("XDG_DOCUMENTS_DIR", nullptr);
  ScopedEnv x("XDG_DATA_HOME", nullptr);
  std::string path;
  ASSERT_TRUE(platform::GetShellFolder(ShellFolder::kDocuments, &path));
  EXPECT_EQ(path, home.path() + "/Documents");
  ASSERT_TRUE(platform::GetShellFolder(ShellFolder::kProgramFiles, &path));
  EXPECT_EQ(path, home.path() + "/.local/bin");
  ASSERT_TRUE(platform::GetShellFolder(ShellFolder::kCommonAppData, &path));
  EXPECT_EQ(path, home.path() + "/.local/share");
  {
    // Two trailing slashes show that all of them are removed, not just one. The folder docs
    // differs from the default Documents, so the result proves that the variable took precedence.
    ScopedEnv d2("XDG_DOCUMENTS_DIR", (home.path() + "/docs//").c_str());
    ScopedEnv x2("XDG_DATA_HOME", (home.path() + "/data").c_str());
    ASSERT_TRUE(platform::GetShellFolder(ShellFolder::kDocuments, &path));
    EXPECT_EQ(path, home.path() + "/docs");
    ASSERT_TRUE(platform::GetShellFolder(ShellFolder::kCommonAppData, &path));
    EXPECT_EQ(path, home.path() + "/data");
  }
  {
    // Relative paths are ignored; a folder that does not exist is not found.
    ScopedEnv d2("XDG_DOCUMENTS_DIR", "docs");
    // This path is absolute, so it is taken as the candidate even though .local/share exists under
    // HOME; the lookup must fail rather than fall back.
    ScopedEnv x2("XDG_DATA_HOME", (home.path() + "/missing").c_str());
    ASSERT_TRUE(platform::GetShellFolder(ShellFolder::kDocuments, &path));
    EXPECT_EQ(path, home.path() + "/Documents");
    // A marker value shows that a failed lookup leaves the caller's string alone.
    path = "unchanged";
    EXPECT_FALSE(platform::GetShellFolder(ShellFolder::kCommonAppData, &path));
    EXPECT_EQ(path, "unchanged");
  }
  // Program files have no variable of their own, so without HOME there is nothing to build a path
  // from.
  ScopedEnv no_home("HOME", nullptr);
  EXPECT_FALSE(platform::GetShellFolder(ShellFolder::kProgramFiles, &path));
}

TEST(HostFolders, CreateDirectory) {
  TempDir dir;
  EXPECT_TRUE(platform::CreateDirectory(dir.path() + "/a"));
  EXPECT_FALSE(platform::CreateDirectory(dir.path() + "/a"));    // exists already
  EXPECT_FALSE(platform::CreateDirectory(dir.path() + "/x/y"));  // no parent
  EXPECT_FALSE(platform::CreateDirectory(""));
}

TEST(Files, ReadWholeFileAndList) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("a.lang", {1, 2, 3}));
  ASSERT_TRUE(dir.Write("b.lang", {}));
  ASSERT_TRUE(dir.Write("c.txt", {4}));
  // The folder's name matches the suffix, so only the file type can keep it out of the list.
  ASSERT_TRUE(dir.MakeDir("d.lang"));
  std::vector<std::string> names;
  ASSERT_TRUE(platform::ListFiles(dir.path(), ".lang", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"a.lang", "b.lang"}));  // no folders
  EXPECT_FALSE(platform::ListFiles(dir.path() + "/none", ".lang", &names));
  std::vector<uint8_t> bytes;
  // A limit equal to the file's size is still allowed; the next read lowers it to 2 for the same
  // three bytes and is refused.
  EXPECT_EQ(platform::ReadWholeFile(dir.path() + "/a.lang", 3, &bytes), platform::FileRead::kOk);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(platform::ReadWholeFile(dir.path() + "/a.lang", 2, &bytes), platform::FileRead::kTooLarge);
  EXPECT_TRUE(bytes.empty());
  // An empty file is a success. Its bytes look the same as after a refusal, so callers must go by
  // the result.
  EXPECT_EQ(platform::ReadWholeFile(dir.path() + "/b.lang", 10, &bytes), platform::FileRead::kOk);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(platform::ReadWholeFile(dir.path() + "/none", 10, &bytes), platform::FileRead::kCannotOpen);
  // Linux lets a folder be opened for reading, so this result comes from the file type check after
  // the open.
  EXPECT_EQ(platform::ReadWholeFile(dir.path() + "/d.lang", 10, &bytes), platform::FileRead::kCannotOpen);
}

}  // namespace
