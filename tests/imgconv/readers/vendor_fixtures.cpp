/*
 * Builds the table of sample files for the vendor readers, wholly in memory. Each row function
 * appends fixtures that pair a file's bytes, and those of the files beside it, with the format,
 * records or message a read must give; a check may then look into the records themselves. All runs
 * the row functions defined here first, then those of the included headers, and returns a new
 * table at each call. Pixel values mostly count upwards, so a wrong offset, row order or byte
 * order shows as a wrong number.
 */
#include "vendor_fixtures.h"

#include "fixtures_adac.h"
#include "fixtures_esteen.h"
#include "fixtures_fonar.h"
#include "fixtures_bruker.h"
#include "fixtures_pqct.h"
#include "fixtures_jmorita.h"
#include "fixtures_signa.h"
#include "fixtures_mvl.h"
#include "fixtures_text_headers.h"
#include "fixtures_jpeg.h"
#include "fixtures_kretz.h"
#include "fixtures_pegasus.h"
#include "fixtures_toshiba.h"
#include "fixtures_philips.h"
#include "fixtures_shimadzu.h"
#include "fixtures_sirona.h"
#include "fixtures_siemens_raw.h"
#include "fixtures_optimed.h"
#include "fixtures_smis.h"
#include "fixtures_pictures.h"
#include "fixtures_siemens_ct.h"
#include "fixtures_ecat.h"
#include "fixtures_tiff.h"
#include "fixtures_picker.h"
#include "fixtures_varian.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// Float pixels stay in the file's byte order; the record's byte-order flag
// decodes them.
float Float_Pixel(const Kest_Image* r, int i) {
  // `i` counts floats from the start of the pixel data and runs on from one image into the next.
  // Callers assert first that `data` is not null.
  return Get_Float(r->g2.pix_swap, static_cast<const uint8_t*>(r->data) + 4 * i);
}

// ---------------------------------------------------------------------------
// Analyze 7.5: the 348-byte header in either byte order.
struct Analyze {
  Order order;
  // The first number says how many dimensions there are and the sizes follow: {3, 4, 3, 2, 1, ...}
  // is 4 × 3 × 2.
  int16_t dims[8];
  int16_t type;
  int16_t bits;
  float pixdim[8];
  // A negative offset means a gap of that many bytes before every image, not one offset for the
  // whole file.
  float voxel_offset;
  // Given as a digit character ('3') or as a plain number (4); the fixtures use both forms.
  uint8_t orientation;
  const char* description;
  const char* patient_id;
};

// Fields follow one another without padding except where at() moves to a fixed place, so changing
// one text width shifts whatever comes before the next at(). The voxel offset falls at byte 108
// (76 + 8 × 4), the orientation at 148 + 80 + 24 = 252.
std::string Analyze_Header(const Analyze& a) {
  Byte_Writer w(a.order);
  w.i32(348).text("dsr", 10).text("vorlan", 18).i32(16384).i16(0).u8('r');
  w.at(40);
  for (int16_t d : a.dims) w.i16(d);
  w.at(70).i16(a.type).i16(a.bits).i16(0);
  for (float p : a.pixdim) w.f32(p);
  w.f32(a.voxel_offset).at(124).f32(100.0f).f32(0.0f).f32(0.0f).f32(0.0f).i32(255).i32(0);
  w.text(a.description, 80).text("", 24).u8(a.orientation).text("SMITH", 10).text("", 10).text("7", 10);
  w.text(a.patient_id, 10).at(348);
  return w.str();
}

// Sample i is first + i, so a pixel's value tells where in the file it came from.
std::string Shorts(Order order, int n, int first = 0) {
  Byte_Writer w(order);
  for (int i = 0; i < n; ++i) w.i16(static_cast<int16_t>(first + i));
  return w.str();
}

