// What the grouping levels of the 2D tree read the same way: the record a
// slice comes from, the texts that stand in for absent values, the dates and
// names as text, the anonymous switch of the interface, and the status lines
// a level writes into a text widget. Header only, like class_level.h, so each
// level plug-in carries its own copy.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/model/file_2d.h"
#include "core/model/model_variables.h"
#include "core/services/script_vars.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "widgets/texts.h"

namespace level_texts {

// [any thread] Record `bunch` of the file, or NULL when the file has no such
// record (the callers then build nothing).
inline Kest_Image* Record_Of(const Vorlan_2D_File* file, int bunch) {
  if (file == nullptr || file->Records == nullptr || bunch < 0 || bunch >= file->Record_Nb) return nullptr;
  return file->Records[bunch];
}

// [any thread] `text`, or `absent` when it is NULL or empty (both mean a
// value no reader set).
inline const char* Or(const char* text, const char* absent) {
  return text != nullptr && text[0] != '\0' ? text : absent;
}

// [any thread] A sort key written piece by piece into `out` of `size` bytes
// and cut as snprintf cuts it. Every slice of a read computes each level's
// key to find its node; a formatted print of the pieces cost more than
// finding the node.
class Key_Text {
 public:
  Key_Text(char* out, std::size_t size) : out_(out), size_(size) {
    if (size_ != 0) out_[0] = '\0';
  }
  Key_Text& Text(const char* text) {
    // A run at a time: what fits of it, then the one terminator.
    if (at_ + 1 >= size_) return *this;
    const std::size_t n = strnlen(text, size_ - 1 - at_);
    std::memcpy(out_ + at_, text, n);
    at_ += n;
    out_[at_] = '\0';
    return *this;
  }
  Key_Text& Char(char c) {
    if (at_ + 1 < size_) {
      out_[at_++] = c;
      out_[at_] = '\0';
    }
    return *this;
  }
  // As "%0<width>d" writes `value`.
  Key_Text& Number(long long value, int width) {
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char digits[20];
    const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    if (value < 0) {
      Char('-');
      --width;
    }
    for (auto pad = width - (end - digits); pad > 0; --pad) Char('0');
    for (const char* d = digits; d != end; ++d) Char(*d);
    return *this;
  }

 private:
  char* out_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// [any thread] Date and time as text, "no date" when neither is set. The text
// lives in dicomlib's ring of the calling thread: use it before eight more.
inline const char* Date_Text(const Kestrovane_Date& date, const Kestrovane_Time& time) {
  return Or(Time_2_Str(&date, &time), "no date");
}

// [gui thread] The interface's anonymous switch. The interface module may be
// absent (tests, a reduced install): no variable reads as off.
// Read at every slice's study key: the address is kept, not looked up by
// name each time.
inline bool Anonymous() {
  static Model_Variable anonymous(var_names::INTERFACE_ANONYMOUS, Model_Variable::Read_Only{});
  const auto* flag = anonymous.As<const std::uint8_t>();
  return flag != nullptr && *flag != 0;
}

// [gui thread] The warning of a level asked about an instance it does not
// have: `max` instances are all it keeps settings for. Answers -1.
inline int Status_Too_Many(Texts* texts, int max) {
  texts->Write(STYLE_WARNING " To many instances");
  texts->Write(STYLE_BOLD "\t Max = %d", max);
  return -1;
}

// [gui thread] Class_Status of the levels that group by fixed record fields:
// 1 at once without a widget; one instance only (-1 after the warning for
// any other); else the fields of the key, one line each. Answers 1.
template <int N>
int Status_Fields(Texts* texts, int instance, const char* const (&fields)[N]) {
  if (texts == nullptr) return 1;
  if (instance != 0) return Status_Too_Many(texts, 1);
  texts->Write("Discriminate on:");
  for (const char* field : fields) texts->Write("->  " STYLE_BLUE "%s", field);
  return 1;
}

}  // namespace level_texts
