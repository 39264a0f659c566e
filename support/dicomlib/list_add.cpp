// Adding attributes from program values, and setting a value from its text.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

// Turns program values or typed text into the little-endian bytes of a DICOM value and stores them
// in a list node. Adding encodes the arguments into a string, pads it to even length, sets it on a
// fresh node and appends that node to the open item of the sequence being built, or else to the
// caller's list. The root remembers the node added last, so that a sequence started next can
// attach to it. Setting from text builds the same kind of byte string and touches the element only
// after the whole text has parsed.
void Put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Put64(std::string& b, uint64_t v) {
  Put32(b, static_cast<uint32_t>(v));
  Put32(b, static_cast<uint32_t>(v >> 32));
}

// Called before a value is appended, so the backslash lands between values and not after the last:
// 1 and 2 become 1\2.
void Sep(std::string& b, uint16_t vr) {
  if (!b.empty() && vr != DICOM_VR_UI) b.push_back('\\');
}

std::string Ds_Text(double v) {
  // DS holds at most 16 characters.
  char t[32];
  // Drops one significant digit at a time until the text fits. At ten digits -1.234567891e-105
  // takes 17 characters, so it is printed with nine as -1.23456789e-105, which takes 16.
  for (int digits = 10; digits > 0; --digits) {
    std::snprintf(t, sizeof t, "%.*g", digits, v);
    if (std::strlen(t) <= 16) break;
  }
  return t;
}

// Values from the argument list (count > 0) or from one array (count < 0).
bool Encode(uint16_t vr, int count, va_list ap, std::string& b) {
  const bool array = count < 0;
  const int n = array ? -count : count;
  // In array form the one variable argument is the array itself, and its element type follows from
  // the VR: int for IS and the integer VRs, float for DS, double for FL and FD. A caller passing
  // another type is not caught by the compiler.
  const void* arr = array ? va_arg(ap, const void*) : nullptr;
  if (array && arr == nullptr) return false;
  for (int i = 0; i < n; ++i) {
    switch (vr) {
      case DICOM_VR_IS: {
        const int v = array ? static_cast<const int*>(arr)[i] : va_arg(ap, int);
        Sep(b, vr);
        b += std::to_string(v);
        break;
      }
      case DICOM_VR_DS: {
        // As separate arguments DS values come as pointers to float, not as numbers. A null
        // pointer fails the whole call, while a null string in the default case only adds an empty
        // value.
        const float* p = array ? static_cast<const float*>(arr) + i : va_arg(ap, const float*);
        if (p == nullptr) return false;
        Sep(b, vr);
        b += Ds_Text(*p);
        break;
      }
      case DICOM_VR_US: case DICOM_VR_SS: case DICOM_VR_OW: {
        const int v = array ? static_cast<const int*>(arr)[i] : va_arg(ap, int);
        // Only the low 16 bits are kept, so SS and US share this path: -1 becomes FF FF, and 70000
        // becomes 4464.
        Put16(b, static_cast<uint32_t>(v));
        break;
      }
      case DICOM_VR_UL: case DICOM_VR_SL: case DICOM_VR_AT: {
        const int v = array ? static_cast<const int*>(arr)[i] : va_arg(ap, int);
        // For AT each int is one 16-bit half of a tag, so a tag takes two counts: 0x0010 and
        // 0x0020 give the bytes 10 00 20 00.
        if (vr == DICOM_VR_AT) Put16(b, static_cast<uint32_t>(v));
        else Put32(b, static_cast<uint32_t>(v));
        break;
      }
      case DICOM_VR_OB: {
        const int v = array ? static_cast<const int*>(arr)[i] : va_arg(ap, int);
        b.push_back(static_cast<char>(v & 0xFF));
        break;
      }
      case DICOM_VR_FD: case DICOM_VR_FL: {
        const double v = array ? static_cast<const double*>(arr)[i] : va_arg(ap, double);
        if (vr == DICOM_VR_FD) {
          uint64_t u;
          std::memcpy(&u, &v, 8);
          Put64(b, u);
        } else {
          // FL values also arrive as double, since a float passed through variable arguments is
          // promoted; they are narrowed here before their bits are copied.
          const float f = static_cast<float>(v);
          uint32_t u;
          std::memcpy(&u, &f, 4);
          Put32(b, u);
        }
        break;
      }
      case DICOM_VR_DA: {
        const auto* d = array ? static_cast<const Kestrovane_Date*>(arr) + i
                              : va_arg(ap, const Kestrovane_Date*);
        const char* t = Time_2_DICOM(d, nullptr);
        Sep(b, vr);
        if (t) b += t;
        break;
      }
      case DICOM_VR_TM: {
        const auto* d = array ? static_cast<const Kestrovane_Time*>(arr) + i
                              : va_arg(ap, const Kestrovane_Time*);
        const char* t = Time_2_DICOM(nullptr, d);
        Sep(b, vr);
        if (t) b += t;
        break;
      }
      case DICOM_VR_DT: {
        // Each DT value consumes two arguments, date then time. The array form holds pointers in
        // the same order, so value i sits at 2 * i and 2 * i + 1 and the array needs twice count
        // entries.
        const Kestrovane_Date* d = array ? static_cast<const Kestrovane_Date* const*>(arr)[2 * i]
                                         : va_arg(ap, const Kestrovane_Date*);
        const Kestrovane_Time* t = array
            ? reinterpret_cast<const Kestrovane_Time*>(static_cast<const void* const*>(arr)[2 * i + 1])
            : va_arg(ap, const Kestrovane_Time*);
        const char* s = Time_2_DICOM(d, t);
        Sep(b, vr);
        if (s) b += s;
        break;
      }
      case DICOM_VR_PN: {
        const auto* nm = array ? static_cast<const Kestrovane_Name*>(arr) + i
                               : va_arg(ap, const Kestrovane_Name*);
        const char* t = Name_2_DICOM(nm);
        Sep(b, vr);
        if (t) b += t;
        break;
      }
      default: {
        const char* s = array ? static_cast<const char* const*>(arr)[i] : va_arg(ap, const char*);
        Sep(b, vr);
        if (s) b += s;
        break;
      }
    }
  }
  return true;
}

