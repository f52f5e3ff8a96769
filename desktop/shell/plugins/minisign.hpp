#pragma once
// Verification of update packages signed with Minisign (Ed25519): the key and
// signature texts as the release process writes them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "../base64.hpp"
#include "../result.hpp"

namespace quorvane::shell::minisign {

using shell::base64_decode;

struct PublicKey {
    std::array<std::uint8_t, 8> key_id;
    std::array<std::uint8_t, 32> key;
};

// The two-line public-key text: a comment line, then the base64 key.
Result<PublicKey> parse_public_key(std::string_view text);

// `signature` is the four-line signature text, or that text base64-encoded
// (the form an update manifest carries). Checks the key id, the signature of
// the data and the signature of the trusted comment, and answers the trusted
// comment (without its "trusted comment: " label).
Result<std::string> verify(const PublicKey& key, std::string_view data, std::string_view signature);

}  // namespace quorvane::shell::minisign