void Analyze_Rows(std::vector<Fixture>* t) {
  const Analyze be16{Order::Big, {3, 4, 3, 2, 1, 0, 0, 0}, 4, 16, {0, 1.5f, 2.0f, 3.0f, 0, 0, 0, 0}, 0.0f,
                     '3', "head scan", "PID-7"};
  // The read from memory is not expected to match the file's, because the pixels lie in brain.img,
  // which memory alone cannot supply.
  t->push_back({"brain.hdr", "Analyze big-endian, 16-bit signed, three dimensions, rows kept",
                Analyze_Header(be16), {{"brain.img", Shorts(Order::Big, 24, 1000)}}, F::Analyze,
                {{4, 3, 2, 1, 16, 1, 0}}, "", false, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 1.5f);
                  EXPECT_FLOAT_EQ(r->g1.dim.z, 3.0f);
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "PID-7");
                  EXPECT_EQ(Text_Of(r->g1.study_comment), "head scan");
                  EXPECT_EQ(r->image_type, 1);
                  EXPECT_EQ(r->flags & 0x2000u, 0u);
                  ASSERT_NE(r->data, nullptr);
                  // Unlike floats, 16-bit samples are read here directly, so the reader must
                  // already have put them in the machine's own order: 1000 + 5.
                  EXPECT_EQ(static_cast<const int16_t*>(r->data)[5], 1005);
                }});

  // Floats of a big-endian file are big-endian like the rest of it.
  const Analyze be_float{Order::Big, {2, 2, 2, 0, 0, 0, 0, 0}, 16, 32, {0, 1, 1, 0, 0, 0, 0, 0}, 0.0f, 4, "", ""};
  Byte_Writer floats(Order::Big);
  floats.f32(1.25f).f32(-2.0f).f32(3.0f).f32(4.5f);
  // The header leaves the third and fourth sizes at 0, and the record is expected to count each of
  // them as 1.
  t->push_back({"float_be.hdr", "Analyze big-endian floats keep the header's byte order",
                Analyze_Header(be_float), {{"float_be.img", floats.str()}}, F::Analyze, {{2, 2, 1, 1, 32, 0, 0}}, "",
                false, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->image_type, 4);  // orientation byte 4: coronal, rows kept
                  EXPECT_EQ(r->g2.pix_swap, 1);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_FLOAT_EQ(Float_Pixel(r, 0), 1.25f);
                  EXPECT_FLOAT_EQ(Float_Pixel(r, 1), -2.0f);
                  EXPECT_FLOAT_EQ(Float_Pixel(r, 3), 4.5f);
                }});

  // Little-endian floats, a gap of 4 bytes before every image, bottom row
  // first (orientation 0: the rows are turned over).
  const Analyze le_float{Order::Little, {3, 3, 2, 2, 0, 0, 0, 0}, 16, 32, {0, 1, 1, 2, 0, 0, 0, 0}, -4.0f, 0, "",
                         ""};
  // Each image takes 4 + 6 × 4 = 28 bytes. The first holds 0 to 2.5 in steps of 0.5, the second 3
  // to 5.5.
  Byte_Writer images(Order::Little);
  for (int s = 0; s < 2; ++s) {
    images.u32(0xDEADBEEF);
    for (int i = 0; i < 6; ++i) images.f32(static_cast<float>(s * 6 + i) * 0.5f);
  }
  t->push_back({"float_le.hdr", "Analyze little-endian floats with a gap before each image, rows turned over",
                Analyze_Header(le_float), {{"float_le.img", images.str()}}, F::Analyze_Little,
                {{3, 2, 2, 1, 32, 0, 0}}, "", false, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  // The gap is expected here as a positive 4, while the record's pixel offset
                  // stays 0.
                  EXPECT_EQ(r->ima_offset, 4);
                  EXPECT_EQ(r->image_type, 1);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_FLOAT_EQ(Float_Pixel(r, 0), 1.5f);  // the second row of the first image
                  EXPECT_FLOAT_EQ(Float_Pixel(r, 3), 0.0f);
                  // The first pixel of the second image: its rows turned over begin with 3 + 3 ×
                  // 0.5. A gap skipped only once would give another value.
                  EXPECT_FLOAT_EQ(Float_Pixel(r, 6), 4.5f);
                }});

  const Analyze complex{Order::Little, {2, 2, 2, 0, 0, 0, 0, 0}, 32, 64, {0, 1, 1, 0, 0, 0, 0, 0}, 0, 0, "", ""};
  // The format is still detected, but no record may come back. In the message \x01 and \x02
  // enclose the inserted value, and the literal is split after \x01 because a hex escape would
  // otherwise take in the digits that follow.
  t->push_back({"complex.hdr", "Analyze complex pixels are refused", Analyze_Header(complex), {},
                F::Analyze_Little, {}, "Unsupported pixel data type! (val=\x01" "32\x02)"});
}

