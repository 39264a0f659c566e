// The memory tool: two gauges (the host memory the data set holds, the
// device memory the update pipeline uses), the two variables through which
// the pipeline reports its device memory, and "Memory: clear", which frees
// cached image buffers, the undo history or the 3D geometry.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/undo_ring.h"
#include "core/services/help_pages.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/tool_memstat_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_memstat/memstat.h"
#include "plugins/tools/tool_memstat/memstat_texts.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

using memstat::Base_Footprint;

constexpr int Panel_Kind = 0x570;
constexpr int Gauge_H = 16;
constexpr int Gauge_Border = 2;
constexpr std::uint32_t Gauge_Style = 64;
constexpr std::uint64_t MiB = 1048576;
// Panel_Update wants both bits present, so the 0x80 bit without the module's own bit draws
// nothing.
constexpr std::uint64_t Own_Words = UPDATE_MODULE_OWN.bits | 0x80;  // redraw the gauges

struct Sums {
  std::uint64_t base = 0, database = 0, undo = 0;
};

// The drawn totals are in MiB, like the segments given to Draw_Gauge, which compares them to find
// out whether a fill has shrunk.
struct Widgets {
  Boxs host, device;
  std::uint64_t host_drawn = 0, device_drawn = 0;  // gauge totals at the last drawing
};

tool_frame::Panel P;
std::unique_ptr<Widgets> W;
// Kept in bytes from the last memory update, so a plain repaint can draw the host gauge without
// walking the 2D data again.
Sums Last;
// The full scale of the host gauge in bytes, set once by Init: the smaller of the physical memory
// and the address space limit.
std::uint64_t Usable_Ram = 0;

struct Storage {
  std::uint64_t available = 0;  // device total
  std::uint64_t usage = 0;      // device memory in use
};
Storage Own;

// The entries hold the addresses of Own's fields, so a value written through a variable is what
// the next drawing of the device gauge uses.
const module_words::Var_Entry kVars[] = {
    {var_names::MEMORY_CUDA_AVAILABLE, &Own.available, 0x8040, 1},
    {var_names::MEMORY_CUDA_USAGE, &Own.usage, 0x8040, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

bool Ready() { return W != nullptr && P.window != nullptr; }

// The result is a string of its own, so nothing refers to the local buffer after the return.
// Callers that take c_str() in an argument list may do so because the temporary lives until the
// call ends.
std::string Bytes_Text(std::uint64_t bytes) {
  char text[Int_Text_Size];
  return Int_2_Byte(static_cast<long long>(bytes), text);
}

// Physical memory and the address space this process may use, each in
// whole MiB; 0 when neither could be read.
bool Measure_Host(std::uint64_t* physical, std::uint64_t* address_space) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which would become a huge number once converted to unsigned.
  if (pages <= 0 || page <= 0) return false;
  *physical = std::uint64_t(pages) * std::uint64_t(page) / MiB * MiB;
  rlimit limit{};
  // 2 to the 47th is 128 TiB. The process limit replaces it only when one is set and is lower.
  // Rounding down to whole MiB turns a limit of 4.5 MiB into 4 MiB.
  std::uint64_t space = std::uint64_t(1) << 47;  // user half of x86-64 addresses
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < space)
    space = limit.rlim_cur;
  *address_space = space / MiB * MiB;
  return true;
}

// Puts the shade e into bytes of the colour word: the third byte for A, the second and third for
// B, the lowest and third for C. It must lie in 0..255 or it would spill into the next byte;
// callers pass it through memstat::Shade, which ensures that.
void Colour_Of(char segment, int e) {
  switch (segment) {
    case 'A': Current_Color = std::uint32_t(e) << 16; break;
    case 'B': Current_Color = (std::uint32_t(e) << 8) | (std::uint32_t(e) << 16); break;
    default: Current_Color = std::uint32_t(e) | (std::uint32_t(e) << 16); break;
  }
}

