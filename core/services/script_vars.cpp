// Module variables as scripts see them: writing them through the host's
// lookup, the text cache of their values, the table search and its cleanup.
#include "core/services/script_vars.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/script_internal.h"
#include "core/services/services_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

// Keeps the texts of module variables in step with the modules' storage and finds entries of the
// shared table by name. Variable_System_Assign gets the storage address from the host, writes the
// given texts through Store_Element, has Variable_System_Evaluate refresh the cached texts and
// runs the variable's callback last. Variable_System_Evaluate drops the old texts and formats new
// ones, from that same storage or, for a read-only variable, from what Module_Variable_Read
// delivers. The table must stay sorted by name, since Variable_Search halves its range at each
// step.
Script_Vars* Variable_Pt = nullptr;
int Variable_Nb = 0;

namespace {

// The four low bits of a flag word, which Kind strips so that they cannot keep a value from
// matching the cases of the switches below.
constexpr Var_Type Low_Bits = 0xF;

// The kind of a value, without the array bit and the low bits.
Var_Type Kind(Var_Type flags) { return static_cast<Var_Type>(flags & ~(Var_Array | Low_Bits)); }

// Bytes of one element of a kind; 0 for kinds that are neither read nor written.
std::size_t Element_Size(Var_Type kind) {
  // The size is also the stride: element 3 of a Var_Double array starts at byte 24. Callers take 0
  // as the sign to leave the storage alone.
  switch (kind) {
    case Var_Char:
    case Var_Char | Var_Unsigned:
      return 1;
    case Var_Short:
    case Var_Short | Var_Unsigned:
      return 2;
    case Var_Int:
    case Var_Int | Var_Unsigned:
    case Var_Float:
    case Var_Vector:  // one of the three floats
    case Var_Colour:
      return 4;
    case Var_Double:
    case Var_Long | Var_Unsigned:
      return 8;
    case Var_String:
      return sizeof(char*);
    case Var_Pointer:
      return sizeof(void*);
    default:
      return 0;
  }
}

void Free_Values(Script_Vars* var) {
  if (var->value != nullptr)
    for (int i = 0; i < var->count; ++i) std::free(var->value[i]);
  std::free(var->value);
  var->value = nullptr;
}

// The text of element i; NULL for an empty text or a kind left empty.
char* Format_Element(Var_Type kind, const unsigned char* element) {
  // Long enough for the widest number made here: the largest float under %.4f takes 45 characters,
  // with 39 digits before the point, 4 after it, the point and a sign. Strings do not pass through
  // this buffer.
  char text[64];
  switch (kind) {
    case Var_Char: std::snprintf(text, sizeof text, "%d", *reinterpret_cast<const int8_t*>(element)); break;
    case Var_Short: std::snprintf(text, sizeof text, "%d", *reinterpret_cast<const int16_t*>(element)); break;
    case Var_Int: std::snprintf(text, sizeof text, "%d", *reinterpret_cast<const int32_t*>(element)); break;
    case Var_Char | Var_Unsigned: std::snprintf(text, sizeof text, "%u", *element); break;
    case Var_Short | Var_Unsigned:
      std::snprintf(text, sizeof text, "%u", *reinterpret_cast<const uint16_t*>(element));
      break;
    case Var_Int | Var_Unsigned:
      std::snprintf(text, sizeof text, "%u", *reinterpret_cast<const uint32_t*>(element));
      break;
    case Var_Long | Var_Unsigned:
      std::snprintf(text, sizeof text, "%lld", *reinterpret_cast<const long long*>(element));
      break;
    case Var_Float:
    case Var_Vector:
      // Fixed to four decimals, so 1.5 becomes "1.5000"; a double below gets four significant
      // digits instead, so 1234.56 becomes "1235".
      std::snprintf(text, sizeof text, "%.4f", static_cast<double>(*reinterpret_cast<const float*>(element)));
      break;
    case Var_Double: std::snprintf(text, sizeof text, "%.4g", *reinterpret_cast<const double*>(element)); break;
    // Eight hexadecimal digits with leading zeros: 255 becomes "000000FF".
    case Var_Colour: std::snprintf(text, sizeof text, "%08X", *reinterpret_cast<const uint32_t*>(element)); break;
    case Var_String: {
      const char* s = *reinterpret_cast<char* const*>(element);
      return s != nullptr && *s != '\0' ? Script_Copy(s, "var->value[k]") : nullptr;
    }
    case Var_Pointer:
      // Pointers are 64 bits here: all of them are shown.
      std::snprintf(text, sizeof text, "%08llX",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(*reinterpret_cast<void* const*>(element))));
      break;
    default:
      return nullptr;
  }
  // A heap copy, owned by the value array and released by Free_Values.
  return Script_Copy(text, "var->value[k]");
}