// DICOM values have even length. Text gets a trailing space, whereas UI, OB, UN and the other
// binary VRs get a zero byte: the three characters 1\2 become four.
void Pad_Even(std::string& b, uint16_t vr) {
  if (b.size() % 2 == 0) return;
  if (vr == DICOM_VR_UI || vr == DICOM_VR_OB || vr == DICOM_VR_UN) b.push_back('\0');
  else if (Dicom_VR_Is_Text(vr)) b.push_back(' ');
  else b.push_back('\0');
}

// Where an added node goes: the current item of a sequence being built, or the list.
DICOM_List** Target(DICOM_Root* root, DICOM_List** list) {
  // With an overflow pending, the innermost sequence has no entry in the level array, so
  // level[depth - 1] would name an outer one; the node goes to the list instead.
  if (root == nullptr || root->overflow > 0 || root->depth <= 0) return list;
  DICOM_Root_Level& l = root->level[root->depth - 1];
  // Between two items, or when the sequence was not attached to a node, there is no item list to
  // append to. The index check keeps the cursor's item number within the items that exist.
  if (l.sq == nullptr || !l.in_item || l.item < 0 || static_cast<uint32_t>(l.item) >= l.sq->nb_items)
    return list;
  return &l.sq->items[l.item];
}

// Accepts a number followed by spaces only, so "12 " gives 12, while "12x" and an empty text are
// refused.
bool Parse_Number(const std::string& t, double* v) {
  const char* s = t.c_str();
  char* end = nullptr;
  *v = std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ') ++end;
  return *end == 0;
}

}  // namespace

