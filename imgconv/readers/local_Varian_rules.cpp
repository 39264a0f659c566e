// The Varian rules map: "Varian_rules.txt" names header keys whose values go
// into the conversion rules' INT_n, FLOAT_n and STRING_n registers, so that
// the site's rules can use keys this reader does not know.
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "imgconv/core/rules_vars.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/varian.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"

namespace {

// Loads the rules map and applies it to header values. Varian_Read_Rules cuts the file into lines,
// and Rules_Line turns each into a key kept by register type and slot in a Varian_Rules.
// Afterwards the header readers call Varian_Rules_Apply with each name and value, and a matching
// key sends the value to the register of that slot. The map is only read at that stage, while the
// registers are shared and written under Register_Lock.
constexpr char Varian_rules_Module[] = "local_Varian";
// The longest rules line taken; the rest of a longer line is dropped.
constexpr std::size_t Rules_Line_Most = 254;

constexpr char Reading_File[] = "Reading file " STYLE_BLUE "%s";
constexpr char Slot_Set[] = "    ==> line[%d]  %s%d = %s";
constexpr char No_Info[] = STYLE_WARNING " line[%d]: Error getting info from line \"%s\"";
constexpr char Bad_Variable[] = STYLE_WARNING " line[%d]: invalid variable in line \"%s\"";
constexpr const char* Prefix[3] = {"INT_", "FLOAT_", "STRING_"};

// The registers are the rules engine's, shared by every thread: two header
// reads that store into them at once take turns.
std::mutex Register_Lock;

// "INT_3 : te" and "INT_3\t=te" both become "INT_3 = te".
std::string Separated(std::string line) {
  // Only the first separator is rewritten; the blanks added around it make "INT_3:te" split into
  // the three words "INT_3", "=" and "te".
  const std::size_t at = line.find_first_of(":=");
  if (at == std::string::npos) return line;
  line[at] = '=';
  std::string before = line.substr(0, at), after = line.substr(at + 1);
  if (!before.empty() && before.back() == '\t') before.back() = ' ';
  if (!after.empty() && after.front() == '\t') after.front() = ' ';
  if (before.empty() || before.back() != ' ') before += ' ';
  if (after.empty() || after.front() != ' ') after.insert(after.begin(), ' ');
  return before + "=" + after;
}

void Rules_Line(Message_Owner window, int number, std::string line, Varian_Rules* rules) {
  Error_Fct(window, Level_Trace_4, "%s", line.c_str());
  // Cuts at a comment mark or a carriage return, so lines ending in CR LF read like the others.
  line = Reader_Trimmed(line.substr(0, line.find_first_of("#;\r")));
  if (line.empty()) return;
  const std::vector<std::string> words = Varian_Words(Separated(line));
  // The key is the third word, so a line with fewer has nothing to store; it is reported and the
  // remaining lines are still read.
  if (words.size() < 3) {
    Error_Fct(window, Flag_Error_Warning, No_Info, number, line.c_str());
    return;
  }
  std::string kind = words[0].substr(0, 3);
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Three letters in either case choose the table: "Float_2" and "FLO2" both mean FLOAT_2.
  const int table = kind == "int" ? Varian_Int : kind == "flo" ? Varian_Float : kind == "str" ? Varian_String : -1;
  if (table < 0) {
    Error_Fct(window, Flag_Error_Warning, Bad_Variable, number, line.c_str());
    return;
  }
  const char last = words[0].back();
  // The last character gives the slot, 0 to 9; a variable that does not end in a digit goes to
  // slot 0.
  const int slot = std::isdigit(static_cast<unsigned char>(last)) ? last - '0' : 0;
  // A later line for the same type and slot replaces the earlier key.
  rules->key[table][slot] = Varian_Without_Quotes(words[2]);
  Error_Fct(window, Flag_Error_Report, Slot_Set, number, Prefix[table], slot, rules->key[table][slot].c_str());
}

}  // namespace

// Answers 0 when the file is absent or cannot be read, else 1, even if some lines were rejected
// with a warning.
int Varian_Read_Rules(Message_Owner window, const std::string& path, Varian_Rules* rules) {
  if (!Is_File(path.c_str())) return 0;
  Reader_Input input(window, Varian_rules_Module);
  std::vector<uint8_t> bytes;
  // The order counts: the size is asked for only after the file has opened.
  if (!input.Open_File(path) || !input.Read_Bytes(input.size(), &bytes, "Local_Var_Str[i]")) return 0;
  Error_Fct(window, Flag_Error_Report, Reading_File, path.c_str());
  const std::string text(bytes.begin(), bytes.end());
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // Blank and comment lines are numbered too, so the numbers in messages match the file.
    Rules_Line(window, ++number, text.substr(start, std::min(end - start, Rules_Line_Most)), rules);
    start = end + 1;
  }
  return 1;
}

int Varian_Rules_Apply(Message_Owner window, const Varian_Rules& rules, const std::string& name,
                       const std::string& value, Varian_Rule_Listing listing) {
  // Unused slots hold empty keys, which an empty name would match; an empty value leaves the
  // registers untouched.
  if (value.empty() || name.empty()) return 1;
  const bool header = listing == Varian_Rule_Listing::Header;
  std::lock_guard<std::mutex> hold(Register_Lock);
  // The search does not stop at a match: one key may feed several slots and types, and a repeated
  // header name overwrites the earlier value.
  for (int slot = 0; slot < Rules_Register_Count; ++slot) {
    if (rules.key[Varian_Int][slot] == name) {
      Rules_Int_Register[slot] = std::atoi(value.c_str());
      Reader_List(window, "!    %s = INT_%d", name.c_str(), slot);
    }
    if (rules.key[Varian_Float][slot] == name) {
      Rules_Float_Register[slot] = std::strtof(value.c_str(), nullptr);
      if (header)
        Reader_List(window, "!    %s = FLOAT_%d = %f", name.c_str(), slot,
                    static_cast<double>(Rules_Float_Register[slot]));
      else
        Reader_List(window, "!    %s = FLOAT_%d", name.c_str(), slot);
    }
    if (rules.key[Varian_String][slot] == name) {
      // A failed text store is the only way to answer 0; registers set earlier in the loop keep
      // their new values.
      if (!Rules_Text_Store(&Rules_String_Register[slot], value.c_str())) return 0;
      Reader_List(window, "!    %s = STRING_%d", name.c_str(), slot);
    }
  }
  return 1;
}
