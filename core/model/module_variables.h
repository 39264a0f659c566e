// The module variables as stored by their modules: the type word a module
// reports, and the reads through the host's lookup that every part of the
// program uses ($FLAG_UPDATE, $WINDOW_CUR, ...). The script engine builds its
// text cache of values on top of these.
#pragma once

#include <cstdint>

// Type word of a variable, as a module's Variable_Get reports it.
using Var_Type = std::uint16_t;
enum : Var_Type {
  Var_Hidden = 0x1,
  Var_Read_Only = 0x2,
  Var_User = 0x4,
  Var_System = 0x8,  // set by the host on every registered entry
  Var_Char = 0x10,
  Var_Short = 0x20,
  Var_Int = 0x40,
  Var_Float = 0x80,
  Var_Double = 0x100,
  Var_Long = 0x200,
  Var_Vector = 0x400,  // three floats
  Var_Colour = 0x800,  // 32-bit RGBA
  Var_String = 0x1000,
  Var_Pointer = 0x2000,
  Var_Array = 0x4000,  // the storage holds a pointer to the elements
  Var_Unsigned = 0x8000,
};

// The function a module gives to be called after its variable changed.
using Var_Callback = int (*)();

// The host's lookup, installed once every module's variables are registered:
// the storage of a module variable with its count, type word and change
// callback, or NULL. While it is NULL both readers below answer NULL.
using Main_Var_Get_Fct = void* (*)(const char* name, int* count, Var_Type* flags, Var_Callback* callback);
extern Main_Var_Get_Fct Fct_Main_Var_Get;

// [any thread] The storage address of a module variable, which stays valid
// for the life of its module (nobody frees it). NULL without a lookup, for an
// unknown name, or for a read-only variable while `force` is 0 (warned about).
// `count`, `flags` and `callback` are filled when given.
[[nodiscard]] void* Fct_Variable_Get(const char* name, int* count, Var_Type* flags, Var_Callback* callback,
                                     char force = 0);

// [any thread] The value of a module variable packed into a pointer: the value
// itself for integer-like types, the pointer for strings, pointers and arrays;
// NULL (0) when unknown or when the type has no direct value (warned about).
// Nothing to free.
[[nodiscard]] void* Fct_Variable_Value(const char* name, int* count, Var_Type* flags, Var_Callback* callback);

// [any thread] Reads a module variable's value packed as Fct_Variable_Value
// does; false when there is none (unknown name, or a type without a direct
// value, warned about). A read-only integer of value 0 is a value like any
// other.
[[nodiscard]] bool Module_Variable_Read(const char* name, int* count, Var_Type* flags, Var_Callback* callback,
                                        void** value);
