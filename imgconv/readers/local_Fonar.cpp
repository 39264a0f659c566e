// Fonar MR series: a header file of coded blocks (index, patient, series,
// scout and image descriptors) whose pixels are in the file of the same name
// without its extension. One record per series; a series changes when the
// angles of the descriptors change.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// The header is walked as a chain of length-prefixed blocks, each read by the routine its
// six-character code picks. Patient and series blocks write into the records present at that
// moment, while a descriptor adds to the current series' record or opens a new one. A Walk carries
// the list, series index and pixel byte count between descriptors, which gives a series its offset
// in the pixel file. Defaults and the numbers from the name are set before the walk, because new
// series start from the first record; the pixel file is attached afterwards.
constexpr char Fonar_Module[] = "local_Fonar";
constexpr uint16_t Scout_Bit = 0x10;

constexpr char Unknown_Code[] = STYLE_WARNING " Unrecognized code: " STYLE_BLUE "%7.7s";
constexpr char Contact[] = STYLE_BOLD "\t\t Please contact Kestrovane";
constexpr char Bad_Block[] =
    "    " STYLE_WARNING " Block of " STYLE_BLUE "%d" STYLE_BLACK " bytes at " STYLE_BLUE "%d" STYLE_BLACK
    " does not fit in the file: the blocks after it are not read";
constexpr char Unknown_Orientation[] = STYLE_WARNING " Unrecognized orientation (" STYLE_BLUE "%s" STYLE_BLACK ")";
constexpr char Missing_Pixels[] =
    "    " STYLE_ERROR " missing associated pixel data files \"" STYLE_BLUE "%s" STYLE_BLACK "\"";
constexpr char Same_Directory[] = "    " STYLE_BOLD "\t\t All files must be in the same directory";

// The work of one header read: the series being filled, the running count of
// pixel bytes and the angles that opened the current series.
struct Walk {
  // The window is kept here so that the descriptor routine needs only the Walk and the block.
  Message_Owner window = nullptr;
  // Growing the list can replace this pointer, so it is the current one during the walk and the
  // caller must take it back afterwards.
  Kest_Image** list = nullptr;
  // Index of the current series in list, images and origins; -1 until the first descriptor opens
  // series 0.
  int series = -1;
  // Where the next series' pixels begin in the pixel file: Fonar_Read_Descriptor copies it into
  // pixel_offset when it opens a series.
  uint64_t bytes = 0;
  // Descriptors counted so far in each series, a scout included, so it is also the index of the
  // next one.
  std::vector<int> images;  // per series
  std::vector<int> origins;  // per series: entries of its record's org_vect
  // The shorts at 46 and 48 of the descriptor that opened the series; a descriptor differing in
  // either one opens another series.
  int16_t angle1 = 0, angle2 = 0;
};

// The length and link fields are big-endian in blocks of either order.
uint32_t Big32(const Header_Block& b, uint64_t at) {
  const uint8_t* p = b.At(at, 4);
  return p != nullptr ? Get_UInt(1, p) : 0;
}
uint16_t Big16(const Header_Block& b, uint64_t at) {
  // A read past the end gives 0, which Fonar_Read_Blocks rejects as too short a length; a single
  // stray byte at the end of the file therefore stops the walk.
  const uint8_t* p = b.At(at, 2);
  return p != nullptr ? Get_UShort(1, p) : 0;
}

std::string Text(const Header_Block& b, uint64_t offset, std::size_t width) {
  return Reader_Trimmed(b.Text(offset, width));
}

// The protocol's sequence variant: the text before its first "TE", trimmed.
std::string Before_TE(const std::string& protocol) { return Reader_Trimmed(protocol.substr(0, protocol.find("TE"))); }

// A time written "hh:mm PM" becomes the afternoon's "hh+12:mm".
std::string Afternoon(std::string t) {
  // Only the exact eight-character form is changed: "01:30 PM" gives 1 + 12 = 13 and then ":30",
  // so "13:30". Any other text, a morning time included, is returned as it came.
  if (t.size() == 8 && t[6] == 'P' && t[7] == 'M') {
    const int hours = std::atoi(t.substr(0, 2).c_str()) + 12;
    char two[8];
    std::snprintf(two, sizeof two, "%02d", hours % 100);
    t = std::string(two) + t.substr(2, 3);
  }
  return t;
}

