// Rule variables: what an operand token of a conversion rule stands for.
//
// Rules_Locate_Variable turns a token (a variable name, a DICOM tag
// "(gggg,eeee)", a quoted text or a number) into the address of a typed value.
// Record names point into the record; literals, computed values and copies
// of program texts go into value slots of the calling thread, so that
// evaluation needs no allocation by its callers and several threads may
// evaluate rules at once. A slot value stays valid until the same thread has
// placed 256 further values of that kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/core/image_format.h"
#include "platform/os/os_handle.h"
#include "support/dicomlib/values.h"

struct Kest_Image;

// Value kinds (the code is printed by one warning).
enum Rule_Value_Kind : int {
  RV_RESULT = 1,      // inside conditions only: the int result of a sub-condition
  RV_STRING = 2,      // char*: the text (NULL means unset)
  RV_CHAR = 3,        // int8_t
  RV_UCHAR = 4,       // uint8_t
  RV_SHORT = 5,       // int16_t
  RV_USHORT = 6,      // uint16_t
  RV_INT = 7,         // int32_t
  RV_UINT = 8,        // uint32_t
  RV_FLOAT = 9,       // float; Kest_Unset (1e21) and above mean unset
  RV_NAME = 10,       // Kestrovane_Name
  RV_DATE = 11,       // Kestrovane_Date
  RV_TIME = 12,       // Kestrovane_Time
  RV_FORMAT = 15,     // Image_Format_Id
  RV_IMAGE_TYPE = 16, // uint16_t image-type bits
  RV_MODALITY = 17,   // uint16_t modality id
  RV_TAG = 18,        // DICOM_List node of the record's DICOM_list
  RV_HEX = 19,        // uint32_t written in hexadecimal
};

// The number held by an id variable (RV_FORMAT, RV_IMAGE_TYPE, RV_MODALITY),
// and its setting.
[[nodiscard]] inline uint16_t Rules_Id_Get(int kind, const void* variable) {
  return kind == RV_FORMAT ? Image_Format_Number(*static_cast<const Image_Format_Id*>(variable))
                           : *static_cast<const uint16_t*>(variable);
}
inline void Rules_Id_Set(int kind, void* variable, uint16_t value) {
  if (kind == RV_FORMAT)
    *static_cast<Image_Format_Id*>(variable) = Image_Format_Of(value);
  else
    *static_cast<uint16_t*>(variable) = value;
}

// Registers, kept from load to unload and shared by every thread (rules use
// them to carry values from one header to the next). Not locked.
inline constexpr int Rules_Register_Count = 10;
extern int32_t Rules_Int_Register[Rules_Register_Count];    // INT_0 .. INT_9
extern float Rules_Float_Register[Rules_Register_Count];    // FLOAT_0 .. FLOAT_9
extern char* Rules_String_Register[Rules_Register_Count];   // STRING_0 .. STRING_9, owned

// Bytes of one text slot, terminator included; longer texts are cut.
inline constexpr std::size_t Rules_Text_Slot_Size = 256;
// Slots of each kind per thread.
inline constexpr int Rules_Slot_Count = 256;

// [any thread] The address of the token's value, its kind in *kind; NULL
// when the token names nothing (*kind unchanged). `image` may be NULL (record
// names then name nothing). A NULL token releases the calling thread's value
// slots and answers NULL. The address is meant to be used at once.
void* Rules_Locate_Variable(Message_Owner window, const char* token, Kest_Image* image, int* kind);

// [any thread] Whether `token` names a value every thread shares and rules
// may carry from one header to the next (the INT_, FLOAT_, STRING_, USER_
// and PATH_ families).
[[nodiscard]] bool Rules_Token_Shared(const char* token);

// [any thread] Text variables whose pointer is fixed (the USER_x and PATH_x
// buffers, Kest_User_Str and Kest_Path_Str): the buffer's size; 0 for an
// ordinary owned text pointer.
[[nodiscard]] std::size_t Rules_Fixed_Text_Size(char* const* variable);

// [any thread] Stores `text` into a text variable: a fixed buffer receives a
// copy cut to fit (an empty text empties it); an owned pointer has its old
// text freed and gets a copy, or NULL for NULL or an empty text. 0 after a
// reported memory failure (the variable is then unset).
int Rules_Text_Store(char** variable, const char* text);

// [any thread] Places a copy of `text` (cut to Rules_Text_Slot_Size - 1
// bytes) into the next text slot of the calling thread and answers the
// slot's text pointer (kind RV_STRING); NULL after a reported memory failure.
char** Rules_Slot_Text(const char* text);
// [any thread] The next integer, float, date and time slots of the calling thread.
int32_t* Rules_Slot_Int();
float* Rules_Slot_Float();
Kestrovane_Date* Rules_Slot_Date();
Kestrovane_Time* Rules_Slot_Time();

// [any thread] A text of the calling thread's ring of 128 buffers of
// Rules_Text_Ring_Size bytes; the texts of one message stay valid together.
inline constexpr std::size_t Rules_Text_Ring_Size = 512;
char* Rules_Ring_Text();

// [any thread] The record value named `name` (a name of the record-name
// table: FORMAT, PATIENT_NAME, STUDY_DATE ...) and its kind; NULL when the
// name is not in the table or `image` is NULL.
void* Rules_Record_Variable(const char* name, Kest_Image* image, int* kind);

// [any thread] The person name of the record whose part text (family, given,
// middle, prefix, suffix) lies at `part`; NULL when `part` is no such text.
// A part written in place needs Name_Refresh of its name.
Kestrovane_Name* Rules_Record_Name_Of(Kest_Image* image, const void* part);

// [any thread] ((((y mod 100) × 12 + m) × 31 + d) × 24 + h) × 60 + n) × 60 + s:
// orders moments within a century.
[[nodiscard]] uint32_t Rules_Date_Time_Value(const Kestrovane_Date* date, const Kestrovane_Time* time);
