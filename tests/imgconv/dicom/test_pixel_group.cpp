// The pixel data group reader on small synthetic data: the direct read of a
// frame inside the pixel data, streams cut at each JPEG start of image,
// leading bytes cut by the frame offset, the packed bit order, the vendor
// two-sample layout, and the SPI code-table groups.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_pixel.h"
#include "jpeg_encoder.h"
#include "nema_fixture.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"

namespace {

using nema_fixture::Data_Set;
using nema_fixture::Free_Stream_List;
using nema_fixture::Part10;
using nema_fixture::Stream_List;
using testkit::Order;

class Pixel_Group : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  testkit::Capture_Sink sink_;
};

// A frame table of one entry per {file offset, image offset, size}.
void Give_Table(Kest_Image* r, const std::vector<std::vector<int32_t>>& entries) {
  auto* s = static_cast<Storage_NEMA*>(std::calloc(1, sizeof(Storage_NEMA)));
  const std::size_t n = entries.empty() ? 1 : entries.size();
  s->file_offset = static_cast<int32_t*>(std::calloc(n, 4));
  s->image_offset = static_cast<int32_t*>(std::calloc(n, 4));
  s->image_size = static_cast<int32_t*>(std::calloc(n, 4));
  for (std::size_t j = 0; j < entries.size(); ++j) {
    s->file_offset[j] = entries[j][0];
    s->image_offset[j] = entries[j][1];
    s->image_size[j] = entries[j][2];
  }
  s->count = static_cast<uint32_t>(entries.size());
  s->capacity = static_cast<uint32_t>(n);
  r->g2.storage = s;
}

// A grey record of `columns` × `rows` reading `bytes` from memory.
Kest_Image** Grey(const std::string& bytes, uint16_t columns, uint16_t rows, uint16_t bits, uint8_t code) {
  Kest_Image** list = Stream_List(bytes, Image_Format_Id::Dicom_File);
  Kest_Image* r = list[0];
  r->res_x = columns, r->res_y = rows, r->res_z = 1, r->res_t = 1;
  r->g2.pix_samples = 1;
  r->g2.pix_store = r->g2.pix_size = bits;
  r->g2.compression = code;
  return list;
}

// The pixel element read from the memory source of the record; `length` is
// the element's value length.
int Read_Element(Kest_Image* r, uint16_t element, int32_t length, int* slot = nullptr) {
  const int handle = File_Work_File_Open(r->file_size);
  if (slot != nullptr) *slot = handle;
  return NEMA_Read_7FE0(nullptr, 2, handle, r->input, r->NEMA_transfert, 0x7FE0, element, DICOM_VR_OB, length, r);
}

std::string Bytes(const Kest_Image* r, std::size_t n) {
  return std::string(static_cast<const char*>(r->data), n);
}

