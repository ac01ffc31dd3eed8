/*
 * Runs the editing calls of CXmlDocument against small literal documents. A test places the
 * position with Find and Enter calls, edits there, then compares the exact text through the test
 * peer. Since the document keeps an element index beside its text, most edits are followed by a
 * comparison of that index with one parsed anew from the edited text. Where the result should also
 * be well-formed XML, xmllint gives an independent verdict. Steps within a test build on each
 * other, because an edit moves or clears the position that the next call starts from.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/xml_document.h"
#include "foundation/xml_document_test_peer.h"
#include "support/run_command.h"
#include "support/xml_check.h"

namespace {

// The lone dash makes xmllint read the text from standard input, and --noout suppresses the echoed
// document, so only the exit status matters.
bool XmllintAccepts(const std::string& text) { return RunCommand("xmllint --noout - 2>/dev/null", text).status == 0; }

// After a well-formed edit: the index is what a fresh parse builds, and
// xmllint takes the text.
void ExpectSound(const CXmlDocument& doc) {
  // An empty string means no difference was found; otherwise the description is printed together
  // with the document text.
  EXPECT_EQ(CompareWithFreshParse(doc), "") << CXmlDocumentTestPeer::GetDocumentText(doc);
  EXPECT_TRUE(XmllintAccepts(CXmlDocumentTestPeer::GetDocumentText(doc))) << CXmlDocumentTestPeer::GetDocumentText(doc);
}

TEST(XmlEditing, AddElement) {
  CXmlDocument doc("<a/>");
  doc.FindElement();
  ASSERT_TRUE(doc.AddChildElement("b"));
  // Adding a child turns the empty tag into a start and end tag, and by default puts the child on
  // its own CRLF-separated line.
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), "<a>\r\n<b/>\r\n</a>");
  ExpectSound(doc);
  CXmlDocument flat("<a/>");
  flat.FindElement();
  ASSERT_TRUE(flat.AddElement("b", "", CXmlDocument::kEditChild | CXmlDocument::kEditNoLineBreaks));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(flat), "<a><b/></a>");
  ExpectSound(flat);

  // With no position at all, additions go to the top level. Two roots are not well-formed XML, so
  // only the index is compared here.
  CXmlDocument two;
  ASSERT_TRUE(two.AddElement("a"));
  ASSERT_TRUE(two.AddElement("b"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(two), "<a/>\r\n<b/>\r\n");
  EXPECT_EQ(CompareWithFreshParse(two), "");

  CXmlDocument doc2("<r/>");
  doc2.FindElement();
  // Entering r makes it the parent with no main element yet, so the following adds land inside it,
  // each after the one before.
  doc2.EnterElement();
  ASSERT_TRUE(doc2.AddElement("b", "", CXmlDocument::kEditEmptyWithSpace));
  ASSERT_TRUE(doc2.AddElement("u", "", CXmlDocument::kEditUnended));
  EXPECT_EQ(doc2.GetElementFlags(), XmlElementRecord::kUnended);
  // An unended element is a bare start tag, so there is nothing to close a text and the
  // combination is refused.
  EXPECT_FALSE(doc2.AddElement("v", "text", CXmlDocument::kEditUnended));
  ASSERT_TRUE(doc2.AddElement("t", "1 < 2 & \"q\""));
  ASSERT_TRUE(doc2.AddElement("c", "x]]>y", CXmlDocument::kEditCdata));
  // A CDATA section can't contain its own terminator, so "x]]>y" is split: the first section ends
  // after "x]]" and the second starts with ">y". In the plain text of t, quotes stay as they are
  // while < and & are escaped.
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc2),
            "<r>\r\n<b />\r\n<u>\r\n<t>1 &lt; 2 &amp; \"q\"</t>\r\n"
            "<c><![CDATA[x]]]]><![CDATA[>y]]></c>\r\n</r>");
  // Clears the main element but keeps r as the parent, so the next add or search works from the
  // start of r's children.
  doc2.ResetMainPosition();
  ASSERT_TRUE(doc2.AddElement("first", 7, CXmlDocument::kEditAtStart));
  // The 20 characters are 3 for <r>, 7 for <first>, 1 for the digit, 8 for </first> and the \r,
  // which shows that no line break precedes the new element.
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc2).substr(0, 20), "<r><first>7</first>\r");
  EXPECT_EQ(CompareWithFreshParse(doc2), "");
  doc2.ResetMainPosition();
  ASSERT_TRUE(doc2.FindElement("t"));
  EXPECT_EQ(doc2.GetText(), "1 < 2 & \"q\"");
  ASSERT_TRUE(doc2.FindElement("c"));
  EXPECT_EQ(doc2.GetText(), "x]]>y");
  ASSERT_TRUE(doc2.AddElement("before_c", "", CXmlDocument::kEditBefore));
  EXPECT_EQ(CompareWithFreshParse(doc2), "");
  // Opening an unended parent.
  doc2.ResetMainPosition();
  ASSERT_TRUE(doc2.FindElement("u"));
  // u had no end tag, so giving it a child must also write </u>; otherwise the child would be
  // parsed as u's sibling.
  ASSERT_TRUE(doc2.AddChildElement("in"));
  EXPECT_EQ(CompareWithFreshParse(doc2), "");
  EXPECT_NE(CXmlDocumentTestPeer::GetDocumentText(doc2).find("<u>\r\n<in/>\r\n</u>"), std::string::npos);
  // Refusals: bad names, child adds without main.
  EXPECT_FALSE(doc2.AddElement("a b"));
  EXPECT_FALSE(doc2.AddElement("1a"));
  EXPECT_FALSE(doc2.AddElement(""));
  CXmlDocument fresh;
  EXPECT_FALSE(fresh.AddChildElement("x"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentFlags(doc2) & CXmlDocument::kFlagModified, CXmlDocument::kFlagModified);
}

TEST(XmlEditing, Attributes) {
  CXmlDocument doc("<a x='1'/>");
  doc.FindElement();
  ASSERT_TRUE(doc.SetAttribute("y", 2));
  // A new attribute is written in double quotes after the existing ones, whose own quoting is left
  // alone. Replacing a value, as below, rewrites its quotes too.
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), "<a x='1' y=\"2\"/>");
  ASSERT_TRUE(doc.SetAttribute("x", "2"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), "<a x=\"2\" y=\"2\"/>");
  ASSERT_TRUE(doc.SetAttribute("z", "<'&\">"));
  EXPECT_EQ(doc.GetAttribute("z"), "<'&\">");
  ExpectSound(doc);
  ASSERT_TRUE(doc.RemoveAttribute("x"));
  // Removal takes the separating space along with the attribute. Inside a value both kinds of
  // quote are escaped, unlike in element text.
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), "<a y=\"2\" z=\"&lt;&apos;&amp;&quot;&gt;\"/>");
  EXPECT_FALSE(doc.RemoveAttribute("x"));
  ExpectSound(doc);
  // Before the white space that ends the tag; a value for a bare name.
  CXmlDocument spaced("<a b c='1' >t</a>");
  spaced.FindElement();
  ASSERT_TRUE(spaced.SetAttribute("d", "4"));
  ASSERT_TRUE(spaced.SetAttribute("b", "2"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(spaced), "<a b=\"2\" c='1' d=\"4\" >t</a>");
  EXPECT_EQ(CompareWithFreshParse(spaced), "");
  // An unquoted value with a slash becomes quoted.
  CXmlDocument unquoted("<r><a b=c/></r>");
  // In b=c/ the slash belongs to the unquoted value, so the tag is a start tag without an end.
  // Replacing the value drops the slash, and the result is still not well-formed, hence no xmllint
  // check.
  unquoted.FindElement("/r/a");
  ASSERT_TRUE(unquoted.SetAttribute("b", "d"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(unquoted), "<r><a b=\"d\"></r>");
  EXPECT_EQ(CompareWithFreshParse(unquoted), "");
  // On a processing instruction.
  CXmlDocument pi("<?xml version='1.0'?><a/>");
  pi.FindNode(CXmlDocument::kNodeProcessingInstruction);
  ASSERT_TRUE(pi.SetAttribute("encoding", "UTF-8"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(pi), "<?xml version='1.0' encoding=\"UTF-8\"?><a/>");
  EXPECT_EQ(CompareWithFreshParse(pi), "");
  EXPECT_FALSE(doc.SetAttribute("bad name", "1"));
  EXPECT_FALSE(doc.SetAttribute("q>", "1"));
  // Children: attribute edits on child.
  CXmlDocument kids("<r><c/></r>");
  // No main element was chosen first; the search still finds c under the root.
  kids.FindChildElement("c");
  ASSERT_TRUE(kids.SetChildAttribute("n", 5));
  EXPECT_EQ(kids.GetChildAttribute("n"), "5");
  ASSERT_TRUE(kids.RemoveChildAttribute("n"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(kids), "<r><c/></r>");
  ExpectSound(kids);
}

TEST(XmlEditing, SetText) {
  CXmlDocument doc("<r><a/><b>old</b><c><d/></c><u></r>");
  doc.FindElement("/r/a");
  ASSERT_TRUE(doc.SetText("x"));
  // The search moves forward among siblings from the current main element, so b, c and u must be
  // visited in document order.
  doc.FindElement("b");
  ASSERT_TRUE(doc.SetText("new & improved"));
  doc.FindElement("c");
  EXPECT_FALSE(doc.SetText("no"));  // it has child elements
  doc.FindElement("u");
  // Setting text on the unended u also writes its end tag, which is what makes the whole document
  // acceptable to xmllint.
  ASSERT_TRUE(doc.SetText("ended", 0));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc),
            "<r><a>x</a><b>new &amp; improved</b><c><d/></c><u>ended</u></r>");
  ExpectSound(doc);
  doc.ResetPosition();
  doc.FindElement("/r/a");
  ASSERT_TRUE(doc.SetText("]]>", CXmlDocument::kEditCdata));
  EXPECT_EQ(doc.GetText(), "]]>");
  ExpectSound(doc);
  // A node is rebuilt by its type.
  CXmlDocument node("<r><!--old--></r>");
  node.FindElement();
  node.EnterElement();
  ASSERT_EQ(node.FindNode(), CXmlDocument::kNodeComment);
  EXPECT_FALSE(node.SetText("a-->b"));
}

TEST(XmlEditing, Remove) {
  CXmlDocument doc("<a>\r\n<b/>\r\n</a>");
  doc.FindElement("/a/b");
  ASSERT_TRUE(doc.RemoveElement());
  // One of the two line breaks around b goes with it, so no blank line remains. b had no earlier
  // sibling, so no main element is left.
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), "<a>\r\n</a>");
  EXPECT_EQ(CXmlDocumentTestPeer::GetMainIndex(doc), 0);
  ExpectSound(doc);
  CXmlDocument deep("<r><x><y><z/></y></x><k/></r>");
  deep.FindElement("/r/x");
  deep.SavePosition("x");
  deep.FindChildElement("y");
  // The saved position y lies inside x, so removing x has to invalidate it along with x's own.
  deep.SavePosition("y");
  deep.ResetPosition();
  deep.FindElement("/r/x");
  ASSERT_TRUE(deep.RemoveElement());
  EXPECT_FALSE(deep.RestorePosition("x"));
  EXPECT_FALSE(deep.RestorePosition("y"));
  EXPECT_EQ(deep.GetElementCount(), 2);
  ExpectSound(deep);
  // Released records are reused.
  deep.FindElement("/r/k");
  ASSERT_TRUE(deep.AddChildElement("n1"));
  ASSERT_TRUE(deep.AddChildElement("n2"));
  // r and k survived the removal, and n1 and n2 bring the count to four.
  EXPECT_EQ(deep.GetElementCount(), 4);
  ExpectSound(deep);
  // RemoveNode lands on what came before; a lone end tag's problem mark goes.
  CXmlDocument nodes("<r><a/><!--c--></x></r>");
  nodes.FindElement();
  nodes.EnterElement();
  ASSERT_EQ(nodes.FindNode(CXmlDocument::kNodeLoneEndTag), CXmlDocument::kNodeLoneEndTag);
  ASSERT_TRUE(nodes.RemoveNode());
  EXPECT_EQ(CXmlDocumentTestPeer::GetNodeType(nodes), CXmlDocument::kNodeComment);
  ASSERT_TRUE(nodes.RemoveNode());
  EXPECT_EQ(CXmlDocumentTestPeer::GetNodeType(nodes), CXmlDocument::kNodeElement);
  EXPECT_EQ(nodes.GetName(), "a");
  ASSERT_TRUE(nodes.RemoveNode());
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(nodes), "<r></r>");
  EXPECT_EQ(CompareWithFreshParse(nodes), "");
  XmlElementRecord r;
  nodes.GetElementRecord(1, &r);
  EXPECT_EQ(r.state & XmlElementRecord::kProblem, 0u);
  CXmlDocument kids("<r><c/><d/></r>");
  kids.FindChildElement("d");
  ASSERT_TRUE(kids.RemoveChildElement());
  // Removing a child moves the child position back to the preceding sibling.
  EXPECT_EQ(CXmlDocumentTestPeer::GetChildName(kids), "c");
  ExpectSound(kids);
}

TEST(XmlEditing, AddNodeAndMarkup) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.AddNode(CXmlDocument::kNodeProcessingInstruction, "xml version=\"1.0\""));
  ASSERT_TRUE(doc.AddElement("r"));
  ASSERT_TRUE(doc.AddNode(CXmlDocument::kNodeComment, "after"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), "<?xml version=\"1.0\"?>\r\n<r/>\r\n<!--after-->\r\n");
  ExpectSound(doc);
  // Texts that would end their node early are refused, as is a CDATA
  // text holding "]]>".
  EXPECT_FALSE(doc.AddNode(CXmlDocument::kNodeComment, "a-->b"));
  EXPECT_FALSE(doc.AddNode(CXmlDocument::kNodeProcessingInstruction, "a?>b"));
  EXPECT_FALSE(doc.AddNode(CXmlDocument::kNodeCdata, "a]]>b"));
  EXPECT_FALSE(doc.AddNode(CXmlDocument::kNodeElement, "a><b"));
  EXPECT_FALSE(doc.AddNode(999, "x"));
  EXPECT_EQ(CompareWithFreshParse(doc), "");
  doc.ResetPosition();
  doc.FindElement("r");
  doc.EnterElement();
  ASSERT_TRUE(doc.AddNode(CXmlDocument::kNodeText, "a<b"));
  // The text becomes the inside of an empty tag, so it may carry attributes after the name.
  ASSERT_TRUE(doc.AddNode(CXmlDocument::kNodeElement, "e k='1'"));
  EXPECT_EQ(doc.GetName(), "e");
  ASSERT_TRUE(doc.AddNode(CXmlDocument::kNodeCdata, "<x>"));
  EXPECT_EQ(doc.GetText(), "<x>");
  ExpectSound(doc);

  CXmlDocument markup("<r/>");
  markup.FindElement();
  markup.EnterElement();
  // The markup must hold a single element; two siblings or bare text are refused.
  EXPECT_FALSE(markup.AddMarkup("<x/><y/>"));
  EXPECT_TRUE(markup.AddMarkup("<z k='v'><w>t</w></z>"));
  EXPECT_EQ(markup.GetName(), "z");
  EXPECT_FALSE(markup.AddMarkup("plain text"));
  EXPECT_EQ(CompareWithFreshParse(markup), "");
  EXPECT_TRUE(XmllintAccepts(CXmlDocumentTestPeer::GetDocumentText(markup)));
  markup.ResetPosition();
  ASSERT_TRUE(markup.FindElement("/r/z/w"));
  EXPECT_EQ(markup.GetText(), "t");
  EXPECT_EQ(markup.GetElementLevel(), 2);
}

TEST(XmlEditing, InnerMarkupAndPaths) {
  CXmlDocument doc("<r><a><b/><c/></a><n/></r>");
  doc.FindElement("/r/a");
  doc.FindChildElement("c");
  doc.SavePosition("c");
  ASSERT_TRUE(doc.SetInnerMarkup("<x>1</x><y/>"));
  // The released children's saved positions are forgotten.
  EXPECT_FALSE(doc.RestorePosition("c"));
  EXPECT_EQ(CXmlDocumentTestPeer::GetDocumentText(doc), "<r><a><x>1</x><y/></a><n/></r>");
  ExpectSound(doc);
  doc.ResetPosition();
  doc.FindElement("/r/n");
  // False reports the mismatched tags and does not mean the document is unchanged: n now carries
  // the problem flag, and the index still agrees with the text.
  EXPECT_FALSE(doc.SetInnerMarkup("<p></q>"));
  EXPECT_EQ(doc.GetElementFlags() & XmlElementRecord::kProblem, XmlElementRecord::kProblem);
  EXPECT_EQ(CompareWithFreshParse(doc), "");

  CXmlDocument paths("<cfg><net host='a'/></cfg>");
  ASSERT_TRUE(paths.SetValueAt("/cfg/net/@port", "30709"));
  // Missing elements on the path are created, here both log and level; the next call reuses log
  // and adds only file. A path asking for a second element that doesn't exist is refused.
  ASSERT_TRUE(paths.SetValueAt("/cfg/log/level", "2"));
  ASSERT_TRUE(paths.SetValueAt("/cfg/log/file/@name", "x&y"));
  EXPECT_FALSE(paths.SetValueAt("/cfg/none[2]/x", "1"));
  EXPECT_EQ(paths.GetValueAt("/cfg/log/file/@name"), "x&y");
  EXPECT_EQ(paths.GetValueAt("/cfg/log/level"), "2");
  EXPECT_EQ(paths.GetValueAt("/cfg/net/@port"), "30709");
  ExpectSound(paths);
}

TEST(XmlEditing, FormattedText) {
  CXmlDocument doc("<?xml version='1.0'?><r a='1'  b='2'><x><y>t</y><z/></x><!--c--><w></w></r>");
  // The argument is the indent width per level. Runs of spaces between attributes shrink to one,
  // while quote style and the <w></w> form are kept, and an element holding only text stays on one
  // line.
  EXPECT_EQ(doc.GetFormattedText(2),
            "<?xml version='1.0'?>\r\n<r a='1' b='2'>\r\n  <x>\r\n    <y>t</y>\r\n    <z/>\r\n  </x>\r\n"
            "  <!--c-->\r\n  <w></w>\r\n</r>\r\n");
  EXPECT_TRUE(XmllintAccepts(doc.GetFormattedText(0x10 | 1)));
  CXmlDocument text("top <r/>");
  // Text beside the root element makes the formatter return the document as it was, without even a
  // final line break.
  EXPECT_EQ(text.GetFormattedText(2), "top <r/>");
  // Deep nesting is written without recursion.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<a>";
  for (int i = 0; i < 20000; ++i) deep += "</a>";
  CXmlDocument d(deep.c_str());
  // The innermost pair stays on one line. The 19999 outer start tags and 19999 outer end tags each
  // add a two-byte line break, giving 19999 * 4, and the innermost pair adds the last 2.
  EXPECT_EQ(d.GetFormattedText(0).size(), deep.size() + 19999 * 4 + 2);
}

}  // namespace
