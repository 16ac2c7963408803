/*
 * Checks how a request is mapped to a packed asset, how that asset is decompressed and which
 * content type it gets. Most lookups run on a small Brotli table that FixtureTable builds in
 * memory: the constructor packs the files into one blob, and table() wraps the records and the
 * blob for one query after another. The last test walks the table embedded in the program instead.
 * Records point into strings the fixture owns, so the fixture has to stay alive while a table made
 * from it is used.
 */
#include "lib/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/content_type.hpp"

namespace ferrowin {
namespace {

// A small packed table built the way the build step builds the real one.
class FixtureTable {
 public:
  explicit FixtureTable(std::vector<std::pair<std::string, std::string>> files) {
    for (auto& [path, raw] : files) {
      std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
      // Holds the buffer's capacity going in and the compressed length coming out, so only that
      // many bytes are appended to the blob.
      std::size_t size = out.size();
      EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                        reinterpret_cast<const uint8_t*>(raw.data()), &size,
                                        reinterpret_cast<uint8_t*>(out.data())));
      paths_.push_back(path);
      types_.emplace_back(content_type_for(path));
      // The offset is the blob's length before this stream is added, so the record goes in first:
      // streams of 30 and 20 bytes get offsets 0 and 30. Both pointers stay null until the second
      // pass.
      records_.push_back({nullptr, blob_.size(), size, raw.size(), nullptr});
      blob_.append(out, 0, size);
    }
    // Pointers are taken once the vectors have stopped growing. A reallocation moves the string
    // objects, and short strings keep their characters inside the object, so earlier c_str()
    // results would dangle.
    for (std::size_t i = 0; i < records_.size(); ++i) {
      records_[i].path = paths_[i].c_str();
      records_[i].content_type = types_[i].c_str();
    }
  }
  AssetTable table() const {
    return AssetTable(records_, reinterpret_cast<const unsigned char*>(blob_.data()));
  }
  // Writable so that a test can damage a record before it calls table().
  std::vector<AssetRecord>& records() { return records_; }

 private:
  std::vector<std::string> paths_, types_;
  std::vector<AssetRecord> records_;
  std::string blob_;
};

// The result is built directly in the caller's variable. A copied FixtureTable would have records
// that still point at the strings of the one it was copied from.
FixtureTable site() {
  return FixtureTable({
      {"/index.html", "<!doctype html><div id=root></div>"},
      {"/assets/index-Cg5ZexdL.js", "console.log('client')"},
      {"/assets/index-Ch_Px8yM.css", "body{margin:0}"},
      {"/favicon-32.png", "\x89PNG fake"},
      {"/ferrowin-glyph.svg", "<svg/>"},
      {"/about.html", "about page"},
      {"/docs/index.html", "docs index"},
      {"/a b.js", "spaced"},
      {"/empty.txt", ""},
  });
}

struct ResolveCase {
  const char* request;
  const char* key;
};

// GoogleTest finds this by argument-dependent lookup and shows the request in the test's output
// instead of the struct's raw bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

// A key is expected for whatever is requested, because the fixture holds /index.html to fall back
// on.
TEST_P(ResolveTest, ResolvesInsideTheTable) {
  auto fixture = site();
  auto key = fixture.table().resolve(GetParam().request);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, GetParam().key);
}

// Some cases combine steps: in "/%61bout" the %61 decodes to "a", and the resulting /about then
// finds /about.html.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveTest,
    ::testing::Values(
        ResolveCase{"/", "/index.html"}, ResolveCase{"", "/index.html"},
        ResolveCase{"ferrowin-app://localhost", "/index.html"},
        ResolveCase{"ferrowin-app://localhost/", "/index.html"},
        ResolveCase{"ferrowin-app://localhost/?tab=week", "/index.html"},
        ResolveCase{"/favicon-32.png?v=4", "/favicon-32.png"},
        ResolveCase{"ferrowin-app://localhost/assets/index-Cg5ZexdL.js?x=1#frag",
                    "/assets/index-Cg5ZexdL.js"},
        ResolveCase{"/assets/index-Ch_Px8yM.css", "/assets/index-Ch_Px8yM.css"},
        // ".html", then "/index.html" are tried before falling back.
        ResolveCase{"/about", "/about.html"}, ResolveCase{"/docs", "/docs/index.html"},
        ResolveCase{"/docs/", "/docs/index.html"},
        // Percent-decoding happens before the lookup.
        ResolveCase{"/a%20b.js", "/a b.js"}, ResolveCase{"/%61bout", "/about.html"},
        ResolveCase{"/favicon%2D32.png", "/favicon-32.png"},
        // Client routes and unknown files load the client.
        ResolveCase{"/settings/accounts", "/index.html"}, ResolveCase{"/missing.js", "/index.html"},
        // Traversal attempts and odd paths never leave the table.
        ResolveCase{"/..%2f..%2fetc%2fpasswd", "/index.html"},
        ResolveCase{"/../../etc/passwd", "/index.html"},
        ResolveCase{"/assets/..%2findex.html", "/index.html"},
        ResolveCase{"/assets/%2e%2e/about.html", "/index.html"},
        ResolveCase{"//etc/passwd", "/index.html"}, ResolveCase{"/%00", "/index.html"},
        ResolveCase{"/about.html%00.png", "/index.html"}, ResolveCase{"/%zz%4", "/index.html"},
        ResolveCase{"/%", "/index.html"}, ResolveCase{"/index.html/../../x", "/index.html"},
        ResolveCase{"/\\..\\..\\windows", "/index.html"}));

