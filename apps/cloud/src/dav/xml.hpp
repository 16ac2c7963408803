#pragma once
// The XML of WebDAV request bodies, read with libxml2 into a small tree of
// namespaced elements, and the writer the answers are built with. Reading is
// locked down: no network, no DTD (a document type declaration is refused, so
// neither internal nor external entities can be declared, let alone expanded),
// and bounds on size, depth and element count.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowin::cloud::dav {

inline constexpr std::string_view kDavNs = "DAV:";
inline constexpr std::string_view kCalDavNs = "urn:ietf:params:xml:ns:caldav";
inline constexpr std::string_view kCalServerNs = "http://calendarserver.org/ns/";
inline constexpr std::string_view kAppleNs = "http://apple.com/ns/ical/";

inline constexpr std::size_t kXmlSizeLimit = 512 * 1024;
inline constexpr int kXmlDepthLimit = 24;
inline constexpr std::size_t kXmlElementLimit = 20000;

struct Element {
  std::string ns;    // namespace URI; empty when none
  std::string name;  // local name
  std::string text;  // the element's own character data, concatenated
  std::vector<std::pair<std::string, std::string>> attributes;  // local name → value
  std::vector<Element> children;

  bool is(std::string_view n, std::string_view local) const { return ns == n && name == local; }
  const Element* child(std::string_view n, std::string_view local) const;
  std::string attribute(std::string_view local) const;
};

struct XmlError {
  std::string message;
};

// The root element of `body`, or why it was refused.
struct Parsed {
  std::optional<Element> root;
  XmlError error;
};
Parsed parse_xml(std::string_view body);

// Text escaped for element content and attribute values.
std::string escape(std::string_view text);

// Builds a multistatus answer. Prefixes are fixed: d (DAV:), c (CalDAV),
// cs (calendarserver), ic (Apple iCal).
class Writer {
 public:
  Writer();
  // <tag> and </tag>; `tag` carries its prefix, e.g. "d:response".
  Writer& open(std::string_view tag);
  Writer& close(std::string_view tag);
  // <tag>text</tag>
  Writer& leaf(std::string_view tag, std::string_view text);
  // <tag/>
  Writer& empty(std::string_view tag);
  // Raw markup the caller built (already escaped).
  Writer& raw(std::string_view markup);
  std::string finish();

 private:
  std::string out_;
};

// The prefixed tag of a property element, e.g. "d:displayname", or nothing for
// a namespace this writer has no prefix for.
std::optional<std::string> prefixed(std::string_view ns, std::string_view name);

}  // namespace ferrowin::cloud::dav
