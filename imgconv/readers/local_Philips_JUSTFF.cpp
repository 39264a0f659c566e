// Philips CT Tomoscan "JUSTFF" files: an 8-byte magic, one byte, then items
// {big-endian tag, type code, big-endian signed length, data} up to the
// pixel item (tag 601), whose data the raw read takes as 16-bit big-endian
// words of 12 bits. A length below zero ends the walk with an error: it
// would move the walk backwards for ever.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Philips_JUSTFF_Module[] = "local_Philips_JUSTFF";
// All eight bytes are compared, so the two zeros after "JUSTFF" must be in the file too.
constexpr char Magic[8] = {'J', 'U', 'S', 'T', 'F', 'F', 0, 0};
constexpr int Pixel_Tag = 601;

// The precision in %6.6s stops the print after six bytes, so the buffer passed needs no
// terminating zero.
constexpr char Bad_Magic[] = "    " STYLE_ERROR " invalid magic word (JUSTFF!=%6.6s)";
constexpr char Bad_Header[] = "    " STYLE_ERROR " invalid file header";
constexpr char Bad_Length[] =
    "    " STYLE_ERROR " invalid item length " STYLE_BLUE "%d" STYLE_BLACK " (tag %03x)";
constexpr char Want_Byte[] = "    " STYLE_ERROR " expecting byte value but got %d bytes";
constexpr char Want_Short[] = "    " STYLE_ERROR " expecting short value but got %d bytes";
constexpr char Want_Int[] = "    " STYLE_ERROR " expecting int value but got %d bytes";
constexpr char Want_Int_Type[] = "    " STYLE_ERROR " expecting type 1, 2 or 3 but got type %d";
constexpr char Want_Float[] = "    " STYLE_BOLD STYLE_RED "ERROR: float value but got %d bytes";
constexpr char Want_Float_Type[] = "    " STYLE_BOLD STYLE_RED "ERROR: expecting type 4 but got type %d";
constexpr char Want_String_Type[] = "    " STYLE_ERROR " expecting type 5 but got type %d";
constexpr char Want_Date[] = "    " STYLE_ERROR " expecting date value but got %d bytes";
constexpr char Want_Date_Type[] = "    " STYLE_ERROR " expecting type 7 but got type %d";
constexpr char Want_Time_Type[] = "    " STYLE_ERROR " expecting type 8 but got type %d";

// The values are the type codes as stored in the file, so the order matters: T_Byte is 1, T_Block
// comes out as 6 and T_Time as 8.
enum Type : uint8_t { T_Byte = 1, T_Short, T_Int, T_Float, T_String, T_Block, T_Date, T_Time };

// A view of one item for the helpers below. It does not own its bytes: data points into the
// caller's buffer and must not be kept after the item is handled.
struct Item {
  int tag;
  // Kept as int, not as Type, because the file's byte may hold a code the enum lacks.
  int type;
  int32_t length;
  const uint8_t* data;
};

// Message and window of the value readers.
void Say(const char* format, int value) { Error_Fct(hwnd, Flag_Error_Error, format, value); }

// The first four characters of a date or time are all there.
bool Four_Set(const Item& it) { return it.data[0] && it.data[1] && it.data[2] && it.data[3]; }

// The type fixes the only length accepted: 1, 2 or 4 bytes for types 1, 2 and 3. A mismatch gives
// a message and 0, which the caller can't tell from a stored 0. For example, type 2 with length 4
// reports "expecting short value but got 4 bytes".
int JUSTFF_Get_Int(int type, int32_t length, const uint8_t* data) {
  const int want = type == T_Byte ? 1 : type == T_Short ? 2 : type == T_Int ? 4 : 0;
  if (want == 0) {
    Say(Want_Int_Type, type);
    return 0;
  }
  if (length != want) {
    Say(type == T_Byte ? Want_Byte : type == T_Short ? Want_Short : Want_Int, length);
    return 0;
  }
  // A byte is taken as unsigned, so 0xFF gives 255.
  return type == T_Byte ? data[0] : type == T_Short ? Get_Short(1, data) : Get_Int(1, data);
}

float JUSTFF_Get_Float(int type, int32_t length, const uint8_t* data) {
  if (type != T_Float) {
    Say(Want_Float_Type, type);
    return 0.0f;
  }
  if (length != 4) {
    Say(Want_Float, length);
    return 0.0f;
  }
  return Get_Float(1, data);
}