// ---------------------------------------------------------------------------
// IGB: text lines, then the z floats, then the pixels.
std::string Comment(const char* label, const char* value) {
  // The value begins at column 18 whatever the label's length; a label longer than 16 characters
  // would be cut.
  std::string line = std::string("# ") + label;
  line.resize(18, ' ');
  return line + value + "\n";
}

void Igb_Rows(std::vector<Fixture>* t) {
  // `sup:2` goes with a header of ten lines, so adding or removing a line below breaks the
  // fixture.
  std::string header = "x:4,y:3;type:short z:2 sup:2 vect_z:1\n";
  header += Comment("Hospital", "General Hospital");
  header += Comment("PATIENT ID", "P-42");
  header += "# alpha\n";
  header += Comment("Serie descript", "axial run");
  header += "# beta\n";
  header += "INC_X:0.5 inc_y:0.5 org_x:10 org_y:20\n";
  header += "epais:2 system:x\n";
  header += "# gamma\n";
  header += "fill:-1\n";
  Byte_Writer tail(Order::Little);
  tail.f32(7.5f).f32(9.5f);
  const std::string pixels = Shorts(Order::Little, 24, -3);
  // The pixels follow two 4-byte z floats, one for each slice, hence the 8.
  const unsigned offset = static_cast<unsigned>(header.size() + 8);
  t->push_back({"scan012b.igb", "IGB with sup (ten header lines) and vect_z (one z a slice)",
                header + tail.str() + pixels, {}, F::Igb, {{4, 3, 2, 1, 16, 1, offset}}, "", true,
                [](Kest_Image** l, bool from_memory) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "General Hospital");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "P-42");
                  EXPECT_EQ(Text_Of(r->g1.series_comment), "axial run");
                  EXPECT_EQ(Text_Of(r->g3.comments[0]), "alpha");
                  // Slot 1 is expected to stay null: between alpha and beta the header has the
                  // series line, which goes to series_comment.
                  EXPECT_EQ(r->g3.comments[1], nullptr);
                  EXPECT_EQ(Text_Of(r->g3.comments[2]), "beta");
                  EXPECT_EQ(Text_Of(r->g3.comments[3]), "gamma");
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 2.0f);
                  EXPECT_EQ(r->g2.pix_fill, -1);
                  ASSERT_NE(r->g1.org_vect, nullptr);
                  // The z comes from the second float after the header, while x is the header's
                  // single org_x, shared by the slices.
                  EXPECT_FLOAT_EQ(r->g1.org_vect[1].z, 9.5f);
                  EXPECT_FLOAT_EQ(r->g1.org_vect[1].x, 10.0f);
                  // The 12 comes from the digits in scan012b.igb; bytes in memory have no name to
                  // take it from.
                  EXPECT_EQ(r->g1.series_num, from_memory ? 0 : 12);
                  ASSERT_NE(r->data, nullptr);
                }});

  // The form feed belongs to the header, so the 64 pixels start at 19, after the 17 characters,
  // the newline and the form feed.
  const std::string small = "x:8 y:8 type:byte\n\f";
  t->push_back({"small.igb", "IGB whose header ends at a form feed", small + std::string(64, '\x05'), {}, F::Igb,
                {{8, 8, 1, 1, 8, 0, static_cast<unsigned>(small.size())}}});

  // Both type:short and the later y:256 stand after the broken token, so neither may be picked up.
  t->push_back({"no_y.igb", "IGB whose y token has no colon ends its line there",
                "x:256 y 256 type:short # y:256\n" + std::string(80, ' '), {}, F::Igb, {}, "missing X, Y or TYPE in GLI header"});
}

