// "Config 3D Control": how the mouse turns the 3D view. The transform tool
// keeps it as 1, 2 or 3 and takes it back from its own "mode" line.
#include <cstdio>

#include "platform/os/os_export.h"
#include "plugins/config/common/choice_page.h"
#include "plugins/tools/tool_xform3d/tool_xform3d_names.h"

namespace {

const char* const Options[] = {"Track Ball", "Classic", "Patient Axis", nullptr};
const char* const Words[] = {"Track", "Classic", "Patient"};

void Read(config_choice::Page& p) {
  std::int64_t v = 0;
  if (!config_choice::Owner(var_names::TRANSFO_INTERFACE, &v)) return;
  const std::int64_t index = v == 0 ? 0 : v - 1;
  if (index >= 0 && index < p.Option_Count()) p.Set_Choice(int(index));
}

int Index(const config_choice::Page& p) {
  const int i = p.Choice();
  return i >= 0 && i < p.Option_Count() ? i : 0;
}

void Apply(config_choice::Page& p) { (void)config_page::Write_Number(var_names::TRANSFO_INTERFACE, Index(p) + 1); }

void Save(config_choice::Page& p, FILE* file) { std::fprintf(file, "Transform: mode %s\n", Words[Index(p)]); }

config_choice::Page page{
    .shell = config_page::Shell({"Config 3D Control", "Config 3D Control", "202 3D", "config_3d"}),
    .layout = config_choice::Layout::List_One,
    .caption = "Mouse Motion Control",
    .options = Options,
    .behaviour = {Read, Apply, Save},
    .list_height = 60,
};

}  // namespace

CONFIG_CHOICE_ENTRIES(page)