// The text of a read-only scalar, whose value itself sits in `value`.
char* Format_Value(Var_Type kind, void* value) {
  // The pointer's bits are the number itself, so it must not be followed; only for Var_String is
  // it a real address.
  const intptr_t v = reinterpret_cast<intptr_t>(value);
  char text[64];
  switch (kind) {
    case Var_Char:
    case Var_Short:
    case Var_Int: std::snprintf(text, sizeof text, "%d", static_cast<int>(v)); break;
    case Var_Char | Var_Unsigned:
    case Var_Short | Var_Unsigned:
    case Var_Int | Var_Unsigned: std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(v)); break;
    case Var_Colour: std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v)); break;
    case Var_String: {
      const char* s = static_cast<const char*>(value);
      return s != nullptr && *s != '\0' ? Script_Copy(s, "var->value[k]") : nullptr;
    }
    case Var_Pointer:
      std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(static_cast<uintptr_t>(v)));
      break;
    // Floating kinds and the 64-bit integer kind do not get this far: Variable_System_Evaluate
    // returns before calling.
    default:
      return nullptr;
  }
  return Script_Copy(text, "var->value[k]");
}

// Stores one value text into an element of a kind; kinds not listed are not written.
void Store_Element(Var_Type kind, unsigned char* element, const char* text) {
  // A missing text counts as empty, which stores 0 in a number and null in a string.
  const char* t = text != nullptr ? text : "";
  switch (kind) {
    case Var_Char:
    case Var_Char | Var_Unsigned: {
      // One path serves both signs, because the cast keeps the low 8 bits: "-1" stores 255, which
      // reads back as -1 when signed, and "300" stores 44.
      const auto v = static_cast<uint8_t>(std::strtoll(t, nullptr, 10));
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case Var_Short:
    case Var_Short | Var_Unsigned: {
      const auto v = static_cast<uint16_t>(std::strtoll(t, nullptr, 10));
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case Var_Int:
    case Var_Int | Var_Unsigned:
    case Var_Colour: {
      const auto v = static_cast<uint32_t>(std::strtoll(t, nullptr, 10));
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case Var_Float:
    case Var_Vector: {
      const auto v = static_cast<float>(std::strtod(t, nullptr));
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case Var_Double: {
      const double v = std::strtod(t, nullptr);
      std::memcpy(element, &v, sizeof v);
      break;
    }
    case Var_String: {
      char** slot = reinterpret_cast<char**>(element);
      // Stays null for an empty text, and the slot is then cleared.
      char* copy = nullptr;
      if (text != nullptr && *text != '\0') {
        // Copied before the old string is freed, so a text that is the slot's own string can still
        // be read.
        copy = Script_Copy(text, "((char **) var->ptr)[j]");
        if (copy == nullptr) return;  // reported; the old string stays
      }
      std::free(*slot);
      *slot = copy;
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Bounds beyond the table are clamped, so 0 and Variable_Nb cover all of it. Among "$A", "$B",
// "$C" a search for "$C" tries index 1, moves first to 2 and finds it there.
int Variable_Search(const char* name, int first, int last) {
  if (name == nullptr || Variable_Pt == nullptr) return -1;
  if (first < 0) first = 0;
  if (last > Variable_Nb - 1) last = Variable_Nb - 1;
  while (first <= last) {
    // Written this way, the midpoint cannot overflow as first + last could.
    const int middle = first + (last - first) / 2;
    const char* here = Variable_Pt[middle].name != nullptr ? Variable_Pt[middle].name : "";
    const int order = std::strcmp(name, here);
    if (order == 0) return middle;
    if (order < 0) {
      last = middle - 1;
    } else {
      first = middle + 1;
    }
  }
  return -1;
}

int Variable_System_Evaluate(Script_Vars* var) {
  if (var == nullptr || var->name == nullptr) return 0;
  // Old texts go first, so after a failure the entry holds none rather than stale ones.
  Free_Values(var);
  int count = var->count;
  Var_Type flags = var->flags;
  const unsigned char* base = nullptr;
  bool read_only_scalar = false;
  if ((var->flags & Var_Read_Only) != 0) {
    void* value = nullptr;
    if (!Module_Variable_Read(var->name, &count, &flags, nullptr, &value)) return 0;
    var->ptr = value;
    // For an array the delivered value is the address of its data; for a scalar it is the value
    // itself.
    if ((flags & Var_Array) != 0) {
      base = static_cast<const unsigned char*>(value);
    } else {
      read_only_scalar = true;
    }
  } else {
    void* address = Fct_Variable_Get(var->name, &count, &flags, nullptr, 0);
    if (address == nullptr) return 0;
    // The storage of an array variable holds a pointer to the data, hence one more dereference
    // than for a plain variable.
    base = (flags & Var_Array) != 0 ? *static_cast<unsigned char**>(address) : static_cast<unsigned char*>(address);
  }
  var->count = count < 0 ? 0 : count;
  var->flags = static_cast<Var_Type>(flags | Var_System);
  const int index = var->index;
  // -1 asks for the whole variable. With no elements even index 0 is refused.
  if (index < -1 || index >= var->count) {
    Error_Fct(hwnd, Level_Thread, services_texts::Index_Out_Of_Range_For_Variable, var->name, index, var->count - 1);
    return -1;
  }
  const Var_Type kind = Kind(var->flags);
  if (read_only_scalar && (kind == Var_Float || kind == Var_Double || kind == Var_Vector || kind == (Var_Long | Var_Unsigned)))
    return 0;
  if (var->count > 0) {
    // Zeroed, so slots that are not formatted below read as empty values.
    var->value = static_cast<char**>(std::calloc(static_cast<std::size_t>(var->count), sizeof(char*)));
    if (var->value == nullptr) {
      MEMORY_ERROR_CALLOC("var->value", var->count, sizeof(char*));
      return 0;
    }
  }
  const std::size_t size = Element_Size(kind);
  // Index 2 of 5 fills value[2] alone and answers 1; index -1 fills 0 to 4 and answers 5. The
  // array has the full length in both cases.
  const int first = index >= 0 ? index : 0;
  const int last = index >= 0 ? index : var->count - 1;
  for (int i = first; i <= last; ++i) {
    if (read_only_scalar) {
      if (i == 0) var->value[i] = Format_Value(kind, var->ptr);
    } else if (base != nullptr && size > 0) {
      var->value[i] = Format_Element(kind, base + static_cast<std::size_t>(i) * size);
    }
  }
  return index >= 0 ? 1 : var->count;
}

Script_Vars* Variable_System_Assign(Script_Vars* var, int count, char** values) {
  if (var == nullptr || var->name == nullptr) return nullptr;
  int var_count = 0;
  Var_Type flags = 0;
  Var_Callback callback = nullptr;
  void* address = Fct_Variable_Get(var->name, &var_count, &flags, &callback, 0);
  if (address == nullptr) return nullptr;
  unsigned char* base =
      (flags & Var_Array) != 0 ? *static_cast<unsigned char**>(address) : static_cast<unsigned char*>(address);
  var->count = var_count < 0 ? 0 : var_count;
  var->flags = static_cast<Var_Type>(flags | Var_System);
  int first = 0;
  if (count > 0) {
    // A whole write must supply exactly as many values as the variable has; nothing is stored
    // otherwise.
    if (count != var->count) {
      Error_Fct(hwnd, Level_Thread,
                services_texts::Number_Of_Arguments_Mismatch_For_Variable,
                var->name, var->count, count);
      return nullptr;
    }
  } else {
    // Count 0 selects element 0 and -3 selects element 3, each taking its text from values[0].
    first = -count;
    if (first >= var->count) {
      Error_Fct(hwnd, Level_Thread, services_texts::Argument_Out_Of_Range_For_Variable, var->name, var->count, first);
      return nullptr;
    }
  }
  // An array variable may have no data behind its pointer yet.
  if (base == nullptr) return nullptr;
  const Var_Type kind = Kind(flags);
  const std::size_t size = Element_Size(kind);
  if (size > 0) {
    if (count > 0) {
      for (int i = 0; i < count; ++i)
        Store_Element(kind, base + static_cast<std::size_t>(i) * size, values != nullptr ? values[i] : nullptr);
    } else {
      Store_Element(kind, base + static_cast<std::size_t>(first) * size, values != nullptr ? values[0] : nullptr);
    }
  }
  var->index = 0;
  (void)Variable_System_Evaluate(var);
  // Runs after the storage is written, so the module sees the new values; its answer is ignored.
  if (callback != nullptr) (void)callback();
  return var;
}

// Frees names and texts but not ptr or owner, which the table does not own. With the table null
// and the count 0, later searches answer -1 and a second call finds nothing to free.
int Variable_Cleanup() {
  if (Variable_Pt != nullptr) {
    for (int i = 0; i < Variable_Nb; ++i) {
      std::free(Variable_Pt[i].name);
      Free_Values(&Variable_Pt[i]);
    }
  }
  std::free(Variable_Pt);
  Variable_Pt = nullptr;
  Variable_Nb = 0;
  return 1;
}
