// The Varian FDF reader's pieces shared by its sources (local_Varian*.cpp):
// the site's rules map into the conversion rules' INT_, FLOAT_ and STRING_
// registers, the value cleaning and patient-position words that the FDF
// header and the parameter files share, and the parameter-file reader.
// Everything here works on what one header read hands it: any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/reader_input.h"
#include "platform/os/os_handle.h"

// The three tables of the rules map, each of ten key names (an empty name
// maps nothing). One header read owns one map, so nothing of one read's map
// reaches the next.
enum Varian_Slot_Table { Varian_Int = 0, Varian_Float = 1, Varian_String = 2 };
struct Varian_Rules {
  std::array<std::array<std::string, 10>, 3> key;
};

// Loads one rules file into *rules (a slot named again takes the later key).
// 0 when the file cannot be opened, else 1. A file that is not there is no
// error: the site has no rules.
int Varian_Read_Rules(Message_Owner window, const std::string& path, Varian_Rules* rules);

// How a matched value is listed: the FDF header shows the float it stored.
enum class Varian_Rule_Listing { Header, Parameter };
// Stores `value` into the register of every slot whose key is `name` (an
// empty value stores nothing). 0 after a memory failure.
int Varian_Rules_Apply(Message_Owner window, const Varian_Rules& rules, const std::string& name,
                       const std::string& value, Varian_Rule_Listing listing);

// Every character that is not a letter, a digit, '-' or '.' becomes a blank.
[[nodiscard]] std::string Varian_Clean_Value(std::string_view value);
// The text between enclosing double quotes, when it has both; else the text.
[[nodiscard]] std::string Varian_Without_Quotes(std::string_view text);
// The blank-separated words of a text.
[[nodiscard]] std::vector<std::string> Varian_Words(std::string_view text);
// "position1" (head or feet first) and "position2" (supine, prone, on the
// left or right side): the record's entry and posture codes from the start
// of the value.
void Varian_Position_1(Kest_Image* r, std::string_view value);
void Varian_Position_2(Kest_Image* r, std::string_view value);

// Reads the parameter file open in `input` ("studypar" or "procpar", the
// label of its listing) into the record. 1 at its end, 0 after a read error,
// an over-long line or a memory failure (reported).
int Varian_Read_Procpar(Message_Owner window, const char* label, Reader_Input& input, Kest_Image* r,
                        const Varian_Rules& rules);

// One values group of a parameter file: the count its first line states,
// then the values (double-quoted texts kept whole, quotes included) up to
// that count, over as many lines as they take. At most Varian_Value_Most
// values are kept, each cut to Varian_Value_Size characters; the rest are
// read and dropped. *end is set at the end of the file or a form feed.
// Answers the count stated (0 for an empty line), or -1 after a failure.
inline constexpr std::size_t Varian_Value_Most = 1000;
inline constexpr std::size_t Varian_Value_Size = 79;
int Varian_Read_Procpar_Values(Reader_Input& input, bool* end, std::vector<std::string>* values);
