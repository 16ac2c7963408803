// The release signing tool against the updater that reads what it writes: a
// release signed by the tool installs, and anything changed after signing does not.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/updater.hpp"

namespace ferrowin {
namespace {

namespace fs = std::filesystem;

// The status stays -1 when the pipe cannot be opened or the shell does not exit normally, which
// matches none of the exit codes expected below.
struct Run {
  int status = -1;
  std::string out;
};

// Makes one shell word of an argument, whatever spaces it holds. A single quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a program with its standard error folded into the captured output.
Run run(const std::vector<std::string>& argv) {
  std::string command;
  for (const auto& arg : argv) command += quote(arg) + " ";
  command += "2>&1";
  Run result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  while (auto n = std::fread(chunk, 1, sizeof chunk, pipe)) result.out.append(chunk, n);
  // pclose returns a wait status, which has to be decoded before it can be compared with an exit
  // code.
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Reads byte for byte, since signatures depend on exact contents. A file that cannot be opened
// gives an empty string.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& contents) {
  // The temporary stream closes at the end of this statement, so the contents are complete before
  // a program is started on them. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << contents;
}

// The length macro counts the terminating NUL, which is cut off after encoding: 3 bytes need a
// buffer of 5 and leave 4 characters.
std::string b64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// The path comes from a macro that has to be defined when this test is compiled.
const std::string kTool = FERROWIN_SIGN_RELEASE_BIN;

// A new key pair in its own temporary folder, with the public key in the form the updater's
// settings take. A second object therefore stands for a different signer. Do not copy one: the
// first copy destroyed would delete the folder under the other.
struct SigningFixture {
  fs::path folder;
  std::string public_setting;

  SigningFixture() {
    // mkdtemp overwrites the X characters in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "ferrowin-sign-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    write(folder / "password", "correct horse\n");
    auto made =
        run({kTool, "keygen", "--secret-key", (folder / "release.key").string(), "--public-key",
             (folder / "release.pub").string(), "--password-file", (folder / "password").string()});
    // EXPECT is used because the ASSERT macros return from the function, which does not compile in
    // a constructor.
    EXPECT_EQ(made.status, 0) << made.out;
    auto at = made.out.find("FERROWIN_UPDATE_PUBKEY=");
    EXPECT_NE(at, std::string::npos) << made.out;
    if (at != std::string::npos) {
      // The prefix is 23 characters long, so the value starts at at + 23 and runs to the end of
      // that line.
      public_setting = made.out.substr(at + 23, made.out.find('\n', at) - at - 23);
    }
  }
  ~SigningFixture() { fs::remove_all(folder); }

