/*
 * Checks Minisign signatures in memory with OpenSSL's Ed25519. parse_public_key turns the key text
 * into a key id and 32 key bytes; verify splits the signature text into lines, compares key ids,
 * then checks two signatures, one over the data and one over the first signature plus the trusted
 * comment. The comment is answered only after both hold; failures come back as an Error.
 */
#include "minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "../base64.hpp"

namespace quorvane::shell::minisign {

namespace {

// The views point into `text`, which must outlive them. Blank lines are kept, so fixed indexes
// hold, and a final newline adds no line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// `signature` must point to 64 readable bytes. Ed25519 does its own hashing, so no digest is
// named; OpenSSL may answer 0 or a negative number on failure, hence the test for exactly 1.
bool ed25519_verify(const PublicKey& key, std::string_view message, const std::uint8_t* signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!pkey || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), signature, 64,
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

std::string blake2b512(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), length);
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view text) {
    const auto lines = lines_of(text);
    // Read from the end, the first line that is neither blank nor a comment is taken as the key.
    // It decodes to 42 bytes: "Ed", 8 of key id, 32 of key.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->empty() || it->starts_with("untrusted comment:"))
            continue;
        const auto raw = base64_decode(*it);
        if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
            return Error{"malformed public key"};
        PublicKey key{};
        std::memcpy(key.key_id.data(), raw->data() + 2, 8);
        std::memcpy(key.key.data(), raw->data() + 10, 32);
        return key;
    }
    return Error{"malformed public key"};
}

Result<std::string> verify(const PublicKey& key, std::string_view data,
                           std::string_view signature) {
    std::string decoded;
    if (!signature.starts_with("untrusted comment:")) {
        auto text = base64_decode(signature);
        if (!text)
            return Error{"malformed signature"};
        // `decoded` owns the text that `signature` and `lines` view from here on.
        decoded = std::move(*text);
        signature = decoded;
    }
    const auto lines = lines_of(signature);
    if (lines.size() < 4 || !lines[2].starts_with("trusted comment: "))
        return Error{"malformed signature"};
    const auto sig = base64_decode(lines[1]);
    const auto global = base64_decode(lines[3]);
    if (!sig || sig->size() != 74 || !global || global->size() != 64)
        return Error{"malformed signature"};
    if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0) {
        return Error{"the signature was made with another key"};
    }
    const auto* raw_sig = reinterpret_cast<const std::uint8_t*>(sig->data() + 10);
    bool ok = false;
    // The 74 bytes are 2 of algorithm, 8 of key id and 64 of signature. "Ed" signs the data
    // itself, "ED" its BLAKE2b-512 hash.
    if (sig->compare(0, 2, "Ed") == 0) {
        ok = ed25519_verify(key, data, raw_sig);
    } else if (sig->compare(0, 2, "ED") == 0) {
        ok = ed25519_verify(key, blake2b512(data), raw_sig);
    } else {
        return Error{"unsupported signature algorithm"};
    }
    if (!ok)
        return Error{"signature verification failed"};
    std::string comment(lines[2].substr(17));
    // Covering the first signature as well ties the comment to it: a comment moved over from
    // another signature fails here.
    const std::string trusted = sig->substr(10, 64) + comment;
    if (!ed25519_verify(key, trusted, reinterpret_cast<const std::uint8_t*>(global->data()))) {
        return Error{"signature verification failed"};
    }
    return comment;
}

}  // namespace quorvane::shell::minisign
