// ferrowin-sign-release: makes the release key pair and signs a release for the
// updater. Keys and signatures are minisign's formats (Ed25519, BLAKE2b-prehashed
// signatures), so `minisign -V` checks what this tool signs and it signs with a
// key minisign made. The secret key is read from a file, and one kept inside a
// Git work tree is refused.

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib/write_all.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage:\n"
    "  ferrowin-sign-release keygen --secret-key FILE --public-key FILE [--password-file FILE]\n"
    "  ferrowin-sign-release sign --secret-key FILE [--password-file FILE] --version VERSION\n"
    "                             --url URL [--platform KEY] [--notes TEXT] [--pub-date DATE]\n"
    "                             [--manifest FILE] RELEASE-FILE\n"
    "\n"
    "keygen  writes a new Ed25519 key pair in minisign's formats (the secret key is\n"
    "        encrypted with the password file's first line when one is given) and\n"
    "        prints the FERROWIN_UPDATE_PUBKEY setting for the updater.\n"
    "sign    signs RELEASE-FILE (RELEASE-FILE.minisig beside it) and writes the update\n"
    "        manifest (default latest.json) that offers it at URL, which must end in the\n"
    "        file's name, for the platform (default linux-x86_64). The trusted comment\n"
    "        binds the signature to the file name and the version.\n";

// With libsodium's sizes the key part is 8 + 64 + 32 = 104 bytes and the whole decoded secret key
// 6 + 32 + 8 + 8 + 104 = 158. The functions below work out their offsets from the same layout:
// salt at 6, opslimit at 38, memlimit at 46, key part at 54. A change to the layout has to be made
// in all of them.
constexpr std::size_t kSaltBytes = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kChecksumBytes = 32;
// key id, secret key, checksum: the part the password encrypts.
constexpr std::size_t kKeynumBytes = kKeyIdBytes + crypto_sign_SECRETKEYBYTES + kChecksumBytes;
// algorithms (3 x 2), salt, opslimit, memlimit, keynum.
constexpr std::size_t kSecretKeyBytes = 6 + kSaltBytes + 8 + 8 + kKeynumBytes;

// A failure while doing the work; main reports it and exits with 1.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A mistake on the command line, for which main exits with 2 and points to --help. It is not
// derived from Error, so a handler for one does not catch the other.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<unsigned char>;

std::string base64(const unsigned char* data, std::size_t size) {
  // The computed length includes the terminating NUL, which the resize below cuts off again: 42
  // bytes need 57 characters here and leave a string of 56.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string base64(const Bytes& data) { return base64(data.data(), data.size()); }

// Decoded data is shorter than its text, so a buffer of the text's size is enough. White space is
// skipped. Because the end pointer is null, anything left over that is not base64 makes the call
// fail, and the result is then nullopt.
std::optional<Bytes> unbase64(std::string_view text) {
  Bytes out(text.size());
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The limit is tested after each chunk, so an oversized file is given up at most 64 KiB past it; a
// file of exactly limit bytes is accepted.
std::string read_file(const fs::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + path.string() + ": " + std::strerror(errno));
  std::string text;
  std::array<char, 65536> chunk{};
  // The last, short read sets the stream's fail state but still delivers bytes, hence the second
  // condition. A file of 70000 bytes arrives as 65536 and then 4464.
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    if (text.size() > limit) throw Error(path.string() + " is too large");
  }
  return text;
}

// Writes a new file (never over an existing one) with the given mode.
void write_new_file(const fs::path& path, std::string_view contents, mode_t mode) {
  // O_EXCL makes the existence check and the creation one step, so no other process can slip a
  // file in between. The mode applies from the moment of creation, so a secret key written with
  // 0600 is at no time readable by other users.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw Error("cannot create " + path.string() + ": " + std::strerror(errno));
  // write_all returns a reason on failure. The partial file is then removed, since O_EXCL would
  // otherwise make the next attempt fail on it.
  if (auto reason = ferrowin::write_all(fd, contents)) {
    ::close(fd);
    ::unlink(path.c_str());
    throw Error("cannot write " + path.string() + ": " + *reason);
  }
  // Some file systems report a failed write as late as close, so its result counts as part of the
  // write.
  if (::close(fd) != 0) throw Error("cannot write " + path.string() + ": " + std::strerror(errno));
}

