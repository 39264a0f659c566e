// Arithmetic expressions of assignments and messages, and texts of values.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/held_integer.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/rules_eval.h"
#include "imgconv/core/rules_texts.h"
#include "imgconv/core/rules_tokens.h"
#include "imgconv/core/rules_vars.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Copies `text` into the next ring text (cut to fit).
const char* Ring_Copy(const char* text) {
  // A null input stays null, so callers can tell a missing text from an empty one. Longer texts
  // keep their first Rules_Text_Ring_Size - 1 characters, because snprintf counts the terminator
  // in the size.
  if (text == nullptr) return nullptr;
  char* ring = Rules_Ring_Text();
  if (ring == nullptr) return nullptr;
  std::snprintf(ring, Rules_Text_Ring_Size, "%s", text);
  return ring;
}

// The format attribute makes the compiler check the arguments against the format string, as it
// does for printf.
const char* Ring_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* Ring_Format(const char* format, ...) {
  char* ring = Rules_Ring_Text();
  if (ring == nullptr) return nullptr;
  va_list args;
  va_start(args, format);
  std::vsnprintf(ring, Rules_Text_Ring_Size, format, args);
  va_end(args);
  return ring;
}

// The kind decides how the untyped address is read, so a kind that does not match the stored type
// would read the wrong bytes. Kinds without a case, such as RV_NAME, give a warning and 0.
double Value_To_Double(Message_Owner window, int line, int kind, const void* value) {
  switch (kind) {
    case RV_STRING: {
      // For a string the value is the address of the char pointer, not the text itself. atof takes
      // the leading number, so "12 mm" counts as 12 and a text without a number as 0.
      const char* text = *static_cast<char* const*>(value);
      return text ? std::atof(text) : 0.0;
    }
    case RV_CHAR: return *static_cast<const int8_t*>(value);
    case RV_UCHAR: return *static_cast<const uint8_t*>(value);
    case RV_SHORT: return *static_cast<const int16_t*>(value);
    case RV_USHORT:
    case RV_FORMAT:
    case RV_IMAGE_TYPE:
    case RV_MODALITY: return Rules_Id_Get(kind, value);
    case RV_RESULT:
    case RV_INT: return *static_cast<const int32_t*>(value);
    case RV_UINT:
    case RV_HEX: return *static_cast<const uint32_t*>(value);
    case RV_FLOAT: return *static_cast<const float*>(value);
    case RV_DATE: {
      // Post-processing works on a local copy, so using a date in arithmetic leaves the date of
      // the record as it was.
      Kestrovane_Date copy = *static_cast<const Kestrovane_Date*>(value);
      (void)Kest_Date_Postproc(&copy, 0);
      return Get_Kest_Date(&copy);
    }
    case RV_TIME: {
      Kestrovane_Time copy = *static_cast<const Kestrovane_Time*>(value);
      (void)Kest_Time_Postproc(&copy);
      return Get_Kest_Time(&copy);
    }
    // An element has no number of its own here: its data is first written out as text and then
    // converted like a string.
    case RV_TAG: {
      char text[Rules_Text_Ring_Size];
      const char* t = DICOM_Attribute_Stool_Data(static_cast<const DICOM_List*>(value), text, sizeof text);
      return t ? std::atof(t) : 0.0;
    }
    default:
      Error_Fct(window, Flag_Error_Warning, RULES_WARNING "%s, line:" STYLE_BLUE "%d", "Argument mismatch", line);
      return 0.0;
  }
}

// Evaluates one operand, either a parenthesised group or a variable. The kind is only ever raised:
// if *kind is already above the kind found here it stays, so after a whole expression it holds the
// highest kind met.
double Operand_Value(Message_Owner window, int line, const char* token, Kest_Image* image,
                     int* kind) {
  std::string inside;
  if (Rules_Group_Inside(token, &inside)) {
    char** argv = nullptr;
    const int argc = Rules_Split_Args(inside.c_str(), &argv);
    if (argc < 0) return 0.0;
    // The group starts from its own kind 0 and is merged below, by the same highest-wins rule as a
    // plain variable.
    int sub_kind = 0;
    const double v = Rules_Expr_Eval(window, line, argc, argv, image, &sub_kind);
    Rules_Free_Args(argc, argv);
    if (sub_kind > *kind) *kind = sub_kind;
    return v;
  }
  int found = 0;
  void* value = Rules_Locate_Variable(window, token, image, &found);
  if (value == nullptr) {
    Rules_Syntax_Error(window, line);
    return 0.0;
  }
  if (found > *kind) *kind = found;
  return Value_To_Double(window, line, found, value);
}

}  // namespace

