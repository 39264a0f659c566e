#include "plugins/system/system_load/read_commands.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/services/progress_strip.h"
#include "core/services/read_clock.h"
#include "core/services/script_checks.h"
#include "core/services/script_vars.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "plugins/system/system_load/read_file.h"
#include "plugins/system/system_load/read_geometry.h"
#include "plugins/system/system_load/read_names.h"
#include "plugins/system/system_load/read_state.h"
#include "plugins/system/system_load/read_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "support/utilcore/util_hooks.h"
#include "widgets/cursors.h"

namespace {

constexpr char Region_Label[] = "Script_Parse: File";
constexpr char List_Label[] = "*DB_2D_File_Pt";

Broadcast_Target None() { return Broadcast_Target::None(); }

// Updates and redraws held for a scope, so everything a read changes reaches
// the pump as one batch when it ends, on every way out. Declared before the
// region guards of that scope, it releases after they have left the region.
class Held_Broadcasts {
 public:
  Held_Broadcasts() {
    (void)Fct_Update(UPDATE_DELAY, None(), None(), nullptr);
    (void)Fct_Redraw(REDRAW_DELAY, None(), None(), nullptr);
  }
  ~Held_Broadcasts() {
    (void)Fct_Update(UPDATE_RELEASE, None(), None(), nullptr);
    (void)Fct_Redraw(REDRAW_RELEASE, None(), None(), nullptr);
  }
  Held_Broadcasts(const Held_Broadcasts&) = delete;
  Held_Broadcasts& operator=(const Held_Broadcasts&) = delete;
};

const char* Or_None(int nb_arg, char** args, int i) { return i < nb_arg && args[i] != nullptr ? args[i] : "(none)"; }

// Frees the three texts of the analysis when the command ends.
struct Analysed {
  char* name = nullptr;
  char* offset = nullptr;
  char* index = nullptr;
  ~Analysed() {
    std::free(name);
    std::free(offset);
    std::free(index);
  }
};

// The wait cursor for the life of the command.
struct Wait_Cursor {
  Wait_Cursor() { Set_Curs_Wait(hwnd); }
  ~Wait_Cursor() { Reset_Curs_Wait(hwnd); }
  Wait_Cursor(const Wait_Cursor&) = delete;
  Wait_Cursor& operator=(const Wait_Cursor&) = delete;
};

}  // namespace

