/*
 * Follows an update from version comparison and manifest parsing through signature checks to the
 * replacement of the executable. The tests make their own key pairs, and ReleaseKey writes
 * settings and signatures in minisign's text form, so good, altered and foreign signatures can all
 * be produced on the spot. UpdaterFixture stands in for the network with a map from address to
 * body, logs the addresses asked for, and uses a small text file as the installed program. An
 * updater has to run check before download_and_install, which otherwise reports that no update was
 * offered.
 */
#include "lib/updater.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace ferrowin {
namespace {

namespace fs = std::filesystem;

std::string b64(std::string_view bytes) {
  // The length macro counts the terminating NUL as well. For 42 bytes it gives 57, and the resize
  // below leaves the 56 characters of text.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // The high half of the byte comes first, so 0x3F becomes "3F".
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// A release key pair, written in minisign's formats by the test itself.
struct ReleaseKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // A random label that is not derived from the key. A test can therefore give two different keys
  // the same id.
  unsigned char id[8];

  ReleaseKey() {
    // sodium_init returns 1 when the library is already initialised, which happens from the second
    // ReleaseKey on, so anything from 0 up counts as success.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }

  // The setting: Base64 of the two-line public-key text.
  std::string setting() const {
    // The binary record is a 2-byte algorithm tag, the 8-byte id and the 32-byte key, 42 bytes in
    // all. The reader finds the key by these fixed offsets.
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(id), 8);
    raw.append(reinterpret_cast<const char*>(pk), 32);
    std::string text =
        "untrusted comment: minisign public key: " + hex(id, 8) + "\n" + b64(raw) + "\n";
    return b64(text);
  }

  // The .sig text for `data` (prehashed, as current minisign writes it).
  std::string sign(std::string_view data, bool prehash = true,
                   std::string comment = "timestamp:1765778400\tfile:ferrowin") const {
    std::string message(data);
    // In the prehashed form the signature covers the 64-byte unkeyed hash of the data; in the
    // legacy form it covers the data itself.
    if (prehash) {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
    }
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk);
    // The tag tells the verifier which form was signed: "ED" for the hash, "Ed" for the plain
    // data. A tag that did not match the branch above would make a good signature fail.
    std::string line = prehash ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(id), 8);
    line.append(reinterpret_cast<const char*>(sig), sizeof sig);
    // The second signature covers the first one followed by the trusted comment, without its
    // "trusted comment: " prefix. That ties the comment to this archive, so changing either breaks
    // it.
    std::string global_message(reinterpret_cast<const char*>(sig), sizeof sig);
    global_message += comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(global_message.data()),
                         global_message.size(), sk);
    // The order of the four lines is part of the format. The first line is covered by neither
    // signature, the second decodes to 2 + 8 + 64 = 74 bytes, and the last one to the 64 bytes of
    // the second signature.
    return "untrusted comment: signature from minisign secret key\n" + b64(line) +
           "\ntrusted comment: " + comment + "\n" +
           b64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
  }
};

TEST(UpdaterVersionTest, SemanticVersionPrecedence) {
  // The table is written for a current version of 0.1.3; raising kCurrentVersion to 0.1.4 would
  // make the "0.1.4" row fail. "0.1.10" shows that parts compare as numbers, since as text it
  // would sort before "0.1.3". Malformed versions count as not newer, so they are never offered.
  struct Case {
    const char* candidate;
    bool newer;
  } cases[] = {
      {"0.1.4", true},       {"0.2.0", true},          {"1.0.0", true},
      {"0.1.3", false},      {"0.1.2", false},         {"0.0.9", false},
      {"0.1.10", true},      {"v0.1.4", true},         {"0.1.4-beta.1", true},
      {"0.1.3-rc.1", false}, {"0.1.3+build.7", false}, {"0.1.4+build.7", true},
      {"0.1", false},        {"0.1.4.1", false},       {"01.1.4", false},
      {"", false},           {"latest", false},        {"0.1.4-", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer(c.candidate, kCurrentVersion), c.newer) << c.candidate;

  // Each entry must rank below the next. Numeric parts rank below words (alpha.1 before
  // alpha.beta), compare by value (beta.2 before beta.11), and a pre-release ranks below its
  // release.
  const char* ordered[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
  // Eight entries give seven neighbouring pairs; the bound i + 1 keeps the second index inside the
  // array.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(compare_versions(*parse_version(ordered[i]), *parse_version(ordered[i + 1])), 0)
        << ordered[i] << " < " << ordered[i + 1];
  }
}

TEST(UpdaterManifestTest, ReadsEntriesForThisPlatform) {
  // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
  EXPECT_EQ(platform_key().rfind("linux-", 0), 0u);
  auto manifest = parse_manifest(R"({"version":"0.2.0","notes":"Faster","pub_date":"2026-12-01",
    "platforms":{"linux-x86_64":{"url":"https://h/f","signature":"s"},"broken":{"url":1}}})");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest.value().version, "0.2.0");
  // The "broken" entry has a number as its url and no signature. It is dropped alone, and the good
  // entry beside it survives.
  EXPECT_EQ(manifest.value().platforms.size(), 1u);
  EXPECT_EQ(manifest.value().platforms.at("linux-x86_64").url, "https://h/f");
  // These spoil the manifest as a whole: a list instead of an object, no fields, a version that
  // does not parse, no platforms, and no JSON.
  for (const char* bad :
       {"[]", "{}", R"({"version":"x","platforms":{}})", R"({"version":"0.2.0"})", "not json"}) {
    EXPECT_FALSE(parse_manifest(bad).ok()) << bad;
  }
}