// Works from the right and without operator precedence: the first operand is combined with the
// value of everything after the operator. So 10 - 2 - 3 is 10 - (2 - 3) = 11, and 2 * 3 + 4 is 2 *
// 7 = 14; parentheses give another grouping. Errors are reported and answer 0, which a caller
// cannot tell from a true 0.
double Rules_Expr_Eval(Message_Owner window, int line, int argc, char* const* argv, Kest_Image* image, int* kind) {
  int local_kind = 0;
  // Callers that do not need the kind may pass null; the local stands in so that the code below
  // can write without testing.
  if (kind == nullptr) kind = &local_kind;
  if (argc <= 0 || argv == nullptr) {
    Rules_Syntax_Error(window, line);
    return 0.0;
  }
  double v = 0.0;
  int i = 0;
  // A leading sign is a token of its own and applies to the first operand alone: the tokens -, 2,
  // +, 3 give -2 + 3 = 1. The operator is then expected at index 2 instead of 1.
  if (argv[0][0] == '-' || argv[0][0] == '+') {
    if (argc < 2) {
      Rules_Syntax_Error(window, line);
      return 0.0;
    }
    v = Operand_Value(window, line, argv[1], image, kind);
    if (argv[0][0] == '-') v = -v;
    i = 2;
  } else {
    v = Operand_Value(window, line, argv[0], image, kind);
    i = 1;
  }
  if (i == argc) return v;
  // An operator was found with nothing to its right.
  if (i + 1 == argc) {
    Rules_Syntax_Error(window, line);
    return 0.0;
  }
  // The right side is evaluated before the operator is looked at, so its own warnings come out
  // even when the operator proves unknown.
  const double r = Rules_Expr_Eval(window, line, argc - i - 1, argv + i + 1, image, kind);
  switch (argv[i][0]) {
    case '+': return v + r;
    case '-': return v - r;
    case '*': return v * r;
    case '/':
      // Division by zero leaves the switch and ends in the syntax error below, like an unknown
      // operator.
      if (r == 0.0) break;
      return v / r;
    case '%':
    case '@': {
      // The remainder is taken on 32-bit integers, so both sides are converted from double first;
      // '@' is a second spelling of '%'.
      const int32_t a = Held_Integer<int32_t>(v, 0);
      const int32_t b = Held_Integer<int32_t>(r, 0);
      if (b == 0) break;     // a remainder by 0 would stop the program
      if (b == -1) return 0;  // INT32_MIN % -1 overflows
      return a % b;
    }
    default: break;
  }
  Rules_Syntax_Error(window, line);
  return 0.0;
}

// Numbers, names, dates, times and elements are written to a ring text, while a string is answered
// as the stored pointer itself, which the caller must not free. A kind without a case answers
// null.
const char* Rules_Value_Text(int kind, const void* value, int dicom_form) {
  if (value == nullptr) return nullptr;
  switch (kind) {
    case RV_STRING: return *static_cast<char* const*>(value);
    case RV_CHAR: return Ring_Format("%d", *static_cast<const int8_t*>(value));
    case RV_SHORT: return Ring_Format("%d", *static_cast<const int16_t*>(value));
    case RV_INT: return Ring_Format("%d", *static_cast<const int32_t*>(value));
    case RV_UCHAR: return Ring_Format("%u", *static_cast<const uint8_t*>(value));
    case RV_USHORT: return Ring_Format("%u", *static_cast<const uint16_t*>(value));
    case RV_UINT: return Ring_Format("%u", *static_cast<const uint32_t*>(value));
    // Four decimals are kept: 0.5 becomes "0.5000" and 0.00001 becomes "0.0000".
    case RV_FLOAT: return Ring_Format("%.4f", static_cast<double>(*static_cast<const float*>(value)));
    // Padded with zeros to at least four digits, so 26 gives "0x001A"; larger values simply take
    // more digits.
    case RV_HEX: return Ring_Format("0x%04X", *static_cast<const uint32_t*>(value));
    case RV_NAME: {
      const auto* name = static_cast<const Kestrovane_Name*>(value);
      return Ring_Copy(dicom_form ? Name_2_DICOM(name) : Name_2_Str(name));
    }
    case RV_DATE: {
      const auto* date = static_cast<const Kestrovane_Date*>(value);
      // The date and time functions are shared, and the null argument leaves out the half that is
      // not wanted.
      return Ring_Copy(dicom_form ? Time_2_DICOM(date, nullptr) : Time_2_Str(date, nullptr));
    }
    case RV_TIME: {
      const auto* time = static_cast<const Kestrovane_Time*>(value);
      return Ring_Copy(dicom_form ? Time_2_DICOM(nullptr, time) : Time_2_Str(nullptr, time));
    }
    case RV_FORMAT: return Kest_Image_Get_Str_Format(*static_cast<const Image_Format_Id*>(value));
    case RV_IMAGE_TYPE: return Ring_Copy(Kest_Image_Get_Str_Image_Type(*static_cast<const uint16_t*>(value)));
    case RV_MODALITY: return Kest_Image_Get_Str_Modality(*static_cast<const uint16_t*>(value));
    case RV_TAG: {
      // The element writes straight into the ring text. On failure the text is emptied, so the
      // caller gets an empty string and not leftovers of an earlier use.
      char* ring = Rules_Ring_Text();
      if (ring == nullptr) return nullptr;
      if (DICOM_Attribute_Stool_Data(static_cast<const DICOM_List*>(value), ring, Rules_Text_Ring_Size) == nullptr)
        ring[0] = '\0';
      return Str_Strip_Spaces(ring);
    }
    default: return nullptr;
  }
}
