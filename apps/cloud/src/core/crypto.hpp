#pragma once
// Secrets and identifiers: random tokens handed to clients, and the one-way hashes
// that are all the database ever keeps of them.
#include <string>
#include <string_view>

namespace ferrowin::cloud::crypto {

// 256 random bits as unpadded base64url (43 characters, URL-safe).
std::string random_token();
// Lower-case hex SHA-256 of `text`.
std::string sha256_hex(std::string_view text);
// An opaque URL-safe id such as "acc_3fK9..." (96 random bits after the prefix).
std::string new_id(std::string_view prefix);

}  // namespace ferrowin::cloud::crypto
