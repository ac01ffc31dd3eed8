#include "foundation/xml_document.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/xml_document_test_peer.h"
#include "support/ansi_code_page.h"
#include "support/run_command.h"
#include "support/xml_check.h"

namespace {

using R = XmlElementRecord;

XmlElementRecord Record(const CXmlDocument& doc, int32_t i) {
  XmlElementRecord r{};
  EXPECT_TRUE(doc.GetElementRecord(i, &r)) << i;
  return r;
}

// The first top-level element, then the index of the n-th element in
// document order (1-based).
int32_t Nth(const CXmlDocument& doc, int n) {
  int32_t x = Record(doc, 0).first_child;
  for (int i = 1; i < n && x; ++i) {
    R r = Record(doc, x);
    if (r.first_child) {
      x = r.first_child;
      continue;
    }
    while (x && !Record(doc, x).next_sibling) x = Record(doc, x).parent;
    if (x) x = Record(doc, x).next_sibling;
  }
  return x;
}

TEST(XmlParse, WellFormednessAndEntries) {
  struct Case {
    const char* text;
    bool well_formed;
    const char* result;
  } cases[] = {
      {"", false, ""},
      {"<a/>", true, ""},
      {"<a/><b/>", false, "<root_has_sibling/>"},
      {"just text", false, "<no_root_element/>"},
      {"<a></b></a>", false, "<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
      {"<a><b></a>", false, "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
      {"<1a/>", false, "<first_tag_syntax offset=\"0\"/><no_root_element/>"},
      {"<a><!-x></a>", false, "<comment_tag_syntax offset=\"3\"/>"},
      {"<a><!x></a>", false, "<exclamation_tag_syntax offset=\"3\"/>"},
      {"<a><![x></a>", false, "<cdata_section_syntax offset=\"3\"/>"},
      {"<a", false, "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/><no_root_element/>"},
      {"<a/><!-- x", false, "<unterminated_tag_syntax type=\"comment\" offset=\"4\"/>"},
      {"<a/><", false, "<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
      {"<a></a", false,
       "<unterminated_tag_syntax type=\"end_tag\" offset=\"3\"/><unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/>"},
      {"<!DOCTYPE a [<!x>]><a/>", false, "<doctype_tag_syntax offset=\"0\"/>"},
      {"<!DOCTYPE a [<!ELEMENT a (#PCDATA)><!ATTLIST a b CDATA \"x>y\"><!-- c > d -->]><a/>", true, ""},
      {"<?xml version=\"1.0\"?><a><![CDATA[<b>]]><!-- > --></a>", true, ""},
      {"<a b='x>y'/>", true, ""},
      {"<A></a>", false,
       "<lone_end_tag tagname=\"a\" offset=\"3\"/><unended_start_tag tagname=\"A\" offset=\"0\" offset2=\"7\"/>"},
  };
  for (const Case& c : cases) {
    CXmlDocument doc;
    EXPECT_EQ(doc.ParseText(c.text), c.well_formed) << c.text;
    EXPECT_EQ(doc.GetResult(), c.result) << c.text;
  }
  // Under flag 0x8 names match regardless of ASCII case.
  CXmlDocument doc;
  doc.SetDocumentFlags(CXmlDocument::kFlagIgnoreCase);
  EXPECT_TRUE(doc.ParseText("<A></a>"));
}

// On a UTF-8 ANSI page (the default) a byte that begins no UTF-8 character,
// such as a 1252 letter, takes no markup in with it; two- to four-byte
// characters stay whole in names, attribute values and texts.
TEST(XmlParse, MarkupAfterBytesThatAreNotUtf8) {
  ScopedAnsiCodePage utf8(65001);
  CXmlDocument doc;
  ASSERT_TRUE(doc.ParseText("<r><a v='\xE9'>\xE9</a><b\xC3\xA9 v='\xE2\x98\x85'>\xF0\x9D\x84\x9E</b\xC3\xA9><c/></r>"))
      << doc.GetResult();
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetAttribute("v"), "\xE9");
  EXPECT_EQ(doc.GetText(), "\xE9");
  ASSERT_TRUE(doc.FindElement("b\xC3\xA9"));
  EXPECT_EQ(doc.GetAttribute("v"), "\xE2\x98\x85");
  EXPECT_EQ(doc.GetText(), "\xF0\x9D\x84\x9E");
  EXPECT_TRUE(doc.FindElement("c"));
}

TEST(XmlParse, UnendedElementsGiveUpTheirChildren) {
  // b is unended: its start tag is all of it, and c (with its child d)
  // follows it one level higher, so the index equals the tree the text
  // describes.
  CXmlDocument doc;
  EXPECT_FALSE(doc.ParseText("<a><b><c><d/></c></a>"));
  int32_t a = Nth(doc, 1), b = Nth(doc, 2), c = Nth(doc, 3), d = Nth(doc, 4);
  EXPECT_EQ(Record(doc, b).length, 3);
  EXPECT_EQ(Record(doc, b).state & R::kUnended, R::kUnended);
  EXPECT_EQ(Record(doc, b).first_child, 0);
  EXPECT_EQ(Record(doc, b).next_sibling, c);
  EXPECT_EQ(Record(doc, c).parent, a);
  EXPECT_EQ(Record(doc, c).Level(), 1u);
  EXPECT_EQ(Record(doc, d).Level(), 2u);
  EXPECT_EQ(Record(doc, d).parent, c);
  EXPECT_EQ(Record(doc, a).first_child, b);
  EXPECT_EQ(Record(doc, b).previous_sibling, c);  // the first child names the last one

  // At the end of the text b and then a are unended, innermost first.
  CXmlDocument end;
  EXPECT_FALSE(end.ParseText("<a><b><c/>"));
  EXPECT_EQ(end.GetResult(),
            "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"10\"/>"
            "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"10\"/><root_has_sibling/>");
  EXPECT_EQ(Record(end, Nth(end, 3)).Level(), 0u);
  EXPECT_EQ(end.GetElementCount(), 3);

  // A deep cascade: every element ends up at the top level.
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<e><f/>";
  CXmlDocument cascade;
  cascade.ParseText(deep);
  EXPECT_EQ(cascade.GetElementCount(), 4000);
  for (int n = 1; n <= 4000; n += 397) EXPECT_EQ(Record(cascade, Nth(cascade, n)).Level(), 0u) << n;
}

TEST(XmlParse, ProblemBits) {
  CXmlDocument doc;
  doc.ParseText("<a><b></x></b><c/></a>");
  EXPECT_EQ(Record(doc, Nth(doc, 2)).state & R::kProblem, R::kProblem);  // b holds the lone end tag
  EXPECT_EQ(Record(doc, Nth(doc, 1)).state & R::kProblem, 0u);
  EXPECT_EQ(Record(doc, 0).state & R::kPassProblem, R::kPassProblem);
  // The problem of an unended element moves to its parent.
  doc.ParseText("<a><b></x></a>");
  EXPECT_EQ(Record(doc, Nth(doc, 2)).state & R::kProblem, 0u);
  EXPECT_EQ(Record(doc, Nth(doc, 1)).state & R::kProblem, R::kProblem);
}

// A start tag holding anything but its name, attributes and its end is a
// start tag left open at the first byte that does not fit; the element is
// indexed as before. xmllint judges every case independently.
TEST(XmlParse, StrayBytesInAStartTag) {
  struct Case {
    const char* text;
    int stray;            // offset of the first stray byte; -1: none
    const char* tagname;  // as the result text writes it
  } cases[] = {
      {"<a/>", -1, ""},
      {"<a b=\"1\" c='2'/>", -1, ""},
      {"<a b = \"1\"  />", -1, ""},
      {"<a.b-c_d1 e.f=\"x>y\">t</a.b-c_d1>", -1, ""},
      {"<a b=\"1\" word/>", 9, "a"},  // a stray word after the attributes
      {"<a word>t</a>", 3, "a"},      // ... and after the name
      {"<a -/>", 3, "a"},             // a dash
      {"<a - b=\"1\"/>", 3, "a"},
      {"<a//>", 2, "a"},  // a second slash
      {"<a b=\"1\"//>", 8, "a"},
      {"<a/ >t</a>", 2, "a"},
      {"<x=\"1\" a/>", 2, "x=&quot;1&quot;"},  // an attribute before the element name
      {"<a b=\"1\"c=\"2\"/>", 8, "a"},         // no space before the next attribute
      {"<a b=\"1\"/c/>", 8, "a"},
      {"<a b=c>t</a>", 5, "a"},  // an unquoted value
      {"<a b==\"1\">t</a>", 5, "a"},
      {"<a#b/>", 2, "a#b"},
      {"<a b=\"1\" \"c\"/>", 9, "a"},
  };
  for (const Case& c : cases) {
    CXmlDocument doc;
    bool well_formed = doc.ParseText(c.text);
    EXPECT_EQ(well_formed, c.stray < 0) << c.text;
    std::string expected;
    if (c.stray >= 0)
      expected = std::string("<unended_start_tag tagname=\"") + c.tagname + "\" offset=\"0\" offset2=\"" +
                 std::to_string(c.stray) + "\"/>";
    EXPECT_EQ(doc.GetResult(), expected) << c.text;
    // Indexed as before: one element, closed by its end tag or by "/>".
    ASSERT_EQ(doc.GetElementCount(), 1) << c.text;
    EXPECT_EQ(Record(doc, Nth(doc, 1)).state & (R::kUnended | R::kProblem), 0u) << c.text;
    EXPECT_EQ(RunCommand("xmllint --noout - 2>/dev/null", c.text).status == 0, well_formed) << c.text;
  }
  // Inside a document: the parent is not marked; the document is.
  CXmlDocument doc;
  EXPECT_FALSE(doc.ParseText("<r><a b/><c d='1'/></r>"));
  EXPECT_EQ(doc.GetResult(), "<unended_start_tag tagname=\"a\" offset=\"3\" offset2=\"6\"/>");
  EXPECT_EQ(Record(doc, 0).state & R::kPassProblem, R::kPassProblem);
  EXPECT_EQ(Record(doc, Nth(doc, 1)).state & R::kProblem, 0u);
  EXPECT_EQ(doc.GetElementCount(), 3);
}

TEST(XmlParse, TokensAndEmptiness) {
  CXmlDocument doc;
  // The quoted ">" does not end the tag; a slash in an unquoted value does
  // not make the element empty.
  doc.ParseText("<r><a b='x>y'/><a b=c/></r>");
  EXPECT_TRUE(Record(doc, Nth(doc, 2)).IsEmpty());
  EXPECT_EQ(Record(doc, Nth(doc, 2)).state & R::kUnended, 0u);
  EXPECT_EQ(Record(doc, Nth(doc, 3)).state & R::kUnended, R::kUnended);  // it waited for an end tag
  doc.ParseText("<r><a b/><a/><a b=\"1\"/><a b= /></r>");
  for (int n = 2; n <= 5; ++n) EXPECT_EQ(Record(doc, Nth(doc, n)).state & R::kUnended, 0u) << n;
  // Character data "a > b" is two text nodes; element a ends where it should.
  doc.ParseText("<a>a > b</a>");
  EXPECT_EQ(Record(doc, Nth(doc, 1)).length, 12);
  EXPECT_EQ(doc.FindNode(), CXmlDocument::kNodeElement);
  doc.EnterElement();
  EXPECT_EQ(doc.FindNode(), CXmlDocument::kNodeText);
  EXPECT_EQ(doc.GetText(), "a >");
  EXPECT_EQ(doc.FindNode(), CXmlDocument::kNodeText);
  EXPECT_EQ(doc.GetText(), " b");
  EXPECT_EQ(doc.FindNode(), 0);
}

TEST(XmlParse, ResultTextIsBounded) {
  std::string text = "<a>";
  for (int i = 0; i < 200; ++i) text += "</zz>";
  text += "</a>";
  CXmlDocument doc;
  EXPECT_FALSE(doc.ParseText(text));
  EXPECT_GT(doc.GetResult().size(), CXmlDocument::kResultTextLimit);
  EXPECT_LT(doc.GetResult().size(), CXmlDocument::kResultTextLimit + 60);
  // Once full, problems still make the parse fail.
  std::string more = text;
  more.insert(3, "<1/>");
  EXPECT_FALSE(doc.ParseText(more));
}

TEST(XmlParse, LimitsOfTheRecordAreRefused) {
  // A nesting level that does not fit the record's 16 bits is refused with
  // an entry instead of spilling into the state bits.
  std::string deep;
  const int kDepth = 65540;
  deep.reserve(kDepth * 7);
  for (int i = 0; i < kDepth; ++i) deep += "<a>";
  for (int i = 0; i < kDepth; ++i) deep += "</a>";
  CXmlDocument doc;
  EXPECT_FALSE(doc.ParseText(deep));
  EXPECT_NE(doc.GetResult().find("<nesting_too_deep offset=\"196608\"/>"), std::string::npos);
  for (int32_t i = 1; i <= doc.GetElementCount(); ++i) {
    R r = Record(doc, i);
    EXPECT_LE(r.Level(), R::kMaxLevel);
    EXPECT_EQ(r.state & R::kReleased, 0u);
  }
  EXPECT_EQ(doc.GetElementCount(), 65536);
  EXPECT_NE(CXmlDocument::GetResultText(doc.GetResult()).find("nesting too deep at offset 196608"), std::string::npos);

  // A start tag longer than its 22-bit field.
  std::string tag = "<a x=\"" + std::string(R::kMaxStartTagLength, 'v') + "\"/>";
  EXPECT_FALSE(doc.ParseText(tag));
  EXPECT_EQ(doc.GetResult(), "<tag_too_long offset=\"0\"/><no_root_element/>");
}

TEST(XmlParse, GetResultText) {
  struct Case {
    const char* result;
    const char* text;
  } cases[] = {
      {"<lone_end_tag tagname=\"b\" offset=\"3\"/><lone_end_tag tagname=\"c\" offset=\"9\"/>",
       "lone end tag 'b' at offset 3"},
      {"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>",
       "start tag 'b' at offset 3 expecting end tag at offset 7"},
      {"<first_tag_syntax offset=\"0\"/>", "tag syntax error at offset 0 expecting tag name / ! or ?"},
      {"<bom/><read encoding=\"UTF-16LE\" length=\"5\"/><converted_to length=\"5\"/><conversion_loss/>",
       "BOM + UTF-16LE length 5 to length 5 (chars lost in conversion!)"},
      {"<converted_from length=\"4\"/><write encoding=\"UTF-8\" length=\"4\"/>", "length 4 to UTF-8 length 4"},
      {"<nulls_removed count=\"2\"/><utf8_detection/><endian_swap/>",
       "removed 2 nulls (used UTF-8 detection) endian swap"},
      {"<truncation_error encoding=\"ANSI\"/><file_error msg=\"No such file or directory\" n=\"2\"/>",
       "encoding ANSI adjustment error No such file or directory"},
      {"<unknown_kind/><root_has_sibling/>", "root element has sibling"},
  };
  for (const Case& c : cases) EXPECT_EQ(CXmlDocument::GetResultText(c.result), c.text) << c.result;
}

TEST(XmlParse, CopyAndReserve) {
  CXmlDocument a("<r><x/><y/></r>");
  a.FindElement("r");
  a.SavePosition("here");
  CXmlDocument b;
  b = a;
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(b), CXmlDocumentTestPeer::GetDocumentText(a));
  EXPECT_EQ(b.GetElementCount(), 3);
  EXPECT_EQ(CompareWithFreshParse(b), "");
  b.ResetPosition();
  EXPECT_TRUE(b.RestorePosition("here"));
  EXPECT_EQ(b.GetName(), "r");
  EXPECT_TRUE(b.ReserveElements(100000));
  EXPECT_TRUE(b.ReserveElements());
  EXPECT_EQ(b.GetElementCount(), 3);
  // User bits of the element flags.
  b.SetElementFlags(0x05000000);
  EXPECT_EQ(b.GetElementFlags(), 0x05000000u);
  EXPECT_EQ(b.GetElementLevel(), 0);
  EXPECT_FALSE(b.ParseText(static_cast<const char*>(nullptr)));
  EXPECT_EQ(b.GetElementCount(), 0);
}

TEST(XmlParse, IndexSpansSegments) {
  // More than one segment of 65,536 records.
  std::string text = "<r>";
  for (int i = 0; i < 70000; ++i) text += "<i/>";
  text += "</r>";
  CXmlDocument doc;
  EXPECT_TRUE(doc.ParseText(text));
  EXPECT_EQ(doc.GetElementCount(), 70001);
  EXPECT_EQ(Record(doc, 70001).start, 3 + 69999 * 4);
  EXPECT_EQ(Record(doc, 70001).parent, 1);
}

}  // namespace