// Replaces a file atomically, so a reader never sees half a manifest.
void replace_file(const fs::path& path, std::string_view contents) {
  // The temporary file sits beside the target because a rename is atomic within one file system
  // and fails across two. The process id keeps parallel runs from sharing a name.
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid());
  std::error_code ignored;
  // A leftover from an earlier process with the same id would make write_new_file refuse, so it is
  // removed first. That there is usually none is no error.
  fs::remove(temp, ignored);
  write_new_file(temp, contents, 0644);
  std::error_code error;
  fs::rename(temp, path, error);
  if (error) {
    fs::remove(temp, ignored);
    throw Error("cannot write " + path.string() + ": " + error.message());
  }
}

// Accepts both line endings, keeps empty lines in the middle so that positions stay true, and
// drops those at the end: "a\r\nb\n\n" gives "a" and "b". An empty text gives no lines, so callers
// must check the count before indexing.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A secret key must not live where it could be committed.
void refuse_key_in_repository(const fs::path& key) {
  std::error_code error;
  // Resolves symbolic links in the part of the path that exists, so a link into a repository is
  // judged by where it leads. The key itself need not exist yet, which keygen relies on.
  fs::path folder = fs::weakly_canonical(fs::absolute(key), error).parent_path();
  if (error) return;
  for (fs::path at = folder;; at = at.parent_path()) {
    // Testing for existence and not for a directory also catches linked work trees and submodules,
    // where .git is a file.
    if (fs::exists(at / ".git", error)) {
      throw Error("the secret key " + key.string() + " is inside the Git work tree " + at.string() +
                  "; keep release keys outside every repository");
    }
    // The root is its own parent, so without this test the walk upwards would never end.
    if (at == at.root_path() || at.parent_path() == at) return;
  }
}

// An empty result means that no password file was given, because a file with an empty first line
// is an error. Spaces in the line count as part of the password.
std::string password_from(const std::optional<fs::path>& file) {
  if (!file) return {};
  auto lines = lines_of(read_file(*file, 4096));
  if (lines.empty() || lines[0].empty())
    throw Error("the password file " + file->string() + " is empty");
  return lines[0];
}

// Hashes the algorithm mark, the key id and the secret key in that order into kChecksumBytes bytes
// at out. keygen stores the result and load_secret_key recomputes it, so another order or another
// mark would make existing keys look damaged.
void checksum(const unsigned char* key_id, const unsigned char* secret, unsigned char* out) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kChecksumBytes);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>("Ed"), 2);
  crypto_generichash_update(&state, key_id, kKeyIdBytes);
  crypto_generichash_update(&state, secret, crypto_sign_SECRETKEYBYTES);
  crypto_generichash_final(&state, out, kChecksumBytes);
}

// XORs the key part with the scrypt stream of the password (its own inverse).
void apply_password(Bytes& secret_key, const std::string& password) {
  // Salt and both limits are read from the buffer itself, so they must be filled in before this is
  // called. They lie outside the encrypted part and stay readable.
  const unsigned char* salt = secret_key.data() + 6;
  std::uint64_t ops = 0, mem = 0;
  // The limits are stored little-endian, so the loop starts at the highest byte: 0, 0, 8 followed
  // by zeros becomes 8 << 16 = 524288.
  for (int i = 7; i >= 0; --i) ops = (ops << 8) | secret_key[6 + kSaltBytes + i];
  for (int i = 7; i >= 0; --i) mem = (mem << 8) | secret_key[6 + kSaltBytes + 8 + i];
  // The stream is as long as the key part, so each byte is XORed with a stream byte of its own,
  // and a second call with the same password restores the original.
  std::array<unsigned char, kKeynumBytes> stream{};
  if (crypto_pwhash_scryptsalsa208sha256(stream.data(), stream.size(), password.data(),
                                         password.size(), salt, ops, mem) != 0) {
    throw Error("cannot derive the key from the password (out of memory?)");
  }
  unsigned char* keynum = secret_key.data() + 6 + kSaltBytes + 16;
  for (std::size_t i = 0; i < kKeynumBytes; ++i) keynum[i] ^= stream[i];
  // Whoever holds this stream and the key file can undo the encryption without the password, so it
  // is wiped.
  sodium_memzero(stream.data(), stream.size());
}

