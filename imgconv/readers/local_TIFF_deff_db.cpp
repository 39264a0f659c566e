// The archive database "ARCHIVEQ.DB" of DEFF clips: a text file of
// fixed-width fields, each followed by a carriage return and line feed. A
// 34-byte header gives the number of records in use; each record (266 bytes)
// names one archived image, its patient and, in coded application items, the
// series comment and the study ID.
//
// Every field is read on its own, at its width, and its line end checked
// before the next: a file that stops early ends the walk at the field it
// lacks, so a record count larger than the file holds costs one short read
// and nothing is ever allocated from it.
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_deff.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

namespace text {

constexpr char Entry[] = "In TIFF_Read_DEFF_DB()";
constexpr char Expecting[] = STYLE_WARNING " Reading DB file: Expecting \"00000022\" but got: %8.8s";
constexpr char Malformed[] = STYLE_WARNING " Reading DB file (%s)";
constexpr char Nb_Records[] = "\t\t" STYLE_BLACK " Nb Records:            " STYLE_BLUE " %d";
constexpr char Record[] = "\t\t" STYLE_BLACK " ----- ----- ----- Record #%d (series:%d) ----- ----- ----- ";
constexpr char Record_Length[] = "\t\t" STYLE_BLACK " Record Lenght:         " STYLE_BLUE " %d";
constexpr char Version[] = "\t\t" STYLE_BLACK " Soft. Version:         " STYLE_BLUE " %-s";
constexpr char File_Name[] = "\t\t" STYLE_BLACK " filename:              " STYLE_BLUE " %-s";
constexpr char Patient[] = "\t\t" STYLE_BLACK " patient info:          " STYLE_BLUE " %-s";
constexpr char Date_Time[] = "\t\t" STYLE_BLACK " datetime:              " STYLE_BLUE " %-s";
constexpr char Application[] = "\t\t" STYLE_BLACK " application info:      " STYLE_BLUE " %-s";
constexpr char Frames[] = "\t\t" STYLE_BLACK " number of frames:      " STYLE_BLUE " %d";

}  // namespace text

constexpr char Header_Mark[] = "00000022";

// A field: its width before the line end, and its name in the warning.
struct Field {
  std::size_t width;
  const char* name;
};

constexpr Field Header_Fields[] = {{8, "header size"}, {8, "free area size"}, {4, "in user count"}, {4, "deleted count"}};
enum Header_Field { Header_Size, Free_Area, In_Use, Deleted };

constexpr Field Record_Fields[] = {
    {4, "record lenght"},     {8, "sw version"}, {11, "filename"}, {61, "patient info"},
    {19, "datetime"},         {120, "application info"},           {4, "vendor 1"},
    {4, "vendor 2"},          {4, "vendor 3"},   {4, "Grau color flag"},
    {4, "number of frames"}};
enum Record_Field { Length, Version, File_Name, Patient_Info, Date_Time, Application, Vendor_1, Vendor_2, Vendor_3,
                    Grau, Frames };
constexpr std::size_t Nb_Record_Fields = std::size(Record_Fields);

// Characters of the file name field that name the image.
constexpr std::size_t Name_Width = 8;

enum class Got { Field, Malformed, Failed };

// One field and its line end. Its text stops at a NUL.
Got Read_Field(Message_Owner window, Reader_Input& db, const Field& f, std::string* value) {
  char bytes[128];
  if (!db.Read(bytes, f.width + 2)) return Got::Failed;
  if (bytes[f.width] != '\r' || bytes[f.width + 1] != '\n') {
    Error_Fct(window, Flag_Error_Warning, text::Malformed, f.name);
    return Got::Malformed;
  }
  *value = std::string(bytes, strnlen(bytes, f.width));
  return Got::Field;
}

// Bytes that end a part of the file ("\f" after a record, "\f\0" after the
// header).
Got Read_End(Message_Owner window, Reader_Input& db, std::string_view end, const char* name) {
  char bytes[2];
  if (!db.Read(bytes, end.size())) return Got::Failed;
  if (std::string_view(bytes, end.size()) != end) {
    Error_Fct(window, Flag_Error_Warning, text::Malformed, name);
    return Got::Malformed;
  }
  return Got::Field;
}

// The non-empty pieces of `text` between bars.
std::vector<std::string_view> Pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t bar = text.find('|', at);
    if (bar == std::string_view::npos) bar = text.size();
    if (bar > at) pieces.push_back(text.substr(at, bar - at));
    at = bar + 1;
  }
  return pieces;
}

// The record's patient is the image's when the second and third pieces of
// its patient info are the family and given parts of the image's patient
// name, exactly. A name without either part, or a patient info of fewer
// pieces, matches nothing.
bool Same_Patient(const Kestrovane_Name& name, std::string_view patient_info) {
  if (name.family == nullptr || name.family[0] == '\0' || name.given == nullptr || name.given[0] == '\0')
    return false;
  const std::vector<std::string_view> pieces = Pieces(patient_info);
  return pieces.size() >= 3 && pieces[1] == name.family && pieces[2] == name.given;
}

// The image name a record's file name field gives: its first characters, or
// the second piece of them when they hold a bar.
std::string_view Image_Name(std::string_view file_name) {
  const std::string_view head = file_name.substr(0, Name_Width);
  if (head.find('|') == std::string_view::npos) return head;
  const std::vector<std::string_view> pieces = Pieces(head);
  return pieces.size() >= 2 ? pieces[1] : std::string_view();
}

