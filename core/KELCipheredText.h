// Texts kept enciphered in the compiled library and deciphered when they are shown: the about
// box's wording cannot be found or patched with a plain text search of the binary.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kel {

// Each byte is mixed with a key that runs on with every enciphered byte, so equal letters do
// not give equal bytes.
template <size_t N>
struct TCipheredText {
  std::array<uint8_t, N> Bytes{};

  static constexpr uint8_t NextKey(uint8_t key, uint8_t ciphered) {
    return static_cast<uint8_t>(key * 31u + ciphered + 7u);
  }
  std::string Decipher() const {
    std::string plain(N, '\0');
    uint8_t key = 0x5A;
    for (size_t i = 0; i < N; ++i) {
      plain[i] = static_cast<char>(Bytes[i] ^ key);
      key = NextKey(key, Bytes[i]);
    }
    return plain;
  }
};

// Enciphers a literal while compiling: only the enciphered bytes reach the binary.
template <size_t M>
consteval TCipheredText<M - 1> Encipher(const char (&plain)[M]) {
  TCipheredText<M - 1> out;
  uint8_t key = 0x5A;
  for (size_t i = 0; i + 1 < M; ++i) {
    out.Bytes[i] = static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) ^ key);
    key = TCipheredText<M - 1>::NextKey(key, out.Bytes[i]);
  }
  return out;
}

}  // namespace kel