// One gauge in its box: segments a, b, c of `full` (MiB), capped bar ends.
void Draw_Gauge(Boxs& box, std::uint64_t* drawn, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                std::uint64_t full) {
  const std::uint64_t total = a + b + c;
  // A longer fill paints over the old one, but a shorter one would leave the old end visible, so
  // the box is painted again first. Going from 100 to 150 MiB skips this; going from 150 to 100
  // needs it.
  if (total < *drawn) box.Draw();
  *drawn = total;
  const int wd = box.W, ht = box.H;
  // The radius of the caps, which need room at both ends of the bar. A box 200 wide and 16 high
  // gives r = 6, length = 184 and start = 8: the bar runs from 8 to at most 192 and the caps reach
  // from 2 to 198.
  const int r = (ht - 4) / 2;
  // The rows and caps below divide by r.
  if (r <= 0) return;
  const int length = wd - 2 * r - 4;
  const int start = r + 2;
  const memstat::Gauge_Ends e = memstat::Ends(length, a, b, c, full);
  Z_Bracket bracket(box);
  if (!bracket.ok()) return;
  const int x0 = box.X, y0 = box.Y;
  // The right cap takes the colour of the last segment that is not zero and the left cap that of
  // the first, so each cap matches the bar it touches. With all three at zero both are A.
  const char right_colour = c != 0 ? 'C' : (b != 0 ? 'B' : 'A');
  const char left_colour = a != 0 ? 'A' : (b != 0 ? 'B' : (c != 0 ? 'C' : 'A'));
  for (int y = 3; y <= ht - 3; ++y) {
    // p runs across the bar's height from positive to negative as y grows, and the shade follows a
    // lit cylinder. For a height of 16, y = 3 gives p = 0.83 and a negative value clamped to 20, y
    // = 8 gives 170, and y = 13 gives 235.
    const double p = (ht / 2.0 - y) / r;
    if (p * p >= 1.0) continue;
    const int shade = memstat::Shade(255.0 * (0.667 * std::sqrt(1.0 - p * p) - 0.667 * p));
    const struct {
      char name;
      int from, to;
      bool on;
    } parts[] = {{'A', 0, e.a, a != 0}, {'B', e.a, e.b, b != 0}, {'C', e.b, e.c, c != 0}};
    for (const auto& part : parts) {
      // A segment that is not zero can still round to no pixels on a large scale.
      if (!part.on || part.to <= part.from) continue;
      Colour_Of(part.name, shade);
      (void)Z_Line(x0 + start + part.from, y0 + y, x0 + start + part.to, y0 + y);
    }
    // The caps: half discs about the bar start and the fill end.
    for (int q_col = 0; q_col <= r; ++q_col) {
      const double q = double(q_col) / r;
      if (p * p + q * q >= 1.0) continue;
      // The height of a sphere over this point. At q = 0 the cap's shade equals the bar's for the
      // same row, so no seam shows; further out the q term brightens the left cap and darkens the
      // right one.
      const double s = std::sqrt(1.0 - p * p - q * q);
      Colour_Of(left_colour, memstat::Shade(255.0 * (0.667 * s + 0.333 * q - 0.667 * p)));
      (void)Z_Line(x0 + start - q_col, y0 + y, x0 + start - q_col + 1, y0 + y);
      Colour_Of(right_colour, memstat::Shade(255.0 * (0.667 * s - 0.333 * q - 0.667 * p)));
      (void)Z_Line(x0 + start + e.c + q_col, y0 + y, x0 + start + e.c + q_col + 1, y0 + y);
    }
  }
}

// The device total can change after the layout, through its variable or when the panel opens, so
// the names are set again before the gauges are drawn.
void Name_Boxes() {
  (void)W->host.Set_Name(memstat_texts::Box_Host, Bytes_Text(Usable_Ram).c_str());
  (void)W->device.Set_Name(memstat_texts::Box_Device, Bytes_Text(Own.available).c_str());
}

