/*
 * Builds Picker scanner files in memory, in two layouts, and adds them to the fixture table with
 * the records, pixels or messages expected from the reader. For IQ/PQ, a row fills an Iq_File, and
 * Iq_Bytes turns it into a text preamble, a key directory, a value area and the pixels, which are
 * plain or coded words from Iq_Code. For IIF, small helpers make the entries, and Iif_Bytes writes
 * images and long data first, then the tail that points back to them. Offsets are settled before
 * any byte is written, so a damaged file is made by setting a field of its description, not by
 * patching bytes.
 */
#include "fixtures_picker.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// Goes over the keys twice: the first pass settles where each value lies, the second writes the
// directory from `where`, which runs parallel to f.keys. The file is 280 bytes of preamble, 12
// bytes per directory record, 16 per value record, then the pixels from pixels_at.
std::string Iq_Bytes(const Iq_File& f) {
  std::string values;
  std::vector<std::pair<int, int>> where;
  for (const Iq_Key& k : f.keys) {
    // A negative offset asks for a place in the value area. A key with an offset of its own can
    // point anywhere: its value is not written and serves at most to give the length.
    if (k.offset < 0) {
      where.emplace_back(static_cast<int>(values.size()), static_cast<int>(k.value.size()));
      values += k.value;
    } else {
      where.emplace_back(k.offset, k.length >= 0 ? k.length : static_cast<int>(k.value.size()));
    }
  }
  // Rounds up to whole 16-byte records and adds a spare one: 182 bytes of values give 197 / 16 =
  // 12, plus 1, so 13 records or 208 bytes. Without any values there is still one record.
  const int value_records = static_cast<int>(values.size() + 15) / 16 + 1;
  // A count set in the file's description stands apart from the keys: a larger one is made up with
  // filler records, a smaller one leaves out the last keys.
  const int dir_records = f.dir_records >= 0 ? f.dir_records : static_cast<int>(f.keys.size());
  char line[96];
  std::string preamble = "PICKER INTERNATIONAL image data base\n";
  // The number after the label is the record size in bytes, 12 for the directory here and 16 for
  // the values below; it has to agree with what is written further down.
  std::snprintf(line, sizeof line, "dbrec %s %3d nrecs: %3d\n", f.recsz_label.c_str(), 12, dir_records);
  preamble += line;
  std::snprintf(line, sizeof line, "%s %s %3d nrecs: %3d\n", f.rdb_word.c_str(), f.recsz_label.c_str(), 16,
                value_records);
  preamble += line;
  // Blank padding: detection looks for both words before the first NUL.
  preamble.resize(279, ' ');
  // This is byte 279, so the directory starts at byte 280. The resize before it cuts as well as
  // pads: text past 279 characters would be lost.
  preamble += '\n';

  Byte_Writer w(Order::Big);
  w.text(preamble);
  // Offset and length are stored as signed 16-bit numbers, so a value area of more than 32,767
  // bytes would give negative offsets.
  for (int i = 0; i < dir_records; ++i) {
    if (i < static_cast<int>(f.keys.size()))
      w.text(f.keys[i].key, 8).i16(static_cast<int16_t>(where[i].first)).i16(static_cast<int16_t>(where[i].second));
    else
      w.fill(12);
  }
  w.text(values, static_cast<std::size_t>(value_records) * 16);
  // pixels_at has to lie past 280 + 12 * dir_records + 16 * value_records, the end of the value
  // area.
  w.at(f.pixels_at).text(f.pixels);
  return w.str();
}

// The code is a 32-bit count of words, then the words. A count of 0 or more is written as given,
// even when it is not the true one; a negative one stands for the number of words.
std::string Iq_Code(const std::vector<uint16_t>& words, int64_t count) {
  Byte_Writer w(Order::Big);
  w.u32(static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(words.size())));
  for (uint16_t v : words) w.u16(v);
  return w.str();
}