// The text ends at the first zero byte or after length bytes, whichever comes first, since an item
// need not be terminated: "ABC" padded with two zeros to length 5 gives "ABC". A wrong type gives
// a message and an empty string.
std::string JUSTFF_Get_String(int type, int32_t length, const uint8_t* data) {
  if (type != T_String) {
    Say(Want_String_Type, type);
    return {};
  }
  return std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), length));
}

// A date (type 7, "yyyymmdd") or time (type 8, "hhmmss.ff") item; false
// after the mismatch message or when its first four characters are not all
// there.
bool Date_Or_Time(const Item& it, int type, int32_t length) {
  if (it.type != type) {
    Say(type == T_Date ? Want_Date_Type : Want_Time_Type, it.type);
    return false;
  }
  // The type is tested first, so an item wrong in both ways gets one message, the one about its
  // type.
  if (it.length != length) {
    Say(Want_Date, it.length);
    return false;
  }
  return Four_Set(it);
}

// Returns nullptr and leaves the date untouched when the item fails the checks. The tag is passed
// as 0 because Date_Or_Time doesn't look at it.
Kestrovane_Date* JUSTFF_Get_Date(Kestrovane_Date* date, int type, int32_t length, const uint8_t* data) {
  if (!Date_Or_Time({0, type, length, data}, T_Date, 8)) return nullptr;
  (void)Make_Kest_Date_Len(date, reinterpret_cast<const char*>(data), 8, "yyyymmdd");
  return date;
}

// Splits the nine characters by position: "134507.25" gives hour 13, minute 45 and seconds 7.25.
// As with dates, a failed check returns nullptr and leaves the target as it was.
Kestrovane_Time* JUSTFF_Get_Time(Kestrovane_Time* time, int type, int32_t length, const uint8_t* data) {
  if (!Date_Or_Time({0, type, length, data}, T_Time, 9)) return nullptr;
  // The copy supplies the terminating zero that the item's nine bytes lack and that atoi and
  // strtod need.
  const std::string t(reinterpret_cast<const char*>(data), 9);
  (void)Make_Kest_Time(time, std::atoi(t.substr(0, 2).c_str()), std::atoi(t.substr(2, 2).c_str()),
                       std::strtod(t.substr(4).c_str(), nullptr));
  return time;
}

