/*
 * Turns recognised lines into the text, headings and guest addresses of a screenshot. One pass
 * over the lines joins the words of each, collects heading candidates with their heights, and
 * picks addresses out of single words. Sorting the headings and mending range marks come after
 * that pass, on the collected results.
 */
#include "capture/image_draft.hpp"

#include <algorithm>
#include <cctype>
#include <regex>

#include "capture/parser.hpp"

namespace ferrowin::cloud::capture {
namespace {

const std::regex& email_pattern() {
  static const std::regex re{
      R"(^[<(\[]?([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})[>)\].,;:]*$)"};
  return re;
}

std::string line_text(const OcrLine& line) {
  std::string out;
  for (const auto& w : line.words) {
    if (w.text.empty()) continue;
    if (!out.empty()) out += ' ';
    out += w.text;
  }
  return join_japanese_spacing(normalise(out));
}

// Every byte from 0x80 up counts as a letter, so Japanese text in UTF-8 passes: "12時" is true,
// "12:30" false. The cast is needed because std::isalpha is undefined for negative char values.
bool has_letters(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalpha(u);
  });
}

// Words a heading starts with that are not its subject.
std::string without_lead(std::string title) {
  static const std::regex lead{
      R"(^(?:(?:updated\s+)?invitation|invite|event|meeting)\s*:\s*|^(?:招待|ご案内|案内)\s*[:：]\s*)",
      std::regex::ECMAScript | std::regex::icase};
  return std::regex_replace(title, lead, "");
}

}  // namespace

// The marks are alternatives, not a bracketed class, because std::regex over char matches single
// bytes and these characters take several. The ASCII hyphen isn't among them, so "2024-05-01"
// stays as it is.
std::string mend_range_marks(const std::string& text) {
  // A time ends in a digit, 時, 分, 半 or am/pm; the next one starts with a digit
  // or 午前/午後.
  static const std::regex mark{
      R"((\d|時|分|半|[AaPp]\.?[Mm]\.?)\s*(?:て|ー|一|―|‐|ｰ|～|~|〜|—|–)\s*(\d|午前|午後))"};
  return std::regex_replace(text, mark, "$1〜$2");
}

ImageText read_image_text(const std::vector<OcrLine>& lines) {
  ImageText out;
  std::vector<std::pair<int, std::string>> headings;
  for (const auto& line : lines) {
    const std::string text = line_text(line);
    if (text.empty()) continue;
    if (!out.text.empty()) out.text += '\n';
    out.text += text;
    // Only lines with words can head the text, not numbers or marks alone.
    if (has_letters(text)) headings.emplace_back(line.height, without_lead(text));
    for (const auto& w : line.words) {
      std::smatch m;
      if (w.confidence >= kConfidentWord && std::regex_match(w.text, m, email_pattern())) {
        std::string address = m[1].str();
        std::transform(address.begin(), address.end(), address.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Addresses are lower-cased before this search, so spellings that differ only in case give
        // one entry, kept in reading order.
        if (std::find(out.addresses.begin(), out.addresses.end(), address) == out.addresses.end()) {
          out.addresses.push_back(address);
        }
      }
    }
  }
  std::stable_sort(headings.begin(), headings.end(),
                   [](const auto& a, const auto& b) { return a.first * 100 > b.first * 115; });
  for (auto& h : headings) out.headings.push_back(mend_range_marks(h.second));
  // \s also matches the newlines between lines, so a range broken as "15時" and "〜16時" becomes
  // "15時〜16時" on one line.
  out.text = mend_range_marks(out.text);
  return out;
}

}  // namespace ferrowin::cloud::capture
