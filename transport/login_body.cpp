#include "transport/login_body.h"

#include <cstring>

#include "foundation/buffer.h"
#include "platform/sockets.h"
#include "platform/system_info.h"

// The key is a build setting (CMake's KESTRO_LOGIN_KEY), never a literal here.
#ifndef KESTRO_LOGIN_KEY
#error "KESTRO_LOGIN_KEY (the login key, four u32 words) must be set by the build"
#endif

const LoginScrambleKey& GetLoginScrambleKey() {
  static const LoginScrambleKey key = {{KESTRO_LOGIN_KEY}};
  return key;
}

void EncipherPair(uint32_t* y, uint32_t* z, const LoginScrambleKey& key, int cycles) {
  uint32_t a = *y, b = *z, sum = 0;
  for (int i = 0; i < cycles; ++i) {
    sum += 0x9E3779B9u;
    a += ((b << 4) + key.k[0]) ^ (b + sum) ^ ((b >> 5) + key.k[1]);
    b += ((a << 4) + key.k[2]) ^ (a + sum) ^ ((a >> 5) + key.k[3]);
  }
  *y = a;
  *z = b;
}

void ScrambleLoginBody(uint32_t* words, uint32_t length, const LoginScrambleKey& key) {
  if (length < 8) return;
  // Only the pairs whose first word index is below the block count: the
  // first half of the blocks. The appliance undoes exactly these.
  uint32_t blocks = length / 8;
  for (uint32_t i = 0; i < blocks; i += 2) EncipherPair(&words[i], &words[i + 1], key, 8);
}

void ScrambleLoginBody(uint32_t* words, uint32_t length) { ScrambleLoginBody(words, length, GetLoginScrambleKey()); }

void GetOsDescription(char* text, char* computer_name, size_t capacity) {
  if (capacity == 0) return;
  if (!platform::GetOsName(text, capacity)) {
    strncpy(text, "Linux", capacity - 1);
    text[capacity - 1] = 0;
  }
  if (!platform::GetLocalHostName(computer_name, capacity)) computer_name[0] = 0;
}

std::vector<uint8_t> BuildLoginBody(const char* user, const char* password, const char* application,
                                    const char* computer_name, const char* os_description, uint32_t package_number,
                                    const LoginScrambleKey& key) {
  CRKBuffer body(1024);
  body.WriteCString(user).WriteCString(password).WriteCString(application).WriteCString(computer_name);
  body.WriteCString(os_description).WriteUInt32(package_number);
  size_t n = body.GetLength();
  size_t padded = 8 * (n / 8) + 8;
  std::vector<uint32_t> words(padded / 4, 0);
  memcpy(words.data(), body.GetData(), n);
  // The plain text (it holds the password) does not outlive this call.
  explicit_bzero(body.GetData(), n);
  ScrambleLoginBody(words.data(), static_cast<uint32_t>(padded), key);
  std::vector<uint8_t> out(padded);
  memcpy(out.data(), words.data(), padded);
  explicit_bzero(words.data(), padded);
  return out;
}