namespace {

// 4 x 4 big-endian samples from `first` in steps of `step`.
std::string Plain_Pixels(int first, int step) {
  // Sample i is first + step * i, so -1000 in steps of 100 ends on 500.
  Byte_Writer w(Order::Big);
  for (int i = 0; i < 16; ++i) w.i16(static_cast<int16_t>(first + step * i));
  return w.str();
}

// Every kind of code word, in 16 pixels: a run of three, a literal, one
// 10-bit difference, two 6-bit ones, one 4-bit one (bits 11-4 ignored), two
// and three 4-bit ones, an empty run, the 14-bit extremes.
const std::vector<uint16_t> Every_Word = {0xC003, 0x8064, 0x53FB, 0x60FE, 0x1AB7, 0x2081,
                                          0x312F, 0xC000, 0xA000, 0x53FF, 0x9FFF};
// The top bits of a word give its kind. 0xC003 repeats the start value -1000 three times; 0x8064
// is the literal 100; 0x53FB holds -5 in ten bits, giving 95; 0x60FE holds 3 and -2, giving 98 and
// 96; 0x1AB7 adds 7, giving 103; 0x2081 holds -8 and 1, giving 95 and 96; 0x312F holds 1, 2 and
// -1, giving 97, 99 and 98. 0xC000 adds no pixel. 0xA000 is the literal -8192, 0x53FF steps to
// -8193, below what a literal can hold, and 0x9FFF is 8191.
const int16_t Every_Pixel[16] = {-1000, -1000, -1000, 100, 95, 98, 96, 103,
                                 95,    96,    97,    99,  98, -8192, -8193, 8191};

// Looks at the first record alone and does not test its data, so the pointer is good for reading
// only where the image was loaded.
const int16_t* Pixels(Kest_Image* const* l) { return static_cast<const int16_t*>(l[0]->data); }

void Ct_Plain_Row(std::vector<Fixture>* t) {
  Iq_File f;
  // The order of the keys is part of the test, since some values are worked out from a pair:
  // COUCHIX stands before COUCHIM, while SCNTHKM stands before SCNTHKN. There is no IMFIOFS key,
  // and the pixels are expected at 8192.
  f.keys = {{"PATNAM", "DOE^JOHN"},     {"PATID", "  4711 "},       {"PATSEX", "M"},
            {"PATAGYR", "42"},          {"SCNDATE", "970315"},      {"SCNTIME", "10304550"},
            {"SCNHOSP", "Mercy Clinic"}, {"TYP_GNT", "PQ5000"},      {"COMNT_D", std::string(179, 'c')},
            {"COMNT_2", " second "},     {"CONTR", "IV 50cc"},      {"MODAL", "CT"},
            {"IMTYPE", "IMAGE"},        {"RCNMTRX", "4"},           {"RCNFSIZ", "200"},
            {"COUCHIX", "50"},          {"COUCHIM", "10"},          {"SCNTHKM", "4"},
            {"SCNTHKN", "10"},          {"COUCH", "12345"},         {"COUCHHT", "1500"},
            {"GTILT", "-150"},          {"POSHF", "HEAD"},          {"POSPRN", "SUPI"},
            {"LABTOP", "ANTERIOR"},     {"LABLEFT", "RIGHT"},       {"SCNKV", "120"},
            {"SCNMA", "200"},           {"SCNMAS", "300"},          {"WINDOW", "400"},
            {"LEVEL", "40"},            {"IMNUM", "7"},             {"STNUM", "1234"},
            {"OPERID", "TECH^ANNA"},    {"IMFISIZ", "12"},          {"UNKNOWN", "x"}};
  f.pixels = Plain_Pixels(-1000, 100);
  t->push_back({"slice.iq",
                "Picker IQ/PQ CT, plain pixels at 8192: the key table, a 179-byte value, COUCHIX before any "
                "COUCHIM, head first and supine",
                Iq_Bytes(f), {}, F::Picker_Iq_Pq, {{4, 4, 1, 1, 16, 1, 8192}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "Picker");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "DOE");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "4711");
                  EXPECT_EQ(r->g3.patient_sex, 'M');
                  EXPECT_EQ(r->g3.patient_age_years, 42);
                  EXPECT_EQ(r->g1.image_date.month, 3);
                  EXPECT_EQ(r->g1.image_date.day, 15);
                  EXPECT_EQ(r->g1.image_time.hour, 10);
                  EXPECT_EQ(r->g1.image_time.minute, 30);
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "Mercy Clinic");
                  EXPECT_EQ(Text_Of(r->g4.model), "PQ5000");
                  // 179 characters is the longest value that passes; the long_value.iq row has one
                  // more and is refused.
                  EXPECT_EQ(Text_Of(r->g1.image_comment), std::string(179, 'c'));
                  EXPECT_EQ(Text_Of(r->g3.comments[1]), "second");
                  EXPECT_EQ(r->g4.contrast_kind, 1);
                  EXPECT_EQ(Text_Of(r->g4.contrast_str), "IV 50cc");
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("CT"));
                  EXPECT_EQ(r->image_type, Image_Type_Axial);
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 200.0f);
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 50.0f);
                  // COUCHIX is 50 and is taken as it is, because COUCHIM, 10, has not been read
                  // yet; divided by it, the result would be 5.
                  EXPECT_FLOAT_EQ(r->g1.dim.z, 50.0f);
                  // SCNTHKM, 4, was read first here, so SCNTHKN is divided by it: 10 / 4 = 2.5.
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 2.5f);
                  // COUCH counts hundredths, COUCHHT and GTILT tenths, and the tilt changes its
                  // sign: -150 gives 15 here, and 100 gives -10 in the coded row.
                  EXPECT_FLOAT_EQ(r->g4.table_pos, 123.45f);
                  EXPECT_FLOAT_EQ(r->g4.table_height, 150.0f);
                  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, 15.0f);
                  // Entry 16 is head first and posture 1 is supine; the coded row expects 32 for
                  // feet first and 2 for prone.
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  EXPECT_EQ(r->g3.patient_posture, 1);
                  EXPECT_EQ(r->g1.orient_col, 4);
                  EXPECT_EQ(r->g1.orient_row, 2);
                  EXPECT_FLOAT_EQ(r->g4.kvp, 120.0f);
                  // No key gives the time itself: it is SCNMAS / SCNMA, 300 / 200.
                  EXPECT_FLOAT_EQ(r->g4.scan_time, 1.5f);
                  EXPECT_EQ(r->g2.window_width, 400);
                  EXPECT_EQ(r->g2.window_center, 40);
                  EXPECT_EQ(r->g1.image_num, 7);
                  EXPECT_EQ(r->g1.study_num, 1234);
                  EXPECT_EQ(Text_Of(r->g3.operator_name.family), "TECH");
                  EXPECT_EQ(r->file_size, 8192u + 32u) << "IMFISIZ never replaces the input's size";
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(Pixels(l)[0], -1000);
                  EXPECT_EQ(Pixels(l)[15], 500);
                }});
}

