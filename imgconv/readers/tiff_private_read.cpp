// The private tags told to libtiff, the directory that holds them found, and
// its entries read by our own bounded reads.
#include "imgconv/readers/tiff_private_read.h"

#include <tiffio.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_directory.h"
#include "support/utilcore/fields.h"

namespace {

// libtiff skips a tag whose field bit is 0 while it reads a directory: no
// warning, no value kept. The private values are ours to decode.
constexpr unsigned short Field_Ignored = 0;

// Both ends count: 33799 - 33781 + 1 = 19 tags.
constexpr std::size_t Dsr_Tags = Tiff_Tag_Dsr_Last - Tiff_Tag_Dsr_First + 1;
constexpr std::size_t Deff_Tags = 3;
constexpr std::size_t Private_Tags = Dsr_Tags + Deff_Tags;

struct Private_Fields {
  std::array<std::array<char, 24>, Private_Tags> names{};
  std::array<TIFFFieldInfo, Private_Tags> info{};
};

const Private_Fields& Fields() {
  static const Private_Fields fields = [] {
    Private_Fields f;
    for (std::size_t i = 0; i < Private_Tags; ++i) {
      // Indexes 0 to 18 give tags 33781 to 33799, and 19 to 21 give 33856 to 33858.
      const uint32_t tag = i < Dsr_Tags ? Tiff_Tag_Dsr_First + i : Tiff_Tag_Deff_First + (i - Dsr_Tags);
      std::snprintf(f.names[i].data(), f.names[i].size(), "%s%u", i < Dsr_Tags ? "DSR_" : "DEFF_", tag);
      f.info[i] = {tag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, Field_Ignored, 1, 1, f.names[i].data()};
    }
    return f;
  }();
  return fields;
}

// Set once by Tiff_Private_Tags_Register; null when no extender was installed before ours.
TIFFExtendProc Previous_Extender = nullptr;

void Extender(TIFF* t) {
  const Private_Fields& f = Fields();
  (void)TIFFMergeFieldInfo(t, f.info.data(), static_cast<uint32_t>(f.info.size()));
  // libtiff holds a single extender, so the earlier one must be called from here or its tags would
  // no longer be registered.
  if (Previous_Extender != nullptr) Previous_Extender(t);
}

// Two separate ranges, both ends included; tags between 33799 and 33856 belong to neither.
bool Private_Tag(uint16_t tag) {
  return (tag >= Tiff_Tag_Dsr_First && tag <= Tiff_Tag_Dsr_Last) ||
         (tag >= Tiff_Tag_Deff_First && tag <= Tiff_Tag_Deff_Sub_Directory);
}

std::string Format(const char* format, va_list args) {
  // A longer message is cut to 511 characters.
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

}  // namespace

void Tiff_Private_Tags_Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    (void)Fields();
    // This must run only once: a second call would get Extender back as the previous one, and
    // Extender would then call itself without end.
    Previous_Extender = TIFFSetTagExtender(&Extender);
  });
}

int Tiff_Private_Directory(Message_Owner window, Byte_Source& bytes, uint32_t* at) {
  Reader_Input input(window, "tiff_private_read");
  input.Borrow(bytes);
  int order = 0;
  // The index starts at -1 because the directory hook raises it before that directory's entries
  // are seen, which makes the first directory 0.
  int index = -1, found = -1;
  uint32_t current = 0;
  Tiff_Walk_Hooks hooks;
  hooks.directory = [&](uint32_t offset, int) {
    ++index;
    current = offset;
  };
  hooks.entry = [&](const Tiff_Entry& e, int) {
    if (!Private_Tag(e.tag)) return Tiff_Visit::Go_On;
    // The offset is written only on a match, so a caller that gets -1 finds *at unchanged.
    found = index;
    *at = current;
    return Tiff_Visit::Stop;
  };
  (void)Tiff_Walk(input, &order, hooks);
  return found;
}

// Two passes over the same entries: the first gathers the directory's flags, the second decodes.
// The flags must be complete first because the DSR record takes them at the moment it is made.
void Tiff_Private_Read(Tiff_Storage* s, uint32_t at) {
  TIFF* t = s->handle;
  const int order = TIFFIsBigEndian(t) ? 1 : 0;
  // This input carries no flags and serves only to read entries and short values; it must not be
  // the one that makes the DSR record.
  const Tiff_Private_Input scan(*s, order, 0);
  std::vector<Tiff_Entry> entries;
  if (!scan.Entries(at, &entries)) return;
  uint16_t flags = 0;
  for (const Tiff_Entry& e : entries) {
    if (e.tag == Tiff_Tag_Dsr_Application) flags |= DSR_Flag_Has_Application;
    if (e.tag == TIFFTAG_SAMPLESPERPIXEL && scan.Short(e) == 2) flags |= DSR_Flag_Two_Samples;
  }
  const Tiff_Private_Input in(*s, order, flags);
  try {
    for (const Tiff_Entry& e : entries) {
      // The result is dropped on purpose of the contract that one failing tag does not stop the
      // entries after it.
      if (e.tag >= Tiff_Tag_Dsr_First && e.tag <= Tiff_Tag_Dsr_Last) (void)TIFF_DSR_Read_Tag(in, e);
      if (e.tag == Tiff_Tag_Deff_Sub_Directory) (void)TIFF_DEFF_Read_Directory(in, e.field);
    }
  } catch (const std::bad_alloc&) {
    // A copy of a block the file holds (measurements, calibration) that
    // cannot be had: the records keep what was stored before it.
    in.Error("No space %s", "for strip array");
  }
  // Both conditions are needed; a directory with only one of them keeps its sample count.
  if (flags == (DSR_Flag_Has_Application | DSR_Flag_Two_Samples)) {
    // The two samples of such a directory are the two video fields'
    // rows, read as one sample (libtiff may have called the second an
    // extra sample).
    (void)TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 0, nullptr);
    (void)TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  }
}

