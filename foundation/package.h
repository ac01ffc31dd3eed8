// CPackage: the software package the library runs in: the folders where it
// may keep files, the numbers that name it towards other processes (the
// instance id names the shared clock-offset block) and towards the appliance
// (the package number goes into the login body), the monotonic time, and a
// table of texts per language read from language files.
//
// One package object exists per process: the first library instance creates
// it as a CKestroSDKPackage, every instance counts it, and the last one (or
// unloading the library while the process goes on) deletes it; GetPackage
// names it meanwhile. It is created and deleted on the application's thread;
// other threads only read its instance id, package number and monotonic time,
// which never change. Everything else belongs to the application's thread.
//
// Folders on this platform use "/" where the original used "\\". The
// language files are outside input: their counted lengths are checked against
// the file's size, and their texts never serve as format strings.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "foundation/object_vector.h"

// One language that the package can show: the built-in one (id 9, English,
// no file) or one read from a language file.
struct CLanguageEntry {
  uint32_t id;
  // The first word of the language file, kept as it is.
  uint32_t word;
  std::string name;
  std::string path;
};

class CPackage {
 public:
  static constexpr uint32_t kEnglish = 9;
  static constexpr size_t kInfoTextSize = 128;
  // Translations are at most this many characters; so is the template.
  static constexpr size_t kMaxTranslation = 511;
  // Counted texts of language files are cut to this many bytes.
  static constexpr size_t kMaxFileText = 1023;
  // Larger language files are skipped.
  static constexpr size_t kMaxLanguageFile = 16u << 20;
  // MAC address given when no adapter answers.
  static constexpr uint64_t kTestMacAddress = 0x03020100;

  enum Folder : int32_t { kFolderProgram = 0, kFolderData = 1, kFolderDocuments = 2 };

  struct TextPair {
    const char* key;
    const char* text;
  };

  // What the folders are settled from (step 1 of construction); a folder
  // that was not found is empty.
  struct FolderInputs {
    std::string executable;
    std::string documents;
    std::string program_files;
    std::string common_app_data;
    uint32_t os_major_version = 0;
  };
  using CreateDirectoryFn = std::function<bool(const std::string&)>;

  // Settles the folders from the host's executable path and shell folders;
  // may create the data folder's directories under common application data.
  CPackage();
  virtual ~CPackage();
  CPackage(const CPackage&) = delete;
  CPackage& operator=(const CPackage&) = delete;

  virtual bool IsSdkPackage() = 0;

  uint32_t GetInstanceId() const { return instance_id_; }
  uint32_t GetPackageNumber() const { return package_number_; }
  uint64_t GetMacAddress() const { return mac_address_; }
  // Fills the MAC address from the first network adapter (the test value
  // 0x03020100, with a trace line, when none answers); false only when the
  // socket library does not start in version 1.1.
  bool ReadMacAddress();
  // Microseconds of the monotonic clock.
  static int64_t GetMonotonicTime();

  // A copy of the folder's path (ending with "/"), empty for an unknown index.
  std::string GetFolder(int32_t index) const;

  // Replaces the languages by the built-in one, stores the table as the
  // built-in texts and adds one entry per language file in
  // folder/Languages/*.lang (in name order; a file that cannot be read, is
  // empty, is cut short or repeats a known id is skipped).
  void LoadLanguages(const TextPair* table, uint32_t count, const char* folder);
  // Makes the language current and reads its texts from its file. False for
  // the current language, an unknown id, and a file that does not open (then
  // nothing changes).
  bool SelectLanguage(uint32_t id);
  // For id 9 the table becomes the built-in texts (and the current texts are
  // emptied); for any other id it becomes the current texts. True.
  bool SetLanguageTexts(uint32_t id, const TextPair* table, uint32_t count);
  // Built-in text of key := built-in text of source (empty when absent).
  void CopyBuiltInText(const char* key, const char* source);
  const CLanguageEntry* GetFirstLanguage() { return languages_.GetHead(); }
  const CLanguageEntry* GetNextLanguage() { return languages_.GetNext(); }
  const CLanguageEntry* FindLanguage(uint32_t id) const;
  uint32_t GetCurrentLanguage() const { return current_language_; }

  // The key's text in the current language, else its built-in text, filled
  // with the arguments (printf rules, at most 511 characters); the key itself
  // when no table holds it. The built-in text is the program's own and is the
  // format; a translation from a file only places the arguments that the
  // built-in text formatted, and only when its conversions match the
  // built-in text's one by one (else the built-in text is used).
  std::string Translate(const char* key, ...);
  std::string TranslateV(const char* key, va_list args);

  uint8_t GetFlag() const { return flag_; }
  uint16_t GetNumber16() const { return number16_; }
  uint8_t GetSecondFlag() const { return second_flag_; }
  // Four descriptive texts (0 to 3), empty; nothing sets them.
  const char* GetInfoText(int index) const;

  // The folder algorithm on its own: folders 0, 1 and 2 from the inputs,
  // creating directories through create.
  static std::map<int32_t, std::string> SettleFolders(const FolderInputs& inputs, const CreateDirectoryFn& create);

 private:
  uint8_t flag_ = 0;
  uint16_t number16_ = 0;
  uint32_t package_number_ = 0;
  uint32_t instance_id_ = 0;
  uint64_t mac_address_ = 0;
  char info_texts_[4][kInfoTextSize] = {};
  std::map<int32_t, std::string> folders_;
  CObjectVector<CLanguageEntry> languages_;
  std::map<std::string, std::string> current_texts_;
  std::map<std::string, std::string> built_in_texts_;
  uint32_t current_language_ = kEnglish;
  uint8_t second_flag_ = 0;
};

// The package object of the library.
class CKestroSDKPackage : public CPackage {
 public:
  bool IsSdkPackage() override { return true; }
};

// The process-wide package object, or null while no library instance exists.
CPackage* GetPackage();
void SetPackage(CPackage* package);
// Its instance id; 0 without a package.
uint32_t GetPackageInstanceId();
