/*
 * Checks reading and writing of files on real files in a temporary directory, with the ANSI code
 * page fixed for each test. Whole-file calls are compared by text, result entries, flags and
 * encoding, and streams by what the cursor sees while they run. Python and xmllint act as
 * independent judges, so a mistake made alike in reading and writing still shows. The tests
 * therefore need python3 and xmllint on the machine.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/xml_document.h"
#include "foundation/xml_document_test_peer.h"
#include "support/ansi_code_page.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

// A file that cannot be opened gives an empty string, which the callers' comparisons then report.
std::string ReadBytes(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// A failed assertion leaves this helper only; the calling test goes on.
void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// "grüße € <>" in the ANSI code page, 1252 in the tests that use it.
const std::string kAnsi =
    "<t>gr\xFC\xDF"
    "e \x80 &lt;&gt;</t>\r\n";

// Writes the same text once for each mark or declared encoding, has Python decode the bytes, then
// reads the file back through ReadTextFile and through LoadFile.
TEST(XmlFile, EveryMarkAndDeclaredEncodingReadsBack) {
  ScopedAnsiCodePage western(1252);
  TempDir dir;
  struct Case {
    uint32_t flags;
    const char* declared;
    const char* python;  // how Python's codecs read the file
  } cases[] = {{0, nullptr, "utf-8"},
               {CXmlDocument::kFlagUtf8Bom, nullptr, "utf-8-sig"},
               {CXmlDocument::kFlagUtf16Le, nullptr, "utf-16"},
               {CXmlDocument::kFlagUtf16Be, nullptr, "utf-16"},
               {0, "ISO-8859-15", "iso8859_15"},
               {0, "windows-1252", "cp1252"},
               {0, "UTF-8", "utf-8"}};
  for (const Case& c : cases) {
    std::string text = kAnsi;
    if (c.declared) text = std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?>\r\n" + kAnsi;
    std::string path = dir.path() + "/f.xml";
    uint32_t flags = c.flags;
    std::string result;
    ASSERT_TRUE(CXmlDocument::WriteTextFile(path.c_str(), text, &result, &flags)) << result;
    // The bytes, decoded by Python, are the same characters.
    std::string script =
        "import sys\nprint(open(sys.argv[1], 'rb').read().decode(sys.argv[2]).encode('cp1252').hex())\n";
    // The script goes in on standard input, which is what the "-" asks for; path and codec name
    // are its arguments.
    CommandResult r = RunCommand("python3 - " + path + " " + c.python, script);
    ASSERT_EQ(r.status, 0) << c.python;
    std::string hex;
    // unsigned char keeps 0xFC at two digits. A signed char would be widened to a negative int and
    // print as fffffffc.
    for (unsigned char ch : text) {
      char b[3];
      snprintf(b, sizeof(b), "%02x", ch);
      hex += b;
    }
    EXPECT_EQ(r.output.substr(0, r.output.find('\n')), hex) << c.python;
    std::string back, read_result, encoding;
    uint32_t read_flags = 0;
    ASSERT_TRUE(CXmlDocument::ReadTextFile(path.c_str(), &back, &read_result, &read_flags, &encoding)) << read_result;
    EXPECT_EQ(back, text) << c.python << " " << read_result;
    // read_flags started at 0, so equality also proves that the mode bits do not leak out.
    EXPECT_EQ(read_flags, c.flags);
    CXmlDocument doc;
    doc.SetDocumentFlags(c.flags);
    EXPECT_TRUE(doc.LoadFile(path.c_str()));
    EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), text);
    // Saves over the file just loaded. The read that follows shows that a round trip through the
    // document loses nothing.
    EXPECT_TRUE(doc.SaveFile(path.c_str()));
    EXPECT_TRUE(CXmlDocument::ReadTextFile(path.c_str(), &back));
    EXPECT_EQ(back, text);
  }
  // The last case has no mark, so the file must start with the declaration itself.
  EXPECT_EQ(ReadBytes(dir.path() + "/f.xml").substr(0, 5), "<?xml");
  // A byte file that declares UTF-16 gets 16-bit units, whole.
  std::string path = dir.path() + "/u.xml";
  ASSERT_TRUE(CXmlDocument::WriteTextFile(path.c_str(), "<?xml version='1.0' encoding='UTF-16'?><a/>"));
  // The text has 43 characters of two bytes each and gets no mark, since a declaration alone does
  // not ask for one.
  EXPECT_EQ(ReadBytes(path).size(), 86u);
}

// The result string fixes which steps ran and in which order. Byte strings that contain zeros
// carry an explicit length, as a plain literal would end at the first zero. In "x \xE9 y" the byte
// E9 would need continuation bytes to be UTF-8, so the text stays ANSI and the encoding empty.
TEST(XmlFile, Detection) {
  ScopedAnsiCodePage western(1252);
  TempDir dir;
  std::string path = dir.path() + "/d.xml";
  struct Case {
    std::string bytes;
    const char* text;
    const char* result;
    const char* encoding;
  } cases[] = {
      {"\xEF\xBB\xBF<a/>", "<a/>", "<bom/><read encoding=\"UTF-8\" length=\"4\"/><converted_to length=\"4\"/>",
       "UTF-8"},
      {std::string("\xFF\xFE<\0a\0/\0>\0", 10), "<a/>",
       "<bom/><read encoding=\"UTF-16LE\" length=\"4\"/><converted_to length=\"4\"/>", "UTF-16LE"},
      {std::string("\xFE\xFF\0<\0a\0\0\0/\0>", 12), "<a/>",
       "<bom/><read encoding=\"UTF-16BE\" length=\"5\"/><nulls_removed count=\"1\"/><endian_swap/><converted_to length=\"4\"/>",
       "UTF-16BE"},
      {"<a>\xC3\xA9</a>", "<a>\xE9</a>", "<read encoding=\"UTF-8\" length=\"9\"/><converted_to length=\"8\"/>",
       "UTF-8"},
      {"x \xC3\xA9", "x \xE9", "<read length=\"4\"/><utf8_detection/><converted_to length=\"3\"/>", "UTF-8"},
      {"x \xE9 y", "x \xE9 y", "<read length=\"5\"/>", ""},
      {std::string("a\0b", 3), "ab", "<read length=\"3\"/><nulls_removed count=\"1\"/><utf8_detection/>", "UTF-8"},
  };
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    std::string text, result, encoding;
    ASSERT_TRUE(CXmlDocument::ReadTextFile(path.c_str(), &text, &result, nullptr, &encoding));
    EXPECT_EQ(text, c.text) << c.result;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(encoding, c.encoding);
  }
  // On a UTF-8 ANSI page UTF-8 files are taken as they are.
  {
    // Replaces the outer code page until the end of this block. No converted_to entry may appear
    // here.
    ScopedAnsiCodePage utf8(65001);
    const Case utf8_cases[] = {
        {"<a>\xC3\xA9\xE2\x98\x85</a>", "<a>\xC3\xA9\xE2\x98\x85</a>", "<read encoding=\"UTF-8\" length=\"12\"/>",
         "UTF-8"},
        {"x \xE9 y", "x \xE9 y", "<read length=\"5\"/>", ""},
    };
    for (const Case& c : utf8_cases) {
      WriteBytes(path, c.bytes);
      std::string text, result, encoding;
      ASSERT_TRUE(CXmlDocument::ReadTextFile(path.c_str(), &text, &result, nullptr, &encoding));
      EXPECT_EQ(text, c.text) << c.result;
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(encoding, c.encoding);
    }
  }
  std::string text, result;
  EXPECT_FALSE(CXmlDocument::ReadTextFile((dir.path() + "/missing.xml").c_str(), &text, &result));
  // The entry carries the system's own text and number for a missing file, 2 on Linux.
  EXPECT_EQ(result, "<file_error msg=\"No such file or directory\" n=\"2\"/>");
  EXPECT_EQ(CXmlDocument::GetResultText(result), "No such file or directory");
  CXmlDocument doc;
  EXPECT_FALSE(doc.OpenFile((dir.path() + "/missing.xml").c_str(), CXmlDocument::kFlagReadFile));
  EXPECT_NE(doc.GetResult().find("file_error"), std::string::npos);
}

TEST(XmlFile, StreamedReading) {
  ScopedAnsiCodePage western(1252);
  TempDir dir;
  std::string path = dir.path() + "/s.xml";
  // Long enough for many windows; UTF-8 with three-byte characters that
  // chunk ends cut.
  std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<log>\r\n";
  // An item takes at least 49 bytes, so the file passes 147,000 bytes against a first chunk of
  // 16,384.
  const int kItems = 3000;
  for (int i = 0; i < kItems; ++i)
    file += "<item n=\"" + std::to_string(i) + "\"><v>\xE2\x82\xAC" + std::to_string(i * 7) +
            "</v><skip><x/></skip></item>\r\n";
  file += "<end/></log>\r\n";
  WriteBytes(path, file);

  CXmlDocument doc;
  ASSERT_TRUE(doc.OpenFile(path.c_str(), CXmlDocument::kFlagReadFile));
  EXPECT_EQ(doc.ParseText("<x/>"), false);  // refused while streaming
  ASSERT_TRUE(doc.FindElement("log"));
  ASSERT_TRUE(doc.EnterElement());
  int count = 0;
  while (doc.FindElement("item")) {
    ASSERT_EQ(doc.GetAttribute("n"), std::to_string(count));
    // Even items are entered and left again, odd ones are passed over unopened. Both ways have to
    // bring the next find to the following item.
    if (count % 2 == 0) {
      ASSERT_TRUE(doc.EnterElement());
      ASSERT_TRUE(doc.FindElement("v"));
      EXPECT_EQ(doc.GetText(), "\x80" + std::to_string(count * 7));
      // The first item has no number in its path. For count 1 the number would be [2], as numbers
      // start at 1.
      EXPECT_EQ(doc.GetElementPath(), count ? "/log/item[" + std::to_string(count + 1) + "]/v" : "/log/item/v");
      ASSERT_TRUE(doc.LeaveElement());
      EXPECT_EQ(doc.GetName(), "item");
    }
    ++count;
  }
  EXPECT_EQ(count, kItems);
  EXPECT_FALSE(doc.FindElement("end"));  // the last find passed it: nothing passed comes back
  EXPECT_TRUE(doc.LeaveElement());
  EXPECT_TRUE(doc.CloseFile());
  // No chunk end may have split a euro sign without the reader noticing it.
  EXPECT_EQ(doc.GetResult().find("truncation_error"), std::string::npos);
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), "");

  // Anywhere paths and markup.
  ASSERT_TRUE(doc.OpenFile(path.c_str(), CXmlDocument::kFlagReadFile));
  ASSERT_TRUE(doc.FindElement("//item[@n='2999']"));
  // The literal is split after \x80 because the digits that follow would be read as part of the
  // hex escape. 2999 * 7 is 20993.
  EXPECT_EQ(doc.GetElementMarkup(),
            "<item n=\"2999\"><v>\x80"
            "20993</v><skip><x/></skip></item>");
  EXPECT_TRUE(doc.FindElement("//end"));
  EXPECT_EQ(doc.FindNode(), 0);
  doc.CloseFile();
}

TEST(XmlFile, StreamedWritingMatchesTheDocument) {
  ScopedAnsiCodePage western(1252);
  TempDir dir;
  std::string path = dir.path() + "/w.xml";
  // The same calls build both documents, so any difference in the output comes from the streaming.
  // No call may depend on going back, which is why AddChildElement is tried outside.
  auto build = [](CXmlDocument& doc) {
    doc.AddNode(CXmlDocument::kNodeProcessingInstruction, "xml version=\"1.0\" encoding=\"UTF-8\"");
    doc.AddElement("log");
    doc.SetAttribute("v", "1");
    doc.EnterElement();
    for (int i = 0; i < 2000; ++i) {
      doc.AddElement("item");
      doc.SetAttribute("n", i);
      doc.EnterElement();
      doc.AddElement("v", ("\x80 " + std::to_string(i)).c_str());
      doc.AddElement("e");
      doc.SetText("x");
      doc.LeaveElement();
    }
    doc.AddElement("end");
    doc.LeaveElement();
  };
  CXmlDocument whole;
  build(whole);
  CXmlDocument stream;
  ASSERT_TRUE(stream.OpenFile(path.c_str(), CXmlDocument::kFlagWriteFile));
  build(stream);
  EXPECT_FALSE(stream.AddChildElement("refused"));
  EXPECT_TRUE(stream.FlushFile());
  ASSERT_TRUE(stream.CloseFile());
  std::string back;
  ASSERT_TRUE(CXmlDocument::ReadTextFile(path.c_str(), &back));
  EXPECT_EQ(back, CXmlDocumentTestPeer::GetDocumentText(whole));
  EXPECT_EQ(RunCommand("xmllint --noout " + path).status, 0);
  // Big-endian UTF-16 with its mark.
  ASSERT_TRUE(stream.OpenFile(path.c_str(), CXmlDocument::kFlagWriteFile | CXmlDocument::kFlagUtf16Be));
  stream.AddElement("a", "\x80");
  stream.CloseFile();
  // 22 bytes: the mark and ten units, for "<a>", the euro sign 20AC, "</a>" and the line end. The
  // length is given because the string holds zeros.
  EXPECT_EQ(ReadBytes(path), std::string("\xFE\xFF\0<\0a\0>\x20\xAC\0<\0/\0a\0>\0\r\0\n", 22));
  EXPECT_EQ(RunCommand("xmllint --noout " + path).status, 0);
}

}  // namespace
