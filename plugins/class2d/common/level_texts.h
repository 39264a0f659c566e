// What the grouping levels of the 2D tree read the same way: the record a
// slice comes from, the texts that stand in for absent values, the dates and
// names as text, the anonymous switch of the interface, and the status lines
// a level writes into a text widget. Header only, like class_level.h, so each
// level plug-in carries its own copy.
#pragma once

#include <cstdint>

#include "core/model/file_2d.h"
#include "core/model/model_variables.h"
#include "core/services/script_vars.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/bounded_text.h"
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

// [any thread] A sort key written piece by piece and cut as snprintf cuts
// it. Every slice of a read computes each level's key to find its node; a
// formatted print of the pieces cost more than finding the node.
using Key_Text = Bounded_Text;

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
