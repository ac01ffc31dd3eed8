// The chart image: its binary form against the fake appliance's encoder
// (tests/fake_appliance/graphics_manager.py, written from the wire tables
// independently of this class), bodies that run short or lie about the
// image length, copies, and the parameter form read back by Python's json
// and base64.
#include "managers/graphics/chart_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "managers/appliance/appliance_test_support.h"

namespace {

using am_test::Hex;
using am_test::Unhex;

std::string Python(const std::string& body, const std::string& input = "") {
  return am_test::Python("import graphics_manager as gm\n" + body, input);
}

// The fake's body of an image (the JSON description graphics_manager.image_body takes).
std::vector<uint8_t> FakeBody(const std::string& layout) {
  return Unhex(Python("print(gm.image_body(json.loads(sys.stdin.read()))[0].hex())\n", layout));
}

std::vector<uint8_t> Written(CGMChartImage& image) {
  CRKBuffer b(0);
  WriteObject(b, image);
  return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}

std::vector<uint8_t> BytesOf(const CGMChartImage& image) {
  const uint8_t* p = image.GetImageData();
  return p ? std::vector<uint8_t>(p, p + image.GetImageDataLength()) : std::vector<uint8_t>();
}

TEST(GMChartImage, BinaryFormIsTheFakesBody) {
  std::vector<uint8_t> body =
      FakeBody(R"({"timecreatedutc": -2, "requestid": 4294967295, "width": 65535, "height": 480, "type": 200,)"
               R"( "reserved": "01020304050607", "size": 300})");
  CRKBuffer b(0);
  am_test::Fill(b, body, 0);
  CGMChartImage image;
  image.SerializeBinary(b, true);
  ASSERT_FALSE(b.HasFailed());
  EXPECT_EQ(b.GetRemaining(), 0u);
  EXPECT_EQ(image.GetRequestId(), 0xFFFFFFFFull);
  EXPECT_EQ(image.GetTimeCreatedUtc(), -2);
  EXPECT_EQ(image.GetWidth(), 65535);
  EXPECT_EQ(image.GetHeight(), 480);
  EXPECT_EQ(image.GetType(), 200);
  EXPECT_EQ(Hex(image.GetRecord()->reserved, 7), "01020304050607");  // carried unchanged
  ASSERT_EQ(image.GetImageDataLength(), 300u);
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(image.GetImageData()[i], i % 256) << i;
  // Written back: the same bytes, and what the fake reads from them.
  EXPECT_EQ(Written(image), body);
  EXPECT_EQ(
      Python("i = gm.parse_image(bytes.fromhex(sys.stdin.read()))\n"
             "print(i['requestid'], i['type'], i['width'], i['height'], i['timecreatedutc'], len(i['data']) // 2)\n",
             Hex(Written(image))),
      "4294967295 200 65535 480 -2 300");
}

TEST(GMChartImage, ShortBodiesAndLyingLengthsLeaveTheImageAsItWas) {
  CGMChartImage image(9, 1, 2, 3, 4, Unhex("aabbcc").data(), 3);
  const std::vector<uint8_t> good = Written(image);
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  };
  std::vector<uint8_t> lie = FakeBody(R"({"data": "0102", "length": 1048576})");
  std::vector<uint8_t> huge = FakeBody(R"({"data": "01", "length": 4294967295})");
  std::vector<uint8_t> cut = FakeBody(R"({"size": 100})");
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"empty", {}},
      {"record cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"no length", std::vector<uint8_t>(good.begin(), good.begin() + 26)},
      {"length past the body", lie},
      {"largest length", huge},
      {"last byte missing", cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKBuffer b(0);
    am_test::Fill(b, c.body, 0);
    image.SerializeBinary(b, true);
    EXPECT_TRUE(b.HasFailed());
    EXPECT_EQ(Written(image), good);
  }
  // A length of 0 leaves no bytes, also after bytes were held.
  CRKBuffer b(0);
  am_test::Fill(b, FakeBody(R"({"requestid": 5})"), 0);
  image.SerializeBinary(b, true);
  ASSERT_FALSE(b.HasFailed());
  EXPECT_EQ(image.GetImageData(), nullptr);
  EXPECT_EQ(image.GetImageDataLength(), 0u);
  EXPECT_EQ(image.GetRequestId(), 5u);
}

