/*
 * Turns the 12 stored bytes of a TIFF directory entry into a Tiff_Entry, fetches the data it
 * describes, and decodes or prints that data by type. Tiff_Entry_At needs the order that
 * Tiff_Byte_Order found in the file's mark; Tiff_Entry_Data then fills a byte vector, still in the
 * file's order, and the decoders take that vector with the same entry. They count values from the
 * bytes in the vector, not from the entry's count, so they stay inside what was fetched. Nothing
 * is kept between calls.
 */
#include "imgconv/readers/tiff_entries.h"

#include <cstdio>
#include <cstring>

#include "support/dicomlib/element.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"

namespace {

// Indexed by type code, like Names; the type < 13 tests below guard both tables, so the two must
// keep the same length.
constexpr uint32_t Sizes[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr const char* Names[13] = {"no-type   ", "byte      ", "ASCII     ", "short     ", "long      ",
                                   "rational  ", "s-byte    ", "undefined ", "s-short   ", "s-long    ",
                                   "s-rational", "float     ", "double    "};

constexpr char Dump_Line[] = "    [" STYLE_BLUE "%2d" STYLE_BLACK "] -> tag:" STYLE_BLUE "%5d" STYLE_BLACK
                             "=0x%04x, %3d %s, offset:%08x = " STYLE_BLUE "%s";

// Appends one formatted value.
template <typename... Args>
void Add(std::string* text, const char* format, Args... args) {
  // Room for one value: snprintf cuts a longer text, such as a double of huge magnitude, instead
  // of overrunning the buffer.
  char one[64];
  std::snprintf(one, sizeof one, format, args...);
  *text += one;
}

}  // namespace

int Tiff_Byte_Order(const uint8_t* b) {
  if (b[0] == 'I' && b[1] == 'I' && b[2] == 0x2A && b[3] == 0) return 0;
  if (b[0] == 'M' && b[1] == 'M' && b[2] == 0) return 1;
  return -1;
}

Tiff_Entry Tiff_Entry_At(const uint8_t* p, int order) {
  Tiff_Entry e;
  e.tag = Get_UShort(order, p);
  e.type = Get_UShort(order, p + 2);
  e.count = Get_UInt(order, p + 4);
  e.field = Get_UInt(order, p + 8);
  // Kept beside the number because short data is left-justified: a big-endian SHORT 5 is stored 00
  // 05 00 00, which is 327680 as field but 5 when its first two bytes are decoded.
  std::memcpy(e.bytes, p + 8, 4);
  return e;
}

uint32_t Tiff_Type_Size(uint16_t type) { return type < 13 ? Sizes[type] : 0; }

const char* Tiff_Type_Name(uint16_t type) { return type < 13 ? Names[type] : "unknown   "; }

// Widened before the product, since a 32-bit count times 8 can pass 32 bits.
uint64_t Tiff_Data_Length(const Tiff_Entry& e) { return uint64_t{e.count} * Tiff_Type_Size(e.type); }

bool Tiff_Entry_Data(Reader_Input& input, const Tiff_Entry& e, std::vector<uint8_t>* data) {
  const uint64_t n = Tiff_Data_Length(e);
  // A length of 0, from a zero count or a type above 12, also ends here: success with an empty
  // vector.
  if (n <= 4) {
    data->assign(e.bytes, e.bytes + n);
    return true;
  }
  if (e.field > input.size()) {
    Reader_Report_End_Of_File(input.window(), input.module(), __LINE__, 0, n, input.name());
    return false;
  }
  return input.Seek(e.field) && input.Read_Bytes(n, data, "data");
}

std::vector<int64_t> Tiff_Integers(const Tiff_Entry& e, const std::vector<uint8_t>& data, int order) {
  std::vector<int64_t> values;
  const uint32_t size = Tiff_Type_Size(e.type);
  const bool integer = e.type == Tiff_Byte || e.type == Tiff_Short || e.type == Tiff_Long ||
                       e.type == Tiff_SByte || e.type == Tiff_SShort || e.type == Tiff_SLong;
  // Has to come before the division below, because types above 12 have size 0.
  if (!integer) return values;
  // Whole values only; a trailing part of a value is dropped.
  const std::size_t n = data.size() / size;
  values.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* p = data.data() + i * size;
    switch (e.type) {
      case Tiff_Byte: values.push_back(p[0]); break;
      case Tiff_SByte: values.push_back(static_cast<int8_t>(p[0])); break;
      case Tiff_Short: values.push_back(Get_UShort(order, p)); break;
      case Tiff_SShort: values.push_back(Get_Short(order, p)); break;
      case Tiff_Long: values.push_back(Get_UInt(order, p)); break;
      // Only SLONG gets here, the test above having let in no other type.
      default: values.push_back(Get_Int(order, p)); break;
    }
  }
  return values;
}

