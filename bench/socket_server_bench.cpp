// The socket server's receive path: a sender thread writes a loopback stream
// in 64 KiB chunks and the server's own thread takes it in (poll, 4096-byte
// reads until a read would block, OnData). Floor: a bare loop of poll and
// 4096-byte recv calls draining the same kind of stream, in the same run;
// the 64 KiB bare loop shows what the read size alone costs.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ratio.h"
#include "platform/sockets.h"
#include "transport/socket_server.h"

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kStreamBytes = 16u << 20;

// A connected loopback pair made as the server makes its own: the receiver
// connects, the accepted end sends.
struct StreamPair {
  StreamPair() {
    listener = platform::CreateTcpSocket();
    platform::BindAndListen(listener, 0, 4, true);
    uint16_t port = platform::LocalPort(listener);
    receiver = platform::CreateTcpSocket();
    platform::StartConnect(receiver, htonl(INADDR_LOOPBACK), port);
    sender = platform::Accept(listener, nullptr, nullptr);
    platform::SetNonBlocking(receiver);
    platform::SetNoDelay(receiver, true);
    platform::CloseSocket(listener);
  }
  ~StreamPair() {
    platform::CloseSocket(sender);
    if (receiver >= 0) platform::CloseSocket(receiver);
  }
  int listener = -1, sender = -1, receiver = -1;
};

void SendStream(int fd) {
  std::vector<uint8_t> chunk(kChunk, 0x5A);
  size_t sent = 0;
  while (sent < kStreamBytes) {
    long n = platform::Send(fd, chunk.data(), chunk.size());  // blocking socket
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void BareReceive(benchmark::State& state, size_t read_size) {
  StreamPair pair;
  std::vector<uint8_t> buffer(read_size);
  for (auto _ : state) {
    std::thread sender(SendStream, pair.sender);
    size_t received = 0;
    while (received < kStreamBytes) {
      struct pollfd p = {pair.receiver, POLLIN, 0};
      platform::Poll(&p, 1, 200);
      for (;;) {
        long n = platform::Receive(pair.receiver, buffer.data(), buffer.size());
        if (n <= 0) break;
        received += static_cast<size_t>(n);
        benchmark::DoNotOptimize(buffer.data());
      }
    }
    sender.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}

void BM_BareRecv4096(benchmark::State& state) { BareReceive(state, 4096); }
BENCHMARK(BM_BareRecv4096)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareRecv64K(benchmark::State& state) { BareReceive(state, kChunk); }
BENCHMARK(BM_BareRecv64K)->UseRealTime()->Unit(benchmark::kMillisecond);

// Counts the bytes its thread receives and wakes the benchmark at the target.
class CountingServer : public CHWLSocketServer {
 public:
  CountingServer() : CHWLSocketServer(nullptr, 0, 0, false) { SetLogClosingSockets(false); }
  ~CountingServer() override { Stop(); }
  void Expect(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    received_ = 0;
    target_ = bytes;
  }
  void WaitDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return received_ >= target_; });
  }
  bool WaitOpened() {
    std::unique_lock<std::mutex> lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(5), [this] { return opened_; });
  }

 protected:
  void OnOpened(uint32_t, uint32_t, uint16_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_ = true;
    done_.notify_all();
  }
  void OnData(uint32_t, const uint8_t* bytes, size_t count) override {
    benchmark::DoNotOptimize(bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    received_ += count;
    if (received_ >= target_) done_.notify_all();
  }
  void OnTimer(uint64_t) override {}

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  size_t received_ = 0, target_ = 0;
  bool opened_ = false;
};

void BM_SocketServerReceive(benchmark::State& state) {
  int listener = platform::CreateTcpSocket();
  platform::BindAndListen(listener, 0, 4, true);
  CountingServer server;
  server.Start();
  CMessage* open = new CMessage(CHWLSocketServer::kRequestOpen, 0, 0, 0);
  open->WriteUInt32(1).WriteCString("127.0.0.1").WriteUInt16(platform::LocalPort(listener));
  server.Post(open);
  struct pollfd p = {listener, POLLIN, 0};
  platform::Poll(&p, 1, 5000);
  int sender = platform::Accept(listener, nullptr, nullptr);
  platform::CloseSocket(listener);
  if (sender < 0 || !server.WaitOpened()) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    server.Expect(kStreamBytes);
    std::thread sending(SendStream, sender);
    server.WaitDone();
    sending.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
  server.Stop();
  platform::CloseSocket(sender);
}
BENCHMARK(BM_SocketServerReceive)->UseRealTime()->Unit(benchmark::kMillisecond);
KESTRO_RATIO("BM_SocketServerReceive/real_time", "BM_BareRecv4096/real_time");
KESTRO_RATIO("BM_SocketServerReceive/real_time", "BM_BareRecv64K/real_time");

}  // namespace
