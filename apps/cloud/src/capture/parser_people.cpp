// E-mail addresses, names, places and the title: what is not a date or a time.
#include <algorithm>
#include <array>

#include "capture/parser_rules.hpp"

namespace ferrowin::cloud::capture::rules {
namespace {

using std::regex;

// Words that end a name list or a place in English text.
bool stop_word(std::string_view word) {
  static constexpr std::array<std::string_view, 10> kStops = {"at", "@",    "with", "on", "for",
                                                              "in", "from", "to",   "w/", "until"};
  std::string l = lower(word);
  return std::find(kStops.begin(), kStops.end(), l) != kStops.end();
}

// The run of text from `pos` up to a blanked gap (two blanks), a stop word or the end.
std::size_t run_end(const std::string& s, std::size_t pos) {
  std::size_t i = pos;
  while (i < s.size()) {
    if (s[i] == ' ') {
      if (i + 1 < s.size() && s[i + 1] == ' ') return i;
      std::size_t next = s.find(' ', i + 1);
      std::string_view word(s.data() + i + 1,
                            (next == std::string::npos ? s.size() : next) - i - 1);
      if (stop_word(word)) return i;
    }
    ++i;
  }
  return i;
}

bool is_particle(char32_t cp) {
  switch (cp) {
    case U'に':
    case U'で':
    case U'と':
    case U'は':
    case U'を':
    case U'が':
    case U'の':
    case U'、':
    case U'。':
    case U',':
    case U' ':
    case U'(':
    case U')':
      return true;
    default:
      return false;
  }
}

// Japanese: the word ending right before `pos`, back to a particle or a blank.
std::size_t word_start_before(const std::string& s, std::size_t pos) {
  std::size_t i = pos;
  while (i > 0) {
    std::size_t p = prev_cp_start(s, i);
    std::size_t k = p;
    if (is_particle(next_cp(s, k))) break;
    i = p;
  }
  return i;
}

// Punctuation left at the ends of a title once the date and time are gone.
bool edge_mark(std::string_view w) {
  static constexpr std::array<std::string_view, 13> kMarks = {",", ";", ":",  "-",  "–",  "—", "|",
                                                              "/", "·", "、", "。", "・", "〜"};
  return std::find(kMarks.begin(), kMarks.end(), w) != kMarks.end();
}

}  // namespace

std::vector<std::string> take_emails(std::string& s) {
  static const regex email{R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})"};
  std::vector<std::string> out;
  while (auto m = take(s, email)) {
    std::string e = lower(m->groups[0].str());
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  }
  return out;
}

std::optional<std::string> take_location(std::string& s) {
  static const regex english{R"((?:^|\s)(?:at|@)\s*(?=\S))", kIcase};
  for (std::size_t from = 0; auto m = find(s, english, from);) {
    std::size_t body = m->end();
    std::size_t end = run_end(s, body);
    std::string place = trim(std::string_view(s).substr(body, end - body));
    if (!place.empty()) {
      blank(s, m->position, end - m->position);
      return place;
    }
    from = body;
  }
  // "渋谷で", "本社にて": the place comes before the particle.
  for (std::string_view particle : {"にて", "で"}) {
    for (std::size_t at = s.find(particle); at != std::string::npos;
         at = s.find(particle, at + 1)) {
      std::size_t begin = word_start_before(s, at);
      std::string place = trim(std::string_view(s).substr(begin, at - begin));
      if (place.empty()) continue;
      blank(s, begin, at + particle.size() - begin);
      return place;
    }
  }
  return std::nullopt;
}

