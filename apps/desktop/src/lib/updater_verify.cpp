/*
 * Parses and judges what an update offer consists of: version strings, the JSON manifest, the
 * minisign key and signature, and addresses. Bad input comes back as an empty optional, a failure
 * or false. For an install, parse_public_key() yields the key that verify_signature() needs, and
 * the comment it returns goes to check_release_comment(), which ties the signature to one version
 * and file name. Version parsing and ordering decide whether an offer counts as newer.
 */
#include <sodium.h>

#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

#include "lib/updater.hpp"

namespace ferrowin {

namespace {

constexpr std::size_t kSignatureBytes = 64;

bool is_numeric(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Returns nothing for empty text, non-digits, "01" and values past 64 bits; "0" itself is
// accepted.
std::optional<std::uint64_t> number(std::string_view s) {
  // Semantic versions forbid leading zeros in numeric parts.
  if (!is_numeric(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Keeps empty parts, so "a..b" gives "a", "" and "b", and empty text gives one empty part;
// parse_version() relies on this to notice missing pieces. The views point into the caller's text,
// which must outlive them.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::optional<std::string> base64_decode(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  // Whitespace is skipped. With a null end pointer, decoding fails if other text remains after the
  // Base64, rather than returning a part.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Accepts CRLF endings and drops empty lines at the end only, so the leading lines keep their
// positions for callers that index them.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for (auto line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
  // Build metadata is cut off first because it may contain a "-": "v1.2.3-rc.1+b-7" becomes
  // "1.2.3-rc.1", then core "1.2.3" and pre "rc.1". The first "-" splits, so pre may hold further
  // ones.
  auto plus = text.find('+');
  if (plus != std::string_view::npos) text = text.substr(0, plus);
  std::string_view pre;
  auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    if (pre.empty()) return std::nullopt;
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  Version version;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  if (!pre.empty()) {
    for (auto id : split(pre, '.')) {
      if (id.empty()) return std::nullopt;
      if (is_numeric(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      if (id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") !=
          std::string_view::npos) {
        return std::nullopt;
      }
      version.prerelease.emplace_back(id);
    }
  }
  return version;
}

int compare_versions(const Version& a, const Version& b) {
  auto cmp = [](std::uint64_t x, std::uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A release ranks above any of its pre-releases.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  }
  for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i) {
    const auto& x = a.prerelease[i];
    const auto& y = b.prerelease[i];
    bool xn = is_numeric(x), yn = is_numeric(y);
    if (xn && yn) {
      // parse_version() refuses leading zeros, so the longer number is the larger: "9" ranks below
      // "10". Equal lengths compare digit by digit, which also works for numbers beyond 64 bits.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (xn != yn) {
      return xn ? -1 : 1;  // numeric identifiers rank lower
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // The shared identifiers are equal here, so the longer list ranks higher: "1.0.0-rc" is below
  // "1.0.0-rc.1".
  return cmp(a.prerelease.size(), b.prerelease.size());
}

// An unparsable version on either side gives false, as do equal versions, so neither leads to an
// offer.
bool is_newer(std::string_view candidate, std::string_view current) {
  auto a = parse_version(candidate);
  auto b = parse_version(current);
  return a && b && compare_versions(*a, *b) > 0;
}

std::string platform_key() {
#if defined(__x86_64__)
  const char* arch = "x86_64";
#elif defined(__aarch64__)
  const char* arch = "aarch64";
#elif defined(__i386__)
  const char* arch = "i686";
#elif defined(__arm__)
  const char* arch = "armv7";
#else
  const char* arch = "unknown";
#endif
  return std::string("linux-") + arch;
}

Outcome<Manifest> parse_manifest(std::string_view text) {
  // With exceptions off, malformed JSON yields a discarded value, which is not an object and fails
  // the next test.
  auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!json.is_object()) return fail("the update manifest is not a JSON object");
  Manifest manifest;
  auto version = json.find("version");
  if (version == json.end() || !version->is_string()) return fail("the manifest has no version");
  manifest.version = version->get<std::string>();
  if (!parse_version(manifest.version))
    return fail("bad version in the manifest: " + manifest.version);
  if (auto notes = json.find("notes"); notes != json.end() && notes->is_string()) {
    manifest.notes = notes->get<std::string>();
  }
  if (auto date = json.find("pub_date"); date != json.end() && date->is_string()) {
    manifest.pub_date = date->get<std::string>();
  }
  auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object())
    return fail("the manifest has no platforms");
  for (const auto& [key, entry] : platforms->items()) {
    // A malformed entry is skipped rather than failing the manifest, so it does not affect other
    // platforms; check() reports a missing archive if the entry was ours.
    if (!entry.is_object()) continue;
    auto url = entry.find("url");
    auto signature = entry.find("signature");
    if (url == entry.end() || !url->is_string() || signature == entry.end() ||
        !signature->is_string()) {
      continue;
    }
    manifest.platforms[key] = UpdateEntry{url->get<std::string>(), signature->get<std::string>()};
  }
  return manifest;
}

Outcome<PublicKey> parse_public_key(std::string_view setting) {
  if (sodium_init() < 0) return fail("the signature library cannot start");
  auto text = base64_decode(setting);
  if (!text) return fail("the update public key is not Base64");
  auto lines = lines_of(*text);
  if (lines.size() < 2) return fail("the update public key has no key line");
  auto raw = base64_decode(lines[1]);
  // The 42 bytes are the 2-byte algorithm mark "Ed", the 8-byte key id and the 32-byte key, copied
  // below from offsets 2 and 10. The text's first line is a comment and is not checked.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) {
    return fail("the update public key is not an Ed25519 minisign key");
  }
  PublicKey key{};
  std::memcpy(key.key_id, raw->data() + 2, 8);
  std::memcpy(key.key, raw->data() + 10, 32);
  return key;
}

// Works on four lines: an untrusted comment, the archive's signature, the trusted comment and a
// second signature that covers it. Both signatures have to match before the comment is returned,
// so a caller may rely on its fields.
Outcome<std::string> verify_signature(std::string_view data, std::string_view signature,
                                      const PublicKey& key) {
  if (sodium_init() < 0) return fail("the signature library cannot start");
  std::string text(signature);
  if (!text.starts_with("untrusted comment:")) {
    auto decoded = base64_decode(signature);
    if (!decoded) return fail("the signature is neither minisign text nor Base64 of it");
    text = *decoded;
  }
  auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with("trusted comment: ")) {
    return fail("malformed signature");
  }
  auto sig = base64_decode(lines[1]);
  if (!sig || sig->size() != 2 + 8 + kSignatureBytes) return fail("malformed signature line");
  // "ED" signs a hash of the data, "Ed" the data itself; the case of one letter decides which
  // message is built below.
  bool prehashed = sig->compare(0, 2, "ED") == 0;
  if (!prehashed && sig->compare(0, 2, "Ed") != 0) return fail("unsupported signature algorithm");
  // The key id is a plain label that gives a clearer error for a wrong key; the proof is the
  // signature check below.
  if (std::memcmp(sig->data() + 2, key.key_id, 8) != 0) {
    return fail("the signature was made with a different key");
  }
  const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);

  std::string message;
  if (prehashed) {
    // An unkeyed 64-byte BLAKE2b hash; its length must match what the signer used, or the
    // signature does not verify.
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(reinterpret_cast<unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
  } else {
    message.assign(data);
  }
  if (crypto_sign_verify_detached(sig_bytes, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size(), key.key) != 0) {
    return fail("the signature does not match the archive");
  }

  auto global = base64_decode(lines[3]);
  if (!global || global->size() != kSignatureBytes)
    return fail("malformed trusted-comment signature");
  const std::string comment = lines[2].substr(std::string_view("trusted comment: ").size());
  // The second signature covers the 64 bytes of the first followed by the comment without its
  // prefix, so a comment cannot be moved to another archive's signature.
  std::string signed_comment(reinterpret_cast<const char*>(sig_bytes), kSignatureBytes);
  signed_comment += comment;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key) != 0) {
    return fail("the trusted comment's signature does not match");
  }
  return comment;
}

Status check_release_comment(std::string_view comment, std::string_view version,
                             std::string_view file_name) {
  std::optional<std::string_view> signed_version, signed_file;
  for (auto field : split(comment, '\t')) {
    if (field.starts_with("version:")) signed_version = field.substr(8);
    if (field.starts_with("file:")) signed_file = field.substr(5);
  }
  // Compared as text, not by precedence: "v0.2.0" does not match "0.2.0", though both parse to the
  // same version. A missing field fails like a wrong one.
  if (!signed_version || *signed_version != version) {
    return fail("the signature is for version " +
                std::string(signed_version ? *signed_version : "(none)") + ", not " +
                std::string(version));
  }
  if (!signed_file || *signed_file != file_name) {
    return fail("the signature is for file " + std::string(signed_file ? *signed_file : "(none)") +
                ", not " + std::string(file_name));
  }
  return succeed();
}

std::string address_file_name(std::string_view url) {
  // The query goes first since it may contain a "/": "host/a/f.tar?x=/y" gives "f.tar". An address
  // ending in "/" gives an empty name.
  url = url.substr(0, url.find_first_of("?#"));
  auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool secure_update_address(std::string_view url) {
  if (url.starts_with("https://")) return url.size() > 8;
  if (!url.starts_with("http://")) return false;
  // Plain http only to this machine, where tests serve their updates.
  std::string_view rest = url.substr(7);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // The host follows an "@", so "localhost:x@other" would otherwise be read as localhost below.
  if (authority.find('@') != std::string_view::npos) return false;
  if (authority.starts_with("[::1]")) {
    auto after = authority.substr(5);
    return after.empty() || after.starts_with(':');
  }
  auto host = authority.substr(0, authority.find(':'));
  if (host == "localhost") return true;
  // 127.0.0.0/8, written as a dotted quad.
  auto parts = split(host, '.');
  if (parts.size() != 4 || parts[0] != "127") return false;
  for (auto part : parts) {
    auto n = number(part);
    if (!n || *n > 255) return false;
  }
  return true;
}

}  // namespace ferrowin
