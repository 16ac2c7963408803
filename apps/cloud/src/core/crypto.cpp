/*
 * Wraps libsodium to make random tokens, prefixed ids and SHA-256 digests as plain strings. Each
 * public function first makes sure the library is initialised, then trims the terminator libsodium
 * writes after encoded text.
 */
#include "core/crypto.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace ferrowin::cloud::crypto {
namespace {

// The static runs sodium_init once, even with several threads arriving together. A failure is
// remembered, so every later call throws too.
void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium failed to initialise");
}

std::string base64url(const unsigned char* bytes, std::size_t n) {
  // The length libsodium reports includes the terminating NUL: 32 bytes need 44, of which 43 are
  // kept.
  std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

}  // namespace

std::string random_token() {
  ensure_sodium();
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return base64url(bytes.data(), bytes.size());
}

std::string sha256_hex(std::string_view text) {
  ensure_sodium();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size());
  // sodium_bin2hex needs room for a NUL after the 64 digits; pop_back drops it.
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

std::string new_id(std::string_view prefix) {
  ensure_sodium();
  std::array<unsigned char, 12> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return std::string(prefix) + base64url(bytes.data(), bytes.size());
}

}  // namespace ferrowin::cloud::crypto
