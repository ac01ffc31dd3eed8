// The library and the fake appliance hold the same login key: a login body
// built under the build's key is accepted, one under another key refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/fake_appliance.h"
#include "transport/login_body.h"

namespace {

// One login on a fresh loopback connection: the first byte of the reply.
int LoginReplyByte(uint16_t port, const std::vector<uint8_t>& login_body) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Bounds each wait for data, so an appliance that stays silent makes the login fail after five
  // seconds instead of hanging the test.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  // Stays -1 when any step fails, which neither expectation (1 accepted, 0 refused) can mistake
  // for a reply.
  int result = -1;
  auto read_exact = [fd](uint8_t* p, size_t n) {
    size_t got = 0;
    while (got < n) {
      // TCP may deliver a message in pieces, so the loop adds them up; zero (closed) or a negative
      // result (error or timeout) ends it.
      ssize_t r = recv(fd, p + got, n - got, 0);
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    return true;
  };
  uint8_t header[48];
  uint32_t length = 0;
  std::vector<uint8_t> body;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && read_exact(header, 48)) {
    memcpy(&length, header + 8, 4);
    body.resize(length);
    if (read_exact(body.data(), length)) {  // the hello
      fake::BodyWriter frame;
      // The header is 4 + 6 words and four 16-bit values, 16 + 24 + 8 = 48 bytes. The body length
      // is the third word, at offset 8, where the replies are read too.
      frame.U32(fake::kStreamVersion).U32(0).U32(static_cast<uint32_t>(login_body.size())).U32(fake::kLogin);
      for (int i = 0; i < 6; ++i) frame.U32(0);
      frame.U16(37).U16(0).U16(0).U16(0).Raw(login_body.data(), login_body.size());
      if (send(fd, frame.bytes().data(), frame.bytes().size(), MSG_NOSIGNAL) ==
              static_cast<ssize_t>(frame.bytes().size()) &&
          read_exact(header, 48)) {
        memcpy(&length, header + 8, 4);
        body.resize(length);
        if (length > 0 && read_exact(body.data(), length)) result = body[0];
      }
    }
  }
  close(fd);
  return result;
}

TEST(LoginKey, TheFakeApplianceHoldsTheBuildsKey) {
  fake::FakeAppliance::Options options;
  options.accounts = {{"race", "control", 50, {}}};
  fake::FakeAppliance appliance(options);
  ASSERT_TRUE(appliance.ok()) << appliance.error();

  std::vector<uint8_t> body = BuildLoginBody("race", "control", "test", "pc", "Linux", 1, GetLoginScrambleKey());
  EXPECT_EQ(LoginReplyByte(appliance.port(), body), 1);

  LoginScrambleKey other = GetLoginScrambleKey();
  // One flipped bit is enough: this word enters every cycle, so the appliance recovers other bytes
  // than the ones sent and must refuse.
  other.k[2] ^= 1;
  body = BuildLoginBody("race", "control", "test", "pc", "Linux", 1, other);
  EXPECT_EQ(LoginReplyByte(appliance.port(), body), 0);
}

}  // namespace