// Offsets here and in the other block routines count from the '!' of the block's code, since the
// two length bytes are cut off before the block is made. The entries are only listed: the walk
// finds its blocks by their lengths, not by this index.
void Fonar_Index(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  const std::string version = Text(b, 16, 5);
  Reader_List_Field(window, 20, "Software Version:", "%s", version.c_str());
  if (!Reader_Fill_Text(&r->g4.software_version, version, "ima->g4.software_version")) return;
  Reader_List(window, "Available headers are:");
  // Entries are 20 bytes each from offset 50, and the loop ends when a whole one no longer fits; a
  // block of 90 bytes holds two, at 50 and 70.
  for (uint64_t at = 50; b.Has(at, 20); at += 20) {
    // An unused slot is passed over and does not end the table, so entries after a gap are still
    // listed.
    if (b.Byte(at) != '!') continue;
    const std::string entry(b.Text(at, 6));
    Reader_List(window, " --> %s:  nb:%d  first:%04X last:%04X size:%04X", entry.c_str(), b.UShort(at + 6),
                b.UShort(at + 10), b.UShort(at + 14), b.UShort(at + 16));
  }
}

// The physicians' names of the first layout are 30 characters wide (the
// examining physician's follows the referring one's): a wider area would
// read one into the other.
struct Patient_Layout {
  // Byte offsets of the fields within the block; examining is -1 in a layout that has no such
  // field, and has to be tested before use.
  int name, id, birth, sex, comment, referring, examining, hospital, model;
  std::size_t physician_width;
  // The form of the birth date text, handed to Make_Kest_Date: the two layouts differ in the
  // digits of the year.
  const char* birth_template;
};
constexpr Patient_Layout Pat00{14, 54, 74, 86, 88, 118, 148, 178, 218, 30, "dd-ccc-yy"};
constexpr Patient_Layout Pat03{14, 84, 149, 161, 484, 263, -1, 178, 373, 40, "dd-ccc-yyyy"};

// Reads the fields once and writes them to each record up to the list's null entry. Records opened
// by later descriptors get them as copies of the first record.
void Fonar_Patient(Message_Owner window, const Header_Block& b, Kest_Image** list, const Patient_Layout& p) {
  // Null when the 40 bytes do not fit in the block; the name is then listed as empty and the
  // records keep theirs.
  const uint8_t* name = b.At(p.name, 40);
  const std::string id = Text(b, p.id, 20), birth = Text(b, p.birth, 12), comment = Text(b, p.comment, 30);
  const std::string hospital = Text(b, p.hospital, 40), model = Text(b, p.model, 16);
  const char sex = static_cast<char>(b.Byte(p.sex));
  Reader_List_Field(window, 20, "Patient name:", "%s", name ? Text(b, p.name, 40).c_str() : "");
  Reader_List_Field(window, 20, "Patient ID:", "%s", id.c_str());
  Reader_List_Field(window, 20, "Patient DoB:", "%s", birth.c_str());
  Reader_List_Field(window, 20, "Patient sex:", "%c", sex);
  Reader_List_Field(window, 20, "Study comment:", "%s", comment.c_str());
  Reader_List_Field(window, 20, "Referring Physician:", "%s", Text(b, p.referring, p.physician_width).c_str());
  if (p.examining >= 0) Reader_List_Field(window, 20, "Examining Physician:", "%s", Text(b, p.examining, 30).c_str());
  Reader_List_Field(window, 20, "Hospital:", "%s", hospital.c_str());
  Reader_List_Field(window, 20, "Scanner Model:", "%s", model.c_str());
  for (Kest_Image** q = list; *q != nullptr; ++q) {
    Kest_Image* r = *q;
    // The name and the birth date are written only where none is set, so a second patient block
    // does not replace them; the sex below is overwritten each time.
    if (!r->g3.patient_name.set && name != nullptr) (void)Reader_Name_Area(&r->g3.patient_name, name, 40);
    // A failed text ends the whole block, so the records after this one are left without these
    // fields.
    if (!Reader_Fill_Text(&r->g3.patient_ID, id, "ima_list[i]->g3.patient_ID")) return;
    if (!r->g3.patient_birth_date.set) (void)Make_Kest_Date(&r->g3.patient_birth_date, birth.c_str(), p.birth_template);
    r->g3.patient_sex = sex;
    if (!Reader_Fill_Text(&r->g1.study_comment, comment, "ima_list[i]->g1.study_comment")) return;
    const std::size_t width = p.physician_width;
    // The name areas go over as raw bytes of fixed width, not as the trimmed text used in the
    // listing, and an area that does not fit in the block is skipped.
    if (const uint8_t* area = b.At(p.referring, width)) (void)Reader_Name_Area(&r->g3.physician_name, area, width);
    if (p.examining >= 0)
      if (const uint8_t* area = b.At(p.examining, width))
        (void)Reader_Name_Area(&r->g3.radiologist_name, area, width);
    if (!Reader_Fill_Text(&r->g3.hospital_name, hospital, "ima_list[i]->g3.hospital_name")) return;
    if (!Reader_Fill_Text(&r->g4.model, model, "ima_list[i]->g4.model")) return;
  }
}