// Declared apart from the definition because GCC takes a trailing attribute only on a declaration.
// It lets the compiler check each call's arguments against its format.
void List(const Item& it, const char* label, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The tag is listed in hexadecimal while JUSTFF_Read_Item switches on decimal: tag 104 shows as
// (068) and tag 302 as (12e).
void List(const Item& it, const char* label, const char* format, ...) {
  // Callers decode the value before this test, so mismatch messages still appear when the listing
  // is off.
  if (!Reader_Listing_On()) return;
  char prefix[256];
  std::snprintf(prefix, sizeof prefix, "(%03x) %s" STYLE_BLUE " ", it.tag, label);
  va_list args;
  va_start(args, format);
  Reader_List_V(hwnd, prefix, format, args);
  va_end(args);
}

// These three unpack an Item for the value readers. Each call on a mismatched item shows the
// message again, so callers decode once and keep the result.
int Int_Of(const Item& it) { return JUSTFF_Get_Int(it.type, it.length, it.data); }
float Float_Of(const Item& it) { return JUSTFF_Get_Float(it.type, it.length, it.data); }
std::string Text_Of(const Item& it) { return JUSTFF_Get_String(it.type, it.length, it.data); }

// Tag 104: what the image is.
void Image_Type(Kest_Image* r, int kind) {
  if (kind == 0) {
    // Flags are added to those set by Philips_JUSTFF_Read_Header, but image_type is assigned
    // outright. The scout's orient_row is left to Pilot_Angle, which needs the scout bit set here,
    // so tag 104 has to come before tag 302; coming after it, it would wipe the plane bits. Kinds
    // other than 0, 1 and 5 change nothing.
    r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_BOT;
    r->g1.orient_col = 5;
    r->image_type = Image_Type_Scout;
  } else if (kind == 1) {
    r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
    r->image_type = Image_Type_Axial;
    r->g1.orient_row = 2;
    r->g1.orient_col = 4;
  } else if (kind == 5) {
    r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
    r->image_type = Image_Type_Derived;
  }
}

// Tag 302 of a scout: the plane and the position's axes from the angle.
void Pilot_Angle(Kest_Image* r, float a) {
  if ((r->image_type & Image_Type_Scout) == 0) return;
  Vector_4& p = r->g1.org;
  // A scout's vertical offset runs along z, so y moves there before it is cleared. Tag 208 has
  // already negated it: an offset of 10 is held as y = -10 and raises z by 10. Tags 207 and 208
  // must therefore come before the angle, or their offsets miss this step.
  p.z -= p.y;
  p.y = 0.0f;
  // The tests run upwards, so each needs only its upper bound: 90 fails the first and passes the
  // second. With x = 30, an angle of 90 gives y = 30 and x = 0, 180 gives x = -30, and 270 gives y
  // = -30 and x = 0.
  if (a < 45.0f) {
    r->image_type |= Image_Type_Coronal;
    r->g1.orient_row = 2;
  } else if (a < 135.0f) {
    r->image_type |= Image_Type_Sagittal;
    r->g1.orient_row = 4;
    // Copy x before clearing it, or the offset is lost.
    p.y = p.x;
    p.x = 0.0f;
  } else if (a < 225.0f) {
    r->image_type |= Image_Type_Coronal;
    r->g1.orient_row = 1;
    p.x = -p.x;
  } else if (a < 315.0f) {
    r->image_type |= Image_Type_Sagittal;
    r->g1.orient_row = 3;
    p.y = -p.x;
    p.x = 0.0f;
  }
}

// A text item into a field that is filled only while empty.
bool Text_Field(const Item& it, const char* label, char** field, const char* var) {
  const std::string s = Text_Of(it);
  List(it, label, "%s", s.c_str());
  // A false result becomes 0 in JUSTFF_Read_Item and ends the whole header read.
  return Reader_Fill_Text(field, s, var);
}

// A float item: listed, then its value.
float Listed_Float(const Item& it, const char* label) {
  const float v = Float_Of(it);
  List(it, label, "%f", v);
  return v;
}
int Listed_Int(const Item& it, const char* label) {
  const int v = Int_Of(it);
  List(it, label, "%d", v);
  return v;
}

// An item of a tag the reader does not use, listed by its type.
void List_Other(const Item& it) {
  // The decoder is picked by the item's own type, so its type check can't fail here, but a wrong
  // length still brings a message.
  switch (it.type) {
    case T_Byte: List(it, "byte ?:           ", "%d", Int_Of(it)); break;
    case T_Short: List(it, "short ?:          ", "%d", Int_Of(it)); break;
    case T_Int: List(it, "int ?:            ", "%d", Int_Of(it)); break;
    case T_Float: List(it, "float ?:          ", "%f", Float_Of(it)); break;
    case T_String: List(it, "string ?:         ", "%s", Text_Of(it).c_str()); break;
    // The raw characters are printed, and the precision caps them at the item's length, as the
    // data has no terminator: a 5-byte date shows five characters.
    case T_Date: List(it, "date ?:           ", "%.*s", it.length < 8 ? it.length : 8, it.data); break;
    case T_Time: List(it, "time ?:           ", "%.*s", it.length < 9 ? it.length : 9, it.data); break;
    default: Reader_List(hwnd, "(%03x) ?:   (type:%d) size:%d", it.tag, it.type, it.length); break;
  }
}

// Stores one item in the image record. The caller must pass a length above zero and that many
// bytes. Only a text field that can't be filled returns 0; a wrong type or length gives a message,
// and the walk goes on with 0 or empty text as the value. Most numeric fields are overwritten by a
// later item of the same tag, while the origin adds up.
int JUSTFF_Read_Item(Kest_Image* r, int tag, int type, int32_t length, const uint8_t* data) {
  const Item it{tag, type, length, data};
  switch (tag) {
    case 1: {
      const std::string s = Text_Of(it);
      List(it, "Patient name:      ", "%s", s.c_str());
      (void)Make_Kest_Name_From_Str(&r->g3.patient_name, s.c_str(), Name_Mode_Auto);
      return 1;
    }
    case 2: return Text_Field(it, "Patient ID:        ", &r->g3.patient_ID, "ima->g3.patient_ID") ? 1 : 0;
    case 4:
      List(it, "Patient DoB:       ", "%.*s", length < 8 ? length : 8, data);
      // A birth date already present is kept, and the item is then not checked either. The image
      // date of tag 112 has no such guard.
      if (Get_Kest_Date(&r->g3.patient_birth_date) == 0) (void)JUSTFF_Get_Date(&r->g3.patient_birth_date, type, length, data);
      return 1;
    case 5: {
      const std::string s = Text_Of(it);
      List(it, "Patient age:       ", "%s", s.c_str());
      // atoi stops at the unit letter, so "045Y" gives 45 and the last character sends it to
      // years. Any other ending, a trailing space included, stores nothing.
      const int n = std::atoi(s.c_str());
      // back() on an empty string is undefined, hence the test.
      const char unit = s.empty() ? 0 : s.back();
      if (unit == 'Y') r->g3.patient_age_years = static_cast<int16_t>(n);
      if (unit == 'M') r->g3.patient_age_months = static_cast<int16_t>(n);
      if (unit == 'D') r->g3.patient_age_days = static_cast<int16_t>(n);
      return 1;
    }
    case 7:
    case 8: {
      const std::string s = Text_Of(it);
      List(it, tag == 7 ? "ref. phys. name:   " : "Operator name:     ", "%s", s.c_str());
      Kestrovane_Name* name = tag == 7 ? &r->g3.referring_physician_name : &r->g3.operator_name;
      // Here the whole text goes in as one name part, with the others null, and only into a name
      // not yet set.
      if (!s.empty() && Name_Is_Set(name) == 0) (void)Make_Kest_Name(name, s.c_str(), nullptr, nullptr, nullptr, nullptr);
      return 1;
    }
    case 9: List(it, "study comments ?:  ", "%s", Text_Of(it).c_str()); return 1;
    case 11: return Text_Field(it, "scan protocol:     ", &r->g4.scan_protocol, "ima->g4.scan_protocol") ? 1 : 0;
    case 101: r->g1.study_num = Listed_Int(it, "study ID:          "); return 1;
    case 102: r->g1.image_num = Listed_Int(it, "image num:         "); return 1;
    case 103: r->g1.series_num = Listed_Int(it, "series num:        "); return 1;
    case 104: {
      const int kind = Int_Of(it);
      const char* shown = kind == 0 ? "%d = PILOT" : kind == 1 ? "%d = AXIAL" : kind == 5 ? "%d = DERIVED" : "%d = Unknown";
      char value[64];
      // The chosen text is formatted first and listed through "%s", so that List keeps a literal
      // format. Even the longest int with its label fits in the 64 bytes.
      std::snprintf(value, sizeof value, shown, kind);
      List(it, "image type ?:      ", "%s", value);
      Image_Type(r, kind);
      return 1;
    }
    case 105: r->res_x = Reader_Count(Listed_Int(it, "x resolution:      ")); return 1;
    case 106: r->res_y = Reader_Count(Listed_Int(it, "y resolution:      ")); return 1;
    // Tags 110, 114 and 116 share one centre, and 111, 115 and 117 one width, so the last in the
    // file wins: 40 from tag 110 followed by 300 from tag 114 leaves 300.
    case 110: r->g2.window_center = Held_Integer<int32_t>(Listed_Float(it, "window center:     "), 0); return 1;
    case 114: r->g2.window_center = Held_Integer<int32_t>(Listed_Float(it, "window center 2:   "), 0); return 1;
    case 116: r->g2.window_center = Held_Integer<int32_t>(Listed_Float(it, "window center 3:   "), 0); return 1;
    case 111: r->g2.window_width = Held_Integer<int32_t>(Listed_Float(it, "window width:      "), 0); return 1;
    case 115: r->g2.window_width = Held_Integer<int32_t>(Listed_Float(it, "window width 2:    "), 0); return 1;
    case 117: r->g2.window_width = Held_Integer<int32_t>(Listed_Float(it, "window width 3:    "), 0); return 1;
    case 112:
      List(it, "image date:        ", "%.*s", length < 8 ? length : 8, data);
      (void)JUSTFF_Get_Date(&r->g1.image_date, type, length, data);
      return 1;
    case 113:
      List(it, "image time:        ", "%.*s", length < 9 ? length : 9, data);
      (void)JUSTFF_Get_Time(&r->g1.image_time, type, length, data);
      return 1;
    case 202: r->g4.tube_current = Listed_Float(it, "tube current:      "); return 1;
    case 203: r->g4.kvp = Listed_Float(it, "tube voltage:      "); return 1;
    case 204: r->g4.scan_time = Listed_Float(it, "Exposure time:     "); return 1;
    case 205: r->g1.fov.x = Listed_Float(it, "x FOV:             "); return 1;
    case 206: r->g1.fov.y = Listed_Float(it, "y FOV:             "); return 1;
    // Offsets build on the zero origin set before the walk, y with its sign turned: 12.5 and 8
    // give x = 12.5 and y = -8.
    case 207: r->g1.org.x += Listed_Float(it, "x offset:          "); return 1;
    case 208: r->g1.org.y -= Listed_Float(it, "y offset:          "); return 1;
    case 210:
      return Text_Field(it, "convolution kernel:", &r->g4.convolution_kernel, "ima->g4.convolution_kernel") ? 1 : 0;
    // The pilot's fields of view are only listed; fov comes from tags 205 and 206.
    case 300: (void)Listed_Float(it, "pilot x FOV:       "); return 1;
    case 301: (void)Listed_Float(it, "pilot y FOV:       "); return 1;
    case 302: Pilot_Angle(r, Listed_Float(it, "pilot angle:       ")); return 1;
    // Adding, not assigning, keeps what Pilot_Angle moved into z, so this item may come before or
    // after tag 302.
    case 404: r->g1.org.z += Listed_Float(it, "z position:        "); return 1;
    case 406: r->g1.thick.z = Listed_Float(it, "slice thickness:   "); return 1;
    case 500: return Text_Field(it, "manufacturer:      ", &r->g4.manufacturer, "ima->g4.manufacturer") ? 1 : 0;
    case 501: return Text_Field(it, "model:             ", &r->g4.model, "ima->g4.model") ? 1 : 0;
    case 502: return Text_Field(it, "hospital name:     ", &r->g3.hospital_name, "ima->g3.hospital_name") ? 1 : 0;
    default: List_Other(it); return 1;
  }
}

}  // namespace

