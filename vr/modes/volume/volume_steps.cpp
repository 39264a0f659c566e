#include "vr/modes/volume/volume_steps.h"

#include <atomic>

#include "support/utilcore/messages.h"

namespace volume_steps {

namespace {

// The rows as the mode has them built. A row is filled by naming the
// function that carries the step out.
const Table table{
    .menu_build = nullptr,
    .menu_draw = nullptr,
    .pointer = nullptr,
    .pointer_draw = nullptr,
    .clip_draw = nullptr,
    .measure_draw = nullptr,
    .measure_pick = nullptr,
    .measure_action = nullptr,
    .camera_preview = nullptr,
    .camera_held = nullptr,
    .config_volume_tab = nullptr,
    .config_camera_tab = nullptr,
    .edit_thread = nullptr,
    .refresh_thread = nullptr,
};

struct Volume_Row_Name {
  const char* name;
  bool (*empty)(const Table&);
};
#define VOLUME_ROW(field) {#field, [](const Table& t) { return t.field == nullptr; }}
const Volume_Row_Name Rows[] = {
    VOLUME_ROW(menu_build),     VOLUME_ROW(menu_draw),         VOLUME_ROW(pointer),
    VOLUME_ROW(pointer_draw),   VOLUME_ROW(clip_draw),         VOLUME_ROW(measure_draw),
    VOLUME_ROW(measure_pick),   VOLUME_ROW(measure_action),    VOLUME_ROW(camera_preview),
    VOLUME_ROW(camera_held),    VOLUME_ROW(config_volume_tab), VOLUME_ROW(config_camera_tab),
    VOLUME_ROW(edit_thread),    VOLUME_ROW(refresh_thread),
};
#undef VOLUME_ROW

std::atomic<bool> reported{false};

}  // namespace

const Table& Steps() { return table; }

std::vector<std::string> Empty_Rows() {
  std::vector<std::string> out;
  for (const Volume_Row_Name& row : Rows)
    if (row.empty(table)) out.emplace_back(row.name);
  return out;
}

void Report_Empty_Once() {
  if (reported.exchange(true)) return;
  const std::vector<std::string> empty = Empty_Rows();
  if (empty.empty()) return;
  std::string list;
  for (const std::string& name : empty) list += (list.empty() ? "" : ", ") + name;
  Error_Fct(hwnd, Level_Warning, "Volume VR: not built yet, skipped: %s", list.c_str());
}

}  // namespace volume_steps