int Read_Image_Command(int nb_arg, char** args) {
  // The conversion library's progress reaches the strip. Written only when
  // it differs: workers decoding ahead read these hooks meanwhile.
  if (Util_Progress_Start != &Fct_Progress_Start) Util_Progress_Start = &Fct_Progress_Start;
  if (Util_Progress_Inc != &Fct_Progress_Inc) Util_Progress_Inc = &Fct_Progress_Inc;
  if (Util_Progress_PingPong != &Fct_Progress_PingPong) Util_Progress_PingPong = &Fct_Progress_PingPong;
  Error_Fct(hwnd, Level_Trace, "Read: Script_Parse: image");
  Error_Fct(hwnd, Level_Trace_1, "Read: arguments %s %s %s %s", Or_None(nb_arg, args, 0), Or_None(nb_arg, args, 1),
            Or_None(nb_arg, args, 2), Or_None(nb_arg, args, 3));
  if (!Script_Arg_Check_Range(read_texts::Usage_Image, nb_arg, 2, 15)) return 1;

  Analysed line;
  if (!read_names::Read_Analyse_File(nb_arg - 1, args + 1, &line.name, &line.offset, &line.index)) return 1;

  if (Model_2D_Store().File_Find(line.name) != nullptr) {
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Warn_Duplicate);
    Error_Fct(hwnd, Level_Warning, read_texts::Warn_Duplicate_File, line.name);
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Warn_Duplicate_Known);
    return 1;
  }

  Wait_Cursor wait;
  Fct_Progress_Start(10);
  Kest_Image** list = Read_File_GLI(line.name);
  if (list == nullptr) return 1;

  // The typed folder becomes the default one; the same folder again (every
  // line of a series) leaves it as it is.
  const std::string_view typed = read_names::Unquoted_View(args[1]);
  const std::string_view typed_folder = typed.substr(0, read_names::Folder_Length(typed));
  if (!typed_folder.empty() &&
      (read_state::Default_File_Path == nullptr || typed_folder != read_state::Default_File_Path))
    (void)read_state::Set_Text(&read_state::Default_File_Path, std::string(typed_folder).c_str(), "Default_File_Path");

  long long images = 0;
  int records = 0;
  for (; list[records] != nullptr; ++records) images += (long long)list[records]->res_z * list[records]->res_t;
  Error_Fct(hwnd, Level_Trace_1, "Read: Script_Parse: read %lld images in %d frames", images, records);

  std::optional<Access_Guard> region(std::in_place, Region_Label);
  if (!*region) {
    Kest_Image_Header_Free_List(hwnd, list);
    return 1;
  }
  const Held_Broadcasts held;
  auto* file = new (std::nothrow) Vorlan_2D_File(line.name, list);
  if (file == nullptr || file->Path == nullptr ||
      !Model_2D_Store().File_Insert(file, List_Label)) {
    region.reset();
    if (file != nullptr)
      delete file;  // frees the records with it
    else
      Kest_Image_Header_Free_List(hwnd, list);
    return 1;
  }
  Fct_Progress_Inc(1);
  region.reset();

  // The check may ask the user, so it runs outside the region.
  if (!Read_Check_Geometry(file, line.offset)) {
    if (const Access_Guard again(Region_Label); again) {
      Model_2D_Store().File_Remove(file);
      delete file;
    }
    return 1;
  }

  {
    const Access_Guard again(Region_Label);
    bool added = false;
    if (again) {
      Error_Fct(hwnd, Level_Trace_1, "---------------- Database_2D_File_Add ----------------");
      added = Database_2D_File_Add(file) == 1;
      Fct_Progress_Inc(1);
    }
    // A file the tree took has broadcast its files bit already, under the
    // same hold.
    if (!added) (void)Fct_Update(UPDATE_FILES_2D, nullptr, nullptr, nullptr);
    if (added) Read_Clock_Data();
  }
  return int(images + 1);
}

int Read_Offset_Command(int nb_arg, char** args) {
  if (!Script_Arg_Check(read_texts::Help_Offset, nb_arg, 4)) return 0;
  Analysed line;
  if (!read_names::Read_Analyse_File(1, args + 1, &line.name, &line.offset, &line.index)) return 1;
  Vorlan_2D_File* file = Model_2D_Store().File_Find(line.name);
  if (file == nullptr) {
    Error_Fct(hwnd, Level_Warning, "%s", read_texts::Warn_Not_Open);
    read_names::Report_Name(line.name);
    return 1;
  }
  char* end = nullptr;
  errno = 0;
  const long index = std::strtol(args[2], &end, 10);
  if (end == args[2] || *end != '\0' || errno != 0 || index < 0 || index >= file->Record_Nb) {
    Script_Arg_Error(2, "image index 0 to %d", file->Record_Nb - 1);
    return 1;
  }
  errno = 0;
  const double value = std::strtod(args[3], &end);
  if (end == args[3] || *end != '\0' || errno != 0 || !std::isfinite(value) || std::fabs(value) > 3.0e38) {
    Script_Arg_Error(3, "offset value");
    return 1;
  }
  if (file->Record_Shift == nullptr) return 1;
  {
    const Access_Guard region(Region_Label);
    if (!region) return 1;
    file->Record_Shift[index] = float(value);
  }
  // Frames take their place from the shift when the tree is built.
  (void)Database_2D_Tree_Generate();
  (void)Fct_Update(UPDATE_FILES_2D, nullptr, nullptr, nullptr);
  return 1;
}
