/*
 * Runs the package's folder rules, MAC address reading, language tables and global pointer. The
 * folder tests mostly call SettleFolders with invented inputs and a recorder in place of directory
 * creation; two others use real directories or the host's own folders. The language tests share a
 * fixture that writes good and damaged files byte by byte into a temporary directory and loads
 * them before each test, so every test starts with the built-in language current.
 */
#include "foundation/package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/network_adapter.h"
#include "platform/socket_library.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"

namespace {

// IsSdkPackage is pure virtual in CPackage, so the tests need a concrete class; its answer differs
// from that of CKestroSDKPackage.
class TestPackage : public CPackage {
 public:
  bool IsSdkPackage() override { return false; }
};

using Bytes = std::vector<unsigned char>;

// Low byte first, as the package's reader expects: 12 is written as 0C 00 00 00.
void PutU32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutText(Bytes* b, const std::string& s) {
  PutU32(b, static_cast<uint32_t>(s.size()));
  b->insert(b->end(), s.begin(), s.end());
}
// The file layout in order: word, id, counted name, number of texts, then a counted key and a
// counted text for each pair.
Bytes LanguageFile(uint32_t word, uint32_t id, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& texts) {
  Bytes b;
  PutU32(&b, word);
  PutU32(&b, id);
  PutText(&b, name);
  PutU32(&b, static_cast<uint32_t>(texts.size()));
  for (const auto& t : texts) {
    PutText(&b, t.first);
    PutText(&b, t.second);
  }
  return b;
}

// Records the paths and touches no disk. The list is not cleared between calls, so one empty check
// at the end of a test covers all the calls before it.
std::map<int32_t, std::string> Settle(const CPackage::FolderInputs& inputs, std::vector<std::string>* created) {
  return CPackage::SettleFolders(inputs, [created](const std::string& path) {
    created->push_back(path);
    return true;
  });
}

TEST(PackageFolders, ProgramInsideProgramFilesGetsADataFolder) {
  CPackage::FolderInputs in;
  in.executable = "/home/u/.local/bin/Example/Tool/run";
  in.program_files = "/home/u/.local/bin";
  in.common_app_data = "/home/u/.local/share";
  in.documents = "/home/u/Documents";
  in.os_major_version = 6;
  std::vector<std::string> created;
  // The part below program files is "Example/Tool/". It is put behind the common application data
  // folder, and its two components are created parent first.
  auto folders = Settle(in, &created);
  EXPECT_EQ(folders[0], "/home/u/.local/bin/Example/Tool/");
  EXPECT_EQ(folders[1], "/home/u/.local/share/Example/Tool/");
  EXPECT_EQ(folders[2], "/home/u/Documents/");
  EXPECT_EQ(created, (std::vector<std::string>{"/home/u/.local/share/Example", "/home/u/.local/share/Example/Tool"}));
}

TEST(PackageFolders, OutsideProgramFilesNothingMoves) {
  CPackage::FolderInputs in;
  in.executable = "/work/build/app";
  in.program_files = "/home/u/.local/bin";
  in.common_app_data = "/home/u/.local/share";
  in.os_major_version = 6;
  std::vector<std::string> created;
  auto folders = Settle(in, &created);
  EXPECT_EQ(folders[0], "/work/build/");
  EXPECT_EQ(folders[1], "/work/build/");
  EXPECT_EQ(folders[2], "/work/build/");  // no documents folder found
  EXPECT_TRUE(created.empty());
  // A path that only begins with the same characters is not inside.
  in.executable = "/opt/apps-extra/tool/run";
  in.program_files = "/opt/apps";
  // The base "/opt/apps-extra/tool/" does begin with "/opt/apps", but the next character is "-"
  // and not "/", so it is outside.
  folders = Settle(in, &created);
  EXPECT_EQ(folders[1], "/opt/apps-extra/tool/");
  EXPECT_TRUE(created.empty());
  // Nor is one that holds the path further in.
  in.executable = "/srv/opt/apps/tool/run";
  // The comparison is made at position 0, so the match at position 4 does not count.
  folders = Settle(in, &created);
  EXPECT_EQ(folders[1], "/srv/opt/apps/tool/");
  EXPECT_TRUE(created.empty());
}

TEST(PackageFolders, OlderSystemsAndMissingFolders) {
  CPackage::FolderInputs in;
  in.executable = "/p/Tool/run";
  in.program_files = "/p";
  in.common_app_data = "/data";
  in.os_major_version = 5;
  std::vector<std::string> created;
  EXPECT_EQ(Settle(in, &created)[1], "/p/Tool/");  // before major version 6
  in.os_major_version = 6;
  in.common_app_data.clear();
  EXPECT_EQ(Settle(in, &created)[1], "/p/Tool/");  // no common application data
  EXPECT_TRUE(created.empty());
  in.common_app_data = "/data";
  in.executable = "/p/run";  // directly in program files
  // Nothing remains below program files, so there is no component to create and the folder is
  // "/data" with a slash.
  EXPECT_EQ(Settle(in, &created)[1], "/data/");
  EXPECT_TRUE(created.empty());
  in.executable = "run";  // no folder at all
  auto folders = Settle(in, &created);
  EXPECT_EQ(folders[0], "");
}

TEST(PackageFolders, CreatesDirectoriesOnlyUnderCommonAppData) {
  TempDir dir;
  // mkdir makes one level at a time, so the root must exist before Vendor and then App can be made
  // in it.
  ASSERT_TRUE(dir.MakeDir("share"));
  CPackage::FolderInputs in;
  in.executable = "/programs/Vendor/App/run";
  in.program_files = "/programs";
  in.common_app_data = dir.path() + "/share";
  in.os_major_version = 6;
  auto folders = CPackage::SettleFolders(
      in, [](const std::string& p) { return access(p.c_str(), F_OK) != 0 && mkdir(p.c_str(), 0700) == 0; });
  EXPECT_EQ(folders[1], dir.path() + "/share/Vendor/App/");
  EXPECT_EQ(access((dir.path() + "/share/Vendor/App").c_str(), F_OK), 0);
  // Again: existing directories are passed over.
  folders = CPackage::SettleFolders(in, [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; });
  // Both mkdir calls report false this time, and the folders come out the same because
  // SettleFolders does not look at the answer.
  EXPECT_EQ(folders[1], dir.path() + "/share/Vendor/App/");
}

TEST(Package, TheHostProgramsFolders) {
  TempDir home;
  ASSERT_TRUE(home.MakeDir("Documents"));
  // The environment has to be set before the package is constructed, since the folders are settled
  // there and not looked up again.
  ScopedEnv h("HOME", home.path().c_str());
  ScopedEnv d("XDG_DOCUMENTS_DIR", nullptr);
  ScopedEnv x("XDG_DATA_HOME", nullptr);
  TestPackage package;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(n, 0);
  // readlink writes no closing zero, so the string is built from the returned length.
  std::string path(exe, static_cast<size_t>(n));
  std::string base = path.substr(0, path.rfind('/') + 1);
  EXPECT_EQ(package.GetFolder(0), base);
  EXPECT_EQ(package.GetFolder(1), base);  // the tests are not under program files
  EXPECT_EQ(package.GetFolder(2), home.path() + "/Documents/");
  EXPECT_EQ(package.GetFolder(3), "");
  EXPECT_EQ(package.GetInstanceId(), 0u);
  EXPECT_EQ(package.GetPackageNumber(), 0u);
  EXPECT_EQ(package.GetMacAddress(), 0u);
  EXPECT_EQ(package.GetCurrentLanguage(), 9u);
  EXPECT_STREQ(package.GetInfoText(0), "");
  EXPECT_FALSE(package.IsSdkPackage());
  CKestroSDKPackage sdk_package;
  EXPECT_TRUE(sdk_package.IsSdkPackage());
  int64_t a = CPackage::GetMonotonicTime();
  int64_t b = CPackage::GetMonotonicTime();
  EXPECT_GT(a, 0);
  EXPECT_GE(b, a);
}

TEST(Package, ReadMacAddress) {
  TestPackage package;
  {
    TraceCapture trace;
    EXPECT_TRUE(package.ReadMacAddress());
    EXPECT_NE(package.GetMacAddress(), 0u);
    platform::SetAdapterQueryFails(true);
    // Drops whatever the first call traced, so that the comparison below sees the second call
    // alone.
    trace.Clear();
    EXPECT_TRUE(package.ReadMacAddress());
    // Set back at once, so that later tests find an adapter query that answers.
    platform::SetAdapterQueryFails(false);
    EXPECT_EQ(package.GetMacAddress(), 0x03020100u);
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"Error: unable to get the MAC address (using test format).\r\n"});
  }
  platform::SetSocketLibraryBehaviour(true, 0);
  EXPECT_FALSE(package.ReadMacAddress());
  // The test address from the call before is gone, because the field is zeroed before the library
  // is started.
  EXPECT_EQ(package.GetMacAddress(), 0u);
  platform::SetSocketLibraryBehaviour(false, 0x0202);
  // A start that grants another version than 1.1 counts as a failure too.
  EXPECT_FALSE(package.ReadMacAddress());
  platform::SetSocketLibraryBehaviour(false, 0);
}