DSR_Record* Tiff_Private_Input::Dsr() const {
  // The record is made on first need and shared by later tags. Its flags are set only then, so a
  // record that already exists keeps its own.
  if (!storage_.dsr) {
    storage_.dsr.reset(new (std::nothrow) DSR_Record);
    if (!storage_.dsr) {
      Error("No space %s", "for DSR record");
      return nullptr;
    }
    storage_.dsr->flags = flags_;
  }
  return storage_.dsr.get();
}

bool Tiff_Private_Input::Entries(uint32_t at, std::vector<Tiff_Entry>* entries) const {
  const Byte_Source& bytes = *storage_.bytes;
  entries->clear();
  uint8_t count[2];
  int error = 0;
  // This check and the count read below come before the subtraction of `at` and 2 from the size,
  // which is unsigned and would wrap for an offset too near the end.
  if (at >= bytes.size()) {
    Error("Seek error accessing TIFF directory");
    return false;
  }
  if (!bytes.Read_At(at, count, 2, &error)) {
    Error("Can not read TIFF directory count");
    return false;
  }
  const uint32_t n = Get_UShort(order_, count);
  std::vector<uint8_t> raw;
  // The count comes from the file, so it is held against the bytes left before memory is asked
  // for.
  if (uint64_t{n} * Tiff_Entry_Size > bytes.size() - at - 2) {
    Error("Can not read TIFF directory");
    return false;
  }
  try {
    raw.resize(std::size_t{n} * Tiff_Entry_Size);
    // Reserving inside the try means that the push_back calls below need no further memory.
    entries->reserve(n);
  } catch (const std::bad_alloc&) {
    Error("No space %s", "to read TIFF directory");
    return false;
  }
  if (!bytes.Read_At(uint64_t{at} + 2, raw.data(), raw.size(), &error)) {
    Error("Can not read TIFF directory");
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) entries->push_back(Tiff_Entry_At(raw.data() + std::size_t{i} * Tiff_Entry_Size, order_));
  return true;
}

bool Tiff_Private_Input::Data(const Tiff_Entry& e, std::vector<uint8_t>* data) const {
  const uint64_t n = Tiff_Data_Length(e);
  // TIFF keeps data of up to four bytes in the entry's value field; for longer data the same field
  // is the offset.
  if (n <= 4) {
    data->assign(e.bytes, e.bytes + n);
    return true;
  }
  const Byte_Source& bytes = *storage_.bytes;
  // The test subtracts instead of adding, so a huge length cannot overflow it. In a file of 1000
  // bytes, 200 bytes at 900 fail because only 100 are left.
  if (e.field > bytes.size() || n > bytes.size() - e.field) {
    Error("Can not read data of tag %u: %llu bytes at %u, past the end of the file", e.tag,
          static_cast<unsigned long long>(n), e.field);
    return false;
  }
  try {
    data->resize(n);
  } catch (const std::bad_alloc&) {
    Error("No space %s", "for strip array");
    return false;
  }
  int error = 0;
  if (!bytes.Read_At(e.field, data->data(), data->size(), &error)) {
    Error("Can not read data of tag %u", e.tag);
    return false;
  }
  return true;
}

// A SHORT fills the leading two bytes of the field in either byte order. In a big-endian file 5 is
// stored as 00 05 00 00, which read whole would be 327680.
uint16_t Tiff_Private_Input::Short(const Tiff_Entry& e) const { return Get_UShort(order_, e.bytes); }

std::vector<int64_t> Tiff_Private_Input::Values(const Tiff_Entry& e, const std::vector<uint8_t>& data) const {
  return Tiff_Integers(e, data, order_);
}

void Tiff_Private_Input::Error(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  Say(true, format, args);
  va_end(args);
}

void Tiff_Private_Input::Warning(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  Say(false, format, args);
  va_end(args);
}

void Tiff_Private_Input::Say(bool error, const char* format, va_list args) const {
  const std::string text = Format(format, args);
  if (error) {
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format.
    TIFFErrorExtR(storage_.handle, storage_.bytes->name(), "%s", text.c_str());
  } else {
    TIFFWarningExtR(storage_.handle, storage_.bytes->name(), "%s", text.c_str());
  }
}

std::string Tiff_Private_Text(const uint8_t* bytes, std::size_t n, std::size_t width) {
  // An empty vector may hand over a null pointer, which must not reach strnlen or the string.
  if (n == 0) return {};
  const auto* p = reinterpret_cast<const char*>(bytes);
  // The data needs no closing NUL, since the search stops at the smaller of n and width.
  return std::string(p, strnlen(p, std::min(n, width)));
}

std::vector<std::string> Tiff_Private_Lines(const std::string& text) {
  // Starting with one piece means an empty text gives one empty line, and "a\nb\n" gives "a", "b"
  // and an empty one.
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}
