// Reading the private DSR and DEFF tags of a TIFF file into the records of
// tiff_private.h, beside libtiff rather than inside it.
//
// libtiff is told about the private tags once per process (a chained tag
// extender) so that it ignores them without an "Unknown field" warning and
// keeps nothing of them. Their values are decoded by our own bounded reads
// of the directory libtiff has current and of the two private
// sub-directories, on the handle's own Byte_Source: every offset and count
// is checked against the bytes there before anything is read or allocated.
// Messages go to libtiff's error path of the handle (the window of its
// read). A failing private tag or sub-directory never fails the open: the
// records keep what was stored before the failure.
//
// What the records promise their readers (beyond tiff_private.h):
// - DSR `frame_timing` and `angles` are empty or hold exactly `nb_frame`
//   entries; frames a short tag 33783 leaves out have no fields (both
//   offsets DSR_No_Field) and zero times.
// - DSR `timers` never has more slots than `nb_timer` (fewer when the text
//   could not fill them: a slot beyond the text's own length is not made).
// - DEFF `strip_table` holds exactly `nb_strip_entry` values (a longer tag
//   is cut at 65535, what the 16-bit count can say), `regions` exactly
//   `nb_region` regions.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "imgconv/readers/tiff_entries.h"
#include "imgconv/readers/tiff_handle.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/byte_source.h"

// Private tags of the image directory.
inline constexpr uint16_t Tiff_Tag_Dsr_First = 33781;
inline constexpr uint16_t Tiff_Tag_Dsr_Application = 33781;
inline constexpr uint16_t Tiff_Tag_Dsr_Sub_Directory = 33799;
inline constexpr uint16_t Tiff_Tag_Dsr_Last = 33799;
inline constexpr uint16_t Tiff_Tag_Deff_First = 33856;
inline constexpr uint16_t Tiff_Tag_Deff_Sub_Directory = 33858;

// [any thread] Installs the tag extender (once per process, chained to the
// extender installed before it).
void Tiff_Private_Tags_Register();

// [any thread] The index in the chain of the first directory that holds a
// private DSR or DEFF tag, and its offset in *at; -1 when none does (or the
// bytes are no TIFF).
[[nodiscard]] int Tiff_Private_Directory(Message_Owner window, Byte_Source& bytes, uint32_t* at);

// [any thread] Decodes the private tags of the directory at `at` (libtiff's
// current one) into storage->dsr / storage->deff. A directory with tag 33781
// and SamplesPerPixel 2 reads as one sample: libtiff's directory is told so.
void Tiff_Private_Read(Tiff_Storage* storage, uint32_t at);

// One directory's reading: the handle's bytes, byte order and records, and
// libtiff's message path.
class Tiff_Private_Input {
 public:
  Tiff_Private_Input(Tiff_Storage& storage, int order, uint16_t flags)
      : storage_(storage), order_(order), flags_(flags) {}

  [[nodiscard]] int order() const { return order_; }
  // The per-directory flags (DSR_Directory_Flag bits).
  [[nodiscard]] uint16_t flags() const { return flags_; }
  [[nodiscard]] Tiff_Storage& storage() const { return storage_; }
  // The DSR record of the handle, made (with the directory's flags) when it
  // has none; NULL after "No space" when it cannot be made.
  [[nodiscard]] DSR_Record* Dsr() const;

  // The entries of the directory at `at`: "Seek error accessing TIFF
  // directory", "Can not read TIFF directory count" or "Can not read TIFF
  // directory" and false when they are not all there.
  [[nodiscard]] bool Entries(uint32_t at, std::vector<Tiff_Entry>* entries) const;
  // The entry's data (its value field, or the bytes at its offset); false
  // after a message when they lie past the end or cannot be held.
  [[nodiscard]] bool Data(const Tiff_Entry& e, std::vector<uint8_t>* data) const;
  // Single values from the value field: a SHORT from its first 16 bits, a
  // LONG whole.
  [[nodiscard]] uint16_t Short(const Tiff_Entry& e) const;
  [[nodiscard]] uint32_t Long(const Tiff_Entry& e) const { return e.field; }
  // The integer values of the entry's data, by its type.
  [[nodiscard]] std::vector<int64_t> Values(const Tiff_Entry& e, const std::vector<uint8_t>& data) const;

  // libtiff's error and warning path of the handle.
  void Error(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void Warning(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  void Say(bool error, const char* format, va_list args) const;
  Tiff_Storage& storage_;
  int order_;
  uint16_t flags_;
};

// Text of data bytes up to the first NUL, at most `width` of them.
[[nodiscard]] std::string Tiff_Private_Text(const uint8_t* bytes, std::size_t n, std::size_t width = SIZE_MAX);
// The pieces of `text` between line feeds, empty ones included.
[[nodiscard]] std::vector<std::string> Tiff_Private_Lines(const std::string& text);

// The decoders, each 1 on success and 0 on failure (after its message).
// A DSR tag of the image directory (33781 to 33799).
int TIFF_DSR_Read_Tag(const Tiff_Private_Input& in, const Tiff_Entry& e);
// The DSR sub-directory at `at` (tag 33799).
int TIFF_DSR_Read_Directory(const Tiff_Private_Input& in, uint32_t at);
// The DEFF sub-directory at `at` (tag 33858): a new DEFF record replaces the
// handle's previous one.
int TIFF_DEFF_Read_Directory(const Tiff_Private_Input& in, uint32_t at);