std::string Tiff_Text(const Tiff_Entry& e, const std::vector<uint8_t>& data) {
  if (e.type != Tiff_Ascii) return {};
  const auto* p = reinterpret_cast<const char*>(data.data());
  // The length is bounded by the data, as the stored text may lack its NUL.
  return std::string(p, strnlen(p, data.size()));
}

std::string Tiff_Dump_Value(const Tiff_Entry& e, const std::vector<uint8_t>& data, int order) {
  std::string text;
  const uint32_t size = Tiff_Type_Size(e.type);
  const std::size_t n = size != 0 ? data.size() / size : 0;
  const uint8_t* p = data.data();
  switch (e.type) {
    case Tiff_Byte:
    case Tiff_SByte:
      for (std::size_t i = 0; i < n && i < 16; ++i)
        Add(&text, " %3d", e.type == Tiff_Byte ? int{p[i]} : int{static_cast<int8_t>(p[i])});
      break;
    case Tiff_Ascii:
      for (std::size_t i = 0; i < n && i < 256; ++i) {
        if (p[i] >= 0x20 && p[i] < 0x7F) {
          text += static_cast<char>(p[i]);
        } else {
          // Returns to blue after the mark because Dump_Line prints the value text in blue.
          text += STYLE_RED "*" STYLE_BLUE;
        }
      }
      break;
    case Tiff_Short:
    case Tiff_SShort:
      for (std::size_t i = 0; i < n && i < 16; ++i) Add(&text, " %u", unsigned{Get_UShort(order, p + 2 * i)});
      break;
    case Tiff_Long:
    case Tiff_SLong:
      for (std::size_t i = 0; i < n && i < 8; ++i) Add(&text, " %u", Get_UInt(order, p + 4 * i));
      break;
    case Tiff_Rational:
    case Tiff_SRational:
      for (std::size_t i = 0; i < n && i < 8; ++i) {
        const uint8_t* v = p + 8 * i;
        const double num = e.type == Tiff_Rational ? double(Get_UInt(order, v)) : double(Get_Int(order, v));
        const double den = e.type == Tiff_Rational ? double(Get_UInt(order, v + 4)) : double(Get_Int(order, v + 4));
        Add(&text, " %.4f", num / den);
      }
      break;
    case Tiff_Float:
      for (std::size_t i = 0; i < n && i < 8; ++i) Add(&text, " %.4f", double{Get_Float(order, p + 4 * i)});
      break;
    case Tiff_Double:
      for (std::size_t i = 0; i < n && i < 8; ++i) Add(&text, " %.4f", Get_Double(order, p + 8 * i));
      break;
    default:
      break;
  }
  return text;
}

void Tiff_Dump_Entry(Message_Owner window, int index, const Tiff_Entry& e, const std::vector<uint8_t>& data,
                     int order) {
  Error_Fct(window, Flag_Error_Report, Dump_Line, index, e.tag, e.tag, static_cast<int>(e.count),
            Tiff_Type_Name(e.type), e.field, Tiff_Dump_Value(e, data, order).c_str());
}
