/*
 * Makes random hex tokens, hashes a secret together with its salt, and compares strings without
 * revealing where they differ, using OpenSSL for the cryptography and one shared helper for the
 * hex text.
 */
#include "platform/crypto/tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace apo::crypto {

namespace {

std::string Hex(const unsigned char* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High half first, so the byte 0xA7 becomes "a7".
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 15]);
    }
    return out;
}

}  // namespace

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    // Zero bytes skips the generator and gives an empty string.
    if (bytes && RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("the secure random generator failed");
    }
    return Hex(buffer.data(), bytes);
}

std::string SaltedHash(std::string_view salt, std::string_view secret) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, salt.data(), salt.size());
    // The zero byte marks where the salt ends, so "ab" with "c" and "a" with "bc" hash
    // differently.
    EVP_DigestUpdate(ctx, "\0", 1);
    EVP_DigestUpdate(ctx, secret.data(), secret.size());
    EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    return Hex(digest, size);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Unequal lengths return early, so the length itself is not hidden.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace apo::crypto
