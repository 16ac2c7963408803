// A screenshot's recognised lines before the phrase reader: range marks the
// engine misread, the heading as the title, guests only from confident reads.
#include "capture/image_draft.hpp"

#include <gtest/gtest.h>

namespace ferrowin::cloud::capture {
namespace {

OcrLine line(int height, std::vector<OcrWord> words) { return {std::move(words), height}; }

TEST(ImageDraft, MendsRangeMarksBetweenTimesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"15時て16時", "15時〜16時"},
      {"15時 一 16時", "15時〜16時"},
      {"15:00ー16:30", "15:00〜16:30"},
      {"午後3時て午後4時", "午後3時〜午後4時"},
      {"3pm — 4pm", "3pm〜4pm"},
      // Not between a time and a number: left alone.
      {"ミーティング", "ミーティング"},
      {"てんぷら 12時", "てんぷら 12時"},
      {"一月", "一月"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(mend_range_marks(in), want) << in;
}

TEST(ImageDraft, HeadingsRunFromTheTallestLineWithWords) {
  const auto seen = read_image_text({
      line(30, {{"Thursday", 95}, {"31", 95}, {"December", 95}, {"3pm", 95}}),
      line(64, {{"Invitation:", 96}, {"Design", 96}, {"review", 96}}),
      line(90, {{"2027", 90}}),  // a big number is no heading
      line(28, {{"Please", 92}, {"reply", 92}}),
      line(68, {{"Room", 92}, {"4", 92}}),  // within 15 % of the tallest: the higher line wins
  });
  EXPECT_EQ(seen.headings, (std::vector<std::string>{"Design review", "Room 4",
                                                     "Thursday 31 December 3pm", "Please reply"}));
  EXPECT_EQ(seen.text,
            "Thursday 31 December 3pm\nInvitation: Design review\n2027\nPlease reply\nRoom 4");
}

TEST(ImageDraft, OnlyConfidentlyReadAddressesBecomeGuests) {
  const auto seen = read_image_text({
      line(40, {{"Sync", 96}}), line(30, {{"with", 95}, {"<Dana@Partner.example>", 93}}),
      line(30, {{"cc", 80}, {"kenj1@exarnple.co", 41}}),  // a misread address
      line(30, {{"dana@partner.example,", 90}}),          // read twice, listed once
  });
  EXPECT_EQ(seen.addresses, std::vector<std::string>{"dana@partner.example"});
}

}  // namespace
}  // namespace ferrowin::cloud::capture