// One routine serves both layouts, with `second` choosing offsets, the date's width and its
// template. The values go to each record in the list, as in Fonar_Patient.
void Fonar_Series(Message_Owner window, const Header_Block& b, Kest_Image** list, bool second) {
  // The date moves by d and the fields after it by 2 × d, because the date itself is two
  // characters wider: in the second layout it starts at 26, is 12 long, and the time follows at
  // 38.
  const int d = second ? 2 : 0;  // the second layout's fields lie a little further
  const std::string date = Text(b, 24 + d, second ? 12 : 10);
  // Converted before it is listed and parsed, so that the hour is already on the 24-hour clock
  // when Make_Kest_Time reads it.
  const std::string time = Afternoon(Text(b, 34 + 2 * d, 10));
  const std::string pulse = Text(b, 54 + 2 * d, 16), protocol = Text(b, 104 + 2 * d, 40);
  const std::string comment = Text(b, 194 + 2 * d, 28), coil = Text(b, 256 + 2 * d, 20);
  Reader_List_Field(window, 20, "Series Date:", "%s", date.c_str());
  Reader_List_Field(window, 20, "Series Time:", "%s", time.c_str());
  Reader_List_Field(window, 20, "Series Duration:", "%s", Text(b, 44 + 2 * d, 10).c_str());
  Reader_List_Field(window, 20, "Pulse sequence:", "%s", pulse.c_str());
  Reader_List_Field(window, 20, "Protocol:", "%s", protocol.c_str());
  Reader_List_Field(window, 20, "Series comment:", "%s", comment.c_str());
  Reader_List_Field(window, 20, "Receiving Coil :", "%s", coil.c_str());
  for (Kest_Image** q = list; *q != nullptr; ++q) {
    Kest_Image* r = *q;
    (void)Make_Kest_Date(&r->g1.series_date, date.c_str(), second ? "ccc-dd-yyyy" : "dd-ccc-yy");
    (void)Make_Kest_Time(&r->g1.series_time, time.c_str(), "hh:mm:ss");
    if (!Reader_Fill_Text(&r->g4.mr.pulse_seq, pulse, "ima_list[i]->g4.mr.pulse_seq") ||
        !Reader_Fill_Text(&r->g1.series_comment, comment, "ima_list[i]->g1.series_comment") ||
        !Reader_Fill_Text(&r->g4.mr.receiving_coil, coil, "ima_list[i]->g4.mr.receiving_coil"))
      return;
  }
  // The list ends at its null entry and may hold a single record, so list[1] has to be tested
  // before it is used.
  if (!second && list[1] != nullptr)
    (void)Reader_Fill_Text(&list[1]->g4.mr.sequence_variant, Before_TE(protocol),
                           "ima_list[1]->g4.mr.sequence_variant");
}

