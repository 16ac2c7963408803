#include "dav/xml.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <mutex>

namespace ferrowin::cloud::dav {
namespace {

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

void ensure_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Whether the text declares a document type anywhere: such bodies are refused
// before libxml2 sees them, which keeps every kind of entity out.
bool declares_doctype(std::string_view body) {
  for (std::size_t at = body.find("<!"); at != std::string_view::npos;
       at = body.find("<!", at + 2)) {
    std::string_view rest = body.substr(at + 2);
    if (rest.size() >= 7) {
      std::string word(rest.substr(0, 7));
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (word == "DOCTYPE" || word.rfind("ENTITY", 0) == 0) return true;
    }
  }
  return false;
}

struct Counter {
  std::size_t elements = 0;
  bool over = false;
};

void convert(const xmlNode* node, Element& out, int depth, Counter& count) {
  if (depth > kXmlDepthLimit || ++count.elements > kXmlElementLimit) {
    count.over = true;
    return;
  }
  out.name = reinterpret_cast<const char*>(node->name);
  if (node->ns != nullptr && node->ns->href != nullptr) {
    out.ns = reinterpret_cast<const char*>(node->ns->href);
  }
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    std::string value;
    for (const xmlNode* t = a->children; t != nullptr; t = t->next) {
      if (t->content != nullptr) value += reinterpret_cast<const char*>(t->content);
    }
    out.attributes.emplace_back(reinterpret_cast<const char*>(a->name), std::move(value));
  }
  for (const xmlNode* c = node->children; c != nullptr && !count.over; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      convert(c, out.children.emplace_back(), depth + 1, count);
    } else if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) &&
               c->content != nullptr) {
      out.text += reinterpret_cast<const char*>(c->content);
    }
  }
}

}  // namespace

const Element* Element::child(std::string_view n, std::string_view local) const {
  for (const auto& c : children) {
    if (c.is(n, local)) return &c;
  }
  return nullptr;
}

std::string Element::attribute(std::string_view local) const {
  for (const auto& [k, v] : attributes) {
    if (k == local) return v;
  }
  return {};
}

Parsed parse_xml(std::string_view body) {
  if (body.size() > kXmlSizeLimit) return {std::nullopt, {"The XML body is too large."}};
  if (declares_doctype(body)) {
    return {std::nullopt, {"XML with a document type declaration is not accepted."}};
  }
  ensure_initialised();
  // No XML_PARSE_NOENT (entities stay unexpanded), no DTD loading, no network,
  // no XML_PARSE_HUGE (libxml2's own depth and length bounds stay on).
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlReadMemory(body.data(), static_cast<int>(body.size()), "request.xml", "UTF-8", options));
  if (!doc) return {std::nullopt, {"The body is not well-formed XML."}};
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return {std::nullopt, {"The XML body has no root element."}};
  Element out;
  Counter count;
  convert(root, out, 1, count);
  if (count.over) return {std::nullopt, {"The XML body is nested too deeply or too long."}};
  return {std::move(out), {}};
}

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Writer::Writer() {
  out_ =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
      "xmlns:cs=\"http://calendarserver.org/ns/\" xmlns:ic=\"http://apple.com/ns/ical/\">";
}

Writer& Writer::open(std::string_view tag) {
  out_.append("<").append(tag).append(">");
  return *this;
}
Writer& Writer::close(std::string_view tag) {
  out_.append("</").append(tag).append(">");
  return *this;
}
Writer& Writer::leaf(std::string_view tag, std::string_view text) {
  out_.append("<").append(tag).append(">").append(escape(text));
  out_.append("</").append(tag).append(">");
  return *this;
}
Writer& Writer::empty(std::string_view tag) {
  out_.append("<").append(tag).append("/>");
  return *this;
}
Writer& Writer::raw(std::string_view markup) {
  out_.append(markup);
  return *this;
}
std::string Writer::finish() {
  out_.append("</d:multistatus>\n");
  return std::move(out_);
}

std::optional<std::string> prefixed(std::string_view ns, std::string_view name) {
  std::string prefix;
  if (ns == kDavNs)
    prefix = "d:";
  else if (ns == kCalDavNs)
    prefix = "c:";
  else if (ns == kCalServerNs)
    prefix = "cs:";
  else if (ns == kAppleNs)
    prefix = "ic:";
  else
    return std::nullopt;
  return prefix + std::string(name);
}

}  // namespace ferrowin::cloud::dav