// A memory update measures the host sums, stores them in Last and adds Own_Words so that the
// drawing follows in the same call. Own_Words alone redraws from Last. A closed panel keeps no
// sums; Ctrl_Open sends a memory update to get new ones.
int Panel_Update(std::uint64_t flags) {
  Sums now;
  if (flags & UPDATE_MEMORY.bits) {
    now.base = Base_Footprint;
    now.database = memstat::Compute_DB(nullptr);
    // A negative size would turn into an enormous unsigned one, so it counts as 0.
    now.undo = std::uint64_t(Undo_Memory() > 0 ? Undo_Memory() : 0);
  }
  if (P.open == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, memstat_texts::Trace_Update, static_cast<unsigned long long>(flags));
  if (flags & UPDATE_MEMORY.bits) {
    Last = now;
    flags |= Own_Words;
  }
  if ((flags & Own_Words) != Own_Words || !Ready() || !P.Visible()) return 1;
  Name_Boxes();
  Draw_Gauge(W->host, &W->host_drawn, (Last.base + Last.database) >> 20, Last.undo >> 20, 0, Usable_Ram >> 20);
  // The device gauge has a single segment, passed as the third, so bar and caps all use colour C.
  // With 3072 MiB used of 12288, a quarter of the length is filled.
  Draw_Gauge(W->device, &W->device_drawn, 0, 0, Own.usage >> 20, Own.available >> 20);
  return 1;
}

void Trace_Freed(const char* what, std::uint64_t bytes) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, memstat_texts::Trace_Freed, what, Bytes_Text(bytes).c_str());
}

void Clear_Images() {
  std::uint64_t freed = 0;
  // Goes from priority 15 down to 5, and every pass waits for the build and enters the region by
  // itself. A pass that cannot enter the region adds 0 and the next one still tries.
  for (int priority = 15; priority >= 5; --priority) freed += memstat::Cleanup_DB(std::uint16_t(priority), nullptr);
  Trace_Freed("images", freed);
  (void)Fct_Update(UPDATE_MEMORY, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_2D_PHASES, nullptr, nullptr, nullptr);
}

void Clear_Undo() {
  // Read before the reset, as afterwards the amount that was held can no longer be asked for.
  const int held = Undo_Memory();
  (void)Undo_Reset();
  Trace_Freed("undo", std::uint64_t(held > 0 ? held : 0));
  (void)Fct_Update(UPDATE_MEMORY, nullptr, nullptr, nullptr);
}