// The texts of a scout descriptor, into the current series record.
void Fonar_Scout_Texts(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  for (auto [at, width] : {std::pair{116, 4}, {130, 14}, {154, 20}, {174, 30}})
    Reader_List(window, "String  : %04X = %s", at, Text(b, at, width).c_str());
  // The pulse sequence starts at 155, one character into the text listed above from 154.
  const std::string pulse = Text(b, 155, 16), protocol = Text(b, 204, 40), coil = Text(b, 332, 20);
  Reader_List_Field(window, 20, "Pulse sequence:", "%s", pulse.c_str());
  Reader_List_Field(window, 20, "Protocol:", "%s", protocol.c_str());
  Reader_List_Field(window, 20, "Smoothing :", "%s", Text(b, 310, 22).c_str());
  Reader_List_Field(window, 20, "Receiving Coil :", "%s", coil.c_str());
  // The record may already hold a pulse sequence and a coil from the series block; the scout's own
  // texts replace them.
  if (!Reader_Replace_Text(&r->g4.mr.pulse_seq, pulse, "ima->g4.mr.pulse_seq") ||
      !Reader_Fill_Text(&r->g4.mr.sequence_variant, Before_TE(protocol), "ima->g4.mr.sequence_variant"))
    return;
  (void)Reader_Replace_Text(&r->g4.mr.receiving_coil, coil, "ima->g4.mr.receiving_coil");
}

// The first line of `label`'s table that the two-character label matches:
// two-letter lines on both characters, one-letter lines on the first.
struct Label_Line {
  const char* label;
  float a_hi, a_lo;  // first component: a_hi × hi + a_lo × lo
  float b_hi, b_lo;  // second component
};
// The result is the y and z of the vertical direction. The first letter takes the larger part and
// the second the smaller: at 30 degrees hi is 0.866 and lo 0.5, so "AS" gives y 0.866, z -0.5 and
// "SA" gives y 0.5, z -0.866.
constexpr Label_Line Top_Lines[] = {
    {"AS", 1, 0, 0, -1}, {"AI", 1, 0, 0, 1}, {"PS", -1, 0, 0, -1}, {"PI", -1, 0, 0, 1},
    {"SA", 0, 1, -1, 0}, {"SP", 0, -1, -1, 0}, {"IA", 0, 1, 1, 0}, {"IP", 0, -1, 1, 0},
};
// The same scheme for the x and y of the horizontal direction: "RA" gives x = hi, y = lo, and "AR"
// gives x = lo, y = hi.
constexpr Label_Line Left_Lines[] = {
    {"RA", 1, 0, 0, 1}, {"RP", 1, 0, 0, -1}, {"LA", -1, 0, 0, 1}, {"LP", -1, 0, 0, -1},
    {"AR", 0, 1, 1, 0}, {"AL", 0, -1, 1, 0}, {"PR", 0, 1, -1, 0}, {"PL", 0, -1, -1, 0},
};
// The direction for a single letter: a whole unit along one axis, with no part of the angle in it.
struct Axis_Line {
  char label;
  float a, b;
};
constexpr Axis_Line Top_Axes[] = {{'A', 1, 0}, {'P', -1, 0}, {'S', 0, -1}, {'I', 0, 1}};
constexpr Axis_Line Left_Axes[] = {{'R', 1, 0}, {'L', -1, 0}, {'A', 0, 1}, {'P', 0, -1}};

template <std::size_t N, std::size_t M>
bool Label_Direction(std::string_view label, const Label_Line (&lines)[N], const Axis_Line (&axes)[M], float hi,
                     float lo, float* a, float* b) {
  // Pairs must be tried before single letters, or "AS" would match the axis 'A' and lose its tilt.
  for (const Label_Line& l : lines)
    if (label.size() >= 2 && label.substr(0, 2) == l.label) {
      *a = l.a_hi * hi + l.a_lo * lo;
      *b = l.b_hi * hi + l.b_lo * lo;
      return true;
    }
  // This also takes a two-letter label whose pair is not in the table: "AR" as a top label falls
  // back to the plain 'A' axis.
  for (const Axis_Line& l : axes)
    if (!label.empty() && label[0] == l.label) {
      *a = l.a;
      *b = l.b;
      return true;
    }
  // The outputs are untouched when nothing matches.
  return false;
}

