/*
 * Tests Str/strcipher.h: the eight-byte block cipher against fixed vectors, a hex form that writes
 * each byte's low digit first, enciphering texts into whole hex blocks and back, and the key taken
 * from a setting in mvxt5.ini with a built-in default. The fixture clears that setting before and
 * after each test, so every test starts from the default key.
 */
#include "Str/strcipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Log/log.h"
#include "Posix/profile.h"
#include "support/testenv.h"

namespace {

class StrCipherTest : public ::testing::Test {
 protected:
  void SetUp() override { SetKey(nullptr); }
  void TearDown() override { SetKey(nullptr); }
  // ASSERT_EQ needs a void function, which is why this helper returns nothing.
  static void SetKey(const char* value) {
    ASSERT_EQ(GPosix_WritePrivateProfileString(GSTR_CIPHER_KEY_SECTION, GSTR_CIPHER_KEY_NAME, value, "mvxt5.ini"),
              STATUS_OK);
  }
};

TEST_F(StrCipherTest, BlockCipherIsTea) {
  // Published TEA test vectors; words are little-endian in the block.
  struct Case {
    CipherKey key;
    std::uint32_t plain[2];
    std::uint32_t cipher[2];
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0}, {0x41EA3A0Au, 0x94BAA940u}},
      {{0x00112233u, 0x44556677u, 0x8899AABBu, 0xCCDDEEFFu}, {0x01234567u, 0x89ABCDEFu}, {0x126C6B92u, 0xC0653A3Eu}},
  };
  for (const Case& c : cases) {
    std::uint8_t block[8];
    // Packs the two words into the block low byte first, matching the cipher's little-endian word
    // order.
    for (int w = 0; w < 2; ++w)
      for (int b = 0; b < 4; ++b) block[4 * w + b] = static_cast<std::uint8_t>(c.plain[w] >> (8 * b));
    ASSERT_EQ(GStr_EncipherBlock(block, c.key), STATUS_OK);
    for (int w = 0; w < 2; ++w)
      for (int b = 0; b < 4; ++b) EXPECT_EQ(block[4 * w + b], static_cast<std::uint8_t>(c.cipher[w] >> (8 * b)));
    ASSERT_EQ(GStr_DecipherBlock(block, c.key), STATUS_OK);
    for (int w = 0; w < 2; ++w)
      for (int b = 0; b < 4; ++b) EXPECT_EQ(block[4 * w + b], static_cast<std::uint8_t>(c.plain[w] >> (8 * b)));
  }
}

// Each byte is written low nibble first, so 0x3A gives "a3".
TEST_F(StrCipherTest, HexWritesTheLowDigitFirst) {
  const std::uint8_t bytes[] = {0x3A, 0x00, 0xFF, 0x1B};
  std::string hex;
  ASSERT_EQ(GStr_BytesToHex(&hex, bytes, sizeof bytes), STATUS_OK);
  EXPECT_EQ(hex, "a300ffb1");
  std::uint8_t back[4] = {};
  ASSERT_EQ(GStr_HexToBytes(hex, back, sizeof back), STATUS_OK);
  EXPECT_EQ(std::memcmp(back, bytes, sizeof bytes), 0);
  // Odd length, foreign digits, upper case and too many bytes are refused, buffer untouched.
  for (const char* bad : {"a30", "a3g0", "A300", "a300ffb100"}) {
    std::uint8_t out[4] = {7, 7, 7, 7};
    EXPECT_EQ(GStr_HexToBytes(bad, out, sizeof out), STATUS_FAILURE) << bad;
    EXPECT_EQ(out[0], 7) << bad;
  }
}

