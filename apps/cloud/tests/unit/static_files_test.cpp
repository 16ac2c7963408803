// Serving the web client: files under the root, the application page for client
// routes, nothing outside the root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/service.hpp"

namespace ferrowin::cloud {
namespace {

namespace fs = std::filesystem;

class StaticFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder: what a crashed earlier run left cannot be in it.
    std::string pattern = (fs::temp_directory_path() / "fw-static-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::create_directories(dir / "root" / "assets");
    write(dir / "root" / "index.html", "<html>app</html>");
    write(dir / "root" / "assets" / "app.js", "console.log(1)");
    write(dir / "secret.txt", "secret");
    fs::create_symlink(dir / "secret.txt", dir / "root" / "link.txt");
  }
  void TearDown() override { fs::remove_all(dir); }
  static void write(const fs::path& p, const std::string& s) { std::ofstream(p) << s; }
  fs::path dir;
};

TEST_F(StaticFiles, ServesInsideTheRootOnly) {
  fs::path root = dir / "root";
  EXPECT_EQ(serve_static(root, "/").body, "<html>app</html>");
  auto js = serve_static(root, "/assets/app.js");
  EXPECT_EQ(js.body, "console.log(1)");
  EXPECT_EQ(js.content_type, "text/javascript; charset=utf-8");
  // No such file exists, yet this path gets the page, while /missing.js below gets a 404.
  EXPECT_EQ(serve_static(root, "/settings/accounts").body, "<html>app</html>");
  for (const char* path : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                           "/assets%2f..%2f..%2fsecret.txt", "/link.txt", "/missing.js"}) {
    auto r = serve_static(root, path);
    EXPECT_NE(r.body, "secret") << path;
    EXPECT_EQ(r.status, 404) << path;
  }
}

}  // namespace
}  // namespace ferrowin::cloud