// Sets the defaults, checks the magic, then walks the items, handing the non-block ones to
// JUSTFF_Read_Item, until the pixel item gives the data's offset. The defaults must be in place
// before the walk, because items overwrite them or add to them.
int Philips_JUSTFF_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Philips_JUSTFF_Read_Header", "CT", 1);
  r->flags |= Image_Flag_Order_Trusted | SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  r->g1.flip = 0;
  Reader_Grey_Pixels(r, 16, 12, false);
  // A stored 0 thus means -1000, the Hounsfield value of air. No item handled here changes it.
  r->g2.rescale_intercept = -1000.0f;
  r->g2.compression = 0;
  r->g1.org = Vector_4(0.0f, 0.0f, 0.0f, 0.0f);
  Reader_Input input(window, Philips_JUSTFF_Module);
  if (!input.Open(r)) return 0;
  Reader_List_Title(window, "------ ------ JUSTFF header ------ ------");
  uint8_t head[9];
  if (!input.Read(head, sizeof head)) return 0;
  if (std::memcmp(head, Magic, sizeof Magic) != 0) {
    Error_Fct(window, Flag_Error_Error, Bad_Magic, reinterpret_cast<const char*>(head));
    return 0;
  }
  Reader_List(window, "start val:  (%02x)", head[8]);
  bool pixels = false;
  while (!pixels && input.Tell() < input.size()) {
    // Two bytes of tag, one of type, four of length: 02 59 06 00 08 00 00 is tag 601, type 6,
    // length 524288, which is 512 x 512 pixels of two bytes.
    uint8_t h[7];
    if (!input.Read(h, sizeof h)) return 0;
    const int tag = Get_UShort(1, h);
    const int type = h[2];
    const int32_t length = Get_Int(1, h + 3);
    if (length < 0) {
      Error_Fct(window, Flag_Error_Error, Bad_Length, length, tag);
      return 0;
    }
    // Block data is never loaded: the pixel item only has its position noted, and other blocks are
    // skipped. Tag 601 counts as pixels only with this type; with another it is treated as an
    // ordinary item.
    if (type == T_Block) {
      if (tag == Pixel_Tag) {
        // The item header has just been read, so this is the first byte of pixel data: 16 if the
        // pixel item comes first, after 9 bytes of file head and 7 of item header.
        r->pixel_offset = static_cast<uint32_t>(input.Tell());
        Reader_List(window, "image offset: %d", static_cast<int>(r->pixel_offset));
        pixels = true;
      } else if (!input.Seek(static_cast<int64_t>(input.Tell()) + length)) {
        return 0;
      }
    } else if (length > 0) {
      // The buffer lasts for this pass only. Items of length zero are passed over without being
      // listed, so the value readers have at least one byte to look at.
      std::vector<uint8_t> data;
      // The cast to unsigned relies on the test for negative lengths above; without it, -1 would
      // ask for a huge read.
      if (!input.Read_Bytes(static_cast<uint64_t>(length), &data, "data")) return 0;
      if (JUSTFF_Read_Item(r, tag, type, length, data.data()) == 0) return 0;
    }
  }
  if (!pixels) Error_Fct(window, Flag_Error_Error, Bad_Header);
  Reader_List_Title(window, "------ ------ ------ ------ ------");
  return 1;
}
