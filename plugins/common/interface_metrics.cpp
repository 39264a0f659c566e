/*
 * Gathers the registered interface settings into one Metrics value for a panel's layout. Integers
 * go through Integer, which reads the storage at its registered width, then Size, which limits
 * them; texts go through Text. Nothing is cached, so a changed metric shows only after another
 * Read.
 */
#include "plugins/common/interface_metrics.h"

#include <cstdint>

#include "core/model/module_variables.h"
#include "plugin_api/names/system_ui_names.h"

namespace interface_metrics {

namespace {

// The type word decides how the storage is read: a signed char of -1 read as unsigned would give
// 255. With no char, short or long bit set, the value is taken as 32 bits wide.
long long Integer(const char* name, long long fallback) {
  int count = 0;
  Var_Type type = 0;
  void* v = Fct_Variable_Get(name, &count, &type, nullptr, 1);
  if (v == nullptr || (type & (Var_String | Var_Float | Var_Double | Var_Pointer | Var_Array)) != 0) return fallback;
  const bool is_unsigned = (type & Var_Unsigned) != 0;
  if (type & Var_Char) return is_unsigned ? *static_cast<std::uint8_t*>(v) : *static_cast<std::int8_t*>(v);
  if (type & Var_Short) return is_unsigned ? *static_cast<std::uint16_t*>(v) : *static_cast<std::int16_t*>(v);
  if (type & Var_Long) return *static_cast<std::int64_t*>(v);
  return is_unsigned ? *static_cast<std::uint32_t*>(v) : *static_cast<std::int32_t*>(v);
}

}  // namespace

int Size(const char* name, int fallback) {
  const long long v = Integer(name, fallback);
  // Limiting before the narrowing to int makes 4,294,967,297 give 4096 and not 1. A fallback is
  // limited too.
  return v < 0 ? 0 : (v > 4096 ? 4096 : int(v));
}

void Text(const char* name, std::string* out) {
  Var_Type type = 0;
  auto** v = static_cast<char**>(Fct_Variable_Get(name, nullptr, &type, nullptr, 1));
  // The type is tested before *v is read, because storage of another type holds no text pointer.
  if (v != nullptr && (type & Var_String) != 0 && *v != nullptr && (*v)[0] != '\0') *out = *v;
}

Metrics Read() {
  Metrics m;
  // The field's default serves as its own fallback, so one missing metric leaves the others
  // unaffected.
  m.title_sml = Size(var_names::INTERFACE_TITLE_DIM_SML, m.title_sml);
  m.title_big = Size(var_names::INTERFACE_TITLE_DIM_BIG, m.title_big);
  m.button_sml = Size(var_names::INTERFACE_BUTTON_DIM_SML, m.button_sml);
  m.button_big = Size(var_names::INTERFACE_BUTTON_DIM_BIG, m.button_big);
  m.val_sml = Size(var_names::INTERFACE_VAL_DIM_SML, m.val_sml);
  m.val_mid = Size(var_names::INTERFACE_VAL_DIM_MID, m.val_mid);
  m.list_sml = Size(var_names::INTERFACE_LIST_DIM_SML, m.list_sml);
  m.list_big = Size(var_names::INTERFACE_LIST_DIM_BIG, m.list_big);
  m.num_big = Size(var_names::INTERFACE_NUM_BIG, m.num_big);
  m.space = Size(var_names::INTERFACE_SPACE_DIM, m.space);
  m.border = Size(var_names::INTERFACE_BORDER_DIM, m.border);
  m.title_scale = Size(var_names::INTERFACE_TITLE_FONT_SCALE, m.title_scale);
  m.tool_scale = Size(var_names::INTERFACE_TOOL_FONT_SCALE, m.tool_scale);
  Text(var_names::INTERFACE_TITLE_FONT_NAME, &m.title_font);
  Text(var_names::INTERFACE_TITLE_FONT_WEIGHT, &m.title_weight);
  Text(var_names::INTERFACE_TOOL_FONT_NAME, &m.tool_font);
  Text(var_names::INTERFACE_TOOL_FONT_WEIGHT, &m.tool_weight);
  return m;
}

}  // namespace interface_metrics