TEST_F(Pixel_Group, OneFrameInsideThePixelDataIsReadWhereItLies) {
  // Frame table: the pixel element's value at 10, this frame 12 bytes in.
  const std::string tail = "WXYZ";
  struct Case {
    const char* why;
    std::string at_value;  // the 12 bytes at the value position
    const char* expected;
  };
  const Case cases[] = {
      {"plain data: read at value + offset", std::string("PQRSTUVWXYZ!"), "WXYZ"},
      // An item tag means encapsulated data after all: the general path
      // unwraps the item instead.
      {"item tag: the general path", std::string("\xFE\xFF\x00\xE0\x04\x00\x00\x00" "abcd", 12), "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string bytes = std::string(10, '-') + c.at_value + tail;
    Kest_Image** list = Grey(bytes, 4, 1, 8, 0x80);
    Give_Table(list[0], {{10, 12, 12}});
    ASSERT_EQ(Read_Element(list[0], 0x0010, 16), 1);
    EXPECT_EQ(Bytes(list[0], 4), c.expected);
    Free_Stream_List(list);
  }
  // A frame past the stored data (a per-frame list longer than the frames
  // stored) is refused, not replaced by the first frame.
  const std::string bytes = std::string(10, '-') + "PQRS";
  Kest_Image** list = Grey(bytes, 4, 1, 8, 0x80);
  Give_Table(list[0], {{10, 4, 4}});
  EXPECT_EQ(Read_Element(list[0], 0x0010, 4), 0);
  EXPECT_EQ(list[0]->data, nullptr);
  EXPECT_TRUE(sink_.contains(Flag_Error_Error, "Frame data beyond the end of the file"));
  Free_Stream_List(list);
}

TEST_F(Pixel_Group, LeadingBytesOfTheFrameOffsetAreCut) {
  // Not positioned from the pixel element (no bit 7): gathered whole, then
  // the 3 bytes before the frame are dropped since exactly that many are over.
  const std::string bytes = std::string(6, '-') + "hdrABCDEFGH";
  Kest_Image** list = Grey(bytes, 4, 2, 8, 0x00);
  Give_Table(list[0], {{6, 3, 11}});
  ASSERT_EQ(Read_Element(list[0], 0x0010, 11), 1);
  EXPECT_EQ(Bytes(list[0], 8), "ABCDEFGH");
  Free_Stream_List(list);
}

TEST_F(Pixel_Group, OtherElementsAndEmptyTables) {
  const std::string bytes(32, '\x05');
  Kest_Image** list = Grey(bytes, 4, 1, 8, 0x80);
  int slot = 0;
  // Elements other than 0000 and 0010 read nothing.
  EXPECT_EQ(Read_Element(list[0], 0x0020, 8, &slot), 1);
  EXPECT_EQ(File_Work_File_Pos[slot], 0);
  EXPECT_EQ(list[0]->data, nullptr);
  // The group length is passed over.
  EXPECT_EQ(Read_Element(list[0], 0x0000, 4, &slot), 1);
  EXPECT_EQ(File_Work_File_Pos[slot], 4);
  // No frame table, or one of no frames: no pixels.
  EXPECT_EQ(Read_Element(list[0], 0x0010, 4), 0);
  Give_Table(list[0], {});
  EXPECT_EQ(Read_Element(list[0], 0x0010, 4), 0);
  EXPECT_EQ(list[0]->data, nullptr);
  Free_Stream_List(list);
}

TEST_F(Pixel_Group, PhilipsTwoSamplesCombineIntoOne) {
  // Words: [0] [lo0] [hi0] [lo1] [hi1] [lo2]; the last high word is past the data.
  const uint16_t words[6] = {9, 1, 2, 3, 4, 5};
  const std::string bytes(reinterpret_cast<const char*>(words), sizeof words);
  Kest_Image** list = Grey(bytes, 3, 1, 16, 0x00);
  Kest_Image* r = list[0];
  r->format = Image_Format_Id::Nema_1;
  r->g2.pix_samples = 2;
  r->g4.manufacturer = strdup("Philips Medical Systems");
  Give_Table(r, {{0, 0, 12}});
  ASSERT_EQ(Read_Element(r, 0x0010, 12), 1);
  EXPECT_EQ(r->g2.pix_samples, 1);
  const auto* p = static_cast<const uint16_t*>(r->data);
  EXPECT_EQ(p[0], 1 + 4096 * 2);
  EXPECT_EQ(p[1], 3 + 4096 * 4);
  EXPECT_EQ(p[2], 5);
  Free_Stream_List(list);
}

TEST_F(Pixel_Group, PackedBitsFollowTheFormatsOrder) {
  struct Case {
    const char* why;
    Kest_Bit_Order order;
    std::vector<uint8_t> expected;
  };
  // 0x01 0x80: the first and the last pixel set for DICOM (PS3.5 8.1.1).
  const Case cases[] = {
      {"DICOM: least significant bit first", Kest_Bit_Order::Lsb_First, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"other formats: most significant bit first", Kest_Bit_Order::Msb_First, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Kest_Image* r = Kest_Image_Header_New(nullptr);
    r->res_x = 16, r->res_y = 1, r->res_z = 1, r->res_t = 1;
    r->g2.pix_samples = 1;
    r->g2.pix_store = r->g2.pix_size = 1;
    auto* in = static_cast<uint8_t*>(std::malloc(2));
    in[0] = 0x01, in[1] = 0x80;
    auto* out = static_cast<uint8_t*>(Kest_Image_Image_Reformat_Sized(nullptr, r, in, 2, c.order));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), c.expected);
    std::free(out);
    Kest_Image_Header_Free(nullptr, r);
  }
  // The DICOM read asks for its own order.
  Data_Set d(true, Order::Little);
  d.el(0x0008, 0x0060, "CS", "OT").us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  d.us(0x0028, 0x0010, 1).us(0x0028, 0x0011, 16);
  d.us(0x0028, 0x0100, 1).us(0x0028, 0x0101, 1).us(0x0028, 0x0102, 0).us(0x0028, 0x0103, 0);
  d.el(0x7FE0, 0x0010, "OB", std::string("\x01\x80", 2));
  const std::string bytes = Part10("1.2.840.10008.1.2.1") + d.str();
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(NEMA_Read_Image(nullptr, list[0]), 1);
  const auto* p = static_cast<const uint8_t*>(list[0]->data);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 16), cases[0].expected);
  Free_Stream_List(list);
}