// Builds the two in-plane directions from the angles and the edge labels. Returns 0 after a
// warning when a label is unknown, and the direction flags are then not set.
int Fonar_Orientation(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  // The remainder keeps the sign of the angle, hence the abs. Whole quarter turns drop out, as the
  // labels express them: angles of 100 and 0 leave 10.
  const int angle = std::max(std::abs(b.Short(48) % 90), std::abs(b.Short(46) % 90));
  const double rad = angle * M_PI / 180.0;
  const float s = static_cast<float>(std::sin(rad)), c = static_cast<float>(std::cos(rad));
  // Ordering the two makes the dominant letter of a label take the larger part whichever side of
  // 45 degrees the angle lies: 30 and 60 both give 0.866 and 0.5.
  const float hi = std::max(s, c), lo = std::min(s, c);
  Error_Fct(window, Level_Trace, "angle: %d, -> %.4f %.4f", angle, hi, lo);
  const std::string top(b.Text(76, 2)), left(b.Text(80, 2));
  float vy = 0, vz = 0, hx = 0, hy = 0;
  if (!Label_Direction(top, Top_Lines, Top_Axes, hi, lo, &vy, &vz)) {
    Error_Fct(window, Flag_Error_Warning, Unknown_Orientation, top.c_str());
    return 0;
  }
  // The vertical direction lies in the y-z plane and the horizontal one in the x-y plane. This one
  // is stored before the left label is tried, so it stays even if that label fails.
  r->g1.orient_v = {0, vy, vz, 0};
  if (!Label_Direction(left, Left_Lines, Left_Axes, hi, lo, &hx, &hy)) {
    Error_Fct(window, Flag_Error_Warning, Unknown_Orientation, left.c_str());
    return 0;
  }
  r->g1.orient_h = {hx, hy, 0, 0};
  // The flags are set only once both directions are known, so they vouch for the pair.
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  return 1;
}

// Lists the field's offset in hexadecimal, its value, and the same four bytes as a raw integer.
void List_Float(Message_Owner window, const Header_Block& b, const char* label, uint64_t at) {
  Reader_List_Field(window, 20, label, "%04X = %12.4f [%08X]", static_cast<unsigned>(at), b.Float(at), b.UInt(at));
}

