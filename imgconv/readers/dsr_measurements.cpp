// The measurement block of a DSR clip (sub-directory tag 264), listed in
// the trace and the header listing; nothing of it is stored.
//
// Graphic blocks follow one another: a small head, the sub-types with their
// points, then the values with their numbers. Every count comes from the
// file, and every step of the walk takes bytes, so the walk is bounded by
// the block's bytes: where they end, the listing stops with a warning.
#include <string>
#include <vector>

#include "imgconv/readers/dsr_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_dsr.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Block_Bytes[] = "\t\t" STYLE_BLACK " Block[" STYLE_BLUE "%-2d" STYLE_BLACK "] has " STYLE_BLUE
                               "%d" STYLE_BLACK " bytes";
constexpr char Block_Values[] = "\t\t" STYLE_BLACK " Block[" STYLE_BLUE "%-2d" STYLE_BLACK "] has " STYLE_BLUE
                                "%d" STYLE_BLACK " values";
constexpr char Block_Frame[] = "\t\t" STYLE_BLACK " Block[" STYLE_BLUE "%-2d" STYLE_BLACK "] frame " STYLE_BLUE
                               "%d";
constexpr char Block_Collection[] = "\t\t" STYLE_BLACK " Block[" STYLE_BLUE "%-2d" STYLE_BLACK "] collection " STYLE_BLUE
                                    "%s";
constexpr char Block_Sub_Types[] = "\t\t" STYLE_BLACK " Block[" STYLE_BLUE "%-2d" STYLE_BLACK "] has " STYLE_BLUE
                                   "%d" STYLE_BLACK " sub-types";
constexpr char Sub_Type_Line[] = "\t\t\t" STYLE_BLACK " Sub-type[" STYLE_BLUE "%-2d" STYLE_BLACK "] " STYLE_BLUE
                                 "%s" STYLE_BLACK " has " STYLE_BLUE "%d" STYLE_BLACK " points";
constexpr char Value_Bytes[] = "\t\t\t" STYLE_BLACK " Value[" STYLE_BLUE "%-2d" STYLE_BLACK "] has " STYLE_BLUE
                               "%d" STYLE_BLACK " bytes";
constexpr char Value_Uid[] = "\t\t\t" STYLE_BLACK " Value[" STYLE_BLUE "%-2d" STYLE_BLACK "] UID " STYLE_BLUE "%d";
constexpr char Value_Type[] = "\t\t\t" STYLE_BLACK " Value[" STYLE_BLUE "%-2d" STYLE_BLACK "] type " STYLE_BLUE "%s";
constexpr char Value_Unit[] = "\t\t\t" STYLE_BLACK " Value[" STYLE_BLUE "%-2d" STYLE_BLACK "] unit " STYLE_BLUE "%s";
constexpr char Value_Numbers[] = "\t\t\t" STYLE_BLACK " Value[" STYLE_BLUE "%-2d" STYLE_BLACK "] has " STYLE_BLUE
                                 "%d" STYLE_BLACK " numbers";
constexpr char Point_Line[] = "%s [%d] (" STYLE_BLUE "%d" STYLE_BLACK "," STYLE_BLUE "%d" STYLE_BLACK ")";
constexpr char Number_Line[] = "%s [%d] " STYLE_BLUE "%.4f" STYLE_BLACK " (%s)";
constexpr char Ends_Early[] = "    " STYLE_WARNING " DSR measurement data ends early (" STYLE_BLUE "%zu" STYLE_BLACK
                              " bytes): listing stopped in graphic block " STYLE_BLUE "%d";

// A code's name, or the code itself for one past its table.
std::string Name(const char* name, int code) {
  return name != nullptr ? std::string(name) : "Unknown (" + std::to_string(code) + ")";
}