void Coded_Rows(std::vector<Fixture>* t) {
  // Feet first and prone, a reconstruction centre off the axis; the size key
  // far beyond the file.
  const std::vector<Iq_Key> keys = {{"MODAL", "CT"},      {"RCNMTRX", "4"},         {"RCNFSIZ", "100"},
                                    {"F_CMPRS", "1"},     {"IMFIOFS", "2048"},      {"IMFISIZ", "2000000000"},
                                    {"POSHF", "FEET"},    {"POSPRN", "PRON"},       {"GTILT", "100"},
                                    {"COUCH", "5000"},    {"RCNCX", "10"},          {"RCNCY", "-20"}};
  // The 2048 here must be the number in the IMFIOFS key, since that key tells the reader where the
  // code starts.
  Iq_File coded{keys, Iq_Code(Every_Word), 2048};
  t->push_back({"coded.pq",
                "Picker IQ/PQ coded pixels: every kind of word; a size key beyond the file sizes nothing; feet "
                "first and prone; the reconstruction centre moves the position",
                Iq_Bytes(coded), {}, F::Picker_Iq_Pq, {{4, 4, 1, 1, 16, 1, 2048}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g2.compression, 2);
                  EXPECT_EQ(r->g3.patient_entry, 32);
                  EXPECT_EQ(r->g3.patient_posture, 2);
                  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, -10.0f);
                  EXPECT_FLOAT_EQ(r->g4.table_pos, 50.0f);
                  ASSERT_NE(r->data, nullptr);
                  for (int i = 0; i < 16; ++i) EXPECT_EQ(Pixels(l)[i], Every_Pixel[i]) << "pixel " << i;
                }});
  // One word more than the image holds: the decode stops there and says
  // so, and the image is still read.
  std::vector<uint16_t> longer = Every_Word;
  // 0x1001 is a single 4-bit difference of +1, a seventeenth pixel. The check on pixel 15 shows
  // that it did not replace the 8191 before it.
  longer.push_back(0x1001);
  Iq_File over{keys, Iq_Code(longer), 2048};
  t->push_back({"overrun.pq", "Picker IQ/PQ code longer than the image", Iq_Bytes(over), {}, F::Picker_Iq_Pq,
                {{4, 4, 1, 1, 16, 1, 2048}}, "in data stream!", true,
                [](Kest_Image** l, bool) { EXPECT_EQ(Pixels(l)[15], 8191); }});
}