TEST(UpdaterSignatureTest, PublicKeySettingHasTheDocumentedForm) {
  ReleaseKey release;
  auto setting = release.setting();
  // The inner text is 40 characters of comment, 16 of hex id, a newline, 56 of Base64 and a
  // newline, 114 in all. Base64 turns each 3 bytes into 4 characters, which makes 152.
  EXPECT_EQ(setting.size(), 152u);
  auto key = parse_public_key(setting);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(std::memcmp(key.value().key, release.pk, 32), 0);
  EXPECT_FALSE(parse_public_key("not base64!").ok());
  // The outer form is right, but the key line decodes to 5 bytes instead of 42, so the length has
  // to be checked before the fields are read.
  EXPECT_FALSE(parse_public_key(b64("untrusted comment: x\n" + b64("short") + "\n")).ok());
}

TEST(UpdaterSignatureTest, GoodTamperedAndWrongKey) {
  ReleaseKey release, other;
  // The literal is split because a hex escape takes in all hex digits that follow; unsplit, the E
  // of ELF would become part of it.
  std::string archive =
      "\x7f"
      "ELF the new ferrowin";
  auto key = parse_public_key(release.setting()).value();
  auto other_key = parse_public_key(other.setting()).value();
  // The same key id with different key material: only the signature check can tell.
  ReleaseKey impostor;
  std::memcpy(impostor.id, release.id, 8);
  auto sig = release.sign(archive);
  auto tampered_comment = sig;
  // Only the comment changes, and both texts have 13 characters. The archive's own signature still
  // matches, so the second signature alone can expose the change.
  tampered_comment.replace(tampered_comment.find("file:ferrowin"), 13, "file:evilfile");

  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    const PublicKey* key;
    bool ok;
  } cases[] = {
      {"good", archive, sig, &key, true},
      {"good, as Base64 in the manifest", archive, b64(sig), &key, true},
      {"good, legacy unhashed", archive, release.sign(archive, false), &key, true},
      {"tampered archive", archive + "!", sig, &key, false},
      {"truncated archive", archive.substr(1), sig, &key, false},
      {"wrong key", archive, sig, &other_key, false},
      {"same key id, other key", archive, impostor.sign(archive), &key, false},
      {"tampered trusted comment", archive, tampered_comment, &key, false},
      {"garbage", archive, "garbage", &key, false},
      {"empty", archive, "", &key, false},
  };
  for (const auto& c : cases) {
    auto verified = verify_signature(c.data, c.signature, *c.key);
    // The error is read only when verification failed, to show the reason beside the name of the
    // case.
    EXPECT_EQ(verified.ok(), c.ok) << c.name << (verified.ok() ? "" : ": " + verified.error());
  }
}