// Lists graphic block `n` starting at `*at`; false where the bytes end.
bool List_Block(Message_Owner window, const Header_Block& b, int n, uint64_t* at) {
  uint64_t p = *at;
  if (!b.Has(p, 12)) return false;
  const uint32_t bytes = b.UInt(p);
  const uint16_t nb_value = b.UShort(p + 4);
  const int frame = b.Short(p + 6);
  const int collection = b.Short(p + 8);
  const uint16_t nb_sub_type = b.UShort(p + 10);
  p += 12;
  Error_Fct(window, Level_Trace_1, Block_Bytes, n, static_cast<int>(bytes));
  Error_Fct(window, Level_Trace_1, Block_Values, n, nb_value);
  Error_Fct(window, Level_Trace_1, Block_Frame, n, frame);
  Error_Fct(window, Level_Trace_1, Block_Collection, n,
            Name(Reader_Name_Of(dsr_names::Collection, collection), collection).c_str());
  Error_Fct(window, Level_Trace_1, Block_Sub_Types, n, nb_sub_type);
  for (int s = 0; s < nb_sub_type; ++s) {
    if (!b.Has(p, 4)) return false;
    const int code = b.Short(p);
    const uint16_t nb_point = b.UShort(p + 2);
    p += 4;
    const std::string name = Name(Reader_Name_Of(dsr_names::Sub_Type, code), code);
    Error_Fct(window, Level_Trace_1, Sub_Type_Line, s, name.c_str(), nb_point);
    if (!b.Has(p, 4ull * nb_point)) return false;
    for (int k = 0; k < nb_point; ++k, p += 4) Reader_List(window, Point_Line, name.c_str(), k, b.Short(p), b.Short(p + 2));
  }
  for (int v = 0; v < nb_value; ++v) {
    if (!b.Has(p, 12)) return false;
    const uint32_t value_bytes = b.UInt(p);
    const int uid = b.Short(p + 4);
    const int type = b.Short(p + 6);
    const uint16_t unit = b.UShort(p + 8);
    const uint16_t nb_number = b.UShort(p + 10);
    p += 12;
    const std::string type_name = Name(Reader_Name_Of(dsr_names::Value_Type, type), type);
    const std::string unit_name = Name(DSR_Unit_Name(unit), unit);
    Error_Fct(window, Level_Trace_1, Value_Bytes, v, static_cast<int>(value_bytes));
    Error_Fct(window, Level_Trace_1, Value_Uid, v, uid);
    Error_Fct(window, Level_Trace_1, Value_Type, v, type_name.c_str());
    Error_Fct(window, Level_Trace_1, Value_Unit, v, unit_name.c_str());
    Error_Fct(window, Level_Trace_1, Value_Numbers, v, nb_number);
    if (!b.Has(p, 8ull * nb_number)) return false;
    for (int k = 0; k < nb_number; ++k, p += 8) {
      const int32_t den = b.Int(p + 4);
      const double number = den != 0 ? static_cast<double>(b.Int(p)) / den : 0.0;
      Reader_List(window, Number_Line, type_name.c_str(), k, number, unit_name.c_str());
    }
  }
  *at = p;
  return true;
}

}  // namespace

int DSR_Dump_Measurements(Message_Owner window, const Kest_Image* r, std::span<const uint8_t> block) {
  (void)r;
  const Header_Block b(std::vector<uint8_t>(block.begin(), block.end()), 0);
  if (!b.Has(0, 4)) {
    Error_Fct(window, Flag_Error_Warning, Ends_Early, b.size(), 0);
    return 1;
  }
  const uint32_t nb_block = b.UInt(0);
  uint64_t at = 4;
  // Each block takes at least its 12-byte head, so a count the bytes cannot
  // hold ends at the first block past them.
  for (uint32_t n = 0; n < nb_block; ++n) {
    if (!List_Block(window, b, static_cast<int>(n), &at)) {
      Error_Fct(window, Flag_Error_Warning, Ends_Early, b.size(), static_cast<int>(n));
      break;
    }
  }
  return 1;
}