void Mr_Pilot_Row(std::vector<Fixture>* t) {
  Iq_File f;
  // PILTFSZ has to stand before RCNFSIZ: the point is that the later 200 leaves the pilot's 300 in
  // place, and so a pixel size of 300 / 4 = 75.
  f.keys = {{"MODAL", "MR"},   {"IMTYPE", "PILOT"},  {"PILTFSZ", "300"}, {"RCNFSIZ", "200"}, {"PILTORG", "1"},
            {"RCNMTRX", "4"},  {"COUCH", "10000"},   {"POSHF", "FEET"},  {"POSPRN", "SUPI"}, {"RCNCX", "10"},
            {"IMFIOFS", "1024"}};
  f.pixels = Plain_Pixels(0, 10);
  f.pixels_at = 1024;
  t->push_back({"pilot.iq",
                "Picker IQ/PQ MR pilot: its field of view from PILTFSZ (a later RCNFSIZ does not replace it), "
                "the pilot origin moves the position, the reconstruction centre does not",
                Iq_Bytes(f), {}, F::Picker_Iq_Pq, {{4, 4, 1, 1, 16, 0, 1024}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
                  EXPECT_EQ(r->g2.pix_size, 12);
                  // Masked, so the test asks for the scout bit and lets other bits of image_type
                  // be.
                  EXPECT_EQ(r->image_type & Image_Type_Scout, Image_Type_Scout);
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 300.0f);
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 75.0f);
                  EXPECT_FLOAT_EQ(r->g4.table_pos, 100.0f);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(Pixels(l)[15], 150);
                }});
}

void Refused_Rows(std::vector<Fixture>* t) {
  const std::vector<Iq_Key> keys = {{"MODAL", "CT"}, {"RCNMTRX", "4"}};
  const std::string pixels = Plain_Pixels(0, 1);
  // Detection sees "rdb  " in a key name just after the preamble; the
  // reader looks in the preamble only.
  Iq_File no_rdb{{{"rdb  key", "1"}, {"MODAL", "CT"}}, pixels};
  // The first key is written right behind the preamble, so with this change its name holds the one
  // "rdb  " left in the file.
  no_rdb.rdb_word = "rdx  ";
  t->push_back({"no_rdb.iq", "Picker IQ/PQ preamble without the value area's descriptor", Iq_Bytes(no_rdb), {},
                F::Picker_Iq_Pq, {}, "Unable to find \"rdb\" in IQ/PQ header of image"});
  Iq_File label{keys, pixels};
  // The label goes into both descriptor lines, so neither of them matches.
  label.recsz_label = "recsz=";
  t->push_back({"recsz.iq", "Picker IQ/PQ descriptor without its \"recsz:\" label", Iq_Bytes(label), {},
                F::Picker_Iq_Pq, {}, "Unable to match \"recsz:\" in IQ/PQ header of image"});
  // The directory takes 999 x 12 = 11,988 bytes, so the pixels move up to 16384 to stay clear of
  // it. The file really holds the whole table: what is refused is its size, not a short read.
  Iq_File huge{keys, pixels, 16384};
  huge.dir_records = 999;
  t->push_back({"huge_table.iq", "Picker IQ/PQ key directory of 999 x 12 bytes, more than its 8192", Iq_Bytes(huge),
                {}, F::Picker_Iq_Pq, {}, "does not fit in 8192 bytes"});
  // The value area is two records, 32 bytes, from byte 304. Offset 5000 leads to byte 5304, which
  // is still inside the file, so a test against the file's end alone would let it through.
  Iq_File outside{{{"MODAL", "CT"}, {"PATID", "x", 5000, 4}}, pixels};
  t->push_back({"outside.iq", "Picker IQ/PQ value offset past the value area", Iq_Bytes(outside), {}, F::Picker_Iq_Pq,
                {}, "lies outside its value area"});
  // The area is 208 bytes and holds both values whole, so the refusal comes from the length of
  // 180, not from the position.
  Iq_File long_value{{{"MODAL", "CT"}, {"COMNT_1", std::string(180, 'v')}}, pixels};
  // The literal is split because a hex escape takes in every hex digit after it: "\x01180" would
  // be read as one escape.
  t->push_back({"long_value.iq", "Picker IQ/PQ value of 180 bytes", Iq_Bytes(long_value), {}, F::Picker_Iq_Pq, {},
                ", length \x01" "180\x02) lies outside its value area"});
}


