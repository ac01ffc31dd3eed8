// The body of the login message: user name, password, application name,
// computer name, operating-system description and package number, padded to
// whole 8-byte blocks, of which the first half is scrambled with an 8-cycle
// block routine of the TEA form under the build's login key. The appliance
// holds the same key to undo it. The plain body exists only while the
// message is built; the key is never written to a trace line.
// Runs on the stream-service thread; the functions keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct LoginScrambleKey {
  uint32_t k[4];
};

// The login key of this build (a build setting).
const LoginScrambleKey& GetLoginScrambleKey();

// Scrambles the padded block in place (words little-endian); nothing for a
// length below 8.
void ScrambleLoginBody(uint32_t* words, uint32_t length, const LoginScrambleKey& key);
void ScrambleLoginBody(uint32_t* words, uint32_t length);

// Enciphers one pair with the given number of cycles (8 for the login).
void EncipherPair(uint32_t* y, uint32_t* z, const LoginScrambleKey& key, int cycles);

// The operating-system description and the computer name (at most
// capacity - 1 characters each; empty name when it cannot be read).
void GetOsDescription(char* text, char* computer_name, size_t capacity);

// The complete scrambled body: the fields in order, zero padding to
// P = 8 * floor(n / 8) + 8 bytes, the scrambled block.
std::vector<uint8_t> BuildLoginBody(const char* user, const char* password, const char* application,
                                    const char* computer_name, const char* os_description, uint32_t package_number,
                                    const LoginScrambleKey& key);
