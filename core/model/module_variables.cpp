// The module variables' storage, reached through the host's lookup.
#include "core/model/module_variables.h"

#include <cstdint>

#include "core/model/model_texts.h"
#include "support/utilcore/messages.h"

Main_Var_Get_Fct Fct_Main_Var_Get = nullptr;

namespace {

// Covers the hidden, read-only, user and system bits. Masking them off leaves the bare type for
// the switch: a read-only system integer, 0x40 | 0x2 | 0x8 = 0x4A, becomes 0x40, which is Var_Int.
constexpr Var_Type Low_Bits = 0xF;

}  // namespace

// Reads a module variable's value; false when there is none (unknown name,
// or a type without a direct value, reported). A read-only integer of
// value 0 is a value like any other.
bool Module_Variable_Read(const char* name, int* count, Var_Type* flags, Var_Callback* callback, void** value) {
  *value = nullptr;
  if (Fct_Main_Var_Get == nullptr || name == nullptr) return false;
  int local_count = 0;
  Var_Type local_flags = 0;
  // The switch below needs the type word even when the caller passes no flags, so a local receives
  // it.
  if (count == nullptr) count = &local_count;
  if (flags == nullptr) flags = &local_flags;
  void* address = Fct_Main_Var_Get(name, count, flags, callback);
  if (address == nullptr) return false;
  switch (*flags & ~Low_Bits) {
    // Signed types are sign-extended to pointer width, so a stored -1 comes back as -1 after a
    // cast to intptr_t.
    case Var_Char: *value = reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int8_t*>(address))); return true;
    case Var_Short: *value = reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int16_t*>(address))); return true;
    case Var_Int: *value = reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int32_t*>(address))); return true;
    case Var_Colour:
    // Unsigned types and colours are zero-extended instead: a stored byte 0xFF reads as 255, not
    // -1.
    case Var_Int | Var_Unsigned:
      *value = reinterpret_cast<void*>(static_cast<uintptr_t>(*static_cast<uint32_t*>(address)));
      return true;
    case Var_Char | Var_Unsigned:
      *value = reinterpret_cast<void*>(static_cast<uintptr_t>(*static_cast<uint8_t*>(address)));
      return true;
    case Var_Short | Var_Unsigned:
      *value = reinterpret_cast<void*>(static_cast<uintptr_t>(*static_cast<uint16_t*>(address)));
      return true;
    case Var_String:
    case Var_Pointer:
    // The storage of an array holds a pointer to its elements, so one dereference yields that
    // pointer, just as for strings and plain pointers.
    case Var_Array | Var_Char:
    case Var_Array | Var_Short:
    case Var_Array | Var_Int:
    case Var_Array | Var_Float:
    case Var_Array | Var_Double:
    case Var_Array | Var_Vector:
    case Var_Array | Var_String:
    case Var_Array | Var_Pointer:
    case Var_Array | Var_Unsigned | Var_Char:
    case Var_Array | Var_Unsigned | Var_Short:
    case Var_Array | Var_Unsigned | Var_Int:
      *value = *static_cast<void**>(address);
      return true;
    case Var_Float:
    case Var_Double:
      Error_Fct(hwnd, Level_Thread, model_texts::You_Can_Not_Get_A_Direct, name);
      Error_Fct(hwnd, Level_Thread, model_texts::For_Float_Double_Variable_Use);
      return false;
    // Var_Long and a single Var_Vector also end here, as no case above packs them.
    default:
      Error_Fct(hwnd, Level_Thread, model_texts::Unable_To_Get_A_Value_For, name);
      return false;
  }
}

void* Fct_Variable_Get(const char* name, int* count, Var_Type* flags, Var_Callback* callback, char force) {
  if (Fct_Main_Var_Get == nullptr || name == nullptr) return nullptr;
  int local_count = 0;
  Var_Type local_flags = 0;
  if (count == nullptr) count = &local_count;
  if (flags == nullptr) flags = &local_flags;
  void* address = Fct_Main_Var_Get(name, count, flags, callback);
  if (address == nullptr) return nullptr;
  // The flags are already filled at this point, so a caller that gets NULL can still see
  // Var_Read_Only in them. Registry_Lookup relies on this to tell a refused variable from an
  // unknown name.
  if (force == 0 && (*flags & Var_Read_Only) != 0) {
    Error_Fct(hwnd, Level_Thread, model_texts::Variable_Is_Read_Only, name);
    Error_Fct(hwnd, Level_Thread, model_texts::Use_Fct_Variable_Value_To_Get_Its_Value);
    return nullptr;
  }
  return address;
}

void* Fct_Variable_Value(const char* name, int* count, Var_Type* flags, Var_Callback* callback) {
  void* value = nullptr;
  // A failed read and a stored 0 both come out as NULL here; call Module_Variable_Read where the
  // difference matters.
  return Module_Variable_Read(name, count, flags, callback, &value) ? value : nullptr;
}