// minisign shows a key id as the little-endian number it stores, in hex.
std::string hex_key_id(const unsigned char* key_id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Counts down from the last byte, since the number is stored little-endian: the bytes 01 02 03
  // 04 05 06 07 08 print as 0807060504030201. Testing before decrementing keeps the unsigned index
  // from running below zero.
  for (std::size_t i = kKeyIdBytes; i-- > 0;) {
    text += kDigits[key_id[i] >> 4];
    text += kDigits[key_id[i] & 15];
  }
  return text;
}

// The key is in libsodium's form, a 32-byte seed followed by the 32-byte public key. Each object
// wipes its own copy when it goes away; the id is public and is left alone.
struct SecretKey {
  std::array<unsigned char, kKeyIdBytes> id{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> key{};
  ~SecretKey() { sodium_memzero(key.data(), key.size()); }
};

// Checks the header, decrypts where needed, and compares checksum and key pair before handing the
// key out, so a caller never gets a key that failed a check.
SecretKey load_secret_key(const fs::path& path, const std::optional<fs::path>& password_file) {
  refuse_key_in_repository(path);
  auto lines = lines_of(read_file(path, 4096));
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) {
    throw Error(path.string() + " is not a minisign secret key");
  }
  auto raw = unbase64(lines[1]);
  // The first six bytes are three two-letter marks: signature algorithm, key derivation and
  // checksum algorithm. The size is compared first, so the fixed offsets used from here on stay
  // inside the buffer.
  if (!raw || raw->size() != kSecretKeyBytes || std::memcmp(raw->data(), "Ed", 2) != 0 ||
      std::memcmp(raw->data() + 4, "B2", 2) != 0) {
    throw Error(path.string() + " is not an Ed25519 minisign secret key");
  }
  // "Sc" marks a key encrypted with a scrypt password; two zero bytes mark a plain one. Any other
  // value is refused.
  bool encrypted = std::memcmp(raw->data() + 2, "Sc", 2) == 0;
  if (!encrypted && ((*raw)[2] != 0 || (*raw)[3] != 0)) {
    throw Error(path.string() + " uses an unknown key derivation");
  }
  if (encrypted) {
    if (!password_file) throw Error(path.string() + " is encrypted: give --password-file");
    // Decrypts in place, so the code below reads plain bytes in both cases. A wrong password is
    // not noticed here: it yields garbage that fails the checksum.
    apply_password(*raw, password_from(password_file));
  }
  const unsigned char* keynum = raw->data() + 6 + kSaltBytes + 16;
  SecretKey key;
  std::memcpy(key.id.data(), keynum, kKeyIdBytes);
  std::memcpy(key.key.data(), keynum + kKeyIdBytes, crypto_sign_SECRETKEYBYTES);
  const unsigned char* stored = keynum + kKeyIdBytes + crypto_sign_SECRETKEYBYTES;
  std::array<unsigned char, kChecksumBytes> expected{};
  checksum(key.id.data(), key.key.data(), expected.data());
  // minisign leaves the checksum of an unencrypted key zero.
  bool matches = (!encrypted && sodium_is_zero(stored, kChecksumBytes)) ||
                 sodium_memcmp(expected.data(), stored, kChecksumBytes) == 0;
  // Either way the public half must be the one the seed makes.
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> derived_public{};
  // Rebuilds the pair from the seed in the first 32 bytes and compares all 64. For a plain key
  // whose checksum is zero this is the one check that finds a damaged byte.
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> derived_secret{};
  crypto_sign_seed_keypair(derived_public.data(), derived_secret.data(), key.key.data());
  matches = matches && sodium_memcmp(derived_secret.data(), key.key.data(), key.key.size()) == 0;
  // Both buffers are wiped before the outcome is looked at, so that the throw below does not skip
  // it.
  sodium_memzero(derived_secret.data(), derived_secret.size());
  sodium_memzero(raw->data(), raw->size());
  if (!matches) {
    throw Error(encrypted ? "wrong password for " + path.string()
                          : path.string() + " is damaged (checksum mismatch)");
  }
  return key;
}