std::vector<std::string> take_names(std::string& s) {
  std::vector<std::string> names;
  static const regex english{R"((?:^|\s)(?:with|w/)\s+(?=\S))", kIcase};
  static const regex separators{R"(\s*,\s*|\s+and\s+|\s*&\s*)", kIcase};
  if (auto m = find(s, english)) {
    std::size_t body = m->end();
    std::size_t end = run_end(s, body);
    std::string list = s.substr(body, end - body);
    blank(s, m->position, end - m->position);
    for (std::sregex_token_iterator it(list.begin(), list.end(), separators, -1), last; it != last;
         ++it) {
      std::string name = trim(it->str());
      if (!name.empty()) names.push_back(name);
    }
  }
  const std::string san = "さん";
  for (std::size_t at = s.find(san); at != std::string::npos; at = s.find(san, at)) {
    std::size_t begin = word_start_before(s, at);
    std::string name = trim(std::string_view(s).substr(begin, at - begin));
    std::size_t end = at + san.size();
    if (s.compare(end, std::string("と").size(), "と") == 0) end += std::string("と").size();
    if (!name.empty()) {
      names.push_back(name);
      blank(s, begin, end - begin);
    }
    at = end;
  }
  return names;
}

// Joins what is left, dropping connector words and particles that no longer
// connect anything ("の" in 「明日の午後3時から会議」).
std::string leftover_title(const std::string& s) {
  static constexpr std::array<std::string_view, 16> kConnectors = {
      "on", "at",  "with", "for",  "from", "to", "until", "till",
      "by", "the", "this", "next", "@",    "w/", "and",   "of"};
  // Stripped where they stick to a removed span; は and を only stand alone.
  static constexpr std::array<std::string_view, 7> kParticles = {"にて", "に",   "で", "と",
                                                                 "から", "まで", "の"};
  static constexpr std::array<std::string_view, 2> kLoneParticles = {"は", "を"};
  auto is_connector = [](std::string_view w) {
    std::string l = lower(w);
    return edge_mark(w) ||
           std::find(kConnectors.begin(), kConnectors.end(), l) != kConnectors.end() ||
           std::find(kParticles.begin(), kParticles.end(), w) != kParticles.end() ||
           std::find(kLoneParticles.begin(), kLoneParticles.end(), w) != kLoneParticles.end();
  };
  std::vector<std::string> segments;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t gap = s.find("  ", i);
    std::string seg = trim(std::string_view(s).substr(i, gap == std::string::npos ? gap : gap - i));
    if (!seg.empty()) segments.push_back(seg);
    if (gap == std::string::npos) break;
    i = gap + 2;
  }
  std::string out;
  for (const auto& seg : segments) {
    std::vector<std::string> words;
    std::size_t a = 0;
    while (a < seg.size()) {
      std::size_t b = seg.find(' ', a);
      if (b == std::string::npos) b = seg.size();
      if (b > a) words.push_back(seg.substr(a, b - a));
      a = b + 1;
    }
    for (auto& w : words) {
      // Punctuation stuck to a removed span: "Dinner," in "Dinner, Fri 7pm".
      while (!w.empty() && (w.back() == ',' || w.back() == ';' || w.back() == ':')) w.pop_back();
      // Japanese particles stuck to a removed span: "に" in "12時にランチ".
      for (std::string_view particle : kParticles) {
        bool japanese = !w.empty() && static_cast<unsigned char>(w[0]) >= 0x80;
        if (japanese && w.size() > particle.size() &&
            w.compare(0, particle.size(), particle) == 0) {
          w.erase(0, particle.size());
        }
        if (japanese && w.size() > particle.size() &&
            w.compare(w.size() - particle.size(), particle.size(), particle) == 0) {
          w.erase(w.size() - particle.size());
        }
      }
    }
    std::erase_if(words, [](const std::string& w) { return w.empty(); });
    // "Lunch on [Friday]" loses its "on"; "[Jan 8] to discuss budget" keeps its
    // "to" unless nothing came before it.
    while (!words.empty() && is_connector(words.back())) words.pop_back();
    const bool alone = std::all_of(words.begin(), words.end(), is_connector);
    if (out.empty() || alone) {
      while (!words.empty() && is_connector(words.front())) words.erase(words.begin());
    }
    for (const auto& w : words) {
      if (!out.empty()) out += ' ';
      out += w;
    }
  }
  return out;
}

}  // namespace ferrowin::cloud::capture::rules