// An image or scout descriptor: its series, its position, and for the first
// image of a series the geometry. The image's byte count, or 0 when a memory
// failure ended the block.
uint64_t Fonar_Read_Descriptor(Walk& w, const Header_Block& b, bool scout) {
  Error_Fct(w.window, Level_Trace_3, "in Fonar_Read_Descriptor()");
  const int16_t a1 = b.Short(46), a2 = b.Short(48);
  if (scout)
    Reader_List(w.window, "------------ pilot: ---------------");
  else
    Reader_List(w.window, "------------ image: %d -------------", b.Short(14));
  // The images vector is empty before the first series, so the index must be tested first.
  Reader_List(w.window, "ser:%d ima:%d", w.series, w.series >= 0 ? w.images[w.series] : 0);
  Reader_List_Field(w.window, 20, "Link to Images:", " prev:%08X, next:%08X", Big32(b, 6), Big32(b, 10));
  Reader_List_Field(w.window, 20, "Image Number:", "%04X = %d", 14, b.Short(14));
  Reader_List_Field(w.window, 20, "Angles:", "%04X = %d %d", 46, a1, a2);
  // Only the current series' angles are compared: a descriptor that returns to the angles of an
  // earlier series opens a further one and does not join the old.
  if (w.series < 0 || a1 != w.angle1 || a2 != w.angle2) {
    Reader_List(w.window, "---- New series! (#%d) ----", w.series + 1);
    w.angle1 = a1;
    w.angle2 = a2;
    // The count asked for is the new index plus one: series is -1 at first, which asks for 1
    // record, and 0 at the second series, which asks for 2.
    if (Kest_Image_Header_Adjust_NbSlices(&w.list, w.series + 2) == 0) return 0;
    // Advanced only after the list has grown, together with both vectors, so that one index fits
    // all three.
    ++w.series;
    w.images.push_back(0);
    w.origins.push_back(0);
    Kest_Image* fresh = w.list[w.series];
    // The array is this record's own copy; cleared to null, the realloc below starts a new one
    // instead of extending the first series' positions.
    if (w.series > 0) {
      std::free(fresh->g1.org_vect);  // the first record's, copied
      fresh->g1.org_vect = nullptr;
    }
    // With a first number of 3 the series become 3, 103, 203; for series 0 the sum leaves the
    // number as it is.
    fresh->g1.series_num = w.series * 100 + w.list[0]->g1.series_num;
    // All pixels counted so far precede this series. The total is kept in 64 bits and held to the
    // largest value the 32-bit field can carry.
    fresh->pixel_offset = static_cast<uint32_t>(std::min<uint64_t>(w.bytes, UINT32_MAX));
    // A copy of the first record is an image series, whatever the first was.
    if (w.series > 0) fresh->image_type &= static_cast<uint16_t>(~Scout_Bit);
  }
  Kest_Image* r = w.list[w.series];
  const int ima = w.images[w.series];
  // The y axis is turned round here; the listing negates it again to show the value as stored.
  const float x = b.Float(26), y = -b.Float(30), z = b.Float(34);
  Reader_List_Field(w.window, 20, "Pos:", " %04X = %12.4f  %12.4f  %12.4f ", 26, x, -y, z);
  // A scout has one position, kept in org, while images get one entry each in org_vect.
  if (scout) {
    r->g1.org = {x, y, z, r->g1.org.w};
  } else {
    // The array is indexed by the descriptor's place in the series, so it needs ima + 1 entries
    // even if some belong to scouts.
    const std::size_t n = static_cast<std::size_t>(ima) + 1;
    // The result is held apart from the record until it is tested: on failure the old array is
    // still valid and still the record's.
    auto* grown = static_cast<Vector_4*>(std::realloc(r->g1.org_vect, n * sizeof(Vector_4)));
    if (grown == nullptr) {
      MEMORY_ERROR_REALLOC("ima->g1.org_vect", static_cast<int>(n), static_cast<int>(sizeof(Vector_4)));
      return 0;
    }
    // Entries no image wrote (a scout's) stay zero.
    int& had = w.origins[w.series];
    // If a scout was descriptor 0 and this image is descriptor 1, had is 0 and n is 2: both
    // entries are cleared, then entry 1 is written.
    for (std::size_t k = static_cast<std::size_t>(had); k < n; ++k) grown[k] = {0, 0, 0, 0};
    had = static_cast<int>(n);
    r->g1.org_vect = grown;
    grown[ima] = {x, y, z, 0};
  }
  Reader_List_Field(w.window, 20, "Labels:", " %04X = Top:%2.2s, Left:%2.2s", 76, std::string(b.Text(76, 2)).c_str(),
                    std::string(b.Text(80, 2)).c_str());
  // A scout is counted as well, so it takes up an index and a slice in the series.
  w.images[w.series] = ima + 1;
  r->res_z = static_cast<uint16_t>(ima + 1);
  if (scout) Fonar_Scout_Texts(w.window, b, r);
  // Size, geometry and timing come from the first descriptor of the series; later ones are not
  // compared with it.
  if (ima == 0) {
    r->res_x = b.UShort(50);
    r->res_y = b.UShort(52);
    Reader_List_Field(w.window, 20, "Resolution:", " %04X = %d x %d", 0x32, r->res_x, r->res_y);
    List_Float(w.window, b, "Pix Dim (1/x)", 18);
    List_Float(w.window, b, "FoV: (in cm)", 22);
    // Centimetres in the file, millimetres in the record: 25.6 becomes 256.
    r->g1.fov.x = r->g1.fov.y = b.Float(22) * 10.0f;
    List_Float(w.window, b, "Slice Thickness:", 38);
    r->g1.thick.z = b.Float(38);
    List_Float(w.window, b, "Slice Spacing:", 42);
    r->g1.dim.z = b.Float(42);
    r->g4.mr.TE = b.Short(54);
    r->g4.mr.TR = b.Short(56);
    Reader_List_Field(w.window, 20, "TE:", "%04X = %d", 54, b.Short(54));
    Reader_List_Field(w.window, 20, "TR:", "%04X = %d", 56, b.Short(56));
    List_Float(w.window, b, "?:", 84);
    List_Float(w.window, b, "?:", 88);
    Reader_List_Field(w.window, 20, "?:", "%04X = %d (%d %d)", 92, b.Int(92), b.Short(92), b.Short(94));
    Reader_List_Field(w.window, 20, "?:", "%04X = %d (%d %d)", 96, b.Int(96), b.Short(96), b.Short(98));
    (void)Fonar_Orientation(w.window, b, r);
  }
  // Two bytes a pixel, from this descriptor's own size and not the record's: 256 x 256 gives
  // 131072. The cast comes first so that the product is formed in 64 bits.
  return static_cast<uint64_t>(b.UShort(52)) * b.UShort(50) * 2;
}

