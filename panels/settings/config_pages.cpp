/*
 * Groups the loaded configuration plug-ins into tabs of pages and works out the sizes, colours and
 * script path the configuration window needs. Config_Group builds the tabs once; the caller keeps
 * them and passes them to the height, apply and save functions, which call the pages' function
 * tables directly. Applying and saving use the same page entry point, Script_Save, with a null
 * stream to apply and the open script to write.
 */
#include "panels/settings/config_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "core/services/report_headers.h"
#include "panels/settings/settings_texts.h"
#include "plugin_api/plugin_contract.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/config_name.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// The tab a sort key names, or −1 when its first three characters are not
// a number from 100 to 999.
int Tab_Of(const char* key) {
  if (key == nullptr) return -1;
  int v = 0;
  // The loop stops at the first character that is not a digit, so a short key is not read past its
  // terminator. "253 x" gives 253 / 100 - 1 = 1; "099" is below 100 and gives -1.
  for (int k = 0; k < 3; ++k) {
    if (key[k] < '0' || key[k] > '9') return -1;
    v = 10 * v + (key[k] - '0');
  }
  return v >= 100 ? v / 100 - 1 : -1;
}

const char* Key_Of(const Config_Page& page) { return page.functions->Sort(); }

const char* Module_Name(Module_Functions* m) {
  const char* name = m->Register != nullptr ? m->Register(0) : nullptr;
  return name != nullptr ? name : "?";
}

}  // namespace

Config_Metrics Config_Metrics_For(int interface_size) {
  const int k = interface_size == 3 ? 2 : 1;
  return Config_Metrics{14 * k, 22 * k, 6 * k, 26 * k, 440 * k};
}

std::uint32_t Config_Tab_Colour(int tab) {
  static constexpr std::uint8_t rgb[6][3] = {{170, 150, 150}, {150, 150, 170}, {150, 170, 150},
                                             {170, 170, 150}, {150, 170, 170}, {170, 150, 170}};
  // The second remainder brings a negative index into range: -1 gives (-1 + 6) % 6 = 5.
  const std::uint8_t* c = rgb[(tab % 6 + 6) % 6];
  return std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16;
}

std::vector<Config_Tab> Config_Group(Module_Functions** modules, int nb) {
  std::vector<Config_Tab> tabs;
  try {
    for (int i = 0; i < nb && modules != nullptr; ++i) {
      Module_Functions* m = modules[i];
      // Key_Of and Config_Tab_Height call these two entry points without a test, so a module
      // lacking either must stop here.
      if (m == nullptr || m->Sort == nullptr || m->Ctrl_Register == nullptr) continue;
      const char* key = m->Sort();
      const int t = Tab_Of(key);
      if (t < 0 || t >= CONFIG_TABS_MAX) {
        Error_Fct(hwnd, Level_Warning, CONFIG_BAD_KEY, Module_Name(m), key != nullptr ? key : "");
        continue;
      }
      // A first key of tab 2 makes three tabs, two of them empty. The reference below is taken
      // after the resize, which may move the tabs.
      if (int(tabs.size()) <= t) tabs.resize(std::size_t(t) + 1);
      Config_Tab& tab = tabs[std::size_t(t)];
      if (tab.pages.empty() && tab.name.empty() && std::strlen(key) > 4)
        tab.name.assign(key + 4, std::min<std::size_t>(std::strlen(key + 4), CONFIG_TAB_NAME_MAX));
      tab.pages.push_back(Config_Page{i, m, nullptr});
    }
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_REALLOC("list_pt[ID]", 0, 0);
    return {};
  }
  // Each position takes, in turn, every later page whose key is smaller.
  for (Config_Tab& tab : tabs) {
    std::vector<Config_Page>& p = tab.pages;
    // Equal keys may lose their load order: B1, B2, A becomes A, B2, B1, because the swap sends B1
    // to the place of A.
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
      for (std::size_t j = i + 1; j < p.size(); ++j)
        if (std::strcmp(Key_Of(p[j]), Key_Of(p[i])) < 0) std::swap(p[i], p[j]);
  }
  return tabs;
}

int Config_Tab_Height(const Config_Tab& tab, int space) {
  // Heights 100 and 50 with a space of 6 give 106 + 56 - 6 + 1 = 157. A tab without counted pages
  // gives -5, which Config_Page_Area hides by starting its maximum at 0.
  int height = 0;
  for (const Config_Page& page : tab.pages) {
    const int h = page.functions->Ctrl_Register(nullptr);
    if (h < CONFIG_FILL_HEIGHT) height += h + space;
  }
  return height - space + 1;
}

int Config_Page_Area(const std::vector<Config_Tab>& tabs, int space) {
  int area = 0;
  for (const Config_Tab& tab : tabs) area = std::max(area, Config_Tab_Height(tab, space));
  return area;
}

void Config_Apply(const std::vector<Config_Tab>& tabs) {
  for (const Config_Tab& tab : tabs)
    for (const Config_Page& page : tab.pages)
      if (page.functions->Script_Save != nullptr) (void)page.functions->Script_Save(nullptr);
}

int Config_Save(const char* path, const std::vector<Config_Tab>& tabs) {
  Aside_File file;
  if (path == nullptr || path[0] == '\0' || !file.Open(path, false)) {
    // The error number is saved before the messages, whose own calls could change it. An empty
    // path never reaches Open and counts as ENOENT.
    const int error = path != nullptr && path[0] != '\0' ? errno : ENOENT;
    const char* shown = path != nullptr ? path : "";
    Error_Fct(hwnd, Level_Error, CONFIG_OPEN_FAILED, shown, Error_Perror(error));
    Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_YELLOW "%s" STYLE_NORMAL STYLE_BLACK "%s", CONFIG_OPEN_WARNING,
              CONFIG_OPEN_WARNING_TEXT);
    Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t" STYLE_NORMAL STYLE_BLUE " file: %s", shown);
    Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t" STYLE_NORMAL " %s", Error_Perror(error));
    return 0;
  }
  std::FILE* out = file.Stream();
  (void)Fct_Header_Time_ASCII(out, CONFIG_HEADER_TITLE, CONFIG_HEADER_NAME);
  for (const Config_Tab& tab : tabs) {
    std::fprintf(out, "\n\n%s\n", CONFIG_TAB_RULE);
    std::fprintf(out, CONFIG_TAB_LINE, tab.name.c_str());
    std::fprintf(out, "\n%s\n\n", CONFIG_TAB_RULE);
    for (const Config_Page& page : tab.pages)
      if (page.functions->Script_Save != nullptr) (void)page.functions->Script_Save(out);
  }
  if (!file.Commit()) {
    const int error = errno;
    Error_Fct(hwnd, Level_Error, CONFIG_OPEN_FAILED, path, Error_Perror(error));
    return 0;
  }
  return 1;
}

std::string Config_Script_Path() {
  // An empty result makes Config_Save report a missing file instead of writing to the root folder.
  if (Application_Path == nullptr || Application_Path[0] == '\0') return {};
  std::string path = Application_Path;
  if (path.back() != '/') path += '/';
  return path + Config_Script_Name(Prog_Name) + CONFIG_SCRIPT_EXTENSION;
}