// ---------------------------------------------------------------------------
// IIF: "If", the tail's offset at byte 4, the study code's text at byte 8,
// the 8-bit images from byte 64, the data of long entries, then the tail:
// per block its entry count (or the trailer before it), its 12-byte entries.

struct Iif_Entry {
  // Stored as three 16-bit numbers, two zero bytes and the 32-bit value, 12 bytes in all. The size
  // counts bytes: up to 4 the helpers put the content in the value itself, above that the value is
  // an offset in the file.
  uint16_t code, type, size;
  uint32_t value;
  std::string data;  // placed in the data area; `value` becomes its offset
};

Iif_Entry Iif_Int(uint16_t code, int32_t v) { return {code, 4, 4, static_cast<uint32_t>(v), ""}; }
// Going through uint16_t keeps the upper half of the value zero: -1 is stored as 0x0000FFFF, where
// a direct cast would extend the sign.
Iif_Entry Iif_Short(uint16_t code, int16_t v) { return {code, 3, 2, static_cast<uint16_t>(v), ""}; }
// The numbers go to the data area even when there is just one, so the value stays 0 until
// Iif_Bytes fills in the offset.
Iif_Entry Iif_Ints(uint16_t code, const std::vector<int32_t>& v) {
  Byte_Writer w(Order::Little);
  for (int32_t i : v) w.i32(i);
  return {code, 4, static_cast<uint16_t>(4 * v.size()), 0, w.str()};
}
// A text of up to 4 characters is stored in the value itself.
Iif_Entry Iif_Text(uint16_t code, const std::string& s) {
  if (s.size() > 4) return {code, 2, static_cast<uint16_t>(s.size()), 0, s};
  uint32_t v = 0;
  // The first character goes into the lowest byte, so in the little-endian file the text reads in
  // order: "MGH" is 0x0048474D. The cast to uint8_t keeps a character above 0x7F from setting the
  // bytes over it.
  for (std::size_t i = 0; i < s.size(); ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[i])) << (8 * i);
  return {code, 2, static_cast<uint16_t>(s.size()), v, ""};
}
// The offset is the caller's. As data is empty, Iif_Bytes does not overwrite it, so it must be
// that of an image really written: 64, 80 and so on.
Iif_Entry Iif_Image(uint32_t at) { return {0x6000, 1, 16, at, ""}; }

struct Iif_File {
  std::vector<std::vector<Iif_Entry>> blocks;
  int images = 3;           // 4 x 4 images from byte 64, image k's bytes 10k, 10k + 1...
  bool study_first = true;  // block 0 opens with code 143, its text at byte 8
  // INT64_MIN lies outside what the 32-bit field can hold, so 0 and negative offsets remain free
  // for damaged files.
  int64_t tail_at = INT64_MIN;  // the offset stored at byte 4; INT64_MIN: the real one
  int more_lines = 0;       // a last trailer that announces this many entries more
};

constexpr uint32_t Iif_Pixels_At = 64;
// The reader drops the first two characters: the exam row expects the study ID "AM0042AB". The ten
// characters must agree with the size 10 in the entry of code 143.
const std::string Iif_Study = "EXAM0042AB";