bool Code_Is(std::string_view code, const char* a, const char* b = nullptr) {
  return code == a || (b != nullptr && code == b);
}

// Walks the blocks of the whole header text.
void Fonar_Read_Blocks(Walk& w, const Header_Block& file) {
  Error_Fct(w.window, Level_Trace_3, "in Fonar_Read_Blocks()");
  uint64_t at = 0;
  while (at < file.size()) {
    // The length counts its own two bytes as well as the block, so adding it to `at` leads to the
    // next block.
    const uint16_t length = Big16(file, at);
    // Eight is the two length bytes plus the six-character code, the least a block can be. The
    // lower limit also makes each step move forward, so the loop ends.
    if (length < 8 || !file.Has(at, length)) {
      Error_Fct(w.window, Flag_Error_Warning, Bad_Block, length, static_cast<int>(at));
      // A block that runs past the end is a header cut short: the images it
      // and the blocks after it describe are lost, the ones before stand.
      if (length >= 8 && w.series >= 0)
        Reader_Images_Missing(w.window, "the images after image " + std::to_string(w.images[w.series]) +
                                            " of series " + std::to_string(w.series + 1));
      return;
    }
    const uint8_t* start = file.data() + at + 2;
    const std::string_view code(reinterpret_cast<const char*>(start), 6);
    // The sixth character gives the byte order: '3' means little-endian (0), anything else
    // big-endian (1).
    const int order = code[5] == '3' ? 0 : 1;
    // The block gets its own copy without the length bytes, which is why the field offsets start
    // at the code.
    const Header_Block b(std::vector<uint8_t>(start, start + length - 2), order);
    if (Code_Is(code, "!IND00", "!IND01")) {
      Fonar_Index(w.window, b, w.list[0]);
    } else if (code == "!PAT00") {
      Fonar_Patient(w.window, b, w.list, Pat00);
    } else if (code == "!PAT03") {
      Fonar_Patient(w.window, b, w.list, Pat03);
    } else if (Code_Is(code, "!SCN02", "!SCN03")) {
      // Of the two codes only "!SCN03" has order 0, so the order also tells which layout applies.
      Fonar_Series(w.window, b, w.list, order == 0);
    } else if (Code_Is(code, "!IMG02", "!IMG03")) {
      w.bytes += Fonar_Read_Descriptor(w, b, false);
    } else if (Code_Is(code, "!SCT02", "!SCT03")) {
      const uint64_t n = Fonar_Read_Descriptor(w, b, true);
      // With 0 bytes, from a failure or an empty size, the record keeps its type and offset.
      if (n > 0) {
        w.bytes = n;
        // Looked up after the call, since the descriptor may have replaced the list or opened a
        // new series.
        Kest_Image* r = w.list[w.series];
        r->pixel_offset = 0;
        // The scout's pixels come first in the pixel file, so the series before it move back by
        // its size: an offset of 0 becomes 131072 after a 256 x 256 scout.
        for (int k = 0; k < w.series; ++k)
          w.list[k]->pixel_offset = static_cast<uint32_t>(std::min<uint64_t>(w.list[k]->pixel_offset + n, UINT32_MAX));
        r->image_type |= Scout_Bit;
      }
    } else {
      const std::string seven(file.Text(at + 2, 7));
      Error_Fct(w.window, Flag_Error_Warning, Unknown_Code, seven.c_str());
      Error_Fct(w.window, Flag_Error_Warning, Contact);
    }
    // An unknown block is stepped over by its length like the others, so it does not end the walk.
    at += length;
  }
}