TEST(AssetLookup, DecompressesWithTheTypeOfTheServedFile) {
  auto fixture = site();
  auto table = fixture.table();

  auto script = table.lookup("/assets/index-Cg5ZexdL.js?v=2");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->bytes, "console.log('client')");
  EXPECT_EQ(script->content_type, "text/javascript");

  // This route has no file of its own, so path and type describe the page that is served, not the
  // request.
  auto route = table.lookup("/week/2026-12-14");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->path, "/index.html");
  EXPECT_EQ(route->content_type, "text/html");
  EXPECT_EQ(route->bytes, "<!doctype html><div id=root></div>");

  // An empty file is still a found asset: the optional holds a value whose bytes are empty.
  auto empty = table.lookup("/empty.txt");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->bytes, "");
}

TEST(AssetLookup, DamagedStreamOrWrongSizeYieldsNothing) {
  auto fixture = site();
  // Record 1 is the second file in site(). Its text is 21 bytes long, so the declared size becomes
  // 22 here and 20 below.
  fixture.records()[1].raw_size += 1;  // the script's stream now decodes short
  EXPECT_FALSE(fixture.table().lookup("/assets/index-Cg5ZexdL.js"));
  fixture.records()[1].raw_size -= 2;  // and now it would overflow the buffer
  EXPECT_FALSE(fixture.table().lookup("/assets/index-Cg5ZexdL.js"));
  // A damaged record leaves its neighbours in the same blob readable.
  EXPECT_TRUE(fixture.table().lookup("/favicon-32.png"));
}

// With no /index.html there is nothing to fall back on, so the root and unknown paths yield
// nothing.
TEST(AssetLookup, TableWithoutIndexResolvesOnlyExactFiles) {
  FixtureTable fixture(std::vector<std::pair<std::string, std::string>>{{"/app.js", "x"}});
  EXPECT_EQ(fixture.table().resolve("/app.js"), "/app.js");
  EXPECT_FALSE(fixture.table().resolve("/"));
  EXPECT_FALSE(fixture.table().lookup("/other"));
}

// The dot in /dir.v2/file belongs to a directory and gives no type. A missing or unknown extension
// ends as application/octet-stream.
TEST(ContentType, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-Cg5ZexdL.js", "text/javascript"},
      {"/assets/index-Ch_Px8yM.css", "text/css"},
      {"/ferrowin-glyph.svg", "image/svg+xml"},
      {"/favicon-32.png", "image/png"},
      {"/assets/ticktick-DvjsofCb.png", "image/png"},
      {"/data.json", "application/json"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(EmbeddedTable, HoldsTheClientEntryPage) {
  auto table = embedded_asset_table();
  auto index = table.lookup("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->content_type, "text/html");
  // The quotes matter: the fixture's page writes id=root without them, so this matches the real
  // entry page and not the fixture's.
  EXPECT_NE(index->bytes.find("<div id=\"root\">"), std::string::npos);
  // Decoding each record to its declared size catches a bad stream anywhere in the table and names
  // its path.
  for (const auto& record : table.records()) {
    auto bytes = table.decompress(record);
    ASSERT_TRUE(bytes) << record.path;
    EXPECT_EQ(bytes->size(), record.raw_size) << record.path;
  }
}

}  // namespace
}  // namespace ferrowin