TEST_F(StrCipherTest, PasswordsRoundTripInWholeBlocks) {
  struct Case {
    std::string password;
    std::size_t digits;
  };
  // Every text grows to whole eight-byte blocks with at least one byte to spare, as floor(n/8)+1
  // blocks of 16 digits: 7 characters give 16 digits, 8 give 32 and 991 give 124 blocks, or 1984
  // digits.
  const Case cases[] = {
      {"", 16},         {"a", 16},           {"1234567", 16},          {"12345678", 32},
      {"s3cr\xE9t!x", 32}, {std::string(15, 'x'), 32}, {std::string(16, 'y'), 48}, {std::string(991, 'z'), 1984},
  };
  for (const Case& c : cases) {
    std::string text = c.password;
    ASSERT_EQ(GStr_EncipherToHex(&text), STATUS_OK);
    EXPECT_EQ(text.size(), c.digits) << c.password;
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Skipped for the empty text, since find of "" always matches at 0.
    if (!c.password.empty()) {
      EXPECT_EQ(text.find(c.password), std::string::npos);
    }
    ASSERT_EQ(GStr_DecipherFromHex(&text), STATUS_OK);
    EXPECT_EQ(text, c.password);
  }
  // An empty stored text deciphers to the empty text.
  std::string empty;
  ASSERT_EQ(GStr_DecipherFromHex(&empty), STATUS_OK);
  EXPECT_EQ(empty, "");
}

TEST_F(StrCipherTest, TheKeyIsASettingWithTheBuiltInDefault) {
  CipherKey key{};
  ASSERT_EQ(GStr_GetCipherKey(&key), STATUS_OK);
  EXPECT_EQ(key, GSTR_DEFAULT_CIPHER_KEY);

  std::string withDefault = "proxy-pass";
  ASSERT_EQ(GStr_EncipherToHex(&withDefault), STATUS_OK);

  // The default written out as the setting changes nothing.
  SetKey("3A9C51E7b4062df87E15C9630D8FA24B");
  ASSERT_EQ(GStr_GetCipherKey(&key), STATUS_OK);
  EXPECT_EQ(key, GSTR_DEFAULT_CIPHER_KEY);
  std::string same = "proxy-pass";
  ASSERT_EQ(GStr_EncipherToHex(&same), STATUS_OK);
  EXPECT_EQ(same, withDefault);

  // Digits are read as four words, most significant digit first: "00112233..." becomes the first
  // word 0x00112233.
  SetKey("00112233445566778899aabbccddeeff");
  ASSERT_EQ(GStr_GetCipherKey(&key), STATUS_OK);
  EXPECT_EQ(key, (CipherKey{0x00112233u, 0x44556677u, 0x8899AABBu, 0xCCDDEEFFu}));
  std::string other = "proxy-pass";
  ASSERT_EQ(GStr_EncipherToHex(&other), STATUS_OK);
  EXPECT_NE(other, withDefault);
  std::string back = other;
  ASSERT_EQ(GStr_DecipherFromHex(&back), STATUS_OK);
  EXPECT_EQ(back, "proxy-pass");
}

TEST_F(StrCipherTest, AMalformedKeySettingFailsAndNeverShowsThePassword) {
  testenv::LogScope log;
  // Covers a key that is too short, one holding a non-hex digit and one of 34 digits. Each makes
  // both reading the key and enciphering fail, the text stays as it was, and the logged message
  // names the setting but never holds the text.
  for (const char* bad : {"0011", "00112233445566778899aabbccddeefg", "00112233445566778899aabbccddeeff00"}) {
    SetKey(bad);
    CipherKey key{};
    EXPECT_EQ(GStr_GetCipherKey(&key), STATUS_FAILURE) << bad;
    std::string text = "hunter2";
    EXPECT_EQ(GStr_EncipherToHex(&text), STATUS_FAILURE) << bad;
    EXPECT_EQ(text, "hunter2");
    std::string message;
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_NE(message.find("AuthorizationKey"), std::string::npos);
    EXPECT_EQ(message.find("hunter2"), std::string::npos);
  }
}

TEST_F(StrCipherTest, StoredTextsThatAreNotWholeHexBlocksAreRefusedUnchanged) {
  std::string good = "pw";
  ASSERT_EQ(GStr_EncipherToHex(&good), STATUS_OK);
  // Covers a text cut to 15 digits, one with an extra byte, non-hex digits and upper-case digits;
  // each is refused and left exactly as it was.
  for (std::string bad : {good.substr(0, 15), good + "00", std::string(16, 'g'), std::string(16, 'A')}) {
    const std::string before = bad;
    EXPECT_EQ(GStr_DecipherFromHex(&bad), STATUS_FAILURE) << before;
    EXPECT_EQ(bad, before);
  }
}

}  // namespace
