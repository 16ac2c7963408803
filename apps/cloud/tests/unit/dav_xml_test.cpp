// The DAV tree's XML reader: what it accepts, and the documents it must refuse
// before they cost anything (entities of any kind, depth, size, element count).
#include <gtest/gtest.h>

#include <string>

#include "dav/reports.hpp"
#include "dav/xml.hpp"

namespace ferrowin::cloud::dav {
namespace {

// Feeds parse_xml documents it must read or refuse, then checks escape() and the round trip of
// sync tokens. A good document yields a root element to walk; a refused one yields no root and a
// message. The oversized inputs are built from the parser's own limit constants, so they follow
// when a limit changes.
TEST(DavXml, ReadsNamespacedElementsTextAndAttributes) {
  auto parsed = parse_xml(
      R"(<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:x="urn:x"><D:prop>)"
      R"(<D:displayname/><x:thing a="1">t&amp;u<![CDATA[<v>]]></x:thing></D:prop></D:propfind>)");
  ASSERT_TRUE(parsed.root) << parsed.error.message;
  EXPECT_TRUE(parsed.root->is(kDavNs, "propfind"));
  const Element* prop = parsed.root->child(kDavNs, "prop");
  ASSERT_NE(prop, nullptr);
  ASSERT_EQ(prop->children.size(), 2U);
  EXPECT_TRUE(prop->children[0].is(kDavNs, "displayname"));
  EXPECT_TRUE(prop->children[1].is("urn:x", "thing"));
  EXPECT_EQ(prop->children[1].attribute("a"), "1");
  // The decoded entity and the CDATA section join into one text, and the markup inside CDATA stays
  // literal.
  EXPECT_EQ(prop->children[1].text, "t&u<v>");
}

TEST(DavXml, RefusesWhatCouldCostOrLeak) {
  const std::string deep = [] {
    std::string s;
    // One level past the limit, and properly closed, so that depth is the only thing wrong with
    // it.
    for (int i = 0; i < kXmlDepthLimit + 1; ++i) s += "<a>";
    for (int i = 0; i < kXmlDepthLimit + 1; ++i) s += "</a>";
    return s;
  }();
  const std::string wide = [] {
    std::string s = "<a>";
    // The enclosing <a> counts as an element too, so this is two over the limit.
    for (std::size_t i = 0; i < kXmlElementLimit + 1; ++i) s += "<b/>";
    return s + "</a>";
  }();
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"billion laughs",
       R"(<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]><l>&b;</l>)"},
      {"an external entity", R"(<!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]><x>&e;</x>)"},
      {"an external DTD", R"(<!doctype x SYSTEM "http://example.com/x.dtd"><x/>)"},
      {"a parameter entity", R"(<!DOCTYPE x [<!ENTITY % p SYSTEM "http://e/x">%p;]><x/>)"},
      {"too deep", deep},
      {"too many elements", wide},
      {"too large", "<a>" + std::string(kXmlSizeLimit, 'x') + "</a>"},
      {"not closed", "<a><b></a>"},
      {"no markup", "just text"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_xml(c.body);
    EXPECT_FALSE(parsed.root) << c.what;
    // A refusal must also say why, not just lack a root.
    EXPECT_FALSE(parsed.error.message.empty()) << c.what;
  }
}

// The other side of the "too deep" case: exactly kXmlDepthLimit levels must still parse, which
// pins the boundary.
TEST(DavXml, TheDeepestAllowedDocumentIsRead) {
  std::string s;
  for (int i = 0; i < kXmlDepthLimit; ++i) s += "<a>";
  for (int i = 0; i < kXmlDepthLimit; ++i) s += "</a>";
  EXPECT_TRUE(parse_xml(s).root);
}

TEST(DavXml, EscapesWhatItWrites) {
  // The carriage return becomes a character reference because XML readers turn a literal one into
  // a line feed.
  EXPECT_EQ(escape("a<b>&\"c\"\r"), "a&lt;b&gt;&amp;&quot;c&quot;&#13;");
}

TEST(DavSyncToken, OnlyTokensThisServiceIssues) {
  EXPECT_EQ(parse_sync_token(sync_token(42)), 42);
  EXPECT_EQ(parse_sync_token(sync_token(0)), 0);
  // Covers a bare number, a missing, negative or half-numeric one, another host, and a value too
  // large for 64 bits.
  for (const char* bad :
       {"", "42", "http://ferrowin.invalid/sync/", "http://ferrowin.invalid/sync/-1",
        "http://ferrowin.invalid/sync/4x", "http://other/sync/4",
        "http://ferrowin.invalid/sync/99999999999999999999"}) {
    EXPECT_FALSE(parse_sync_token(bad)) << bad;
  }
}

}  // namespace
}  // namespace ferrowin::cloud::dav