class PackageLanguages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.MakeDir("Languages"));
    ASSERT_TRUE(dir.Write("Languages/fr.lang", LanguageFile(77, 12, "Francais",
                                                            {{"hello", "Bonjour %s, %d fois"},
                                                             {"plain", "simple"},
                                                             {"empty", ""},
                                                             {"attack", "%s%s%s%s%n"},
                                                             {"swap", "%d then %s"},
                                                             {"percent", "100%% %s"},
                                                             {"orphan", "sans %s"}})));
    ASSERT_TRUE(dir.Write("Languages/de.lang", LanguageFile(1, 7, "Deutsch", {{"hello", "Hallo %s (%d)"}})));
    // The name sorts behind fr.lang, so the French file keeps id 12 and this one is passed over.
    ASSERT_TRUE(dir.Write("Languages/zz_dup.lang", LanguageFile(2, 12, "Again", {})));  // a known id
    ASSERT_TRUE(dir.Write("Languages/empty.lang", {}));                                 // empty
    Bytes cut = LanguageFile(3, 30, "Cut", {});
    // Twelve bytes are the word, the id and the name's count. That count says 3, and no byte
    // follows it.
    cut.resize(12);  // the name's count passes the end of the file
    ASSERT_TRUE(dir.Write("Languages/cut.lang", cut));
    Bytes lying = LanguageFile(4, 40, "Lying", {{"hello", "Hi %s %d"}});
    // The offset skips word and id (8), the name's count (4), "Lying" (5) and the number of texts
    // (4). Bytes 21 to 24 are therefore the first key's count, which becomes 0xFFFFFFFF.
    for (int i = 0; i < 4; ++i) lying[8 + 4 + 5 + 4 + i] = 0xFF;  // the first key's length passes the end
    ASSERT_TRUE(dir.Write("Languages/lying.lang", lying));
    // Its content is well formed, so the ending of its name is all that keeps it out of the list.
    ASSERT_TRUE(dir.Write("Languages/notes.txt", LanguageFile(5, 50, "Not a language file", {})));
    package.LoadLanguages(kTable, sizeof(kTable) / sizeof(kTable[0]), dir.path().c_str());
  }
  static constexpr CPackage::TextPair kTable[] = {{"hello", "Hello %s, %d times"}, {"plain", "plain"},
                                                  {"empty", "built-in empty"},     {"attack", "Safe %d"},
                                                  {"swap", "%s then %d"},          {"percent", "100%% %s"}};
  TempDir dir;
  TestPackage package;
};
// Before C++17 a static constexpr array that is passed by address also needs this definition
// outside the class.
constexpr CPackage::TextPair PackageLanguages::kTable[];