// ---------------------------------------------------------------------------
// Interfile: the header names its data file beside it.
const char Interfile_Header[] =
    "!INTERFILE :=\n"
    "imaging modality := nucmed\n"
    "!name of data file := study.v\n"
    "patient ID := NM-3\n"
    "imagedata byte order := LITTLEENDIAN\n"
    "number of frame groups := 3\n"
    "frame group number := 1\n"
    "matrix size [1] := 2\n"
    "matrix size [2] := 2\n"
    "number format := unsigned integer\n"
    "number of bytes per pixel := 1\n"
    "frame group number := 2\n"
    "matrix size [1] := 3\n"
    "matrix size [2] := 2 ; rows\n"
    "number format := signed integer\n"
    "number of bytes per pixel := 2\n"
    "frame group number := 3\n"
    "matrix size [1] := 2\n"
    "matrix size [2] := 2\n"
    "number format := unsigned integer\n"
    "number of bytes per pixel := 1\n"
    "number of images this frame group := 2\n"
    "image duration (sec) := 5\n"
    "!END OF INTERFILE :=\n"
    "patient ID := AFTER-THE-END\n";

void Interfile_Rows(std::vector<Fixture>* t) {
  std::string data;
  // Byte n holds n + 1. The groups take 2 × 2 × 1 = 4, 3 × 2 × 2 = 12 and 2 × 2 × 1 × 2 = 8 bytes,
  // 24 in all, which puts them at 0, 4 and 16.
  for (int i = 0; i < 24; ++i) data.push_back(static_cast<char>(i + 1));
  t->push_back({"study.hv", "Interfile with three frame groups laid one after the other", Interfile_Header,
                {{"study.v", data}}, F::Interfile_3_3,
                {{2, 2, 1, 1, 8, 0, 0}, {3, 2, 1, 1, 16, 1, 4}, {2, 2, 1, 2, 8, 0, 16}}, "", false,
                [](Kest_Image** l, bool) {
                  for (int k = 0; k < 3; ++k) {
                    // The header gives the patient ID once more after its end line, and that one
                    // must not win.
                    EXPECT_EQ(Text_Of(l[k]->g3.patient_ID), "NM-3");
                    EXPECT_EQ(l[k]->g1.series_num, k + 1);
                  }
                  const Kest_Image* d = l[2];
                  EXPECT_EQ(Text_Of(d->g4.nm.image_type_3), "DYNAMIC");
                  ASSERT_NE(d->g4.nm.time_slice_vector, nullptr);
                  EXPECT_EQ(d->g4.nm.time_slice_vector[1], 2);
                  // The header's 5 seconds are kept as milliseconds.
                  EXPECT_FLOAT_EQ(d->g1.frame_time, 5000.0f);
                  ASSERT_NE(d->data, nullptr);
                  EXPECT_EQ(static_cast<const uint8_t*>(d->data)[0], 17);
                }});

  std::string escape = Interfile_Header;
  escape.replace(escape.find("study.v"), 7, "../study.v");
  // The data file still lies beside the header, so a reader that merely dropped the ../ would find
  // it and return records. It has the same bytes as in the fixture above, which matters because
  // the thread test writes the whole table into one folder.
  t->push_back({"escape.hv", "Interfile naming a data file outside its folder is refused", escape,
                {{"study.v", data}}, F::Interfile_3_3, {},
                "Data file outside the header's folder refused (\x01../study.v\x02)", false});
}

