/*
 * Checks the login body from the cipher up: the pair routine against known 32-cycle results, then
 * which blocks the scrambling changes, then the complete body with its fields and padding. To look
 * inside a finished body a local helper runs the cycles backwards, and the plain bytes are
 * compared directly or read back through the buffer class. These tests pass their own small keys,
 * so their results do not depend on the build's key.
 */
#include "transport/login_body.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/buffer.h"

namespace {

TEST(LoginBody, CipherMatchesThePublishedVectorsAtFullLength) {
  // The published 32-cycle vectors of the cipher the login routine cuts short.
  struct {
    LoginScrambleKey key;
    uint32_t y, z, ey, ez;
  } vectors[] = {
      {{{0, 0, 0, 0}}, 0, 0, 0x41EA3A0Au, 0x94BAA940u},
      {{{0x00112233u, 0x44556677u, 0x8899AABBu, 0xCCDDEEFFu}}, 0x01234567u, 0x89ABCDEFu, 0x126C6B92u, 0xC0653A3Eu},
  };
  for (auto& v : vectors) {
    uint32_t y = v.y, z = v.z;
    EncipherPair(&y, &z, v.key, 32);
    EXPECT_EQ(y, v.ey);
    EXPECT_EQ(z, v.ez);
  }
}

TEST(LoginBody, OnlyTheFirstHalfOfTheBlocksIsScrambled) {
  const LoginScrambleKey key = {{1, 2, 3, 4}};
  // With 3 blocks the word index takes the values 0 and 2, so blocks 0 and 1 change, (3 + 1) / 2 =
  // 2, and block 2 stays plain.
  for (uint32_t blocks : {1u, 2u, 3u, 4u, 6u, 8u}) {
    std::vector<uint32_t> words(blocks * 2, 0x11111111u);
    std::vector<uint32_t> plain = words;
    ScrambleLoginBody(words.data(), blocks * 8, key);
    uint32_t scrambled = (blocks + 1) / 2;  // word indexes 0, 2, 4 ... below the block count
    for (uint32_t b = 0; b < blocks; ++b) {
      bool changed = words[2 * b] != plain[2 * b] || words[2 * b + 1] != plain[2 * b + 1];
      EXPECT_EQ(changed, b < scrambled) << "blocks " << blocks << " block " << b;
    }
  }
  // Seven bytes are less than one block, so the call must return before it touches a word.
  uint32_t tiny[2] = {5, 6};
  ScrambleLoginBody(tiny, 7, key);
  EXPECT_EQ(tiny[0], 5u);
}

// Undoes the scrambling as the appliance does, to read the fields back.
std::vector<uint8_t> Unscramble(std::vector<uint8_t> body, const LoginScrambleKey& key) {
  std::vector<uint32_t> w(body.size() / 4);
  memcpy(w.data(), body.data(), body.size());
  uint32_t blocks = static_cast<uint32_t>(body.size() / 8);
  for (uint32_t i = 0; i < blocks; i += 2) {
    // Enciphering ends with the sum at eight times the constant, modulo 2^32. Undoing starts
    // there, steps down to zero, and restores z before y because y was changed first.
    uint32_t y = w[i], z = w[i + 1], sum = 0x9E3779B9u * 8;
    for (int c = 0; c < 8; ++c) {
      z -= ((y << 4) + key.k[2]) ^ (y + sum) ^ ((y >> 5) + key.k[3]);
      y -= ((z << 4) + key.k[0]) ^ (z + sum) ^ ((z >> 5) + key.k[1]);
      sum -= 0x9E3779B9u;
    }
    w[i] = y;
    w[i + 1] = z;
  }
  memcpy(body.data(), w.data(), body.size());
  return body;
}

TEST(LoginBody, FieldsPaddingAndPackageNumber) {
  const LoginScrambleKey key = {{0xA, 0xB, 0xC, 0xD}};
  // n = 4+0 + 4+0 + 4+4 + 4+4 + 4+0 + 4 = 32: a multiple of 8 gets 8 zero bytes.
  std::vector<uint8_t> body = BuildLoginBody("", "", "demo", "host", "", 0, key);
  ASSERT_EQ(body.size(), 40u);
  std::vector<uint8_t> plain = Unscramble(body, key);
  const uint8_t expected[] = {0,   0,   0,   0,   0, 0, 0, 0, 4, 0, 0, 0, 'd', 'e', 'm', 'o', 4, 0, 0, 0,
                              'h', 'o', 's', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0,   0,   0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(plain.data(), expected, sizeof(expected)));
  // n = 33 gives 7 zero bytes.
  body = BuildLoginBody("u", "", "demo", "host", "", 7, key);
  ASSERT_EQ(body.size(), 40u);
  plain = Unscramble(body, key);
  CRKBuffer b(0);
  b.WriteBytes(plain.data(), plain.size());
  b.Rewind();
  std::string user, password, app, host, os;
  uint32_t package = 0;
  b.ReadString(user).ReadString(password).ReadString(app).ReadString(host).ReadString(os).ReadUInt32(package);
  EXPECT_EQ(user, "u");
  EXPECT_EQ(app, "demo");
  EXPECT_EQ(host, "host");
  EXPECT_EQ(package, 7u);
  // The fields take 5 + 4 + 8 + 8 + 4 + 4 = 33 bytes, so the reader stops exactly where the
  // padding begins.
  EXPECT_EQ(b.GetPosition(), 33u);
  for (size_t i = 33; i < 40; ++i) EXPECT_EQ(plain[i], 0) << i;
}

TEST(LoginBody, OsDescriptionAndComputerName) {
  char os[64], host[64];
  GetOsDescription(os, host, sizeof(os));
  EXPECT_GT(strlen(os), 0u);
  EXPECT_LT(strlen(host), 64u);
}

}  // namespace