// STUDY_NUM and SERIES_NUM from the header's name: "123.45" or "123AB-00009".
void Numbers_From_Name(const std::string& name, Kest_Image* r) {
  const std::size_t dot = name.find('.');
  std::string study, series;
  if (dot != std::string::npos) {
    study = name.substr(0, dot);
    // Conversion stops at the first character that is not a digit, so a further extension does no
    // harm: "45.SI" gives 45.
    series = name.substr(dot + 1);
  } else {
    // For "123AB-00009" the first five characters convert to 123, the separator at index 5 is
    // skipped, and "00009" gives 9.
    study = name.substr(0, 5);
    if (name.size() > 6) series = name.substr(6, 5);
  }
  // An empty part leaves the record's number as it was.
  if (!study.empty()) r->g1.study_num = std::atoi(study.c_str());
  if (!series.empty()) r->g1.series_num = std::atoi(series.c_str());
  // The series number must not be 0; later series then count from 1 as 101, 201.
  if (r->g1.series_num == 0) r->g1.series_num = 1;
}

}  // namespace

// Returns the list to use from here on, which may not be the one passed in.
Kest_Image** Fonar_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "Fonar_Read_Header", "MR", 1);
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  r->image_type = Image_Type_Axial;
  r->pixel_offset = 0;
  r->g2.pix_signed = 0;
  r->g2.pix_size = r->g2.pix_store = 16;
  // This size stands only if no descriptor states one.
  r->res_x = r->res_y = 256;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Fonar", "ima->g4.manufacturer")) return Reader_Fail_List(window, list);
  if (Reader_Multi_Part_From_Memory(window, r)) return Reader_Fail_List(window, list);
  // Must come before the walk, because later series add their hundreds to the first record's
  // series number.
  Numbers_From_Name(r->name, r);
  Reader_List_Title(window, "----- ----- Fonar \".SI\" Header ----- -----");

  Reader_Input input(window, Fonar_Module);
  Header_Block file;
  // The whole header is held in memory as one block, so the walk can check each length against its
  // end.
  if (!input.Open(r) || !input.Read_Block(input.size(), 1, &file)) return Reader_Fail_List(window, list);
  Walk w;
  w.window = window;
  w.list = list;
  Fonar_Read_Blocks(w, file);
  // The walk may have replaced the list, so the old pointer must not be used beyond this line, not
  // even to fail.
  list = w.list;

  std::string pixels;
  if (!Reader_Companion_Path(window, list[0], list[0]->name, &pixels)) return Reader_Fail_List(window, list);
  Reader_Input data(window, Fonar_Module);
  // Without the pixel file the read fails, even though the header itself was read.
  if (!Is_File(pixels.c_str()) || !data.Open_File(pixels)) {
    Error_Fct(window, Flag_Error_Error, Missing_Pixels, pixels.c_str());
    Error_Fct(window, Flag_Error_Error, Same_Directory);
    return Reader_Fail_List(window, list);
  }
  Reader_List(window, "Fonar: Matching Image is in " STYLE_BLUE "%s", pixels.c_str());
  // The records all name the same pixel file; pixel_offset tells their parts of it apart.
  for (Kest_Image** q = list; *q != nullptr; ++q) {
    if (!Reader_Set_Data_File(*q, pixels)) return Reader_Fail_List(window, list);
    (*q)->file_size = static_cast<uint32_t>(std::min<uint64_t>(data.size(), UINT32_MAX));
  }
  return list;
}