// Takes its argument by value, because it adds an entry and fills in offsets. At least one block
// is needed, since blocks[0] is used without a test.
std::string Iif_Bytes(Iif_File f) {
  if (f.study_first) f.blocks[0].insert(f.blocks[0].begin(), Iif_Entry{143, 2, 10, 8, ""});
  uint32_t data_at = Iif_Pixels_At + 16 * static_cast<uint32_t>(f.images);
  std::string data;
  for (auto& block : f.blocks)
    for (Iif_Entry& e : block)
      if (!e.data.empty()) {
        // The offset counts from the start of the file, and the data follows in the order of the
        // entries without padding, so an integer array can start at an odd byte.
        e.value = data_at + static_cast<uint32_t>(data.size());
        data += e.data;
      }
  const uint32_t tail = data_at + static_cast<uint32_t>(data.size());
  Byte_Writer w(Order::Little);
  w.text("If").u16(0).i32(static_cast<int32_t>(f.tail_at != INT64_MIN ? f.tail_at : tail));
  w.text(f.study_first ? Iif_Study : "");
  w.at(Iif_Pixels_At);
  for (int k = 0; k < f.images; ++k)
    for (int i = 0; i < 16; ++i) w.u8(static_cast<uint8_t>(10 * k + i));
  w.text(data);
  // The first count has no trailer before it. From here on a trailer behind each block gives the
  // count of the next one.
  w.u16(static_cast<uint16_t>(f.blocks[0].size()));
  for (std::size_t b = 0; b < f.blocks.size(); ++b) {
    for (const Iif_Entry& e : f.blocks[b]) w.u16(e.code).u16(e.type).u16(e.size).u16(0).u32(e.value);
    const bool last = b + 1 == f.blocks.size();
    const int lines = last ? f.more_lines : static_cast<int>(f.blocks[b + 1].size());
    // The first number says whether another block follows. With more_lines set, the last trailer
    // announces one of that many entries, and the file ends right there.
    w.u16(last && f.more_lines == 0 ? 0 : 1).u16(1).u16(static_cast<uint16_t>(lines));
  }
  return w.str();
}

// Directions in units of 2^-31: column direction (-a0, a3, a6), row
// direction (a1, -a4, -a7).
constexpr int32_t One = 2147483647;
// With a1 and a3 at nearly 1 and the rest 0, the column direction is (0, 1, 0) and the row
// direction (1, 0, 0).
const std::vector<int32_t> Axial_Directions = {0, One, 0, One, 0, 0, 0, 0};

// Codes 12544 and 12576 give the 4 x 4 matrix. Together with the image entry they are enough for a
// record, as the third block of the exam row shows.
std::vector<Iif_Entry> Iif_Slice(int32_t image_at) {
  return {Iif_Int(12544, 4), Iif_Int(12576, 4), Iif_Image(static_cast<uint32_t>(image_at))};
}

const uint8_t* Bytes_Of(Kest_Image* const* l, int k) { return static_cast<const uint8_t*>(l[k]->data); }

