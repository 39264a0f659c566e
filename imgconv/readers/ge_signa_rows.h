// The GE Signa header listings as tables of rows, and the record stores the
// three generations share (local_Ge_Signa_5_header.cpp). A row names where
// its field lies in the Signa 5 (or Signa 4) block and in the Signa 5B
// block, how to show it, and under which modality it is listed.
#pragma once

#include <cstdint>
#include <span>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/reader_input.h"
#include "platform/os/os_handle.h"

enum class Signa_Kind : uint8_t {
  Text,         // `width` characters
  Byte,         // signed byte
  Short,
  UShort,
  Int,
  Float,
  Name,         // a 16-bit value named by `names`
  Name_Low,     // the low 16 bits of a 32-bit value named by `names`
  Name_Int,     // a 32-bit value named by `names`
  Tenth_Short,  // the value times 0.1
  Tenth_Int,
  Tesla,        // a 32-bit value divided by 10,000
  Plane,        // 16-bit, GE_SIGNA_Get_Str_Plane
  Algo,         // 16-bit sign-extended, GE_SIGNA_Get_Str_Algo
  Sfov,         // 16-bit sign-extended, GE_SIGNA_Get_Str_Sfov
  Scan_Mode,    // 32-bit, GE_SIGNA_Get_Str_Scan_Mode
  Char,
  Clock,        // 32-bit seconds since 1970 in local time, empty for 0
  Study_Clock,  // the record's study date and time, as made just before
  Age,          // age (16-bit) then its unit (16-bit) at +2
  History,      // 61 characters on a second line
  Float_Hex,    // the float, then its 4 bytes as a 32-bit number
  Duration,     // a float: CT the value, else the value / 1,000,000
};

enum class Signa_Part : uint8_t { Any, CT, MR };

inline constexpr int16_t Signa_None = -1;

struct Signa_Row {
  int16_t at[2];  // offset in the Signa 5 (or 4) block and in the 5B block; Signa_None: absent
  Signa_Kind kind;
  const char* label;
  const char* format;  // the value text, one conversion of the value
  int width = 0;       // characters of a text
  std::span<const char* const> names = {};
  Signa_Part part = Signa_Part::Any;
  // 0: the listing's column. Above 0: the label is filled out to this
  // width. Below 0: the label, its filling and the blanks that begin the
  // value text take -column characters together.
  int column = 0;
};

struct Signa_Listing {
  int column;       // as Signa_Row::column
  int invalid_pad;  // a name beyond its list: the label filled out to this width, then " (invalid!)"
};

// Lists `rows` of `b` for one generation (0 Signa 5 or 4, 1 Signa 5B),
// those of the other modality left out. `r` gives the study date of
// Study_Clock rows.
void Signa_List_Rows(Message_Owner window, const Header_Block& b, int generation, std::span<const Signa_Row> rows,
                     const Signa_Listing& how, bool ct, const Kest_Image* r);
// One listing line: 0x02, the label filled out to `column`, 0x01, the value.
void Signa_Line(Message_Owner window, int column, const char* label, const char* value);
// The bold title of a listing.
void Signa_Title(Message_Owner window, const char* title);