DICOM_List* DICOM_Attribute_Add(Message_Owner window, DICOM_Root* root, DICOM_List** list,
                                uint16_t group, uint16_t element, uint16_t vr, int count, ...) {
  if (list == nullptr) return nullptr;
  std::string bytes;
  if (count != 0) {
    va_list ap;
    va_start(ap, count);
    const bool ok = Encode(vr, count, ap, bytes);
    va_end(ap);
    // No node exists yet, so a refused value leaves the list and the root as they were.
    if (!ok) {
      Error_Fct(window, Flag_Error_Warning, dicom_texts::NULL_Value_Array_Not_Added, group, element);
      return nullptr;
    }
    Pad_Even(bytes, vr);
  }
  DICOM_List* n = DICOM_Attribute_New(group, element);
  if (n == nullptr) return nullptr;
  n->mode = 8;
  n->flag = DICOM_Flag_Added;
  n->vr = vr;
  n->dict = NEMA_db_Locate(group, element);
  if (n->dict) n->vr_dict = DICOM_VR_Code(n->dict->vr[0], n->dict->vr[1]);
  // With count 0 the node stays without a value. Encoded bytes are not stored for SQ, whose
  // content comes from its items.
  if (count != 0 && vr != DICOM_VR_SQ && !Dicom_Set_Value(n, bytes.data(), bytes.size())) {
    // The node is not linked into a list yet, so it has to be released here.
    Dicom_Node_Free(n);
    return nullptr;
  }
  if (vr == DICOM_VR_SQ) n->length = -1;
  DICOM_Value_Count(n);
  Dicom_Append(Target(root, list), n);
  // DICOM_Attribute_Sequence_Start looks at this node to decide whether the sequence being opened
  // is the one just added.
  if (root) root->last_added = n;
  return n;
}

// Returns 1 once the value is replaced and 0 otherwise. Text that does not fit the VR is reported,
// but a null argument or an SQ element gives 0 without a message.
int DICOM_Module_Read_Value(Message_Owner window, DICOM_List* element, const char* text) {
  if (element == nullptr || text == nullptr) return 0;
  const uint16_t vr = DICOM_VR_Effective(element);
  std::string b;
  if (vr == 0 || Dicom_VR_Is_Text(vr) || vr == DICOM_VR_UN || vr == DICOM_VR_OB) {
    b = text;
  } else if (vr == DICOM_VR_SQ) {
    return 0;
  } else {
    // Binary numbers: one per '\'-separated value.
    std::string s = text;
    std::size_t start = 0;
    // The test includes s.size() so that an empty last value is seen too. "1\2" is cut at 0 and 2
    // and ends with start 4, while "1\" yields an empty second value, which is refused.
    while (start <= s.size()) {
      std::size_t stop = s.find('\\', start);
      if (stop == std::string::npos) stop = s.size();
      std::string one = s.substr(start, stop - start);
      double v = 0;
      if (vr == DICOM_VR_AT) {
        unsigned g = 0, e = 0;
        // Both halves are read as hexadecimal and must fit 16 bits: (0010,0020) is stored as 10 00
        // 20 00, group first.
        if (std::sscanf(one.c_str(), " (%x,%x)", &g, &e) != 2 || g > 0xFFFF || e > 0xFFFF) goto bad;
        Put16(b, g);
        Put16(b, e);
      } else {
        if (!Parse_Number(one, &v)) goto bad;
        switch (vr) {
          // The step through int64_t makes negative numbers wrap, as converting a negative double
          // straight to an unsigned type is undefined. -1 is stored as FF FF, and 1.9 is cut to 1.
          case DICOM_VR_US: case DICOM_VR_SS: case DICOM_VR_OW: Put16(b, static_cast<uint32_t>(static_cast<int64_t>(v))); break;
          case DICOM_VR_UL: case DICOM_VR_SL: case DICOM_VR_OL: Put32(b, static_cast<uint32_t>(static_cast<int64_t>(v))); break;
          case DICOM_VR_FL: case DICOM_VR_OF: {
            const float f = static_cast<float>(v);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Put32(b, u);
            break;
          }
          case DICOM_VR_FD: case DICOM_VR_OD: {
            uint64_t u;
            std::memcpy(&u, &v, 8);
            Put64(b, u);
            break;
          }
          default:
            goto bad;
        }
      }
      start = stop + 1;
    }
  }
  Pad_Even(b, vr);
  if (!Dicom_Set_Value(element, b.data(), b.size())) return 0;
  if (element->mode & 0x01) element->mode = static_cast<uint8_t>(element->mode & ~0x01);
  element->flag |= DICOM_Flag_Changed;
  DICOM_Value_Count(element);
  return 1;
// Reached before Dicom_Set_Value is called, so the element keeps its old value and flags even when
// earlier values of the text had parsed.
bad:
  Error_Fct(window, Flag_Error_Warning,
            dicom_texts::Value_Does_Not_Fit_VR,
            element->group, element->element, text, DICOM_VR_Str(vr));
  return 0;
}