void Iif_Exam_Row(std::vector<Fixture>* t) {
  Iif_File f;
  f.blocks.push_back({Iif_Text(15, "Smith"),       Iif_Text(16, "P12"),          Iif_Text(191, "F"),
                      Iif_Int(395, 1960),          Iif_Int(396, 7),              Iif_Int(397, 4),
                      Iif_Int(2, 1999),            Iif_Int(3, 12),               Iif_Int(4, 31),
                      Iif_Int(5, 14),              Iif_Int(6, 5),                Iif_Short(12363, 0),
                      Iif_Int(12608, 24000),       Iif_Ints(12299, Axial_Directions), Iif_Int(12300, 1000),
                      Iif_Int(12301, 2000),        Iif_Int(12302, -3000),        Iif_Int(12303, 1234),
                      Iif_Int(18, 500),            Iif_Int(40, 600),             Iif_Int(12306, 300),
                      Iif_Int(12307, 150),         Iif_Text(9, "ACME"),          Iif_Text(10, "Vista"),
                      Iif_Text(26, "HEAD"),        Iif_Text(12319, "SE 500/20"), Iif_Text(12314, "Right Ante")});
  for (const Iif_Entry& e : Iif_Slice(64)) f.blocks[0].push_back(e);
  // A pilot: its series number passes 100; its slice number is lowered to
  // the first of its series; a 3-character text inside the entry.
  f.blocks.push_back({Iif_Short(12363, 1), Iif_Int(12304, 5), Iif_Text(11, "MGH")});
  for (const Iif_Entry& e : Iif_Slice(80)) f.blocks[1].push_back(e);
  // No series code: the first record's series; the next image of it.
  f.blocks.push_back(Iif_Slice(96));
  // A last block without image data makes no record.
  f.blocks.push_back({Iif_Text(17, "localizer")});
  const Record_Expect image{4, 4, 1, 1, 8, 0, 64};
  Record_Expect second = image, third = image;
  second.pixel_offset = 80;
  third.pixel_offset = 96;
  t->push_back({"exam12.iif",
                "Picker IIF: three images of two series numbered from the name's 12 in steps of 50 (a pilot's "
                "passing 100), a slice number lowered, a trailing block without image",
                Iif_Bytes(f), {}, F::Picker_Iif, {image, second, third}, "", true, [](Kest_Image** l, bool memory) {
                  // From memory there is no name: series from 1 in steps of 1.
                  const int base = memory ? 1 : 12, step = memory ? 1 : 50;
                  // Series code s becomes (s + 1) * step + base. By the file's name codes 0 and 1
                  // give 62 and 112, from memory 2 and 3. The third block has no code and joins
                  // the first series, so it repeats 62 and has image number 2.
                  const int series[3] = {step + base, 2 * step + base, step + base};
                  const int number[3] = {1, 1, 2};
                  for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(l[k]->g1.series_num, series[k]) << k;
                    EXPECT_EQ(l[k]->g1.image_num, number[k]) << k;
                    ASSERT_NE(l[k]->data, nullptr);
                    EXPECT_EQ(Bytes_Of(l, k)[1], 10 * k + 1) << k;
                    // The records of one file must carry the same file text, whichever block they
                    // come from.
                    EXPECT_EQ(Text_Of(l[k]->file_data), Text_Of(l[0]->file_data)) << k;
                  }
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
                  EXPECT_EQ(Text_Of(r->g1.study_ID), "AM0042AB");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Smith");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "P12");
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_EQ(r->g3.patient_birth_date.year, 1960);
                  EXPECT_EQ(r->g3.patient_birth_date.day, 4);
                  EXPECT_EQ(r->g1.series_date.month, 12);
                  EXPECT_EQ(r->g1.series_time.hour, 14);
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 240.0f);
                  EXPECT_FLOAT_EQ(r->g4.table_pos, 12.34f);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
                  EXPECT_FLOAT_EQ(r->g1.dim.z, 6.0f);
                  EXPECT_EQ(r->g2.window_width, 300);
                  EXPECT_EQ(r->g2.window_center, 150);
                  // Code 9 says "ACME" in this file; the manufacturer must be Picker all the same.
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "Picker");
                  EXPECT_EQ(Text_Of(r->g4.model), "Vista");
                  EXPECT_EQ(Text_Of(r->g4.mr.receiving_coil), "HEAD");
                  EXPECT_EQ(Text_Of(r->g4.mr.pulse_seq), "SE 500/20");
                  EXPECT_EQ(Text_Of(r->g1.series_comment), "SE 500/20");
                  // The hospital stands in the second block, and a later block must not reach back
                  // into an earlier record.
                  EXPECT_EQ(r->g3.hospital_name, nullptr);
                  EXPECT_EQ(Text_Of(l[1]->g3.hospital_name), "MGH");
                  // "Right Ante" names no inversion with this column direction.
                  EXPECT_EQ(r->g3.patient_posture, 2);
                  EXPECT_EQ(r->g3.patient_entry, 16);
                }});
}