  // Signs `contents` as the release file `name` of `version`; returns the tool's run.
  Run sign(const std::string& name, const std::string& contents, const std::string& version) {
    // The address built below ends in the same name as this file; the tool refuses a release whose
    // address names another file.
    write(folder / name, contents);
    return run({kTool, "sign", "--secret-key", (folder / "release.key").string(), "--password-file",
                (folder / "password").string(), "--version", version, "--url",
                "https://updates.example/releases/" + name, "--notes", "Faster start", "--manifest",
                (folder / "latest.json").string(), (folder / name).string()});
  }
};

// The host's updater fetching from the files the tool wrote, with the archive
// possibly swapped for other bytes on the way.
struct Install {
  // Starts as a failure, so an outcome that was not filled in cannot pass for a success.
  Status result = fail("not run");
  std::optional<AvailableUpdate> offered;
  std::string installed;
};

// Puts an old build in place, serves the manifest and archive from memory, and runs the updater's
// check followed by the download if the check succeeds. The executable is read back either way, so
// a test can tell whether it was replaced.
Install install(const SigningFixture& f, const std::string& manifest, const std::string& archive) {
  fs::path exe = f.folder / "installed-ferrowin";
  write(exe, "old build");
  std::map<std::string, std::string> served = {
      {"https://updates.example/updates/latest.json", manifest}};
  auto parsed = parse_manifest(manifest);
  if (parsed) {
    // The given archive is served at each address the manifest lists. A manifest that cannot be
    // parsed is still served itself, which leaves its refusal to the updater.
    for (const auto& [platform, entry] : parsed.value().platforms) served[entry.url] = archive;
  }
  // The fetch function holds its own copy of served, so the map has to be filled before this
  // point.
  Updater updater(UpdaterSettings{"https://updates.example", f.public_setting, exe.string()},
                  [served](const std::string& url, std::size_t) -> Outcome<std::string> {
                    auto at = served.find(url);
                    if (at == served.end()) return fail("404 " + url);
                    return at->second;
                  });
  Install outcome;
  auto checked = updater.check();
  if (!checked) {
    outcome.result = fail(checked.error());
  } else {
    outcome.offered = checked.value();
    outcome.result = updater.download_and_install();
  }
  outcome.installed = read(exe);
  return outcome;
}

TEST(ReleaseSigningTest, ASignedReleaseInstallsThroughTheUpdater) {
  SigningFixture f;
  auto signed_run = f.sign("ferrowin-99.1.0", "new build", "99.1.0");
  ASSERT_EQ(signed_run.status, 0) << signed_run.out;

  auto manifest = nlohmann::json::parse(read(f.folder / "latest.json"));
  EXPECT_EQ(manifest["version"], "99.1.0");
  EXPECT_EQ(manifest["notes"], "Faster start");
  EXPECT_TRUE(manifest["pub_date"].is_string());
  // The sign command names no platform, so the entry has to appear under the key of the machine
  // running the test.
  ASSERT_TRUE(manifest["platforms"].contains(platform_key())) << manifest.dump();
  EXPECT_EQ(manifest["platforms"][platform_key()]["url"],
            "https://updates.example/releases/ferrowin-99.1.0");

  auto outcome = install(f, read(f.folder / "latest.json"), "new build");
  ASSERT_TRUE(outcome.result.ok()) << outcome.result.error();
  // offered may be empty, so this has to hold before the version is read from it.
  ASSERT_TRUE(outcome.offered.has_value());
  EXPECT_EQ(outcome.offered->version, "99.1.0");
  EXPECT_EQ(outcome.installed, "new build");
}

// Each case has to leave the old executable untouched as well as report a failure, since an error
// after the file was replaced would be too late.
TEST(ReleaseSigningTest, AnythingChangedAfterSigningIsRefused) {
  SigningFixture f;
  ASSERT_EQ(f.sign("ferrowin-99.1.0", "new build", "99.1.0").status, 0);
  std::string manifest = read(f.folder / "latest.json");
  std::string minisig = read(f.folder / "ferrowin-99.1.0.minisig");

  // The same manifest with its signature's trusted comment edited.
  auto edited_comment = nlohmann::json::parse(manifest);
  // The manifest carries the whole .minisig file in base64. The edited text is encoded again
  // below, so that the case tests a changed comment and not broken encoding.
  std::string forged = minisig;
  auto at = forged.find("version:99.1.0");
  ASSERT_NE(at, std::string::npos) << forged;
  // Both texts are 14 characters long, so the rest of the signature file stays as it was.
  forged.replace(at, 14, "version:99.9.0");
  edited_comment["platforms"][platform_key()]["signature"] = b64(forged);

  // A manifest signed by a key the updater does not trust.
  SigningFixture stranger;
  // Name, version and contents equal those of the real release, so the signing key is the
  // difference that matters. The updater still gets the public key of f.
  ASSERT_EQ(stranger.sign("ferrowin-99.1.0", "new build", "99.1.0").status, 0);

  struct Case {
    const char* name;
    std::string manifest;
    std::string archive;
  } cases[] = {
      {"archive with one byte changed", manifest, "new bvild"},
      {"archive with a byte appended", manifest, "new build\n"},
      {"trusted comment edited", edited_comment.dump(), "new build"},
      {"signed by another key", read(stranger.folder / "latest.json"), "new build"},
  };
  for (const auto& c : cases) {
    // The executable is reset to the old build on each call, so the cases do not affect one
    // another.
    auto outcome = install(f, c.manifest, c.archive);
    EXPECT_FALSE(outcome.result.ok()) << c.name;
    EXPECT_EQ(outcome.installed, "old build") << c.name;
  }
}

// Works in both directions: minisign checks a signature made by the tool, then the tool signs with
// a key made by minisign and the updater installs the result.
TEST(ReleaseSigningTest, MinisignVerifiesWhatTheToolSignsAndTheToolSignsWithMinisignKeys) {
  // A missing program needs no check of its own: the shell then exits with 127, which also leads
  // to the skip.
  if (run({"minisign", "-v"}).status != 0) GTEST_SKIP() << "minisign is not installed";
  SigningFixture f;
  ASSERT_EQ(f.sign("ferrowin-99.1.0", "new build", "99.1.0").status, 0);
  // No signature file is named, so minisign looks for the release's name with .minisig added,
  // which is where the tool put it.
  auto verified = run({"minisign", "-V", "-m", (f.folder / "ferrowin-99.1.0").string(), "-p",
                       (f.folder / "release.pub").string()});
  EXPECT_EQ(verified.status, 0) << verified.out;
  // The trusted comment holds the file name and the version with a tab between them, and minisign
  // prints it when it verifies.
  EXPECT_NE(verified.out.find("file:ferrowin-99.1.0\tversion:99.1.0"), std::string::npos)
      << verified.out;

  // A key pair minisign made (unencrypted): the tool signs with it, the updater accepts it.
  auto made = run({"minisign", "-G", "-W", "-p", (f.folder / "minisign.pub").string(), "-s",
                   (f.folder / "minisign.key").string()});
  ASSERT_EQ(made.status, 0) << made.out;
  write(f.folder / "ferrowin-99.2.0", "newer build");
  // No password file is given because -W made the key without encryption; an encrypted key without
  // one is refused, as the last test shows.
  auto signed_run =
      run({kTool, "sign", "--secret-key", (f.folder / "minisign.key").string(), "--version",
           "99.2.0", "--url", "https://updates.example/releases/ferrowin-99.2.0", "--manifest",
           (f.folder / "latest.json").string(), (f.folder / "ferrowin-99.2.0").string()});
  ASSERT_EQ(signed_run.status, 0) << signed_run.out;
  // The setting is the entire public key file in base64, not only its key line. install reads it
  // from the fixture, so replacing it here changes which key the updater trusts.
  f.public_setting = b64(read(f.folder / "minisign.pub"));
  auto outcome = install(f, read(f.folder / "latest.json"), "newer build");
  EXPECT_TRUE(outcome.result.ok()) << outcome.result.error();
  EXPECT_EQ(outcome.installed, "newer build");
}

// The cases share one manifest path and none of them may succeed, so a manifest found after a case
// was written by that case. Here status 2 goes with a mistaken address or version, and status 1
// with refusals over keys and passwords.
TEST(ReleaseSigningTest, RefusesUnsafeOrMistakenRequestsWithoutWritingAManifest) {
  SigningFixture f;
  write(f.folder / "ferrowin-99.1.0", "new build");
  write(f.folder / "wrong-password", "wrong horse\n");
  // An empty .git folder is enough to mark a work tree. The copied key lies in a folder beside it,
  // so the tool has to look in the parent folders as well.
  fs::create_directories(f.folder / "checkout" / ".git");
  fs::create_directories(f.folder / "checkout" / "keys");
  // A copy of the valid key, used with the right password, leaves its location as the reason for
  // refusal.
  fs::copy_file(f.folder / "release.key", f.folder / "checkout" / "keys" / "release.key");

  std::string key = (f.folder / "release.key").string();
  std::string password = (f.folder / "password").string();
  std::string manifest = (f.folder / "latest.json").string();
  std::string release = (f.folder / "ferrowin-99.1.0").string();
  std::string url = "https://updates.example/releases/ferrowin-99.1.0";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {"key inside a Git work tree",
       {"sign", "--secret-key", (f.folder / "checkout" / "keys" / "release.key").string(),
        "--password-file", password, "--version", "99.1.0", "--url", url, "--manifest", manifest,
        release},
       1,
       "Git work tree"},
      {"new key inside a Git work tree",
       {"keygen", "--secret-key", (f.folder / "checkout" / "new.key").string(), "--public-key",
        (f.folder / "new.pub").string()},
       1,
       "Git work tree"},
      {"wrong password",
       {"sign", "--secret-key", key, "--password-file", (f.folder / "wrong-password").string(),
        "--version", "99.1.0", "--url", url, "--manifest", manifest, release},
       1,
       "wrong password"},
      {"encrypted key without a password",
       {"sign", "--secret-key", key, "--version", "99.1.0", "--url", url, "--manifest", manifest,
        release},
       1,
       "--password-file"},
      {"address naming another file",
       {"sign", "--secret-key", key, "--password-file", password, "--version", "99.1.0", "--url",
        "https://updates.example/releases/ferrowin-99.0.0", "--manifest", manifest, release},
       2,
       "file's name"},
      {"not a version",
       {"sign", "--secret-key", key, "--password-file", password, "--version", "99.1", "--url", url,
        "--manifest", manifest, release},
       2,
       "semantic version"},
      {"overwriting a key",
       {"keygen", "--secret-key", key, "--public-key", (f.folder / "other.pub").string()},
       1,
       "overwrite"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kTool};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto result = run(argv);
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.out;
    // The message is checked along with the status, because several cases share a status and could
    // otherwise pass for the wrong reason.
    EXPECT_NE(result.out.find(c.says), std::string::npos) << c.name << ": " << result.out;
    EXPECT_FALSE(fs::exists(manifest)) << c.name;
  }
  // A refused keygen must also leave no new files: no secret key in the work tree, and no public
  // key that does not belong to the secret key already there.
  EXPECT_FALSE(fs::exists(f.folder / "checkout" / "new.key"));
  EXPECT_FALSE(fs::exists(f.folder / "other.pub"));
}

}  // namespace
}  // namespace ferrowin
