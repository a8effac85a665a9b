#pragma once
// Secrets for credentials: random tokens from the system's secure generator, salted hashes to
// store instead of the tokens, and a comparison whose time does not depend on where two
// strings differ.

#include <cstddef>
#include <string>
#include <string_view>

namespace apo::crypto {

// `bytes` random bytes as lower-case hex (2 * bytes characters). Throws if the system generator
// fails, which must never fall back to a weaker one.
std::string RandomHex(size_t bytes);
// SHA-256 of salt and secret, as hex.
std::string SaltedHash(std::string_view salt, std::string_view secret);
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace apo::crypto
