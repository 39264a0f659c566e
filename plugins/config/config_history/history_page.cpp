// "Config Basic Undo": how many steps the undo module keeps.
#include <cstdio>

#include "core/model/change_words.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_history_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

// Lets the user choose a step count from a fixed list, ended by nullptr, and turns the chosen text
// into a number. Read sets the selector from UNDO_NB, Apply writes the number back and then
// broadcasts, and Save prints the same number as a script line.
const char* const Options[] = {"None", "1", "2", "5", "10", "15", "20", nullptr};

void Read(config_choice::Page& p) {
  std::int64_t v = 0;
  if (!config_choice::Owner(var_names::UNDO_NB, &v)) return;
  const int index = config_choice::First_At_Least(p, double(v));
  // A negative index means no option fits, and the selector then keeps its earlier choice.
  if (index >= 0) p.Set_Choice(index);
}

int Number(const config_choice::Page& p) { return int(config_choice::Option_Number(p, p.Choice())); }

void Apply(config_choice::Page& p) {
  (void)config_page::Write_Number(var_names::UNDO_NB, Number(p));
  config_choice::Broadcast(UPDATE_MENUS | UPDATE_2D);
}

void Save(config_choice::Page& p, FILE* file) { std::fprintf(file, "undo: number %d\n", Number(p)); }

config_choice::Page page{
    .shell = config_page::Shell({"Config Basic Undo", "Config Basic Undo", "102 BASIC", "config_basic"}),
    .layout = config_choice::Layout::Selector,
    .caption = "Maximum number of Undo:",
    .options = Options,
    .behaviour = {Read, Apply, Save},
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