TEST_F(PackageLanguages, LoadsOneEntryPerReadableFile) {
  std::vector<std::pair<uint32_t, std::string>> entries;
  for (const CLanguageEntry* e = package.GetFirstLanguage(); e; e = package.GetNextLanguage())
    entries.push_back({e->id, e->name});
  // Name order: cut (cut short), de, empty, fr, lying, zz_dup (a known id).
  EXPECT_EQ(entries, (std::vector<std::pair<uint32_t, std::string>>{
                         {9, "English"}, {7, "Deutsch"}, {12, "Francais"}, {40, "Lying"}}));
  ASSERT_NE(package.FindLanguage(12), nullptr);
  EXPECT_EQ(package.FindLanguage(12)->word, 77u);
  EXPECT_EQ(package.FindLanguage(12)->path, dir.path() + "/Languages/fr.lang");
  // The id could be read from the cut file, but an entry is added only after the name was read as
  // well.
  EXPECT_EQ(package.FindLanguage(30), nullptr);
}

TEST_F(PackageLanguages, TranslateUsesTheBuiltInTextAsTheFormat) {
  EXPECT_EQ(package.Translate("hello", "World", 3), "Hello World, 3 times");
  EXPECT_EQ(package.Translate("100%s %n unknown", 1), "100%s %n unknown");  // no table: the key itself
  ASSERT_TRUE(package.SelectLanguage(12));
  EXPECT_EQ(package.GetCurrentLanguage(), 12u);
  EXPECT_EQ(package.Translate("hello", "World", 3), "Bonjour World, 3 fois");
  EXPECT_EQ(package.Translate("plain"), "simple");
  EXPECT_EQ(package.Translate("empty"), "built-in empty");  // empty texts are not stored
  // "%%" is no conversion, so both texts have the single kind s and match; Place then writes one
  // "%".
  EXPECT_EQ(package.Translate("percent", "x"), "100% x");
  // A translation whose conversions differ from the built-in text's never
  // reads arguments that were not given: the built-in text is used.
  EXPECT_EQ(package.Translate("attack", 5), "Safe 5");
  // The kinds are s, i in the built-in text and i, s in the translation. Placing arguments in
  // another order is not supported, so the built-in text is shown.
  EXPECT_EQ(package.Translate("swap", "a", 1), "a then 1");
  // Without a built-in text the translation is shown as it is.
  EXPECT_EQ(package.Translate("orphan"), "sans %s");
  EXPECT_FALSE(package.SelectLanguage(12));  // already current
  EXPECT_EQ(package.Translate("plain"), "simple");
  ASSERT_TRUE(package.SelectLanguage(40));  // the file lies about a length: reading stops there
  // The selection succeeds with an empty table, so the built-in text answers for the key.
  EXPECT_EQ(package.Translate("hello", "W", 1), "Hello W, 1 times");
  ASSERT_TRUE(package.SelectLanguage(9));  // back to the built-in texts
  // The built-in language has no path, so an empty table replaces the current texts.
  EXPECT_EQ(package.Translate("plain"), "plain");
}