void Iif_Moved_Row(std::vector<Fixture>* t) {
  // The offset at byte 4 points before the file; the backward search finds
  // the tail. Column direction (0, 0.8, 0.6) with "Head Post": only the
  // anterior/posterior inversion holds.
  Iif_File f;
  f.images = 1;
  f.tail_at = -100;
  // 1717986918 and 1288490189 are 0.8 and 0.6 times 2^31, rounded. They stand at a3 and a6, the y
  // and z of the column direction.
  f.blocks.push_back({Iif_Short(12363, 0), Iif_Ints(12299, {0, One, 0, 1717986918, 0, 0, 1288490189, 0}),
                      Iif_Int(12300, 1000), Iif_Int(12301, 2000), Iif_Int(12302, -3000),
                      Iif_Text(12314, "Head Post")});
  for (const Iif_Entry& e : Iif_Slice(64)) f.blocks[0].push_back(e);
  t->push_back({"plain.iif",
                "Picker IIF: a negative tail offset, the tail found backwards; a posterior inversion; no series "
                "step from a name without digits (nor from an earlier read)",
                Iif_Bytes(f), {}, F::Picker_Iif, {{4, 4, 1, 1, 8, 0, 64}}, "There is a problem with this file!", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g1.series_num, 2);
                  EXPECT_EQ(r->g3.patient_posture, 2);
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  // The inversion turns the signs of x and y and leaves z: the column (0, 0.8,
                  // 0.6) ends as y = -0.8, z = 0.6, and the row direction (1, 0, 0) as x = -1.
                  EXPECT_NEAR(r->g1.orient_v.y, -0.8f, 1e-6f);
                  EXPECT_NEAR(r->g1.orient_v.z, 0.6f, 1e-6f);
                  EXPECT_NEAR(r->g1.orient_h.x, -1.0f, 1e-6f);
                  // The three positions are in hundredths, and x and z come out with their signs
                  // changed: 1000, 2000 and -3000 give -10, 20 and 30.
                  EXPECT_FLOAT_EQ(r->g1.org.x, -10.0f);
                  EXPECT_FLOAT_EQ(r->g1.org.y, 20.0f);
                  EXPECT_FLOAT_EQ(r->g1.org.z, 30.0f);
                }});
}

void Iif_Damaged_Rows(std::vector<Fixture>* t) {
  const Record_Expect one{4, 4, 1, 1, 8, 0, 64};
  Iif_File none;
  // Leaves out both the entry of code 143 and its text at byte 8, while the offset 0 points at the
  // "If" itself, so neither the offset nor the backward search leads to the tail.
  none.study_first = false;
  none.tail_at = 0;
  none.blocks.push_back(Iif_Slice(64));
  t->push_back({"lost.iif", "Picker IIF without a tail where byte 4 says and none to be found", Iif_Bytes(none), {},
                F::Picker_Iif, {}, "Failed to locate IIF tail tables"});
  // Damage in the second block: the first block's image stays.
  struct Damage {
    const char *file, *why, *says;
    std::vector<Iif_Entry> second;
    int more_lines;
  };
  // The messages print codes in hex: 12544 is 3100 and 12364 is 304C. The entry for 304C claims 8
  // bytes, too many for the value itself, so its value is taken as an offset, and 0x7FFFFFF0 is
  // far past the end.
  const Damage cases[] = {
      {"bad_code.iif", "Picker IIF entry code past 0x60FF", "Invalid data code while reading IIF data (pos:",
       {Iif_Int(12544, 4), {0x6100, 4, 4, 0, ""}}, 0},
      {"bad_type.iif", "Picker IIF matrix given as a text", "Invalid data type (=2) for [3100]!",
       {Iif_Text(12544, "4"), Iif_Image(80)}, 0},
      {"bad_index.iif", "Picker IIF acquisition number's data past the file's end", "Invalid data index for [304C]!",
       {{12364, 4, 8, 0x7FFFFFF0, ""}, Iif_Image(80)}, 0},
      {"eof.iif", "Picker IIF trailer announcing entries past the file's end",
       "End of file encountered while reading IIF data!", {Iif_Int(12544, 4)}, 500},
  };
  for (const Damage& d : cases) {
    Iif_File f;
    // Two images, so that offset 80 is good in the second block and the damage meant is the one
    // thing wrong with it.
    f.images = 2;
    f.blocks.push_back(Iif_Slice(64));
    f.blocks.push_back(d.second);
    f.more_lines = d.more_lines;
    t->push_back({d.file, d.why, Iif_Bytes(f), {}, F::Picker_Iif, {one}, d.says});
  }
}
}  // namespace

void Picker_Rows(std::vector<Fixture>* t) {
  Ct_Plain_Row(t);
  Coded_Rows(t);
  Mr_Pilot_Row(t);
  Refused_Rows(t);
  Iif_Exam_Row(t);
  // Comes after the exam row on purpose: when the table is read in order, a step of 50 kept from
  // exam12.iif would show here as a wrong series number.
  Iif_Moved_Row(t);
  Iif_Damaged_Rows(t);
}

}  // namespace vendor_fixtures