TEST(GMChartImage, CopiesDuplicateTheBytes) {
  const std::vector<uint8_t> bytes = Unhex("00112233");
  CGMChartImage a(7, 2, 640, 480, 123, bytes.data(), 4);
  CGMChartImage b(a);
  CGMChartImage c;
  c = a;
  a.SetImageData(nullptr, 0);
  EXPECT_EQ(a.GetImageData(), nullptr);
  for (const CGMChartImage* copy : {&b, &c}) {
    EXPECT_EQ(BytesOf(*copy), bytes);
    EXPECT_NE(copy->GetImageData(), bytes.data());
    EXPECT_EQ(copy->GetRequestId(), 7u);
    EXPECT_EQ(copy->GetTimeCreatedUtc(), 123);
  }
  CGMChartImage& same = c;
  c = same;  // self-assignment keeps the bytes
  EXPECT_EQ(BytesOf(c), bytes);
  // No bytes for a length of 0 even with a pointer, none for a null pointer.
  CGMChartImage d(1, 1, 1, 1, 1, bytes.data(), 0);
  CGMChartImage e(1, 1, 1, 1, 1, nullptr, 4);
  EXPECT_EQ(d.GetImageData(), nullptr);
  EXPECT_EQ(e.GetImageDataLength(), 0u);
  // The public part copies the record only.
  QBX::CGFXChartImage record(b);
  EXPECT_EQ(memcmp(record.GetRecord(), b.GetRecord(), sizeof(qbx_chartimage_t)), 0);
  QBX::CGFXChartImage none(nullptr);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(none.GetRecord()), 24), std::string(48, '0'));
}

TEST(GMChartImage, ParameterForm) {
  const std::vector<uint8_t> bytes = Unhex("00ff10");
  CGMChartImage image(4000000000u, 255, 65535, 2, -5, bytes.data(), 3);
  // Each bit its key (0x4 none); the bytes as base64, read back by Python.
  struct Row {
    uint64_t mask;
    const char* keys;
  };
  const Row rows[] = {
      {0x1, "requestid=4000000000"},
      {0x2, "type=255"},
      {0x4, ""},
      {0x8, "width=65535"},
      {0x10, "height=2"},
      {0x20, "timecreatedutc=-5"},
      {0x40, "imagedata=00ff10"},
      {~0ull, "height=2 imagedata=00ff10 requestid=4000000000 timecreatedutc=-5 type=255 width=65535"},
  };
  std::string input, expected;
  for (const Row& r : rows) {
    input += am_test::ToJson(image, r.mask) + "\n";
    expected += std::string(r.keys) + "\n";
  }
  EXPECT_EQ(Python("for line in sys.stdin.read().splitlines():\n"
                   "    o = json.loads(line)\n"
                   "    if 'imagedata' in o: o['imagedata'] = base64.b64decode(o['imagedata']).hex()\n"
                   "    print(' '.join('%s=%s' % (k, o[k]) for k in sorted(o)))\n",
                   input) +
                "\n",
            expected);
  // Without bytes no "imagedata", whatever the mask.
  CGMChartImage empty(1, 0, 0, 0, 0, nullptr, 0);
  EXPECT_EQ(am_test::ToJson(empty, 0x40), "{}");

  // Read back: the numbers present replace, absent and "(NULL)" leave them;
  // the bytes follow "imagedata", none when it is absent.
  CGMChartImage back;
  ASSERT_TRUE(am_test::FromJson(back, am_test::ToJson(image, ~0ull)));
  EXPECT_EQ(Written(back), Written(image));
  ASSERT_TRUE(am_test::FromJson(back, R"j({"width": "(NULL)", "height": 9})j"));
  EXPECT_EQ(back.GetWidth(), 65535);
  EXPECT_EQ(back.GetHeight(), 9);
  EXPECT_EQ(back.GetRequestId(), 4000000000u);
  EXPECT_EQ(back.GetImageData(), nullptr);
}

}  // namespace