// Encapsulated pixel data: a basic offset table, then the fragments.
std::string Encapsulated(const std::vector<std::string>& items) {
  Data_Set e(true, Order::Little);
  e.head(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  for (const std::string& item : items) e.head(0xFFFE, 0xE000, "", static_cast<uint32_t>(item.size())).raw(item);
  e.head(0xFFFE, 0xE0DD, "", 0);
  return e.str();
}

std::string Pixel_Group_Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

Data_Set Grey_Header(uint16_t columns, uint16_t rows, int frames) {
  Data_Set d(true, Order::Little);
  d.el(0x0008, 0x0060, "CS", "OT").us(0x0028, 0x0002, 1).el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  if (frames > 1) d.el(0x0028, 0x0008, "IS", std::to_string(frames) + " ");
  d.us(0x0028, 0x0010, rows).us(0x0028, 0x0011, columns);
  d.us(0x0028, 0x0100, 8).us(0x0028, 0x0101, 8).us(0x0028, 0x0102, 7).us(0x0028, 0x0103, 0);
  return d;
}

// Each decoded frame within 1 of libjpeg-turbo's decode.
void Expect_Frames(const Kest_Image* r, const std::vector<std::vector<uint8_t>>& references) {
  const auto* p = static_cast<const uint8_t*>(r->data);
  std::size_t at = 0;
  for (std::size_t f = 0; f < references.size(); ++f) {
    int worst = 0;
    for (uint8_t v : references[f]) worst = std::max(worst, std::abs(int(p[at++]) - int(v)));
    EXPECT_LE(worst, 1) << "frame " << f;
  }
}

TEST_F(Pixel_Group, EachStartOfImageOpensAStream) {
  const int w = 16, h = 8;
  std::vector<std::vector<uint8_t>> streams, references;
  for (int f = 0; f < 3; ++f) {
    std::vector<uint8_t> picture = testkit::Jpeg_Picture(w, h, 1);
    for (uint8_t& v : picture) v = static_cast<uint8_t>(v + 70 * f);
    streams.push_back(testkit::Jpeg_Encode(picture, w, h, 1, 90));
    references.push_back(testkit::Jpeg_Reference(streams.back()));
  }
  // Frame 0 cut in two fragments: the second does not start an image and
  // extends the stream before it.
  const std::string a = Pixel_Group_Str(streams[0]);
  const std::string table("\x00\x00\x00\x00\x40\x00\x00\x00\x80\x00\x00\x00", 12);
  const std::string bytes = Part10("1.2.840.10008.1.2.4.50") + Grey_Header(w, h, 3).str() +
                            Encapsulated({table, a.substr(0, 40), a.substr(40), Pixel_Group_Str(streams[1]), Pixel_Group_Str(streams[2])});
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(static_cast<const Storage_NEMA*>(list[0]->g2.storage)->count, 4u);
  ASSERT_EQ(NEMA_Read_Image(nullptr, list[0]), 1);
  EXPECT_EQ(int{list[0]->res_z} * list[0]->res_t, 3);
  Expect_Frames(list[0], references);
  Free_Stream_List(list);
}

TEST_F(Pixel_Group, PlainDataThatLooksLikeJpegIsDecoded) {
  // Less than two frames' worth of bytes, so the header read keeps one frame.
  const int w = 32, h = 16;
  const std::vector<uint8_t> stream = testkit::Jpeg_Encode(testkit::Jpeg_Picture(w, h, 1), w, h, 1, 90);
  ASSERT_EQ(stream[3], 0xE0);  // JFIF: FF D8 FF E0
  ASSERT_LT(stream.size(), std::size_t{2 * w * h});
  Data_Set d = Grey_Header(w, h, 1);
  std::string value = Pixel_Group_Str(stream);
  if (value.size() % 2) value.push_back('\0');
  d.el(0x7FE0, 0x0010, "OB", value);
  const std::string bytes = Part10("1.2.840.10008.1.2.1") + d.str();
  Kest_Image** list = NEMA_Read_Header(nullptr, Stream_List(bytes, Image_Format_Id::Dicom_File));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(NEMA_Read_Image(nullptr, list[0]), 1);
  EXPECT_TRUE(sink_.contains(4, "Despite what the header says, the image look compressed"));
  EXPECT_EQ(list[0]->g2.compression & 0x7F, 2);
  Expect_Frames(list[0], {testkit::Jpeg_Reference(stream)});
  Free_Stream_List(list);
}

// An attribute of group 1000 or 7F00 holding 16-bit words.
struct Spi_Element {
  std::vector<uint16_t> words;
  std::vector<uint8_t> bytes;
  DICOM_List node{};
  Spi_Element(uint16_t group, uint16_t element, std::vector<uint16_t> w, uint32_t pos = 0) : words(std::move(w)) {
    bytes.resize(words.size() * 2 + 2, 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
      bytes[2 * i] = static_cast<uint8_t>(words[i]);
      bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    node.group = group, node.element = element, node.pos = pos;
    node.length = static_cast<int32_t>(words.size() * 2);
    node.data = bytes.data();
    node.count = static_cast<uint32_t>(words.size());
  }
};

TEST_F(Pixel_Group, SpiGroupsBuildTheCodeTable) {
  Kest_Image** list = Stream_List("", Image_Format_Id::Spi);
  Kest_Image* t = list[0];
  Spi_Element start(0x1000, 0x0000, {0, 0});
  Spi_Element params(0x1000, 0x0010, {7, 8, 9});
  Spi_Element count(0x1000, 0x0012, {2});
  Spi_Element table(0x1000, 0x0013, {0xFFFF, 2, 1, 1, 3, 5});
  // Before (1000,0000) nothing is stored.
  ASSERT_EQ(SIEMENS_Group_1000(nullptr, nullptr, &params.node, list), list);
  EXPECT_EQ(t->g2.storage, nullptr);
  for (Spi_Element* e : {&start, &params, &count, &table}) ASSERT_EQ(SIEMENS_Group_1000(nullptr, nullptr, &e->node, list), list);
  EXPECT_EQ(t->format, Image_Format_Id::Spi_Compressed);
  const auto* s = static_cast<const Storage_SPI*>(t->g2.storage);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(s->param, s->param + 3), (std::vector<uint16_t>{7, 8, 9}));
  ASSERT_EQ(s->nb_huffman, 2);
  EXPECT_EQ(std::vector<uint16_t>(s->Huffman, s->Huffman + 6), table.words);
  // The compressed data starts at (7F00,0000).
  Spi_Element data(0x7F00, 0x0000, {4, 0}, 1234);
  ASSERT_EQ(SPI_Group_7F00(nullptr, nullptr, &data.node, list), list);
  EXPECT_EQ(t->g2.compression, 1);
  EXPECT_EQ(t->pixel_offset, 1234u);

  // Wrong counts abort the parse with their warnings.
  struct Case {
    const char* why;
    Spi_Element* element;
    const char* warning;
  };
  Spi_Element two(0x1000, 0x0010, {7, 8});
  Spi_Element five(0x1000, 0x0013, {1, 2, 3, 4, 5});
  const Case cases[] = {
      {"parameters", &two, "(1000,0010) Expecting 3 values but got 2"},
      {"code table", &five, "(1000,0013) Expecting 6 values but got 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SIEMENS_Group_1000(nullptr, nullptr, &c.element->node, list), nullptr);
    EXPECT_TRUE(sink_.contains(Flag_Error_Warning, c.warning));
  }
  Free_Stream_List(list);
}

}  // namespace