// ---------------------------------------------------------------------------
// Lumisys: a table of named fields whose values lie further in the header.
void Lumisys_Rows(std::vector<Fixture>* t) {
  struct Entry {
    const char* name;
    int32_t length, address;
    uint16_t type;
  };
  // Name, length of the value, its address from the start of the file, and a type: 1 for the
  // numbers, 0 for the texts, 2 for the time. Lengths are exact, with no NUL counted.
  const Entry entries[] = {{"xdim", 2, 900, 1},     {"ydim", 2, 902, 1},     {"bitdepth", 2, 904, 1},
                           {"filename", 8, 910, 0}, {"desc", 5, 920, 0},     {"file_time", 4, 930, 2},
                           {"source", 9, 940, 0}};
  Byte_Writer w(Order::Little);
  w.at(3).u8(0xEE).text("lumisys");
  std::size_t at = 144;
  for (const Entry& e : entries) {
    // An entry fills 22 + 4 + 4 + 2 = 32 of its 44 bytes.
    w.at(at).text(e.name, 22).i32(e.length).i32(e.address).u16(e.type);
    at += 44;
  }
  // The numbers are big-endian although the table and the pixels are little-endian, so the writer
  // changes order here and back again at 2048.
  w.at(900).order(Order::Big).u16(4).u16(3).u16(12);
  w.at(910).text("SCAN.012").at(920).text("chest").at(930).i32(0).at(940).text("DIGITIZER");
  w.at(2048).order(Order::Little);
  // The largest sample is 11 × 300 = 3300, which fits in 12 bits.
  for (int i = 0; i < 12; ++i) w.u16(static_cast<uint16_t>(i * 300));
  t->push_back({"film.lum", "Lumisys named fields, 12 bits in 16", w.str(), {}, F::Lumisys,
                {{4, 3, 1, 1, 16, 0, 2048}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  // The file name SCAN.012 is split at its dot: the number goes here, the rest
                  // into the first comment.
                  EXPECT_EQ(r->g1.image_num, 12);
                  EXPECT_EQ(Text_Of(r->g3.comments[0]), "SCAN");
                  EXPECT_EQ(Text_Of(r->g1.study_ID), "chest");
                  EXPECT_EQ(Text_Of(r->g4.sc.model), "DIGITIZER");
                  EXPECT_EQ(Text_Of(r->g4.sc.manufacturer), "Lumisys");
                  EXPECT_EQ(r->g2.pix_size, 12);
                  EXPECT_EQ(r->g4.sc.conversion, 6);
                  // A file time of 0 still counts as a date and must not leave the field empty.
                  EXPECT_NE(Get_Kest_Date(&r->g4.sc.date), 0);
                }});
}

// ---------------------------------------------------------------------------
// Materialise: key and value lines, the pixels at HEADER_SIZE.
void Materialise_Rows(std::vector<Fixture>* t) {
  // The separators are colon, space and tab, with both kinds of line end. The lower-case x_size
  // must leave X_SIZE at 4, and the blanks around the institute's name are to be trimmed.
  const std::string text =
      "MATERIALISE_IMAGE_FILE\n"
      "X_SIZE: 4\r\n"
      "Y_SIZE 3\n"
      "Z_SIZE\t2\n"
      "x_size: 99\n"
      "PIXEL_TYPE: S\n"
      "PIXEL_SIZE: 0.5\n"
      "INSTITUTE:   Clinic of Tests  \n"
      "HEADER_SIZE: 512\n"
      "HEADER_END\n";
  Byte_Writer w;
  w.text(text).at(512);
  // 48 is 24 shorts of 2 bytes. The temporary string lives until the end of this statement, long
  // enough for its bytes to be copied.
  w.raw(Shorts(Order::Little, 24, -12).data(), 48);
  t->push_back({"part.mat", "Materialise header with every separator form", w.str(), {}, F::Materialise,
                {{4, 3, 2, 1, 16, 1, 512}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.5f);
                  EXPECT_FLOAT_EQ(r->g1.dim.y, 0.5f);
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "Clinic of Tests");
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const int16_t*>(r->data)[0], -12);
                }});
  // The text is 91 bytes long, short of the 100 it declares, and has no HEADER_END. The message is
  // given only up to its bracket, since the test looks for a fragment.
  t->push_back({"cut.mat", "Materialise header ending before its end line",
                "MATERIALISE_IMAGE_FILE\nFILE_TYPE: IMAGE\nX_SIZE: 4\nY_SIZE: 4\nPIXEL_TYPE: UB\nHEADER_SIZE: 100", {}, F::Materialise, {},
                "End of File while reading: ("});
}