// The encoded part is 2 + 8 + 32 = 42 bytes, or 56 base64 characters. keygen writes this two-line
// text to the public key file and also prints it, encoded once more, as the updater's setting.
std::string public_key_text(const unsigned char* key_id, const unsigned char* public_key) {
  Bytes raw{'E', 'd'};
  raw.insert(raw.end(), key_id, key_id + kKeyIdBytes);
  raw.insert(raw.end(), public_key, public_key + crypto_sign_PUBLICKEYBYTES);
  return "untrusted comment: minisign public key " + hex_key_id(key_id) + "\n" + base64(raw) + "\n";
}

int keygen(const fs::path& secret_path, const fs::path& public_path,
           const std::optional<fs::path>& password_file) {
  refuse_key_in_repository(secret_path);
  // Both paths are checked before a key is made, so an existing public key file does not leave a
  // new secret key without its partner. write_new_file still refuses a file that appears after
  // this point.
  if (fs::exists(secret_path) || fs::exists(public_path)) {
    throw Error("refusing to overwrite an existing key file");
  }
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  SecretKey secret;
  crypto_sign_keypair(pk.data(), secret.key.data());
  // The id is random and not derived from the key. It goes into the public key and into each
  // signature, so that the two can be matched.
  randombytes_buf(secret.id.data(), secret.id.size());

  std::string password = password_from(password_file);
  // The buffer starts as zeros, so without a password bytes 2 and 3 stay zero, which
  // load_secret_key reads as a plain key.
  Bytes raw(kSecretKeyBytes, 0);
  std::memcpy(raw.data(), "Ed", 2);
  if (!password.empty()) std::memcpy(raw.data() + 2, "Sc", 2);
  std::memcpy(raw.data() + 4, "B2", 2);
  randombytes_buf(raw.data() + 6, kSaltBytes);
  // Interactive limits: a release signer unlocks the key in well under a second.
  std::uint64_t ops = crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE;
  std::uint64_t mem = crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_INTERACTIVE;
  // Writes both limits little-endian, the order apply_password reads them in: 524288 puts an 8 in
  // the third byte and 0 in the others.
  for (int i = 0; i < 8; ++i) {
    raw[6 + kSaltBytes + i] = static_cast<unsigned char>(ops >> (8 * i));
    raw[6 + kSaltBytes + 8 + i] = static_cast<unsigned char>(mem >> (8 * i));
  }
  unsigned char* keynum = raw.data() + 6 + kSaltBytes + 16;
  std::memcpy(keynum, secret.id.data(), kKeyIdBytes);
  std::memcpy(keynum + kKeyIdBytes, secret.key.data(), crypto_sign_SECRETKEYBYTES);
  // The checksum belongs to the encrypted part, so it has to be in place before the password is
  // applied. It is stored for a plain key too, where load_secret_key accepts either this value or
  // zeros.
  checksum(secret.id.data(), secret.key.data(), keynum + kKeyIdBytes + crypto_sign_SECRETKEYBYTES);
  if (!password.empty()) apply_password(raw, password);
  sodium_memzero(password.data(), password.size());

  // The mark in byte 2 tells which kind of key was written, since the password has been
  // overwritten by now.
  std::string secret_text = std::string("untrusted comment: minisign ") +
                            (raw[2] == 'S' ? "encrypted " : "") + "secret key\n" + base64(raw) +
                            "\n";
  sodium_memzero(raw.data(), raw.size());
  write_new_file(secret_path, secret_text, 0600);
  sodium_memzero(secret_text.data(), secret_text.size());
  std::string public_text = public_key_text(secret.id.data(), pk.data());
  write_new_file(public_path, public_text, 0644);
  // The setting is the base64 form of the whole public key file, comment line included, so it fits
  // on one line. It goes to standard output, where a script can capture it.
  std::cout << "FERROWIN_UPDATE_PUBKEY="
            << base64(reinterpret_cast<const unsigned char*>(public_text.data()),
                      public_text.size())
            << '\n';
  return 0;
}

