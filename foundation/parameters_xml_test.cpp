#include <gtest/gtest.h>

#include <string>

#include "foundation/parameters.h"
#include "support/run_command.h"

namespace {

bool XmllintAccepts(const std::string& text) { return RunCommand("xmllint --noout - 2>/dev/null", text).status == 0; }

TEST(ParametersXml, Writing) {
  CParameters leap("leapseconds");
  leap.SetInt64("when", 3);
  leap.SetInt64("before", 2);
  leap.SetInt64("after", 1);
  std::string text = "kept ";
  EXPECT_TRUE(leap.SerializeXml(text, false));
  EXPECT_EQ(text, "kept <leapseconds after=\"1\" before=\"2\" when=\"3\"/>\n");

  CParameters empty("set");
  text.clear();
  empty.ToXml(text);
  EXPECT_EQ(text, "<set />\n");

  CParameters mixed("set");
  mixed.SetString("v", "a<b & 'c' \"d\" >");
  auto* bytes = new CParameters::Bytes{1, 2, 3};
  mixed.SetBinary("data", bytes);
  mixed.SetBinary("none", new CParameters::Bytes());
  text.clear();
  mixed.ToXml(text);
  EXPECT_EQ(text,
            "<set v=\"a&lt;b &amp; &apos;c&apos; &quot;d&quot; &gt;\">\n"
            "<data>\n<![CDATA[\r\nAQID]]>\n</data>\n</set>\n");
  EXPECT_TRUE(XmllintAccepts(text));

  // Binary values decide the long form by their number: all empty still
  // gives an element with no child.
  CParameters hollow("h");
  hollow.SetBinary("none", new CParameters::Bytes());
  text.clear();
  hollow.ToXml(text);
  EXPECT_EQ(text, "<h >\n</h>\n");
  EXPECT_TRUE(XmllintAccepts(text));

  // Longer binary values: lines of 64 symbols.
  CParameters big("b");
  big.SetBinary("k", new CParameters::Bytes(100, 0xAB));
  text.clear();
  big.ToXml(text);
  EXPECT_TRUE(XmllintAccepts(text));
  size_t open = text.find("<![CDATA[") + 9;
  std::string content = text.substr(open, text.find("]]>") - open);
  std::string b64 = "q6ur";  // 0xAB 0xAB 0xAB
  std::string all;
  for (int i = 0; i < 33; ++i) all += b64;
  all += "qw==";
  EXPECT_EQ(content, "\r\n" + all.substr(0, 64) + "\r\n" + all.substr(64, 64) + "\r\n" + all.substr(128) + "\r\n");
}

TEST(ParametersXml, Reading) {
  CParameters source("set");
  source.SetString("v", "a<b & 'c' \"d\" >");
  source.SetString("n", "42");
  std::string text;
  source.ToXml(text);

  CParameters target("set");
  target.SetString("old", "x");
  target.SetBinary("bin", new CParameters::Bytes{9});
  EXPECT_TRUE(target.SerializeXml(text, true));
  EXPECT_FALSE(target.HasKey("old"));  // text values are replaced
  EXPECT_EQ(target.GetValue("v"), "a<b & 'c' \"d\" >");
  EXPECT_EQ(target.GetValue("n"), "42");
  ASSERT_NE(target.GetBinary("bin", false), nullptr);  // binary values stay
  EXPECT_EQ(target.GetName(), "set");

  CParameters other("other");
  other.SetString("keep", "1");
  EXPECT_FALSE(other.FromXml(text));
  EXPECT_EQ(other.GetValue("keep"), "1");

  // The first top-level element of exactly that name; its children are not
  // read, and a name is not taken for a path.
  CParameters second("b");
  EXPECT_TRUE(second.FromXml("<a x='1'><b y='2'/></a><b z='&#65;' w=3/>"));
  EXPECT_EQ(second.GetValue("z"), "A");
  EXPECT_EQ(second.GetValue("w"), "3/");
  EXPECT_FALSE(second.HasKey("y"));
  CParameters path("a/b");
  EXPECT_FALSE(path.FromXml("<a><b y='2'/></a>"));
  CParameters unnamed("");
  EXPECT_FALSE(unnamed.FromXml("<a/>"));
  // Malformed text is read as far as it goes.
  CParameters broken("a");
  EXPECT_TRUE(broken.FromXml("<a k='v'><b></a"));
  EXPECT_EQ(broken.GetValue("k"), "v");
}

}  // namespace