// The tables of Signa 5 whose offsets also give Signa 5B.
extern const std::span<const Signa_Row> Signa_5_Exam_Rows;
extern const std::span<const Signa_Row> Signa_5_Serie_Rows;
extern const std::span<const Signa_Row> Signa_5_Image_Rows;
extern const std::span<const Signa_Row> Signa_5_Image_CT_Rows;
extern const std::span<const Signa_Row> Signa_5_Image_MR_Rows;
extern const Signa_Listing Signa_Exam_Listing, Signa_Serie_Listing, Signa_Image_Listing;
// Name lists the Signa 4 rows share with Signa 5, indexed by the value.
inline constexpr const char* Signa_Detector[] = {"?", "Xenon Det", "Hilight Det"};
inline constexpr const char* Signa_Units[] = {"Years", "Months", "Days", "Weeks"};
inline constexpr const char* Signa_Sex[] = {"?", "Male", "Female"};
inline constexpr const char* Signa_Trauma[] = {"Off", "On"};
inline constexpr const char* Signa_Formats[] = {"Foreign",
                                   "Genesis Image",
                                   "Technicare HPS1440",
                                   "Technicare Delta Scan 2010",
                                   "Technicare Delta Scan 2020",
                                   "Technicare Delta Scan 2060",
                                   "Signa",
                                   "CT9800",
                                   "CT9800 Q",
                                   "CT9800 QHL",
                                   "EMI_9800",
                                   "CT_8800_9800",
                                   "CT9600",
                                   "Jupiter",
                                   "Zeus",
                                   "CT HiSpeed",
                                   "RESONA",
                                   "VECTRA",
                                   "MRMAX",
                                   "CTMAX",
                                   "CTPACE",
                                   "CTSYTEC 2000",
                                   "CTSYTEC 3000",
                                   "CTSYTEC 4000",
                                   "CTSYTEC 6000",
                                   "CTSYTEC 8000"};
inline constexpr const char* Signa_Serie_Type[] = {"",         "Prospective", "Retrospective", "Scout Series", "Reformatted",
                                      "Scrnsave", "Xenon",       "Three",         "Service",      "Projected"};
inline constexpr const char* Signa_Scan_Type[] = {"", "Scout", "Axial", "Screen Save"};
inline constexpr const char* Signa_Position[] = {"?", "Supine", "Prone", "", "Decubitus Left", "", "", "", "Decubitus Right"};
inline constexpr const char* Signa_Entry[] = {"?", "Head First", "Feet First"};
inline constexpr const char* Signa_Contrast[] = {"No Contrast", "oral", "intravenous", "oral and intravenous"};
inline constexpr const char* Signa_Scout[] = {"Not a Scout", "Vertical", "Horizontal"};
inline constexpr const char* Signa_No_Yes[] = {"No", "Yes"};

// Record stores the generations share.
// Exam: the age by its unit (0 years, 1 months, 2 days, 3 weeks as days);
// false for a unit beyond the list (nothing stored).
bool Signa_Store_Age(Kest_Image* r, int age, int unit);
// The exam type: "CT" when it starts so, else "MR".
void Signa_Store_Modality(Kest_Image* r, const Header_Block& b, uint64_t at);
// The study (or another) date and time of seconds since 1970.
void Signa_Store_Clock(Kestrovane_Date* date, Kestrovane_Time* time, int32_t seconds);
// SCAN_TYPE bits of a plane type (0 for an unknown plane).
uint16_t Signa_Plane_Bits(int plane);
// Position from the top left-hand corner, rows from it to the top
// right-hand corner, columns from there to the bottom right-hand corner;
// both directions and the byte order marked as given, the R and A axes
// flipped, the extents from the pixel counts and spacings.
void Signa_Store_Corners(Kest_Image* r, const Header_Block& b, uint64_t top_left, uint64_t top_right,
                         uint64_t bottom_right);
// The contrast agents by the contrast mode (1 oral, 2 intravenous, 3 both,
// intravenous first). false after a memory report.
bool Signa_Store_Contrast(Kest_Image* r, const Header_Block& b, int mode, uint64_t iv, uint64_t oral);

// The Signa 5 parsers' bodies, `generation` 0 for Signa 5 and 1 for 5B
// (whose departures they hold: series and plane types replace SCAN_TYPE,
// the tube voltage lies at 334).
int Signa_5_Exam(Message_Owner window, const Header_Block& b, Kest_Image* r, int generation);
int Signa_5_Serie(Message_Owner window, const Header_Block& b, Kest_Image* r, int generation);
int Signa_5_Image(Message_Owner window, const Header_Block& b, Kest_Image* r, int generation);
int Signa_5_Image_CT(Message_Owner window, const Header_Block& b, Kest_Image* r, int generation);
int Signa_5_Image_MR(Message_Owner window, const Header_Block& b, Kest_Image* r, int generation);
// The image header and then its modality part.
int Signa_5_Image_All(Message_Owner window, const Header_Block& b, Kest_Image* r, int generation);
