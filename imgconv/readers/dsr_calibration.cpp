// The spatial calibration of a DSR clip (sub-directory tag 266) into the
// record's ultrasound regions.
//
// The block is a count of regions, then per region a count of attributes,
// each an id, a TIFF field type, a value count and the values padded to four
// bytes. The counts come from the file: the region array is sized by what
// the block's bytes can hold before it is allocated, and the walk stops
// where the bytes end, keeping the regions it reached.
#include <cstdlib>
#include <vector>

#include "imgconv/readers/dsr_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_dsr.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Regions_Line[] = STYLE_BLUE "(266) " STYLE_BLACK "Calibration data for " STYLE_BLUE "%-1d" STYLE_BLACK
                                " regions";
constexpr char Region_Line[] = "\t\t" STYLE_BLACK " Region[" STYLE_BLUE "%-2d" STYLE_BLACK "] has " STYLE_BLUE
                               "%d" STYLE_BLACK " attributes";
constexpr char Integer_Line[] = "\t\t\t" STYLE_BLACK " attribute[" STYLE_BLUE "%2d" STYLE_BLACK "] " STYLE_BLUE
                                "%s" STYLE_BLACK " = " STYLE_BLUE "%-d" STYLE_BLACK;
constexpr char Number_Line[] = "\t\t\t" STYLE_BLACK " attribute[" STYLE_BLUE "%2d" STYLE_BLACK "] " STYLE_BLUE
                               "%s" STYLE_BLACK " = " STYLE_BLUE "%-f" STYLE_BLACK;
constexpr char Attribute_Trace[] = "attrib[%d] id=%d type=%d, nb=%d, index=%d, value=%f";
constexpr char Many_Values[] = "    " STYLE_WARNING " unexpected value in DSR region calibration! (nb data = " STYLE_BLUE
                               "%d" STYLE_BLACK ")";
constexpr char Too_Short[] = "    " STYLE_WARNING " DSR calibration data of " STYLE_BLUE "%zu" STYLE_BLACK
                             " bytes has no region count";
constexpr char Ends_Early[] = "    " STYLE_WARNING " DSR calibration data ends inside region " STYLE_BLUE
                              "%d" STYLE_BLACK " of " STYLE_BLUE "%u" STYLE_BLACK " (" STYLE_BLUE "%zu" STYLE_BLACK
                              " bytes): " STYLE_BLUE "%d" STYLE_BLACK " regions kept";

// TIFF field types of the values.
enum : uint16_t {
  Type_Byte = 1, Type_Ascii = 2, Type_Short = 3, Type_Long = 4, Type_Rational = 5,
  Type_SShort = 8, Type_SLong = 9, Type_SRational = 10, Type_Float = 11, Type_Double = 12,
};

// Bytes of one value; 0 for the types that carry none here.
uint64_t Value_Width(uint16_t type) {
  switch (type) {
    case Type_Byte: case Type_Ascii: return 1;
    case Type_Short: case Type_SShort: return 2;
    case Type_Long: case Type_SLong: case Type_Float: return 4;
    case Type_Rational: case Type_SRational: case Type_Double: return 8;
    default: return 0;
  }
}

// The first value: an integer for the integer types, a number for the
// rational and floating types; the other kind stays 0.
struct First_Value {
  int integer = 0;
  double number = 0;
};

First_Value Decode(const Header_Block& b, uint64_t at, uint16_t type) {
  First_Value v;
  auto ratio = [](double num, double den) { return den != 0 ? num / den : 0.0; };
  switch (type) {
    case Type_Short: v.integer = b.UShort(at); break;
    case Type_SShort: v.integer = b.Short(at); break;
    case Type_Long: v.integer = static_cast<int>(b.UInt(at)); break;
    case Type_SLong: v.integer = b.Int(at); break;
    case Type_Rational: v.number = ratio(b.UInt(at), b.UInt(at + 4)); break;
    case Type_SRational: v.number = ratio(b.Int(at), b.Int(at + 4)); break;
    case Type_Float: v.number = b.Float(at); break;
    case Type_Double: v.number = b.Double(at); break;
    default: break;
  }
  return v;
}

// The attributes whose region field is a number; the others take integers.
bool Number_Id(uint16_t id) { return id == 6 || id == 7 || id == 10 || id == 11; }

