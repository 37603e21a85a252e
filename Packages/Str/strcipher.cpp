/*
 * Turns a password into lower-case hexadecimal ciphertext and back, using a 64-bit block cipher
 * with a 128-bit key that is read from the settings on each call. Enciphering pads the text with
 * zero bytes in a buffer that is wiped when released, transforms each 8-byte block in place, then
 * writes two digits per byte. Deciphering checks the length, turns the digits back into bytes,
 * reverses each block and keeps the bytes up to the first zero. Words are loaded and stored
 * little-endian. Ciphertext digits must be lower case, while the key setting accepts either case.
 */
#include "Str/strcipher.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "Log/log.h"
#include "Posix/profile.h"

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr std::uint32_t kDecipherSum = 0xC6EF3720u;  // 32 * kDelta
constexpr int kCycles = 32;
constexpr std::size_t kBlock = 8;
constexpr const char* kSettingsFile = "mvxt5.ini";
constexpr const char kDigits[] = "0123456789abcdef";

// Little-endian: bytes 01 02 03 04 give 0x04030201, and StoreWord writes a word back in the same
// order.
std::uint32_t LoadWord(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void StoreWord(std::uint8_t* p, std::uint32_t w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
  p[2] = static_cast<std::uint8_t>(w >> 16);
  p[3] = static_cast<std::uint8_t>(w >> 24);
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
// The key setting may also use A-F, but enciphered text is read only with lower-case digits.
int KeyDigitValue(char c) {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return DigitValue(c);
}

// A byte buffer that holds a password: wiped before it is released.
class SecretBuffer {
 public:
  // Zero-filled on creation, so the bytes after a copied text already form the zero padding.
  explicit SecretBuffer(std::size_t size) : bytes_(size, 0) {}
  ~SecretBuffer() { Wipe(); }
  // Copying is deleted so each buffer has a single owner, which wipes it.
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  std::uint8_t* data() { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  void Wipe() {
    // explicit_bzero is used because a plain store just before release may be removed by the
    // compiler.
    if (!bytes_.empty()) ::explicit_bzero(bytes_.data(), bytes_.size());
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

void WipeString(std::string* s) {
  if (!s->empty()) ::explicit_bzero(s->data(), s->size());
}

}  // namespace

Status GStr_GetCipherKey(CipherKey* key) {
  if (key == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const std::string value =
        GPosix_GetPrivateProfileString(GSTR_CIPHER_KEY_SECTION, GSTR_CIPHER_KEY_NAME, "", 64, kSettingsFile);
    if (value.empty()) {
      *key = GSTR_DEFAULT_CIPHER_KEY;
      return STATUS_OK;
    }
    // Parsed into a local, so a bad setting leaves *key as it was.
    CipherKey parsed{};
    bool ok = value.size() == 32;
    // Only exactly 32 digits pass. Each digit is shifted into word i / 8, the first of each eight
    // being the most significant: a setting starting "01234567" gives k0 = 0x01234567.
    for (std::size_t i = 0; ok && i < value.size(); ++i) {
      const int d = KeyDigitValue(value[i]);
      if (d < 0) ok = false;
      else parsed[i / 8] = (parsed[i / 8] << 4) | static_cast<std::uint32_t>(d);
    }
    if (!ok)
      return GLOG_TRACE_TEXT(
          "The setting AuthorizationKey of [UserPreferences] in mvxt5.ini is not 32 hexadecimal digits.");
    *key = parsed;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStr_EncipherBlock(std::uint8_t* block, const CipherKey& k) {
  if (block == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint32_t v0 = LoadWord(block);
  std::uint32_t v1 = LoadWord(block + 4);
  std::uint32_t sum = 0;
  for (int i = 0; i < kCycles; ++i) {
    // sum grows by the constant on each cycle, and each half is mixed with two of the four key
    // words per cycle.
    sum += kDelta;
    v0 += ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
    v1 += ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
  }
  StoreWord(block, v0);
  StoreWord(block + 4, v1);
  return STATUS_OK;
}

Status GStr_DecipherBlock(std::uint8_t* block, const CipherKey& k) {
  if (block == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint32_t v0 = LoadWord(block);
  std::uint32_t v1 = LoadWord(block + 4);
  // Deciphering starts from the sum that the 32 cycles end with and undoes them in reverse order:
  // v1 before v0, then the sum steps back.
  std::uint32_t sum = kDecipherSum;
  for (int i = 0; i < kCycles; ++i) {
    v1 -= ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
    v0 -= ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
    sum -= kDelta;
  }
  StoreWord(block, v0);
  StoreWord(block + 4, v1);
  return STATUS_OK;
}

Status GStr_BytesToHex(std::string* out, const std::uint8_t* bytes, std::size_t count) {
  if (out == nullptr || (bytes == nullptr && count > 0)) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string hex;
    hex.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
      // Low four bits first: byte 0x1F gives "f1", not "1f".
      hex.push_back(kDigits[bytes[i] & 0x0F]);
      hex.push_back(kDigits[bytes[i] >> 4]);
    }
    // Built in a local and swapped in, so out changes only once the whole text exists.
    out->swap(hex);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStr_HexToBytes(std::string_view hex, std::uint8_t* buffer, std::size_t size) {
  // An empty hex text needs no buffer and gives no bytes.
  if (buffer == nullptr && !hex.empty()) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (hex.size() % 2 != 0 || hex.size() / 2 > size) return GLOG_TRACE(STATUS_FAILURE);
  // All digits are checked before any byte is written, so a failure leaves buffer untouched.
  for (char c : hex)
    if (DigitValue(c) < 0) return GLOG_TRACE(STATUS_FAILURE);
  for (std::size_t i = 0; i < hex.size() / 2; ++i)
    buffer[i] = static_cast<std::uint8_t>(DigitValue(hex[2 * i]) | (DigitValue(hex[2 * i + 1]) << 4));
  return STATUS_OK;
}

Status GStr_EncipherToHex(std::string* text) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    CipherKey key{};
    GLOG_CHECK(GStr_GetCipherKey(&key));
    // Whole blocks with at least one zero byte after the text.
    SecretBuffer buffer((text->size() / kBlock + 1) * kBlock);
    std::copy(text->begin(), text->end(), buffer.data());
    for (std::size_t at = 0; at < buffer.size(); at += kBlock) GLOG_CHECK(GStr_EncipherBlock(buffer.data() + at, key));
    std::string hex;
    GLOG_CHECK(GStr_BytesToHex(&hex, buffer.data(), buffer.size()));
    // The plain text is wiped before the swap, so the storage released with hex holds no password.
    WipeString(text);
    text->swap(hex);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStr_DecipherFromHex(std::string* text) {
  if (text == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (text->empty()) return STATUS_OK;
  try {
    // Every block is 16 digits, so any other length cannot be whole blocks, and the text is left
    // unchanged.
    if (text->size() % (2 * kBlock) != 0) return GLOG_TRACE(STATUS_FAILURE);
    CipherKey key{};
    GLOG_CHECK(GStr_GetCipherKey(&key));
    SecretBuffer buffer(text->size() / 2);
    // An upper-case digit or any other character fails here, before any block is deciphered.
    GLOG_CHECK(GStr_HexToBytes(*text, buffer.data(), buffer.size()));
    for (std::size_t at = 0; at < buffer.size(); at += kBlock) GLOG_CHECK(GStr_DecipherBlock(buffer.data() + at, key));
    std::size_t length = 0;
    while (length < buffer.size() && buffer.data()[length] != 0) ++length;
    std::string plain(reinterpret_cast<const char*>(buffer.data()), length);
    text->swap(plain);
    // After the swap, plain holds the enciphered text, which is wiped here; the deciphered bytes
    // in buffer are wiped by its destructor.
    WipeString(&plain);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