TEST_F(PackageLanguages, SelectingALanguageWhoseFileIsGoneChangesNothing) {
  ASSERT_TRUE(package.SelectLanguage(7));
  EXPECT_EQ(package.Translate("hello", "W", 2), "Hallo W (2)");
  // The entry was listed during SetUp and stays listed; SelectLanguage opens the file again and
  // fails before it swaps any texts.
  ASSERT_EQ(unlink((dir.path() + "/Languages/fr.lang").c_str()), 0);
  EXPECT_FALSE(package.SelectLanguage(12));
  EXPECT_EQ(package.GetCurrentLanguage(), 7u);
  EXPECT_EQ(package.Translate("hello", "W", 2), "Hallo W (2)");
  EXPECT_NE(access((dir.path() + "/Languages/fr.lang").c_str(), F_OK), 0);  // and creates no file
  // This one fails earlier, since no entry has the id.
  EXPECT_FALSE(package.SelectLanguage(99));
}

TEST_F(PackageLanguages, TextTablesAndLimits) {
  const CPackage::TextPair mine[] = {{"plain", "mine"}};
  // No language 5 was loaded: SetLanguageTexts takes any id without looking for an entry.
  EXPECT_TRUE(package.SetLanguageTexts(5, mine, 1));
  EXPECT_EQ(package.GetCurrentLanguage(), 5u);
  EXPECT_EQ(package.Translate("plain"), "mine");
  const CPackage::TextPair english[] = {{"hello", "Hi %s"}};
  EXPECT_TRUE(package.SetLanguageTexts(9, english, 1));
  // The table for id 9 replaces all built-in texts and empties the current ones, so what comes
  // back is the key.
  EXPECT_EQ(package.Translate("plain"), "plain");  // no longer in any table
  EXPECT_EQ(package.Translate("hello", "x"), "Hi x");
  package.CopyBuiltInText("greeting", "hello");
  EXPECT_EQ(package.Translate("greeting", "y"), "Hi y");
  package.CopyBuiltInText("nothing", "absent");
  // Copying from an absent source stored an empty text, which differs from having no entry: the
  // key is not returned.
  EXPECT_EQ(package.Translate("nothing"), "");
  std::string long_text(600, 'z');
  const CPackage::TextPair big[] = {{"long", long_text.c_str()}};
  package.SetLanguageTexts(9, big, 1);
  // The 600 characters are cut to 511 before they are used as the format.
  EXPECT_EQ(package.Translate("long"), std::string(511, 'z'));
}

TEST(PackageProcess, AccessorFollowsSetPackage) {
  // Holds as long as no earlier test in the process leaves a package set.
  EXPECT_EQ(GetPackage(), nullptr);
  EXPECT_EQ(GetPackageInstanceId(), 0u);
  CKestroSDKPackage package;
  SetPackage(&package);
  EXPECT_EQ(GetPackage(), &package);
  // A new package has instance id 0, the same answer as without any package.
  EXPECT_EQ(GetPackageInstanceId(), 0u);
  // The package lives on the stack and SetPackage does not own it, so the pointer is cleared
  // before the object ends.
  SetPackage(nullptr);
}

}  // namespace
