#pragma once
// What a screenshot's recognised text becomes before the phrase reader sees it.
// Pure, so the rules can be tested on recognised lines without an OCR engine.
#include <string>
#include <vector>

namespace ferrowin::cloud::capture {

struct OcrWord {
  std::string text;
  float confidence = 0;  // the engine's, 0 to 100
};

struct OcrLine {
  std::vector<OcrWord> words;
  int height = 0;  // pixels: the line's box
};

struct ImageText {
  std::string text;  // every line, range marks mended
  // Lines with words, the most prominent first: taller first (heights within
  // 15 % count as equal), then higher up. A heading's lead ("Invitation:") is cut.
  std::vector<std::string> headings;
  std::vector<std::string> addresses;  // e-mail addresses read with high confidence
};

// Confidence a word needs before an address in it becomes a guest.
inline constexpr float kConfidentWord = 85;

// OCR engines misread the range mark between two times ("15時〜16時" as
// "15時て16時", a dash as 一 or ー): between a time and a number such a mark
// becomes "〜".
std::string mend_range_marks(const std::string& text);

ImageText read_image_text(const std::vector<OcrLine>& lines);

}  // namespace ferrowin::cloud::capture