void Clear_Geometry() {
  // Only the answer 1 goes ahead; any other answer reports that the geometry is kept and frees
  // nothing.
  if (Error_Fct(hwnd, Level_Query, memstat_texts::Ask_Geometry) != 1) {
    Error_Fct(hwnd, Level_Report, memstat_texts::Kept_Geometry);
    return;
  }
  Trace_Freed("geom", memstat::Cleanup_Geom());
  (void)Fct_Update(UPDATE_MEMORY | UPDATE_TREE | UPDATE_3D, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(memstat_texts)
VORLAN_MODULE_SORT_ENTRY(memstat_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  std::uint64_t physical = 0, space = 0;
  if (!Measure_Host(&physical, &space)) {
    // Saved at once, because the first report may change errno before the second one prints it.
    const int error = errno;
    Error_Fct(hwnd, Level_Warning, memstat_texts::Warn_Status);
    Error_Fct(hwnd, Level_Warning, memstat_texts::Warn_Errno, Error_Perror(error));
    return 0;
  }
  Error_Fct(hwnd, Level_Trace, memstat_texts::Trace_Available, Bytes_Text(space).c_str());
  Error_Fct(hwnd, Level_Trace, memstat_texts::Trace_Ram, Bytes_Text(physical).c_str());
  Usable_Ram = physical < space ? physical : space;
  // Without a device this is 0, which memstat::Ends turns into empty segments.
  Own.available = memstat::Device_Total();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, memstat_texts::Trace_Exit);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  return (2 * m.space + m.title_big + 2 * Gauge_H + 2) & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  // Widgets left from an earlier call are kept, so creating the panel again only sets its title
  // and window.
  if (W == nullptr) {
    W.reset(new (std::nothrow) Widgets);
    if (W == nullptr) {
      Error_Memory(Memory_Call::New, __LINE__, __FILE__, nullptr, 0, 0);
      return 0;
    }
  }
  P.Title(window, width, height, memstat_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  Error_Fct(hwnd, Level_Report, memstat_texts::Report_Access, Bytes_Text(Usable_Ram).c_str());
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Destroy() {
  // Either of these alone makes Ready() false. Own stays alive, since the variables point into it
  // whether or not there is a panel.
  W.reset();
  P.window = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr) return 0;
  // A null window asks only for the metrics to be read again; the panel keeps the window it has,
  // and without one there is nothing to lay out.
  if (window != nullptr)
    P.Title(window, width, height, memstat_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  else
    P.Metrics_Again();
  if (P.window == nullptr) return 0;
  const tool_frame::Metrics& m = P.metrics;
  const int x = P.title.X + m.space;
  const int w = P.title.W - 2 * m.space;
  Name_Boxes();
  int y = P.title.Y + m.space;
  for (Boxs* box : {&W->device, &W->host}) {
    tool_frame::Place(*box, x, y, w, Gauge_H);
    tool_frame::Tool_Font(*box, m);
    box->Flags = Gauge_Style;
    box->Border = Gauge_Border;
    box->Color = P.title.Color;
    box->Init(P.window);
    y += Gauge_H + m.space;
  }
  W->host_drawn = W->device_drawn = 0;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  // Must come before Panel_Update, which returns early while the panel is closed.
  P.open = 1;
  Own.available = memstat::Device_Total();
  Error_Fct(hwnd, Level_Report, memstat_texts::Report_Open, Bytes_Text(Usable_Ram).c_str(),
            Bytes_Text(Own.available).c_str());
  return Panel_Update(UPDATE_MEMORY.bits);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  W->host.Draw();
  W->device.Draw();
  // The boxes have just been painted empty, so there is no old fill to erase and Draw_Gauge need
  // not paint them a second time.
  W->host_drawn = W->device_drawn = 0;
  return Panel_Update(Own_Words);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, memstat_texts::Trace_Click, static_cast<unsigned>(flags), x, y);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, memstat_texts::Trace_Scroll, clicks);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int, int, int) {
  P.inside = 1;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  P.inside = 0;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Ready() comes first because it guards the use of W.
  const bool on_bar = Ready() && W->host.Select(Mouse_Hit_Test) != 0;
  (void)Fct_Help(memstat_texts::Help_Topic, on_bar ? memstat_texts::Help_Bar : nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return (UPDATE_PANELS | UPDATE_MEMORY).bits; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Panel_Update(word); }

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return memstat_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, memstat_texts::Trace_Parse, nb_arg);
  // The word "clear" by itself also ends here and shows the help. Past the count check below there
  // are exactly two arguments, so args[1] can be read.
  if (nb_arg <= 1 || module_words::Is_Help(nb_arg, args)) {
    module_words::Help(memstat_texts::Help);
    return 0;
  }
  if (!module_words::Sub_Is(args[0], "clear", 3)) return 0;
  if (!tool_frame::Count_Is(memstat_texts::Usage_Clear, nb_arg, 2)) return 0;
  char what[4] = {};
  // Copies at most three characters into a zeroed array of four, so the text stays terminated and
  // "images" is compared as "ima". A word that matches none of the three frees nothing and still
  // returns 1.
  std::strncpy(what, args[1], 3);
  if (Str_Match("ima", what)) Clear_Images();
  if (Str_Match("und", what)) Clear_Undo();
  if (Str_Match("geo", what)) Clear_Geometry();
  return 1;
}