// ---------------------------------------------------------------------------
// Medison: a 16,384-byte big-endian header, then 8-bit voxels.
std::string Medison_Header() {
  Byte_Writer w(Order::Big);
  w.at(1220).u8(0x06).at(1490).text("ZZ").text("DOE^JANE", 52).text("", 52);
  w.at(1600).text("Seoul", 25).at(1626).text("Clinic", 25);
  // Sizes and spacings are both stored as x, z, y. The spacings are in millionths: 250000 reads as
  // 0.25, 1000000 as 1 and 500000 as 0.5.
  w.at(3130).i16(4).i16(2).i16(3).at(3152).i32(250000).i32(1000000).i32(500000).at(16384);
  return w.str();
}

void Medison_Rows(std::vector<Fixture>* t) {
  std::string voxels;
  // The values reach 230, so they are right only as unsigned bytes.
  for (int i = 0; i < 24; ++i) voxels.push_back(static_cast<char>(10 * i));
  t->push_back({"volume.vol", "Medison volume: sizes in the order x, z, y", Medison_Header() + voxels, {},
                F::Medison, {{4, 3, 2, 1, 8, 0, 16384}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.25f);
                  EXPECT_FLOAT_EQ(r->g1.dim.y, 0.5f);
                  EXPECT_FLOAT_EQ(r->g1.dim.z, 1.0f);
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "Seoul");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "DOE");
                }});
  // The cut at 2000 comes before the sizes at 3130. The test replaces {input} with the path, or
  // with "from stream" for the read from memory.
  t->push_back({"cut.vol", "Medison file shorter than its header", Medison_Header().substr(0, 2000), {},
                F::Medison, {}, "End of File while reading: (2000 /vs/ 16384) ({input})"});
}

// ---------------------------------------------------------------------------
// GE Lunar: coded entries; no pixel counts, so the read ends at the
// resolution check.
void Lunar_Rows(std::vector<Fixture>* t) {
  Byte_Writer w(Order::Little);
  w.at(2).u16(64).at(12).u8(5);
  // An entry is a code, a length and that many bytes of text, so a changed text needs its length
  // changed too.
  w.at(19).u16(0x0101).u16(9).text("scan_abcd");
  w.at(144).u16(0x0201).u16(4).text("ABCD").u16(0x0202).u16(2).text("xy").u16(0).u16(0).fill(16, 7);
  // With nothing in the file to set them, x and y stay 0 while z and t are 1, and the zeros are
  // what the check refuses.
  t->push_back({"density.dat", "GE Lunar entries carry no pixel counts", w.str(), {}, F::Lunar_Entries, {},
                "Invalid image resolution (x:\x01" "0\x02,y:\x01" "0\x02,z:\x01" "1\x02,t:\x01" "1\x02)"});
}

}  // namespace

// File names must differ across the whole table, even once '/' has become '_': the thread test
// writes every fixture into one folder, and the fuzz corpus keeps one seed under each name. A new
// row function has to be called here to be tested at all.
std::vector<Fixture> All() {
  std::vector<Fixture> t;
  Analyze_Rows(&t);
  Igb_Rows(&t);
  Interfile_Rows(&t);
  Lumisys_Rows(&t);
  Materialise_Rows(&t);
  Medison_Rows(&t);
  Lunar_Rows(&t);
  Legacy_Rows(&t);
  JMorita_Rows(&t);
  Esteen_Rows(&t);
  Fonar_Rows(&t);
  Bruker_Rows(&t);
  Signa_Rows(&t);
  Mvl_Rows(&t);
  Atl_Rows(&t);
  Text_Header_Rows(&t);
  Kretz_Rows(&t);
  Jpeg_Rows(&t);
  Lead_Rows(&t);
  Camtronics_Rows(&t);
  Pegasus_Rows(&t);
  Toshiba_Rows(&t);
  Pqct_Rows(&t);
  Adac_Rows(&t);
  Philips_Rows(&t);
  Shimadzu_Rows(&t);
  Sirona_Rows(&t);
  Siemens_Raw_Rows(&t);
  Optimed_Rows(&t);
  Smis_Rows(&t);
  Picture_Rows(&t);
  Siemens_CT_Rows(&t);
  Ecat_Rows(&t);
  Tiff_Rows(&t);
  Tiff_Siemens_Rows(&t);
  Picker_Rows(&t);
  Varian_Rows(&t);
  return t;
}

}  // namespace vendor_fixtures