// A fresh folder of its own: what a crashed earlier run left cannot be in it.
fs::path fresh_folder() {
  // mkdtemp replaces the X characters inside this string, so the returned path is the folder that
  // was created.
  std::string pattern = (fs::temp_directory_path() / "fw-upd-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

struct UpdaterFixture {
  ReleaseKey release;
  // Members are initialised in the order they are declared, and exe is built from folder, so
  // folder has to stay above it.
  fs::path folder = fresh_folder();
  fs::path exe = folder / "ferrowin";
  std::map<std::string, std::string> served;
  // Holds the requested addresses in order, including those that were not found, so a test can
  // prove that nothing was asked for.
  std::vector<std::string> fetched;

  UpdaterFixture() { std::ofstream(exe) << "old build"; }
  ~UpdaterFixture() { fs::remove_all(folder); }

  // The fetch function captures the fixture by pointer, so an updater must not outlive it. All
  // updaters made from one fixture share served and fetched, and a test can swap the manifest
  // between them.
  Updater updater(std::string key_setting) {
    return Updater(UpdaterSettings{"https://updates.example/", key_setting, exe.string()},
                   [this](const std::string& url, std::size_t) -> Outcome<std::string> {
                     fetched.push_back(url);
                     auto found = served.find(url);
                     if (found == served.end()) return fail("HTTP 404 for " + url);
                     return found->second;
                   });
  }
  // Publishes a manifest and its archive at fixed addresses; a second call replaces both. The
  // archive's address ends in ferrowin.bin, the name that the trusted comment has to carry.
  void serve(const std::string& version, const std::string& archive, const std::string& sig) {
    nlohmann::json manifest = {
        {"version", version},
        {"platforms",
         {{platform_key(),
           {{"url", "https://updates.example/ferrowin.bin"}, {"signature", sig}}}}}};
    served["https://updates.example/updates/latest.json"] = manifest.dump();
    served["https://updates.example/ferrowin.bin"] = archive;
  }
  std::string installed() {
    std::ifstream in(exe);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// The trusted comment of a release signed for `version` and the fixture's archive.
std::string release_comment(const std::string& version, const std::string& file = "ferrowin.bin") {
  return "timestamp:1765778400\tfile:" + file + "\tversion:" + version;
}

TEST(UpdaterTest, InstallsAVerifiedArchiveAtomically) {
  UpdaterFixture f;
  f.serve("0.2.0", "new build", b64(f.release.sign("new build", true, release_comment("0.2.0"))));
  auto updater = f.updater(f.release.setting());
  auto offered = updater.check();
  ASSERT_TRUE(offered.ok()) << offered.error();
  ASSERT_TRUE(offered.value().has_value());
  EXPECT_EQ(offered.value()->version, "0.2.0");
  // The configured address ends in a slash, and the request must still contain a single one before
  // "updates".
  EXPECT_EQ(f.fetched.front(), "https://updates.example/updates/latest.json");
  auto installed = updater.download_and_install();
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(f.installed(), "new build");
  // The old file was made by an ofstream, which does not set execute bits, so this bit has to come
  // from the installation.
  EXPECT_EQ(fs::status(f.exe).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 1)
      << "no temporary file left behind";
}

TEST(UpdaterTest, AnArchiveThatDoesNotVerifyIsNeverInstalled) {
  ReleaseKey other;
  struct Case {
    const char* name;
    std::string archive;
    bool signed_by_other;
  } cases[] = {{"tampered", "new build, tampered", false}, {"wrong key", "new build", true}};
  for (const auto& c : cases) {
    UpdaterFixture f;
    const auto& signer = c.signed_by_other ? other : f.release;
    // The signature is for "new build" in both cases. In the first the served bytes differ from
    // the signed ones; in the second the bytes match but another key signed them.
    f.serve("0.2.0", c.archive, signer.sign("new build", true, release_comment("0.2.0")));
    auto updater = f.updater(f.release.setting());
    // The check succeeds even here, because the signature is judged only once the archive has been
    // downloaded.
    ASSERT_TRUE(updater.check().ok());
    auto installed = updater.download_and_install();
    EXPECT_FALSE(installed.ok()) << c.name;
    EXPECT_EQ(installed.error().rfind("update rejected: ", 0), 0u) << installed.error();
    EXPECT_EQ(f.installed(), "old build") << c.name;
    // A rejected download must leave no partial or temporary file beside the old program.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 1);
  }
}

TEST(UpdaterTest, NothingOfferedWhenCurrentOrUnconfiguredOrForeignPlatform) {
  UpdaterFixture f;
  // The version on offer equals the current one, so the check succeeds and returns no offer, which
  // is not the same as an error.
  f.serve("0.1.3", "same", f.release.sign("same"));
  auto current = f.updater(f.release.setting());
  ASSERT_TRUE(current.check().ok());
  EXPECT_FALSE(current.check().value().has_value());
  EXPECT_EQ(current.download_and_install().error(), "no update was offered");

  auto unconfigured = f.updater("");
  EXPECT_FALSE(unconfigured.check().ok());
  // The two requests are the two current.check() calls above. Neither download_and_install without
  // an offer nor the unconfigured check may add a third.
  EXPECT_TRUE(f.fetched.size() == 2) << "an unconfigured updater fetches nothing";

  // The version is far newer, so the missing archive for this platform is the only obstacle. It is
  // reported as an error and not as "nothing new".
  nlohmann::json foreign = {
      {"version", "9.0.0"},
      {"platforms", {{"darwin-aarch64", {{"url", "u"}, {"signature", "s"}}}}}};
  f.served["https://updates.example/updates/latest.json"] = foreign.dump();
  auto other_platform = f.updater(f.release.setting());
  auto offered = other_platform.check();
  ASSERT_FALSE(offered.ok());
  EXPECT_EQ(offered.error(), "the update has no archive for " + platform_key());
  EXPECT_EQ(f.installed(), "old build");
}

TEST(UpdaterTest, ASignatureOnlyCountsForTheVersionAndFileItNames) {
  // Every archive here is validly signed by the release key; only the trusted comment
  // tells an old build offered as new from the real thing.
  struct Case {
    const char* name;
    std::string comment;
    std::string refusal;  // empty: installed
  } cases[] = {
      {"bound", release_comment("0.2.0"), ""},
      {"old build offered as new", release_comment("0.1.0"),
       "update rejected: the signature is for version 0.1.0, not 0.2.0"},
      {"no version field", "timestamp:1765778400\tfile:ferrowin.bin",
       "update rejected: the signature is for version (none), not 0.2.0"},
      {"other file", release_comment("0.2.0", "ferrowin-helper.bin"),
       "update rejected: the signature is for file ferrowin-helper.bin, not ferrowin.bin"},
      {"version as a prefix", release_comment("0.2.0.1"),
       "update rejected: the signature is for version 0.2.0.1, not 0.2.0"},
  };
  for (const auto& c : cases) {
    UpdaterFixture f;
    f.serve("0.2.0", "build", f.release.sign("build", true, c.comment));
    auto updater = f.updater(f.release.setting());
    ASSERT_TRUE(updater.check().ok()) << c.name;
    auto installed = updater.download_and_install();
    // Success is mapped to an empty text, so one comparison covers both the installed case and the
    // exact wording of each refusal.
    EXPECT_EQ(installed.ok() ? std::string() : installed.error(), c.refusal) << c.name;
    EXPECT_EQ(f.installed(), c.refusal.empty() ? "build" : "old build") << c.name;
  }
}

TEST(UpdaterTest, OnlyHttpsOrThisMachineIsTrustedForUpdates) {
  struct Case {
    const char* url;
    bool secure;
  } cases[] = {
      {"https://ferrowin.app", true},
      {"http://127.0.0.1:8123/", true},
      {"http://127.1.2.3/x", true},
      {"http://localhost:9000", true},
      {"http://[::1]:9000/u", true},
      {"http://ferrowin.app", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://localhost.evil.example/", false},
      {"http://127.0.0.1@evil.example/", false},
      {"http://[::1].evil/", false},
      {"http://10.0.0.1/", false},
      {"ftp://ferrowin.app/", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(secure_update_address(c.url), c.secure) << c.url;

  // A plain-http endpoint is refused before anything is fetched; so is an archive.
  UpdaterFixture f;
  // Built by hand because the fixture's updater uses an https address. The fetch function still
  // writes to the fixture's log, so a request would be noticed.
  auto plain = Updater(UpdaterSettings{"http://updates.example", f.release.setting(), ""},
                       [&](const std::string& url, std::size_t) -> Outcome<std::string> {
                         f.fetched.push_back(url);
                         return fail("unreachable");
                       });
  EXPECT_EQ(plain.check().error(), "updates need an https address: http://updates.example");
  EXPECT_TRUE(f.fetched.empty());

  // Here the manifest comes over https and only the archive's address is plain http. The
  // signature, version and file name are all in order, so nothing else can cause the refusal.
  nlohmann::json manifest = {
      {"version", "0.2.0"},
      {"platforms",
       {{platform_key(),
         {{"url", "http://updates.example/ferrowin.bin"},
          {"signature", f.release.sign("build", true, release_comment("0.2.0"))}}}}}};
  f.served["https://updates.example/updates/latest.json"] = manifest.dump();
  // The archive is served at that address, so the expected error cannot be confused with a failed
  // download.
  f.served["http://updates.example/ferrowin.bin"] = "build";
  auto updater = f.updater(f.release.setting());
  ASSERT_TRUE(updater.check().ok());
  EXPECT_EQ(updater.download_and_install().error(),
            "update rejected: not an https address: http://updates.example/ferrowin.bin");
  EXPECT_EQ(f.installed(), "old build");
}

}  // namespace
}  // namespace ferrowin
