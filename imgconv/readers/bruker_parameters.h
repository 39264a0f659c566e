// The Bruker study reader's parameter files: the JCAMP-DX lines
// "##$NAME=value" and the arrays that follow a size list "( n, m )", and
// the study being filled while they are met (the record list, one record
// per image plane of "2dseq"), shared by the keyword handlers of
// local_Bruker*.cpp.
//
// Bounds (a parameter file is a text anyone can edit): a line holds at most
// 256 characters; an array's value at most 4,096 characters and a number
// list at most 1,000 entries; a size list above 1,000,000 elements, or one
// whose elements do not follow before the next parameter line, is reported
// and the parameter ignored; the list never grows past what "2dseq" can
// hold (one byte a plane at least). Nothing lives between two reads: the
// study's state is in the caller's Bruker_Study. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/reader_input.h"

struct Bruker_Parameter {
  std::string name;   // lower case, without the leading "##$"
  std::string value;  // the text after '=', or the joined lines of an array
  long long count = 0;  // element count: 1 for a plain value, the size list's product for an array
};

// The study being read: its records and what the handlers keep between
// parameters of the same read.
struct Bruker_Study {
  Message_Owner window = nullptr;
  Kest_Image** list = nullptr;  // may move when the list grows
  long long most_records = 1;   // what "2dseq" can hold
  double slice_angle = 0.0;     // degrees, from "imnd_slice_angle_eq"
  bool failed = false;          // a memory report, or a growth refused
  // A parameter named the pixels' depth and sign ("reco_wordtype",
  // "dattype"), and one their byte order ("reco_byte_order", "pr_sta").
  bool sign_stated = false, order_stated = false;
};

// Parses the opened parameter file `input` and hands every parameter to
// `study`'s keyword handlers (subject, imnd, acqp, reco, d3proc and procs).
// The listing of each parameter is written at the dump level. A line too
// long or a failed read ends this file (reported); the study goes on. A file
// that ends before its "##END=" line is cut: reported, and the study fails.
void Bruker_Parse_File(Reader_Input& input, Bruker_Study& study);

// The number list of a value: decimal numbers split at blanks, at most
// 1,000. Bruker_At answers entry i, 0 beyond the list.
[[nodiscard]] std::vector<double> Bruker_Numbers(const std::string& value);
[[nodiscard]] inline double Bruker_At(const std::vector<double>& a, long long i) {
  return i >= 0 && static_cast<std::size_t>(i) < a.size() ? a[static_cast<std::size_t>(i)] : 0.0;
}
// "a for record i": entry i modulo the element count.
[[nodiscard]] inline double Bruker_For_Record(const std::vector<double>& a, long long count, long long i) {
  return count > 0 ? Bruker_At(a, i % count) : 0.0;
}

// The number of records of the study.
[[nodiscard]] long long Bruker_Records(const Bruker_Study& study);
// Grows the list to `n` records when it holds fewer (copies of the first);
// `shrink` also drops records past n. false when n is more than "2dseq"
// can hold (reported, naming `name`) or memory runs out; the study is then
// failed.
[[nodiscard]] bool Bruker_Resize(Bruker_Study& study, long long n, const char* name, bool shrink = false);

// The value as a text: its enclosing brackets removed.
[[nodiscard]] std::string Bruker_Text(const std::string& value);
// Fills the text field `field` gives of every record where it is still
// empty (an empty text changes nothing). false after the memory report
// naming `var`.
using Bruker_Text_Field = char** (*)(Kest_Image*);
[[nodiscard]] bool Bruker_Fill_Every(Bruker_Study& study, Bruker_Text_Field field, const std::string& text,
                                     const char* var);
// A date and a time from seconds since 1970-01-01 00:00.
void Bruker_Seconds(const std::string& value, Kestrovane_Date* date, Kestrovane_Time* time);
// The position a slice offset gives: `offset` along the record's normal (a
// normal shorter than 0.1 counts as (0, 0, 1)).
void Bruker_Offset_Position(Kest_Image* r, double offset);

// The keyword handlers, each acting on the names of its own table. false
// only after a memory report.
bool Bruker_Subject_Keyword(Bruker_Study& study, const Bruker_Parameter& p);
bool Bruker_Imnd_Keyword(Bruker_Study& study, const Bruker_Parameter& p);
bool Bruker_Acqp_Keyword(Bruker_Study& study, const Bruker_Parameter& p);
bool Bruker_Reco_Keyword(Bruker_Study& study, const Bruker_Parameter& p);
bool Bruker_Proc_Keyword(Bruker_Study& study, const Bruker_Parameter& p);
