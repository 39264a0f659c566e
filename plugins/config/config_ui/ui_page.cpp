// "Config Basic Interface": the size of the interface's tools and whether
// the side windows float; both go through the owners' own script lines.
#include <cstdio>

#include "core/model/change_words.h"
#include "core/services/script_engine.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/config/common/choice_page.h"

namespace {

// Shows two selectors, tool size as selector 0 and side windows as selector 1. Read fills both
// from the owners' variables. Apply runs one script line for each and then broadcasts the layout
// change, while Save prints the same two lines to the file.
const char* const Sizes[] = {"Small", "Medium", "Large", "4K", nullptr};
const char* const Sides[] = {"Docked", "Floating", nullptr};
// Apply and Save share these formats, so a saved line matches the one that was run.
constexpr char Size_Line[] = "interface: size %s\n";
constexpr char Floating_Line[] = "main: floating %s\n";

const char* On_Off(int index) { return index != 0 ? "on" : "off"; }

void Read(config_choice::Page& p) {
  config_choice::Read_Index(p, var_names::INTERFACE_SIZE);
  std::int64_t v = 0;
  // Only the low byte counts, and it must be 0 or 1: 0x101 selects "Floating", while 2 leaves the
  // selector alone.
  if (config_choice::Owner(var_names::INTERFACE_FLOATING, &v) && (v & 0xFF) < 2) p.Set_Choice(int(v & 0xFF), 1);
}

void Apply(config_choice::Page& p) {
  (void)Script_Read_Line(Size_Line, p.Option(p.Choice()));
  (void)Script_Read_Line(Floating_Line, On_Off(p.Choice(1)));
  // Sent after both lines, so that one broadcast covers both settings.
  config_choice::Broadcast(UPDATE_LAYOUT | UPDATE_REFRESH | UPDATE_CONTENT | UPDATE_FLOATING);
}

void Save(config_choice::Page& p, FILE* file) {
  std::fprintf(file, Size_Line, p.Option(p.Choice()));
  std::fprintf(file, Floating_Line, On_Off(p.Choice(1)));
}

config_choice::Page page{
    .shell = config_page::Shell({"Config Basic Interface", "Config Basic Interface", "101 BASIC", "config_basic"}),
    .layout = config_choice::Layout::Two_Selectors,
    .caption = "Interface tools size:",
    .options = Sizes,
    .behaviour = {Read, Apply, Save},
    .caption_top = "Interface side windows:",
    .options_top = Sides,
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
