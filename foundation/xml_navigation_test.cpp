/*
 * Exercises finding, moving, reading and saving positions in CXmlDocument. One test compares path
 * finds with Python's ElementTree, run as a child process; the others check literal expectations.
 * The document keeps a cursor made of a main position and a child position, and most checks depend
 * on where the preceding calls left it. Steps within a test are therefore ordered, and a reset or
 * a new parse marks a fresh start. The test peer reads cursor state such as the child's name, the
 * main index and the node type.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/xml_document.h"
#include "foundation/xml_document_test_peer.h"
#include "support/run_command.h"

namespace {

// Ids are unique within a document, so comparing the id alone shows which element a path reached.
const char* const kDocs[] = {
    "<r id='0'><b id='1'/><c id='2'><b id='3' k='v'/><d id='4'/></c><b id='5' k='w'><e id='6'/></b>"
    "<b id='7' k='a&amp;b'/></r>",
    "<r id='0'>\n  <x id='1'><y id='2'><z id='3'/></y><y id='4'/></x>\n  <x id='5'><y id='6'><z id='7'/><z id='8'/></y></x>\n</r>",
};

// Each path as Python's ElementTree finds it from the root, beside the
// absolute path this document takes for the same element.
struct PathCase {
  const char* tree;
  // A quoted value is written here with entities and decoded before comparison, so 'a&amp;b'
  // stands beside ElementTree's plain 'a&b'.
  const char* ours;
};
// In the first document b[2] gives id 5, because only the root's own b children (1, 5, 7) count,
// while .//b[@k] gives the nested id 3. Paths that match in one document or in neither test the
// "-" result.
const PathCase kPaths[] = {
    {"b", "/r/b"},
    {"c/b", "/r/c/b"},
    {"b[2]", "/r/b[2]"},
    {"b[@k]", "/r/b[@k]"},
    {"b[@k='w']", "/r/b[@k='w']"},
    {"b[@k='a&b']", "/r/b[@k='a&amp;b']"},
    {"b[e]", "/r/b[e]"},
    {"c/*", "/r/c/*"},
    {"c/d", "/r/c/d"},
    {".//b", "//b"},
    {".//b[@k]", "//b[@k]"},
    {".//e", "//e"},
    {"nothing", "/r/nothing"},
    {"x/y/z", "/r/x/y/z"},
    {"x/y[2]", "/r/x/y[2]"},
    {".//z", "//z"},
    {"x[2]/y/z[2]", "/r/x[2]/y/z[2]"},
    {"b[4]", "/r/b[4]"},
    {"b[9]", "/r/b[9]"},
};

// The script prints, for each document, one line per path and then one line with the ids of all b
// children of the root. The loops below read the lines in exactly that order, so a change to the
// script's output must be matched here.
TEST(XmlNavigation, FindsAgreeWithElementTree) {
  std::string script =
      "import sys, xml.etree.ElementTree as ET\n"
      "docs = sys.stdin.read().split('\\x01')\n"
      "paths = sys.argv[1:]\n"
      "for d in docs:\n"
      "  root = ET.fromstring(d)\n"
      "  for p in paths:\n"
      "    e = root.find(p)\n"
      "    print(e.get('id') if e is not None else '-')\n"
      "  print(' '.join(e.get('id') for e in root.findall('b')))\n";
  std::string input;
  // The byte 0x01 goes between documents only, as input is empty just for the first. XML 1.0
  // forbids that character, so it cannot occur inside a document.
  for (const char* d : kDocs) input += std::string(input.empty() ? "" : "\x01") + d;
  // The script reaches Python as a file, the documents on its input.
  char script_path[] = "/tmp/kestro_et_XXXXXX";
  // mkstemp overwrites the X's in place, so script_path must be a writable array and holds the
  // real file name from here on.
  int fd = mkstemp(script_path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  std::string command = std::string("python3 ") + script_path;
  // The double quotes keep brackets, * and & from being read by a shell. A new path containing a
  // double quote or a dollar sign would need escaping.
  for (const PathCase& p : kPaths) command += std::string(" \"") + p.tree + "\"";
  CommandResult r = RunCommand(command, input);
  // Removed before the status is asserted, so a failing Python run leaves no file behind.
  unlink(script_path);
  ASSERT_EQ(r.status, 0) << r.output;
  std::istringstream lines(r.output);
  for (const char* d : kDocs) {
    CXmlDocument doc(d);
    for (const PathCase& p : kPaths) {
      std::string expected;
      std::getline(lines, expected);
      // Finds start from the cursor, so without this a path could miss an element that an earlier
      // find had already passed.
      doc.ResetPosition();
      std::string got = doc.FindElement(p.ours) ? doc.GetAttribute("id") : "-";
      EXPECT_EQ(got, expected) << p.ours << " in " << d;
    }
    // Repeated relative finds walk the siblings.
    std::string expected;
    // For the first document this line is "1 5 7"; for the second, which has no b, it is empty.
    std::getline(lines, expected);
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement("r"));
    // Makes the children of r the candidates for the relative finds below.
    ASSERT_TRUE(doc.EnterElement());
    std::string got;
    while (doc.FindElement("b")) got += (got.empty() ? "" : " ") + doc.GetAttribute("id");
    EXPECT_EQ(got, expected) << d;
  }
}

TEST(XmlNavigation, PathsAndCursor) {
  CXmlDocument doc("<r><b/><c/><b/></r>");
  EXPECT_FALSE(doc.FindElement("b"));  // the top-level candidates are r only
  EXPECT_TRUE(doc.FindElement("/r/b"));
  doc.ResetPosition();
  EXPECT_TRUE(doc.FindElement("//b"));
  EXPECT_EQ(doc.GetElementPath(), "/r/b");
  EXPECT_EQ(doc.GetParentElementPath(), "/r");
  // The same path continues after the current element, so it reaches the second b and the next
  // call finds none. The path of a first match carries no index; the second gets [2].
  EXPECT_TRUE(doc.FindElement("//b"));
  EXPECT_EQ(doc.GetElementPath(), "/r/b[2]");
  EXPECT_FALSE(doc.FindElement("//b"));
  EXPECT_EQ(doc.GetElementPath(), "/r/b[2]");  // a failed find changes nothing
  // Invalid paths.
  for (const char* bad : {"r/", "//r/b", "r[1", "r x", "/", "r[@]", "r[]", "r[@a='x]", "//"}) {
    // With the cursor reset, a failure comes from the path itself: "//r/b" is refused although r
    // has a b, since "//" takes one step only.
    doc.ResetPosition();
    EXPECT_FALSE(doc.FindElement(bad)) << bad;
  }
  // A single zero is a child-element name, not an index.
  CXmlDocument zero("<r><a><0/></a><a/></r>");
  EXPECT_FALSE(zero.FindElement("/r/a[0]"));  // "<0/>" is no element
  CXmlDocument any("<r><b/><c/><b/></r>");
  EXPECT_TRUE(any.FindElement("/r/*[3]"));  // counts every sibling
  // The third child of any name is only the second b, and the reported path counts by name.
  EXPECT_EQ(any.GetElementPath(), "/r/b[2]");

  // Child finds, previous finds, enter and leave.
  doc.ResetPosition();
  EXPECT_TRUE(doc.FindChildElement("b"));  // main moves to r first
  EXPECT_EQ(doc.GetName(), "r");
  EXPECT_EQ(CXmlDocumentTestPeer::GetChildName(doc), "b");
  EXPECT_TRUE(doc.FindChildElement());
  EXPECT_EQ(CXmlDocumentTestPeer::GetChildName(doc), "c");
  EXPECT_TRUE(doc.FindPreviousChildElement());
  EXPECT_EQ(CXmlDocumentTestPeer::GetChildName(doc), "b");
  // The failed step leaves the child on the first b, which the next call enters.
  EXPECT_FALSE(doc.FindPreviousChildElement());
  EXPECT_TRUE(doc.EnterElement());
  EXPECT_EQ(doc.GetName(), "b");
  EXPECT_TRUE(doc.FindPreviousElement("b") == false);
  ASSERT_TRUE(doc.FindElement("b"));
  EXPECT_TRUE(doc.FindPreviousElement("b"));
  EXPECT_EQ(doc.GetElementPath(), "/r/b");
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_EQ(doc.GetName(), "r");
  // Leaving makes the parent the main element and the element just left its child.
  EXPECT_EQ(CXmlDocumentTestPeer::GetChildName(doc), "b");
  EXPECT_FALSE(doc.LeaveElement());
  doc.ResetMainPosition();
  EXPECT_TRUE(doc.FindPreviousElement());
  EXPECT_EQ(doc.GetName(), "r");

  // Case-insensitive names under flag 0x8.
  CXmlDocument mixed;
  mixed.SetDocumentFlags(CXmlDocument::kFlagIgnoreCase);
  mixed.ParseText("<Root><ITEM Key='1'/></Root>");
  // Tag and attribute names differ in case here; the value '1' has none, so this says nothing
  // about the case of values.
  EXPECT_TRUE(mixed.FindElement("/root/item[@key='1']"));
}

TEST(XmlNavigation, Attributes) {
  CXmlDocument doc("<a b c=1 d = \"x y\" e='&lt;&#65;'>t</a>");
  ASSERT_TRUE(doc.FindElement());
  const char* names[] = {"b", "c", "d", "e"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.GetAttributeName(i), names[i]);
  // An index past the end gives an empty string, as a missing name does below, so an empty result
  // does not prove that an attribute exists.
  EXPECT_EQ(doc.GetAttributeName(4), "");
  EXPECT_EQ(doc.GetAttribute("b"), "b");  // no value: its own name
  EXPECT_EQ(doc.GetAttribute("c"), "1");
  EXPECT_EQ(doc.GetAttribute("d"), "x y");
  EXPECT_EQ(doc.GetAttribute("e"), "<A");
  EXPECT_EQ(doc.GetAttribute("missing"), "");
  doc.ParseText("<a b='x>y'/>");
  doc.FindElement();
  // A > inside quotes does not end the tag.
  EXPECT_EQ(doc.GetAttribute("b"), "x>y");
  doc.ParseText("<a b=c/>");
  doc.FindElement();
  // An unquoted value runs up to the >, taking the slash with it.
  EXPECT_EQ(doc.GetAttribute("b"), "c/");
  doc.ParseText("<a b=>x</a>");
  doc.FindElement();
  // An equals sign with nothing after it gives an empty value, unlike a bare name, which gives
  // itself.
  EXPECT_EQ(doc.GetAttribute("b"), "");
  // Pseudo-attributes of a processing instruction.
  doc.ParseText("<?xml version=\"1.0\" encoding='UTF-8'?><a/>");
  EXPECT_EQ(doc.FindNode(CXmlDocument::kNodeProcessingInstruction), CXmlDocument::kNodeProcessingInstruction);
  EXPECT_EQ(doc.GetName(), "xml");
  EXPECT_EQ(doc.GetAttributeName(1), "encoding");
  EXPECT_EQ(doc.GetAttribute("encoding"), "UTF-8");
  EXPECT_EQ(doc.GetValueAt("/a/@x"), "");
}

TEST(XmlNavigation, NodesTextAndMarkup) {
  CXmlDocument doc(
      "<?pi data?>\r\n<!DOCTYPE root SYSTEM 'x'>\r\n<root>a &amp; b<!--c--><![CDATA[<d>]]></x> \r\n<e>f</e>\r\n</root>\r\n");
  struct Step {
    int type;
    const char* name;
    const char* text;
  } steps[] = {{16, "pi", "pi data"},
               {4, "#text", "\r\n"},
               {64, "root", "<!DOCTYPE root SYSTEM 'x'>"},
               {4, "#text", "\r\n"},
               {1, "root", ""}};
  // An unfiltered walk also stops at white space between nodes. The last step leaves root as the
  // main element, with empty text because it has a child element.
  for (const Step& s : steps) {
    EXPECT_EQ(doc.FindNode(), s.type);
    EXPECT_EQ(doc.GetName(), s.name);
    EXPECT_EQ(doc.GetText(), s.text);
  }
  EXPECT_EQ(doc.GetInnerMarkup().substr(0, 9), "a &amp; b");
  EXPECT_TRUE(doc.EnterElement());
  // The end tag </x> matches no open element and is kept as a node of its own, type 128, instead
  // of failing the parse.
  Step inner[] = {{2, "#text", "a & b"}, {32, "#comment", "c"}, {8, "#cdata-section", "<d>"}, {128, "x", "x"},
                  {4, "#text", " \r\n"}, {1, "e", "f"},         {4, "#text", "\r\n"}};
  for (const Step& s : inner) {
    EXPECT_EQ(doc.FindNode(), s.type);
    EXPECT_EQ(doc.GetName(), s.name);
    EXPECT_EQ(doc.GetText(), s.text);
  }
  EXPECT_EQ(doc.FindNode(), 0);
  EXPECT_EQ(CXmlDocumentTestPeer::GetNodeType(doc), CXmlDocument::kNodeWhiteSpace);  // a failed walk leaves the cursor
  doc.ResetPosition();
  doc.FindElement("//e");
  // Element markup includes the line break that follows the end tag.
  EXPECT_EQ(doc.GetElementMarkup(), "<e>f</e>\r\n");
  EXPECT_EQ(doc.GetValueAt("/root/e"), "f");
  // The only comment lies before e, and the walk goes forward.
  EXPECT_EQ(doc.FindNode(CXmlDocument::kNodeComment), 0);
  // Text of an element mixing text and CDATA; none when it has children.
  doc.ParseText("<a>x<![CDATA[ & ]]>y<!--z--></a>");
  doc.FindElement();
  // The CDATA content is taken literally and the comment adds nothing.
  EXPECT_EQ(doc.GetText(), "x & y");
  doc.ParseText("<a>x<b/></a>");
  doc.FindElement();
  EXPECT_EQ(doc.GetText(), "");
}

TEST(XmlNavigation, SavedPositions) {
  CXmlDocument doc("<r><a><b/></a></r>");
  EXPECT_FALSE(doc.SavePosition(nullptr));
  doc.FindElement("/r/a");
  doc.FindChildElement("b");
  EXPECT_TRUE(doc.SavePosition("child", 2));  // creates maps 0, 1 and 2
  doc.ResetPosition();
  // A position with no main element can be saved too; restoring it below gives main index 0.
  EXPECT_TRUE(doc.SavePosition("none", 1));
  EXPECT_TRUE(doc.RestorePosition("child", 2));
  EXPECT_EQ(doc.GetName(), "a");
  EXPECT_EQ(CXmlDocumentTestPeer::GetChildName(doc), "b");
  EXPECT_EQ(doc.GetParentElementPath(), "/r");
  // Each map has its own names, so one saved in map 2 is unknown in map 0. Map 3 does not exist
  // yet.
  EXPECT_FALSE(doc.RestorePosition("child", 0));
  EXPECT_FALSE(doc.RestorePosition("child", 3));
  EXPECT_TRUE(doc.RestorePosition("none", 1));
  EXPECT_EQ(CXmlDocumentTestPeer::GetMainIndex(doc), 0);
  // Map sizes: a map exists already, 0 buckets, and maps beyond the bound
  // are refused.
  EXPECT_FALSE(doc.SetPositionMapSize(11, 2));
  EXPECT_FALSE(doc.SetPositionMapSize(0, 3));
  EXPECT_FALSE(doc.SetPositionMapSize(-5, 3));
  EXPECT_FALSE(doc.SetPositionMapSize(7, CXmlDocument::kMaxPositionMaps));
  EXPECT_FALSE(doc.SavePosition("x", CXmlDocument::kMaxPositionMaps));
  EXPECT_FALSE(doc.SetPositionMapSize(CXmlDocument::kMaxPositionMapBuckets + 1, 3));
  // Succeeds because none of the refused calls above created map 3.
  EXPECT_TRUE(doc.SetPositionMapSize(1, 3));
  // Many names in one bucket of a one-bucket map.
  doc.FindElement("/r/a");
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(doc.SavePosition(("p" + std::to_string(i)).c_str(), 3));
  doc.ResetPosition();
  // With every name in the same bucket, the lookup has to compare names to find the right entry.
  EXPECT_TRUE(doc.RestorePosition("p37", 3));
  EXPECT_EQ(doc.GetName(), "a");
  // A new parse deletes every map.
  doc.ParseText("<r/>");
  EXPECT_FALSE(doc.RestorePosition("p37", 3));
}

}  // namespace