void Store(Kest_US_Region& g, uint16_t id, const First_Value& v) {
  const auto f = static_cast<float>(v.number);
  switch (id) {
    case 0: g.region_min_x = v.integer; break;
    case 1: g.region_min_y = v.integer; break;
    case 2: g.region_max_x = v.integer; break;
    case 3: g.region_max_y = v.integer; break;
    case 4: g.physical_units_x = static_cast<uint16_t>(v.integer); break;
    case 5: g.physical_units_y = static_cast<uint16_t>(v.integer); break;
    case 6: g.physical_delta_x = f; break;
    case 7: g.physical_delta_y = f; break;
    case 8: g.ref_pixel_x = v.integer; break;
    case 9: g.ref_pixel_y = v.integer; break;
    case 10: g.ref_value_x = f; break;
    case 11: g.ref_value_y = f; break;
    case 12: g.spatial_format = static_cast<uint16_t>(v.integer); break;
    case 13: g.data_type = static_cast<uint16_t>(v.integer); break;
    default: break;
  }
}

}  // namespace

int DSR_Read_Calibration(Message_Owner window, Kest_Image* r, std::span<const uint8_t> block) {
  const Header_Block b(std::vector<uint8_t>(block.begin(), block.end()), 0);
  if (!b.Has(0, 4)) {
    Error_Fct(window, Flag_Error_Warning, Too_Short, b.size());
    return 1;
  }
  const uint32_t stated = b.UInt(0);
  Reader_List(window, Regions_Line, static_cast<int>(stated));
  // Every region takes at least its 4-byte attribute count.
  const uint64_t room = (b.size() - 4) / 4;
  const auto nb = static_cast<int32_t>(stated < room ? stated : room);
  std::free(r->g4.us.region);
  r->g4.us.region = nullptr;
  r->g4.us.nb_region = 0;
  if (nb == 0) {
    if (stated != 0) Error_Fct(window, Flag_Error_Warning, Ends_Early, 1, stated, b.size(), 0);
    return 1;
  }
  auto* regions = static_cast<Kest_US_Region*>(std::calloc(static_cast<std::size_t>(nb), sizeof(Kest_US_Region)));
  if (regions == nullptr) {
    MEMORY_ERROR_CALLOC("ima->g4.us.region", nb, sizeof(Kest_US_Region));
    return 0;
  }
  r->g4.us.region = regions;
  r->g4.us.nb_region = nb;

  uint64_t at = 4;
  for (int32_t i = 0; i < nb || static_cast<uint32_t>(i) < stated; ++i) {
    if (i >= nb || !b.Has(at, 4)) {
      r->g4.us.nb_region = i;
      Error_Fct(window, Flag_Error_Warning, Ends_Early, i + 1, stated, b.size(), i);
      break;
    }
    const uint32_t nb_attribute = b.UInt(at);
    at += 4;
    Reader_List(window, Region_Line, i + 1, static_cast<int>(nb_attribute));
    bool cut = false;
    for (uint32_t k = 0; k < nb_attribute; ++k) {
      if (!b.Has(at, 8)) {
        cut = true;
        break;
      }
      const uint16_t id = b.UShort(at);
      const uint16_t type = b.UShort(at + 2);
      const uint32_t count = b.UInt(at + 4);
      const uint64_t size = Value_Width(type) * count;
      if (!b.Has(at + 8, size)) {
        cut = true;
        break;
      }
      if (count > 1) Error_Fct(window, Flag_Error_Warning, Many_Values, static_cast<int>(count));
      const First_Value v = count > 0 ? Decode(b, at + 8, type) : First_Value{};
      Error_Fct(window, Level_Trace_1, Attribute_Trace, static_cast<int>(k), id, type, static_cast<int>(count),
                v.integer, v.number);
      if (const char* name = Reader_Name_Of(dsr_names::Calibration_Attribute, id)) {
        Store(regions[i], id, v);
        if (Number_Id(id))
          Reader_List(window, Number_Line, static_cast<int>(k), name, v.number);
        else
          Reader_List(window, Integer_Line, static_cast<int>(k), name, v.integer);
      }
      at += 8 + (size + 3) / 4 * 4;
    }
    if (cut) {
      r->g4.us.nb_region = i + 1;
      Error_Fct(window, Flag_Error_Warning, Ends_Early, i + 1, stated, b.size(), i + 1);
      break;
    }
  }
  if (r->g4.us.nb_region == 0) {
    std::free(r->g4.us.region);
    r->g4.us.region = nullptr;
  }
  return 1;
}
