// The cipher that keeps the proxy password out of the settings file as plain text.
//
// The password is stored as lower-case hexadecimal text: TEA (the Tiny Encryption Algorithm,
// 64-bit blocks of two little-endian 32-bit words, 32 cycles) over the text padded with zero bytes
// to a whole number of blocks, with at least one zero byte after the text; each byte is written
// as two digits, the digit of its LOW four bits first ("0123456789abcdef"), so every block takes
// 16 digits.
//
// The 128-bit key is the setting AuthorizationKey of the section [UserPreferences] of mvxt5.ini:
// 32 hexadecimal digits, the words k0 to k3 each as 8 digits, most significant first. Without the
// setting the key is GSTR_DEFAULT_CIPHER_KEY. Anyone who can read the settings and this program
// can recover the password: this keeps it from being read at a glance, nothing more. The key is
// read each time a password is enciphered or deciphered.
//
// No function here writes a password, plain or enciphered, to the trail, the log or a message;
// the scratch buffers that held it are wiped before they are released.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Log/status.h"

using CipherKey = std::array<std::uint32_t, 4>;

// The key used while the setting is absent.
inline constexpr CipherKey GSTR_DEFAULT_CIPHER_KEY = {0x3A9C51E7u, 0xB4062DF8u, 0x7E15C963u, 0x0D8FA24Bu};
inline constexpr const char* GSTR_CIPHER_KEY_SECTION = "UserPreferences";
inline constexpr const char* GSTR_CIPHER_KEY_NAME = "AuthorizationKey";

// The key from the settings, or the default. A setting that is not 32 hexadecimal digits gives
// 5000 (with a pending message naming the setting) rather than a silent change of key.
[[nodiscard]] Status GStr_GetCipherKey(CipherKey* key);

// One 8-byte block, in place.
Status GStr_EncipherBlock(std::uint8_t* block, const CipherKey& key);
Status GStr_DecipherBlock(std::uint8_t* block, const CipherKey& key);

// out becomes the hexadecimal text of the bytes, low digit of each byte first.
[[nodiscard]] Status GStr_BytesToHex(std::string* out, const std::uint8_t* bytes, std::size_t count);
// Fills one byte per pair of digits. 5000 (buffer untouched) for an odd number of digits, a
// character other than 0-9 and a-f, or more bytes than size.
[[nodiscard]] Status GStr_HexToBytes(std::string_view hex, std::uint8_t* buffer, std::size_t size);

// Replaces the plain text by its enciphered hexadecimal form.
[[nodiscard]] Status GStr_EncipherToHex(std::string* text);
// Replaces the hexadecimal form by the plain text (the bytes up to the first zero byte); an empty
// text stays empty. A text that is not whole blocks of hexadecimal digits gives 5000 and is left
// unchanged.
[[nodiscard]] Status GStr_DecipherFromHex(std::string* text);