std::string utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  // The fixed Z is correct because gmtime_r has filled in UTC. A four-digit year gives 20
  // characters, well within the buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Defaults given here stand when run() finds no option for them. Empty notes are left out of the
// manifest, and an empty pub_date means the time of signing. The manifest path is relative to the
// working directory, not to the release file.
struct SignRequest {
  fs::path secret_key;
  std::optional<fs::path> password_file;
  std::string version;
  std::string url;
  std::string platform = "linux-x86_64";
  std::string notes;
  std::string pub_date;
  fs::path manifest = "latest.json";
  fs::path release;
};

// A semantic version (digits.digits.digits, optionally -pre-release): nothing that
// could break the tab-separated trusted comment. The updater parses it strictly.
bool plain_version(const std::string& version) {
  if (version.empty() || version.size() > 64) return false;
  // The first dash divides the text, and later ones belong to the pre-release: "1.2.3-rc-1" splits
  // into "1.2.3" and "rc-1". A dash with nothing after it is refused.
  auto dash = version.find('-');
  std::string core = version.substr(0, dash);
  std::string pre = dash == std::string::npos ? "" : version.substr(dash + 1);
  if (dash != std::string::npos && pre.empty()) return false;
  int dots = 0;
  for (char c : core) {
    if (c == '.')
      ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c)))
      return false;
  }
  // Exactly two dots, none at either end and no two together leave three non-empty groups of
  // digits. The count must be tested first: for "-1" the core is empty, and front() on an empty
  // string is undefined.
  if (dots != 2 || core.front() == '.' || core.back() == '.' ||
      core.find("..") != std::string::npos)
    return false;
  for (char c : pre) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  return true;
}

// Checks the request before it touches the key, then signs the file, writes the signature beside
// it and last the manifest that carries the same signature.
int sign(const SignRequest& request) {
  if (!plain_version(request.version)) {
    throw UsageError("--version must be a semantic version like 1.2.3, got " + request.version);
  }
  if (!request.url.starts_with("https://") && !request.url.starts_with("http://")) {
    throw UsageError("--url must be an http(s) address, got " + request.url);
  }
  std::string file_name = request.release.filename().string();
  // Tabs separate the fields of the trusted comment and a line break would end it, so neither may
  // occur in the name.
  if (file_name.find_first_of("\t\n\r") != std::string::npos) {
    throw UsageError("the release file name holds a tab or a line break");
  }
  // The signature names the file; the updater holds it against the address it downloads.
  std::string_view path = std::string_view(request.url).substr(0, request.url.find_first_of("?#"));
  // A query or fragment was cut off above. The slash forces a match of the whole name: for
  // app.bin, an address ending in /app.bin passes and one ending in /my-app.bin does not.
  if (!path.ends_with("/" + file_name)) {
    throw UsageError("--url must end with the release file's name, " + file_name);
  }
  SecretKey key = load_secret_key(request.secret_key, request.password_file);
  // The file is held in memory as a whole, and one above 512 MiB is refused.
  std::string contents = read_file(request.release, std::size_t{512} << 20);

  // The signature covers the 64-byte BLAKE2b digest and not the file's bytes, which is minisign's
  // prehashed form.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                     nullptr, 0);
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), key.key.data());

  std::string comment = "timestamp:" + std::to_string(std::time(nullptr)) + "\tfile:" + file_name +
                        "\tversion:" + request.version;
  // The second signature covers the first one plus the comment. Changing the file name or version
  // in the comment breaks it, and so does moving the comment to another signature. The signed text
  // leaves out the "trusted comment: " label.
  std::string global_message(reinterpret_cast<const char*>(signature.data()), signature.size());
  global_message += comment;
  std::array<unsigned char, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(global_message.data()),
                       global_message.size(), key.key.data());

  // The capital D marks a prehashed signature, while keys carry "Ed". Mark, key id and signature
  // make 2 + 8 + 64 = 74 bytes.
  Bytes line{'E', 'D'};
  line.insert(line.end(), key.id.begin(), key.id.end());
  line.insert(line.end(), signature.begin(), signature.end());
  std::string minisig = "untrusted comment: signature from ferrowin-sign-release secret key\n" +
                        base64(line) + "\ntrusted comment: " + comment + "\n" +
                        base64(global.data(), global.size()) + "\n";

  fs::path signature_path = request.release;
  // Appends to the full name and replaces no extension: app.tar.gz becomes app.tar.gz.minisig.
  signature_path += ".minisig";
  replace_file(signature_path, minisig);

  // This JSON type keeps the order of insertion, so the fields appear in the file as they are set
  // here.
  nlohmann::ordered_json manifest;
  manifest["version"] = request.version;
  if (!request.notes.empty()) manifest["notes"] = request.notes;
  manifest["pub_date"] = request.pub_date.empty() ? utc_now() : request.pub_date;
  // The manifest is built anew with this one platform, and an existing file is replaced without
  // being read. The signature field holds the whole text of the .minisig file, line breaks
  // included, in base64.
  manifest["platforms"][request.platform] = {
      {"url", request.url},
      {"signature",
       base64(reinterpret_cast<const unsigned char*>(minisig.data()), minisig.size())}};
  // Written after the signature file, so a failure there leaves the previous manifest in place.
  replace_file(request.manifest, manifest.dump(2) + "\n");
  std::cerr << "signed " << file_name << " " << request.version << " with key "
            << hex_key_id(key.id.data()) << "; wrote " << signature_path.string() << " and "
            << request.manifest.string() << '\n';
  return 0;
}

