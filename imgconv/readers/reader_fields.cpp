// Header texts, names and the header listing of the vendor readers.
#include "imgconv/readers/reader_fields.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

// The cut at the NUL comes first, so blanks in front of it count as trailing: " AB " followed by a
// NUL and leftovers gives "AB". Text of blanks alone gives an empty string, as b stops at e.
std::string Reader_Trimmed(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return std::string(text.substr(b, e - b));
}

std::string Reader_Fixed_Text(const void* area, std::size_t width) {
  if (area == nullptr) return {};
  const char* text = static_cast<const char*>(area);
  std::size_t n = 0;
  while (n < width && text[n] != '\0') ++n;
  return Reader_Trimmed({text, n});
}

// Always answers null, so a list reader can release its list and fail in a single return
// statement.
Kest_Image** Reader_Fail_List(Message_Owner window, Kest_Image** list) {
  Kest_Image_Header_Free_List(window, list);
  return nullptr;
}

void Reader_Begin(Message_Owner window, Kest_Image* r, const char* entry, const char* modality, int order) {
  Error_Fct(window, Level_Trace_2, "in %s()", entry);
  r->res_z = 1;
  r->res_t = 1;
  r->g2.pix_swap = static_cast<uint8_t>(order);
  if (modality != nullptr) r->modality = Kest_Image_From_Modality_Str(modality);
}

// `size` must be at least 1, because the high bit is size - 1: 12 stored bits give 11, but 0 would
// wrap to 255 in the 8-bit field.
void Reader_Grey_Pixels(Kest_Image* r, int store, int size, bool sign) {
  r->g2.pix_samples = 1;
  r->g2.pix_store = static_cast<uint16_t>(store);
  r->g2.pix_size = static_cast<uint16_t>(size);
  r->g2.pix_high_bit = static_cast<uint8_t>(size - 1);
  r->g2.pix_signed = sign ? 1 : 0;
}

void Reader_Order_Stated(Kest_Image* r) { r->flags |= Image_Flag_Order_Trusted | Image_Flag_Order_Stated; }

void Reader_Grey_8_Ultrasound(Kest_Image* r) {
  Reader_Grey_Pixels(r, 8, 8, false);
  r->modality = Kest_Image_From_Modality_Str("US");
  r->g1.orient_h = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
  r->g1.orient_v = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
}

void Reader_Bottom_Up_Axial(Kest_Image* r) {
  r->image_type = Image_Type_Axial;
  r->flags |= SLICE_ORG_BOT;
  r->g1.orient_h = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
  r->g1.orient_v = Vector_4(0.0f, -1.0f, 0.0f, 0.0f);
}

// Clamping comes before the cast, which would otherwise wrap: 65536 would turn into 0, while here
// it gives 65535.
uint16_t Reader_Count(long long value) {
  return value < 0 ? 0 : value > 65535 ? 65535 : static_cast<uint16_t>(value);
}

uint16_t Reader_Count_Real(double value) { return Held_Integer<uint16_t>(value, 0); }

// strtoll stops at the first character that is not a digit, so "12abc" gives 12 and text without a
// number gives 0. A number too long for long long saturates there and is then clamped to 65535 or
// 0.
uint16_t Reader_Count(const std::string& text) { return Reader_Count(std::strtoll(text.c_str(), nullptr, 10)); }

bool Reader_Same_No_Case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values other than EOF, so bytes above 127 go through
  // unsigned char first.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// True also covers the cases where nothing was written, a field already filled or a text of blanks
// only; a caller that needs to know must look at *field.
bool Reader_Fill_Text(char** field, std::string_view text, const char* var) {
  if (*field != nullptr && (*field)[0] != '\0') return true;
  const std::string value = Reader_Trimmed(text);
  if (value.empty()) return true;
  char* copy = strdup(value.c_str());
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP(var);
    return false;
  }
  // The field can still own an allocated empty string here, which passed the first test; it is
  // freed only once the copy exists.
  std::free(*field);
  *field = copy;
  return true;
}

// `text` must not point into *field, since the old text is freed before `text` is read. When
// `text` trims to nothing, the field ends up NULL.
bool Reader_Replace_Text(char** field, std::string_view text, const char* var) {
  std::free(*field);
  *field = nullptr;
  return Reader_Fill_Text(field, text, var);
}

// As in Reader_Replace_Text, `text` must not point into the old field. Blanks count as content
// here, so a text of blanks only is stored rather than dropped.
bool Reader_Set_Text(char** field, std::string_view text, const char* var) {
  std::free(*field);
  *field = nullptr;
  // Without a NUL, find gives npos and substr takes the whole text.
  const std::string value(text.substr(0, text.find('\0')));
  if (value.empty()) return true;
  *field = strdup(value.c_str());
  if (*field == nullptr) {
    MEMORY_ERROR_STRDUP(var);
    return false;
  }
  return true;
}

int Reader_Name_Area(Kestrovane_Name* name, const void* area, std::size_t width) {
  char format[32];
  // Builds the format at run time: a width of 16 gives "%16.16s", whose precision keeps the read
  // within the area when it has no terminator.
  std::snprintf(format, sizeof format, "%%%zu.%zus", width, width);
  return Make_Kest_Name_From_Buf(name, format, area, Name_Mode_Auto);
}

bool Reader_Listing_On() { return Stool_Level_Here() != 0; }

void Reader_List_V(Message_Owner window, const char* prefix, const char* format, va_list args) {
  if (!Reader_Listing_On()) return;
  char text[Error_Text_Max];
  std::vsnprintf(text, sizeof text, format, args);
  // The finished text goes through "%s", so a percent sign that came from a header is not taken as
  // a format again. Text longer than the buffer has already been cut by vsnprintf.
  Error_Fct(window, Stool_Level_Here(), "%s%s", prefix, text);
}

void Reader_List(Message_Owner window, const char* format, ...) {
  if (!Reader_Listing_On()) return;
  va_list args;
  va_start(args, format);
  Reader_List_V(window, "", format, args);
  va_end(args);
}

void Reader_List_Title(Message_Owner window, const char* title) {
  if (!Reader_Listing_On()) return;
  Error_Fct(window, Stool_Level_Here(), STYLE_BLACK STYLE_BOLD "%s", title);
}

void Reader_List_Field(Message_Owner window, int width, const char* label, const char* format, ...) {
  if (!Reader_Listing_On()) return;
  char prefix[128];
  // The style codes stand outside the padded part, so `width` counts label characters only:
  // "Matrix" at width 10 gets four blanks, then the two fixed ones. A longer label is not cut to
  // `width`, only by the prefix buffer.
  std::snprintf(prefix, sizeof prefix, STYLE_BLACK "%-*s" STYLE_BLACK "  " STYLE_BLUE, width, label);
  va_list args;
  va_start(args, format);
  Reader_List_V(window, prefix, format, args);
  va_end(args);
}