// Coded items of the application info: a two-letter code and a bar, then a
// value; the length counts the code.
enum class Use { Skip, Series_Comment, Study_ID };
struct Item {
  const char* code;
  std::size_t length;
  Use use;
  std::size_t value_width;  // characters of the value that are kept
};
constexpr Item Items[] = {
    {"La|", 23, Use::Skip, 0},           {"L2|", 34, Use::Series_Comment, 29}, {"AP|", 6, Use::Skip, 0},
    {"Vi|", 6, Use::Skip, 0},            {"NV|", 6, Use::Skip, 0},             {"AE|", 6, Use::Skip, 0},
    {"CE|", 6, Use::Skip, 0},            {"PE|", 6, Use::Skip, 0},             {"RE|", 6, Use::Skip, 0},
    {"UE|", 6, Use::Skip, 0},            {"PN|", 24, Use::Skip, 0},            {"EX|", 24, Use::Study_ID, 19},
    {"VF|", 10, Use::Skip, 0},           {"AC|", 6, Use::Skip, 0}};
constexpr std::size_t Code_Length = 3;

const Item* Item_At(std::string_view info, std::size_t at) {
  if (info.size() - at < Code_Length) return nullptr;
  for (const Item& item : Items)
    if (info.compare(at, Code_Length, item.code) == 0) return &item;
  return nullptr;
}

// Series comment and study ID from the items, each only while its field is
// unset; the walk stops at an unknown code and never leaves the text.
bool Walk_Application(std::string_view info, Kest_Image* r) {
  std::size_t at = 0;
  while (at < info.size()) {
    const Item* item = Item_At(info, at);
    if (item == nullptr) break;
    const std::string_view value = info.substr(at + Code_Length, item->value_width);
    if (item->use == Use::Series_Comment && !Reader_Fill_Text(&r->g1.series_comment, value, "ima->g1.series_comment"))
      return false;
    if (item->use == Use::Study_ID && !Reader_Fill_Text(&r->g1.study_ID, value, "ima->g1.study_ID")) return false;
    at += item->length;
  }
  return true;
}

void List_Record(Message_Owner window, int number, int series, const std::array<std::string, Nb_Record_Fields>& f) {
  if (!Reader_Listing_On()) return;
  Reader_List(window, text::Record, number, series);
  Reader_List(window, text::Record_Length, static_cast<int>(Reader_Count(f[Length])));
  Reader_List(window, text::Version, f[Version].c_str());
  Reader_List(window, text::File_Name, f[File_Name].c_str());
  Reader_List(window, text::Patient, f[Patient_Info].c_str());
  Reader_List(window, text::Date_Time, f[Date_Time].c_str());
  Reader_List(window, text::Application, f[Application].c_str());
  Reader_List(window, text::Frames, static_cast<int>(Reader_Count(f[Frames])));
}

// The header; the number of records in use in *count.
Got Read_Header(Message_Owner window, Reader_Input& db, int* count) {
  std::array<std::string, std::size(Header_Fields)> values;
  char mark[Header_Fields[Header_Size].width + 2];
  if (!db.Read(mark, sizeof mark)) return Got::Failed;
  const std::string_view start(mark, Header_Fields[Header_Size].width);
  if (start != Header_Mark) {
    const std::string shown(start);
    Error_Fct(window, Flag_Error_Warning, text::Expecting, shown.c_str());
    return Got::Malformed;
  }
  if (mark[sizeof mark - 2] != '\r' || mark[sizeof mark - 1] != '\n') {
    Error_Fct(window, Flag_Error_Warning, text::Malformed, Header_Fields[Header_Size].name);
    return Got::Malformed;
  }
  for (std::size_t k = Free_Area; k < std::size(Header_Fields); ++k) {
    const Got got = Read_Field(window, db, Header_Fields[k], &values[k]);
    if (got != Got::Field) return got;
  }
  const Got end = Read_End(window, db, std::string_view("\f\0", 2), "FF/NULL");
  if (end != Got::Field) return end;
  *count = Reader_Count(values[In_Use]);
  return Got::Field;
}

}  // namespace

int TIFF_Read_DEFF_DB(Message_Owner window, Reader_Input& db, Kest_Image* r) {
  Error_Fct(window, Level_Trace, text::Entry);
  int count = 0;
  if (Read_Header(window, db, &count) != Got::Field) return 0;
  Reader_List(window, text::Nb_Records, count);
  int patient_records = 0;
  std::array<std::string, Nb_Record_Fields> f;
  for (int number = 1; number <= count; ++number) {
    for (std::size_t k = 0; k < Nb_Record_Fields; ++k)
      if (Read_Field(window, db, Record_Fields[k], &f[k]) != Got::Field) return 0;
    if (Read_End(window, db, "\f", "FF") != Got::Field) return 0;
    if (!Same_Patient(r->g3.patient_name, f[Patient_Info])) continue;
    ++patient_records;
    if (r->name == nullptr || Image_Name(f[File_Name]) != r->name) continue;
    if (!Walk_Application(f[Application], r)) return 0;
    r->g1.series_num = patient_records;
    List_Record(window, number, patient_records, f);
  }
  return 1;
}