// Splits the arguments into options and files, hands them to one command and returns the exit
// code. Calling it without arguments prints the usage and counts as an error, while asking for
// help does not.
int run(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  const std::string& command = args[0];
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].starts_with("--")) {
      if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
      // The next argument is taken as the value whatever it looks like, so notes may begin with
      // dashes. When an option is repeated, the last value wins.
      options[args[i]] = args[i + 1];
      ++i;
    } else {
      positional.push_back(args[i]);
    }
  }
  // Removes what it returns, so whatever is still in the map once a command has taken its options
  // is unknown to that command.
  auto take = [&](const std::string& name, bool required) -> std::optional<std::string> {
    auto at = options.find(name);
    if (at == options.end()) {
      if (required) throw UsageError(command + " needs " + name);
      return std::nullopt;
    }
    std::string value = at->second;
    options.erase(at);
    return value;
  };
  // Must run after the last take() and before the command starts, so that a mistyped option stops
  // the run before any file is written.
  auto finish = [&]() {
    if (!options.empty()) throw UsageError("unknown option " + options.begin()->first);
  };
  auto password_file = [&]() -> std::optional<fs::path> {
    if (auto value = take("--password-file", false)) return fs::path(*value);
    return std::nullopt;
  };

  if (command == "keygen") {
    // A required take() throws when the option is missing, so the result can be dereferenced
    // without a check.
    fs::path secret = *take("--secret-key", true);
    fs::path pub = *take("--public-key", true);
    auto password = password_file();
    finish();
    if (!positional.empty()) throw UsageError("keygen takes no file");
    return keygen(secret, pub, password);
  }
  if (command == "sign") {
    SignRequest request;
    request.secret_key = *take("--secret-key", true);
    request.password_file = password_file();
    request.version = *take("--version", true);
    request.url = *take("--url", true);
    if (auto v = take("--platform", false)) request.platform = *v;
    if (auto v = take("--notes", false)) request.notes = *v;
    if (auto v = take("--pub-date", false)) request.pub_date = *v;
    if (auto v = take("--manifest", false)) request.manifest = *v;
    finish();
    if (positional.size() != 1) throw UsageError("sign takes exactly one release file");
    request.release = positional[0];
    return sign(request);
  }
  throw UsageError("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  // libsodium has to be initialized before its other functions are used. It returns 1 when that
  // has already happened, so a negative value alone means failure.
  if (sodium_init() < 0) {
    std::cerr << "ferrowin-sign-release: libsodium cannot start\n";
    return 1;
  }
  try {
    // Skips the program's own name, so the command is the first element run() sees.
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "ferrowin-sign-release: " << e.what() << " (see --help)\n";
    // This handler has to stand before the general one, which would also match a UsageError and
    // turn its exit code into 1.
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "ferrowin-sign-release: " << e.what() << '\n';
    return 1;
  }
}
