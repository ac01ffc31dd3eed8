// The chart-image reader over arbitrary bodies, as the graphics-manager
// comm receives them. The input is a run of messages, each a selector byte
// (its low three bits choose the id: announcement, disconnect, address
// change, the two image messages, the request the comm does not take), a
// u16 body length and the body, handled in order by one comm. Every image
// an observer gets must hold no more bytes than its body had after the
// record and the length word, write back as the body's prefix, and come
// back unchanged from its copy and (but for the reserved bytes) from its
// JSON form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/parameters.h"
#include "fuzz/message_sequence.h"
#include "fuzz/null_sender.h"
#include "managers/graphics/graphics_comm.h"

namespace {

bool SameBytes(const CGMChartImage& a, const CGMChartImage& b) {
  return a.GetImageDataLength() == b.GetImageDataLength() &&
         (a.GetImageDataLength() == 0 || memcmp(a.GetImageData(), b.GetImageData(), a.GetImageDataLength()) == 0);
}
bool SameImage(const CGMChartImage& a, const CGMChartImage& b) {
  return memcmp(a.GetRecord(), b.GetRecord(), sizeof(qbx_chartimage_t)) == 0 && SameBytes(a, b);
}
// The JSON form carries everything but the reserved bytes.
bool SameValues(const CGMChartImage& a, const CGMChartImage& b) {
  return a.GetRequestId() == b.GetRequestId() && a.GetType() == b.GetType() && a.GetWidth() == b.GetWidth() &&
         a.GetHeight() == b.GetHeight() && a.GetTimeCreatedUtc() == b.GetTimeCreatedUtc() && SameBytes(a, b);
}

class Checker : public CGMCommObserver {
 public:
  void OnChartImage(uint32_t, CGMChartImage& image) override {
    if (image.GetImageDataLength() + 28 > body_size) abort();
    if ((image.GetImageData() == nullptr) != (image.GetImageDataLength() == 0)) abort();
    CRKBuffer written(0);
    WriteObject(written, image);
    if (written.GetLength() > body_size || memcmp(written.GetData(), body, written.GetLength()) != 0) abort();
    CGMChartImage copy(image);
    if (!SameImage(copy, image)) abort();
    CParameters p("", CParameters::kAllFields);
    WriteObjectParameters(p, image);
    std::string json;
    if (!p.ToJson(json)) abort();
    CParameters back("", CParameters::kAllFields);
    CGMChartImage read;
    if (!back.FromJson(json)) abort();
    ReadObjectParameters(back, read);
    if (!SameValues(read, image)) abort();
  }
  const uint8_t* body = nullptr;
  size_t body_size = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t kIds[] = {kGmConnected,   kGmDisconnected, kGmAddressChanged, kGmChartImage,
                                  kGmChartImage2, kGmChartImageEx, kGmChartImage,     kGmChartImageEx};
  NullSender sender;
  CGMComm comm(&sender, nullptr, "fuzz", 16);
  Checker checker;
  checker.Attach(&comm);
  ForEachEntry(data, size, [&](const CFuzzEntry& r) {
    std::unique_ptr<CMessage> m(
        NewFuzzMessage(kIds[r.selector & 7], kGraphicsManager, kGraphicsManagerVersion, 0, r, r.selector));
    if (!m) return;
    m->SetRequestId(r.selector);
    checker.body = m->GetData();
    checker.body_size = r.length;
    comm.OnMessage(m.release());
  });
  checker.Detach(&comm);
  return 0;
}
