#include "journal/schema.hpp"

namespace ferrowin::cloud::journal {

// kind is 'day' or 'week'; a week row is dated on its Monday. A row always holds
// a mood or a note: clearing both deletes it. A review keeps the fingerprint of
// the inputs it was written from, so a later read can tell it is out of date.
const std::string& schema_v1() {
  static const std::string sql = R"sql(
CREATE TABLE annotations (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  date TEXT NOT NULL,
  mood INTEGER,
  note TEXT,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, kind, date)
);
CREATE TABLE reviews (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  week TEXT NOT NULL,
  lang TEXT NOT NULL,
  narrative TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, week)
);
CREATE TABLE review_quota (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  day TEXT NOT NULL,
  used INTEGER NOT NULL,
  PRIMARY KEY (user_id, day)
);
)sql";
  return sql;
}

// A narrative per language: one written in English is never shown to a reader
// of the Japanese review, and writing the Japanese one keeps the English.
const std::string& schema_v10() {
  static const std::string sql = R"sql(
CREATE TABLE reviews_by_lang (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  week TEXT NOT NULL,
  lang TEXT NOT NULL,
  narrative TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, week, lang)
);
INSERT INTO reviews_by_lang (user_id, week, lang, narrative, fingerprint, created_at)
  SELECT user_id, week, lang, narrative, fingerprint, created_at FROM reviews;
DROP TABLE reviews;
ALTER TABLE reviews_by_lang RENAME TO reviews;
)sql";
  return sql;
}

}  // namespace ferrowin::cloud::journal
