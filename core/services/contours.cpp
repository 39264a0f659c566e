/*
 * Computes label contours for 2D frames, stores them in each frame's user buffer, and hands them
 * out or draws them. Fct_Contour_Compute collects the frames whose stored parameters differ and
 * launches one heap-allocated job; each worker locks its frame and calls Fct_Contour_Create, which
 * traces first and takes the frame's mutex only to store. A label counts as valid through a mark
 * that is set last, so readers, which go through Label_Result under the same mutex, pass over a
 * half-stored label. The dirty table TAG_Used is cleared only after a successful store, and the
 * drawing functions return at once while Busy is not zero.
 */
#include "core/services/contours.h"

#include <GL/glew.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/data_buffer.h"
#include "core/model/dispatcher.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/window_record.h"
#include "core/services/progress_strip.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "widgets/progressbar/progress.h"

namespace {

constexpr const char* Unit = "fct_contour";
// Written into a label buffer's Sub_Nb as the validity mark; it equals the three children that
// Store_Label allocates, so a valid label can be indexed from 0 to 2.
constexpr int Valid = 3;

// Number of workers currently inside Fct_Contour_Create. Only Contour_Fct_Thread changes it, so a
// direct call of Fct_Contour_Create does not hold back the drawing.
std::atomic<int> Busy{0};

struct Shared_Args {
  unsigned flags;
  int step_x, step_y;
};

// A job and its arguments, owned by the controller thread that runs it.
struct Contour_Job {
  // Must stay the first member: the launch passes &job->job, and Contour_Controller casts that
  // address back to Contour_Job.
  Dispatch_Job job;
  // The workers read this through data->shared, so it has to live as long as the job runs.
  Shared_Args args;
};

// The variable's type flag decides how the value is read: 32-bit signed, 8-bit, or otherwise
// 16-bit unsigned. The result is clamped to 0 to 256, the range Contour_Input accepts, so a value
// of 300 gives 256 and a missing variable gives 0.
int Tag_Nb() {
  Var_Type flags = 0;
  int count = 0;
  void* p = Fct_Variable_Get(var_names::TAG_NB, &count, &flags, nullptr, 1);
  if (p == nullptr) return 0;
  int n = (flags & Var_Int) != 0 ? *static_cast<std::int32_t*>(p)
          : (flags & Var_Char) != 0 ? int(*static_cast<std::uint8_t*>(p))
                                    : int(*static_cast<std::uint16_t*>(p));
  return n < 0 ? 0 : (n > 256 ? 256 : n);
}

void Set_Byte(const char* name, std::uint8_t value) {
  if (void* p = Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1)) *static_cast<std::uint8_t*>(p) = value;
}

// The label callback given to Contour_Trace, with the frame as context. The range test comes first
// because the tracer may ask for corners beyond the edges when the border flag is set. A frame
// without a TAG_Get_Fct reads as background everywhere, and the mask keeps labels within 0 to 255.
int Frame_Label(void* context, int x, int y) {
  auto* f = static_cast<Vorlan_2D_Frame*>(context);
  if (x < 0 || y < 0 || x >= f->Res_X || y >= f->Res_Y) return -1;
  if (f->TAG_Get_Fct == nullptr) return 0;
  Vector_4 p(float(x), float(y), float(f->Pos_Z), float(f->Pos_T));
  return f->TAG_Get_Fct(f, f->Image, &p) & 0xFF;
}

// Compares against the three-word header written by Store_All. The flags are masked because
// CONTOUR_FIRST_GROUP selects frames and is never stored: a request with 0x18 matches a header
// holding 8. A missing buffer or header counts as different, which leads to a full rebuild.
bool Same_Parameters(Vorlan_Buffer* buffer, int sx, int sy, unsigned flags) {
  if (buffer == nullptr) return false;
  const auto* head = static_cast<const std::uint32_t*>(buffer->Data_Get());
  return head != nullptr && head[0] == std::uint32_t(sx) && head[1] == std::uint32_t(sy) && head[2] == (flags & 0xF);
}

// The valid result of a label, or NULL.
Vorlan_Buffer* Label_Result(Vorlan_Buffer* contour, int label) {
  // The order matters: the array and the range are checked before the label is indexed, and the
  // children before a caller reaches for Sub_Pt[0] to Sub_Pt[2].
  if (contour == nullptr || contour->Sub_Pt == nullptr || label < 0 || label >= contour->Sub_Nb) return nullptr;
  Vorlan_Buffer* b = &contour->Sub_Pt[label];
  return b->Sub_Nb == Valid && b->Sub_Pt != nullptr ? b : nullptr;
}

// Stores one label's result into its buffer (three fresh children).
bool Store_Label(Vorlan_Buffer& b, const Contour_Label& r) {
  b.Data_Delete();
  b.Sub_Pt = new (std::nothrow) Vorlan_Buffer[3];
  if (b.Sub_Pt == nullptr) {
    Error_Fct(hwnd, Level_Error, services_texts::Line_Of_Memory_Error_In_New, __LINE__, Unit);
    return false;
  }
  // Label_Result rejects the label from here on, although its children exist, until Store_All sets
  // the mark. If a later allocation fails, readers get no result instead of a partial one.
  b.Sub_Nb = 0;  // not valid until the whole computation succeeded
  auto* count = static_cast<std::uint32_t*>(b.Sub_Pt[0].Data_New(sizeof(std::uint32_t)));
  if (count == nullptr) return false;
  *count = std::uint32_t(r.points.size());
  // A label without points keeps a stored count of 0 and no point data; Fct_Contour_Get_Points
  // tests both before it hands anything out.
  if (!r.points.empty()) {
    auto* points = static_cast<Point_2D*>(b.Sub_Pt[1].Data_New(std::uint32_t(r.points.size() * sizeof(Point_2D))));
    if (points == nullptr) return false;
    for (std::size_t i = 0; i < r.points.size(); ++i) points[i] = Point_2D(SPACE_NONE, r.points[i].x, r.points[i].y);
  }
  if (!r.loops.empty()) {
    Vorlan_Buffer& loops = b.Sub_Pt[2];
    loops.Sub_Pt = new (std::nothrow) Vorlan_Buffer[r.loops.size()];
    if (loops.Sub_Pt == nullptr) {
      Error_Fct(hwnd, Level_Error, services_texts::Line_Of_Memory_Error_In_New, __LINE__, Unit);
      return false;
    }
    // The loop count is stored in 16 bits, so it is capped before the cast. With 70,000 loops a
    // plain cast would leave 4,464; the cap keeps the first 65,535 and the copy below stops there
    // too.
    loops.Sub_Nb = std::uint16_t(r.loops.size() > 0xFFFF ? 0xFFFF : r.loops.size());
    for (std::size_t k = 0; k < loops.Sub_Nb; ++k) {
      const auto& loop = r.loops[k];
      auto* idx = static_cast<std::uint32_t*>(loops.Sub_Pt[k].Data_New(std::uint32_t(loop.size() * 4)));
      if (idx == nullptr) {
        MEMORY_ERROR_MALLOC("loop_idx[tag][loop_index]", loop.size(), 4);
        return false;
      }
      std::memcpy(idx, loop.data(), loop.size() * 4);
    }
  }
  return true;
}

// Parameters, then the label buffers (made afresh when $TAG_NB changed);
// the labels become valid only when every one was stored.
bool Store_All(Vorlan_Buffer* contour, int n, int sx, int sy, unsigned flags, const std::vector<std::uint8_t>& rebuild,
               const std::vector<Contour_Label>& result) {
  // Reuses the header of an existing buffer and allocates it only when there is none. The caller
  // must hold the frame's mutex, since the header and the label array are changed in place.
  auto* head = static_cast<std::uint32_t*>(contour->Data_Get());
  if (head == nullptr) {
    head = static_cast<std::uint32_t*>(contour->Data_New(3 * sizeof(std::uint32_t)));
    if (head == nullptr) return false;
  }
  head[0] = std::uint32_t(sx);
  head[1] = std::uint32_t(sy);
  head[2] = flags;
  // With an unchanged label count the array is kept, so labels that are not rebuilt retain their
  // earlier contours. When the count changes all of them are lost, which is why Fct_Contour_Create
  // marks every label for rebuilding in that case.
  if (contour->Sub_Nb != n || contour->Sub_Pt == nullptr) {
    delete[] contour->Sub_Pt;
    contour->Sub_Pt = n > 0 ? new (std::nothrow) Vorlan_Buffer[std::size_t(n)] : nullptr;
    contour->Sub_Nb = contour->Sub_Pt != nullptr ? std::uint16_t(n) : 0;
    if (n > 0 && contour->Sub_Pt == nullptr) {
      Error_Fct(hwnd, Level_Error, services_texts::Line_Of_Memory_Error_In_New, __LINE__, Unit);
      return false;
    }
  }
  for (int label = 0; label < n; ++label) {
    if (rebuild[std::size_t(label)] == 0) continue;
    // Label 0 is never traced, so it gets an empty result. It still receives its three children
    // and therefore reads as a valid label with no points.
    const Contour_Label empty;
    if (!Store_Label(contour->Sub_Pt[label], label > 0 ? result[std::size_t(label)] : empty)) return false;
  }
  // Runs only after every store succeeded, and covers the labels that were skipped as well as the
  // rebuilt ones.
  for (int label = 0; label < n; ++label) contour->Sub_Pt[label].Sub_Nb = Valid;
  return true;
}

void Drain_GL_Errors(int line, const char* step) {
  // OpenGL can hold several error flags and glGetError clears one per call, hence the loop. It
  // also runs when tracing is off, so that old errors are not charged to a later step.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (Flag_Trace < 1) continue;
    Error_Fct(hwnd, Level_Trace, services_texts::File_Line, Unit, line);
    Error_Fct(hwnd, Level_Trace, services_texts::OpenGL_Error_In, int(e), step);
    Error_Fct(hwnd, Level_Trace, "%s", Error_OpenGL(e));
  }
}

// The colour tables hold 16 bits per channel and glColor3ub takes 8, so the high byte is used:
// 0x8000 becomes 128. A missing table or a label of 256 or more gives 0 for that channel.
void Label_Colour(std::uint16_t label) {
  int n = 0;
  Var_Type flags = 0;
  auto table = [&](const char* name) -> std::uint16_t {
    void* p = Fct_Variable_Get(name, &n, &flags, nullptr, 1);
    if (p == nullptr || label >= 256) return 0;
    // Arrays registered by pointer hold the address of the elements.
    const auto* values = (flags & Var_Array) != 0 ? *static_cast<std::uint16_t**>(p) : static_cast<std::uint16_t*>(p);
    return values != nullptr ? values[label] : 0;
  };
  glColor3ub(GLubyte(table(var_names::TAG_RED) >> 8), GLubyte(table(var_names::TAG_GRN) >> 8),
             GLubyte(table(var_names::TAG_BLU) >> 8));
}

// Contour points are pixel columns and rows; adding 0.5 moves them to the pixel centre before the
// frame's transform, so pixel (10, 20) is placed at (10.5, 20.5). Z and T come from the frame.
Point_4D World_Of(Vorlan_2D_Frame* frame, const Point_2D& p) {
  return frame->Frm_2_Org(Point_4D(SPACE_FRAME, p.x + 0.5f, p.y + 0.5f, float(frame->Pos_Z), float(frame->Pos_T)));
}

// Handles one frame of the job on a dispatcher worker. A frame that is missing or locked is
// skipped, but control still reaches the progress steps and Fct_Dispatch_End, so the job's count
// stays complete.
unsigned Contour_Fct_Thread(void* data_pointer) {
  auto* data = static_cast<Dispatch_Data*>(data_pointer);
  if (Flag_Trace >= 5) Error_Fct(hwnd, Level_Trace_4, services_texts::In_Contour_Thread);
  auto* frame = static_cast<Vorlan_2D_Frame*>(data->item);
  const auto* args = static_cast<const Shared_Args*>(data->shared);
  if (frame != nullptr && args != nullptr) {
    // A result of 0 means the lock was not obtained; the frame is then reported and skipped, and
    // Lock_Open must not be called for it.
    if (frame->Lock_Lock("Contour_Fct_Thread") == 0) {
      Error_Fct(hwnd, Level_Warning, services_texts::Image_Locked);
      Error_Fct(hwnd, Level_Warning, services_texts::Skipping, frame->Name_Get());
      if (data->progress != nullptr) {
        Progress_Write(data->progress, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK " image locked!");
        Progress_Write(data->progress, STYLE_BLACK "   skipping: " STYLE_BLUE "%s", frame->Name_Get());
      }
    } else {
      ++Busy;
      if (Flag_Trace >= 6)
        Error_Fct(hwnd, Level_Trace_5, services_texts::Compute_Contour_X_For, args->step_x, args->step_y, frame->Name_Get());
      (void)Fct_Contour_Create(frame, args->flags, args->step_x, args->step_y);
      --Busy;
      frame->Lock_Open("Contour_Fct_Thread");
    }
  }
  Fct_Progress_Inc(1);
  if (data->progress != nullptr) Progress_Inc(data->progress, 1);
  Fct_Dispatch_End();
  if (Flag_Trace >= 5) Error_Fct(hwnd, Level_Trace_4, services_texts::Out_Contour_Thread);
  return 0;
}

// The controller of a contour job: runs it, then frees it.
unsigned Contour_Controller(void* pointer) {
  auto* job = static_cast<Contour_Job*>(pointer);
  (void)Fct_Dispatch_Other(&job->job);
  // The workers' arguments lie inside the job, so it may be deleted only once Fct_Dispatch_Other
  // has returned.
  delete job;
  return 1;
}

}  // namespace

int Fct_Contour_Create(Vorlan_2D_Frame* frame, unsigned flags, int sx, int sy) {
  if (frame == nullptr || sx < 1 || sy < 1) return 0;
  // Drops the bits that only choose frames, so that the stored header and later comparisons see
  // just the four that affect the result.
  flags &= 0xF;
  if (Flag_Trace >= 5) Error_Fct(hwnd, Level_Trace_4, services_texts::In_Fct_Contour_Create_Frame_O_x_O_y, frame->Name_Get(), sx, sy);
  const int n = Tag_Nb();
  Access_Guard region("Fct_Contour_Create");
  if (!region) return 0;

  Vorlan_Buffer* contour = frame->User_Get(USER_CONTOURS);
  bool fresh = false;
  if (contour != nullptr) {
    // Other steps or flags make every stored contour stale, so all labels are marked dirty and the
    // same path as for changed labels rebuilds them.
    if (!Same_Parameters(contour, sx, sy, flags)) std::memset(frame->TAG_Used, 1, std::size_t(n));
    bool dirty = false;
    // Starts at 1 because label 0 has no contour: a change to the background entry alone does not
    // cause a new computation.
    for (int i = 1; i < n; ++i)
      if (frame->TAG_Used[i] != 0) dirty = true;
    if (!dirty && contour->Sub_Nb == n) {
      if (Flag_Trace >= 5) Error_Fct(hwnd, Level_Trace_4, services_texts::Out_Fct_Contour_Create_Frame_Already_Done, frame->Name_Get());
      return 1;
    }
  } else {
    contour = new (std::nothrow) Vorlan_Buffer();
    if (contour == nullptr) {
      Error_Fct(hwnd, Level_Error, services_texts::Line_Of_Memory_Error_In_New, __LINE__, Unit);
      return 0;
    }
    contour->Name_Set("Contour");
    std::memset(frame->TAG_Used, 1, std::size_t(n));
    fresh = true;
  }

  // Sized at least 1 so that data() is not null when there are no labels; Contour_Input takes a
  // null table as a request to rebuild all of them.
  std::vector<std::uint8_t> rebuild(std::size_t(n > 0 ? n : 1), 0);
  // A changed label count makes Store_All replace the whole array, so even labels that are not
  // dirty have to be traced again.
  if (contour->Sub_Nb != n) std::memset(frame->TAG_Used, 1, std::size_t(n));
  for (int i = 0; i < n; ++i) rebuild[std::size_t(i)] = frame->TAG_Used[i];

  Contour_Input in;
  in.width = frame->Res_X;
  in.height = frame->Res_Y;
  in.step_x = sx;
  in.step_y = sy;
  in.flags = flags;
  in.label_nb = n;
  in.label = Frame_Label;
  in.context = frame;
  in.rebuild = rebuild.data();
  std::vector<Contour_Label> result;
  const Contour_Status status = Contour_Trace(in, result);
  if (status == Contour_Status::No_Memory) {
    Error_Fct(hwnd, Level_Error, services_texts::Line_Of_Memory_Error_In_Calloc, __LINE__, Unit,
              "Liste", in.width / sx + 2, in.height / sy + 2);
  }
  if (status != Contour_Status::Done) {
    // Only a buffer made in this call is deleted. An existing one belongs to the frame and still
    // holds its earlier contours and parameters, because nothing has been stored yet.
    if (fresh) delete contour;
    return 0;
  }

  // The results are swapped under the frame's mutex, which readers (Get,
  // Draw, Free) hold; "Critical_Region" is already held, so the order is kept.
  bool stored = false;
  {
    Mutex_2D_Guard guard(frame, "Fct_Contour_Create");
    if (guard) stored = Store_All(contour, n, sx, sy, flags, rebuild, result);
  }
  if (!stored) {
    if (fresh) delete contour;
    return 0;
  }
  // Cleared only after the store succeeded; after a failure the labels stay dirty and the next
  // call tries them again.
  for (int label = 0; label < n; ++label) frame->TAG_Used[label] = 0;
  // A new buffer is attached once it is complete, so readers never find it half filled. If the
  // frame refuses it, this function still owns it and must delete it.
  if (fresh && frame->User_Set(USER_CONTOURS, contour) == 0) {
    delete contour;
    return 0;
  }
  frame->Flag_Set_Off(0x10, Window_Code(WINDOW_CODE_NONE), 0x200000);
  if (Flag_Trace >= 5) Error_Fct(hwnd, Level_Trace_4, services_texts::Out_Fct_Contour_Create_Frame_Done, frame->Name_Get());
  return 1;
}

int Fct_Contour_Compute(unsigned flags, std::uint16_t sx, std::uint16_t sy, std::uint16_t frame_step) {
  if (Flag_Trace >= 5) Error_Fct(hwnd, Level_Trace_4, services_texts::In_Fct_Contour_Compute);
  Vorlan_Window* window = Window_List_Current();
  if (window == nullptr) return 0;
  if (sx < 1) sx = 1;
  if (sy < 1) sy = 1;
  if (frame_step < 1) frame_step = 1;

  std::vector<Vorlan_2D_Frame*> queue;
  {
    Vorlan_2D* first = nullptr;
    const std::uint16_t slot = Iterator_Init("Fct_Contour_Compute", nullptr);
    if (slot == 0) return 0;
    // The first frame found only serves to learn the class of its parent; the second iterator then
    // walks the groups of that class.
    first = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, 1);
    Iterator_End(slot);
    if (first == nullptr) return 1;
    Vorlan_2D* parent = first->Parent_Get_Pt();
    if (parent == nullptr || Vorlan_Check(parent, Vorlan_Family::Object_2D, "Fct_Contour_Compute", Unit, __LINE__) == 0)
      return 1;
    // Packs the two class numbers into one key, class A in the high 16 bits and class B in the
    // low: 2 and 5 give 0x00020005.
    const std::uint32_t group_class = (std::uint32_t(parent->Class_A_Get()) << 16) | parent->Class_B_Get();
    const std::uint16_t walk = Iterator_Init("Fct_Contour_Compute", nullptr);
    if (walk == 0) return 0;
    int groups = 0;
    while (Vorlan_2D* group = Iterator_Class_2D(walk, group_class, window, 1)) {
      if (Vorlan_Check(group, Vorlan_Family::Object_2D, "Fct_Contour_Compute", Unit, __LINE__) == 0) continue;
      // The count rises only for groups that passed the check, so the second one triggers the
      // warning. The break, unlike a return, still reaches Iterator_End and releases the slot.
      if (++groups > 1 && (flags & CONTOUR_FIRST_GROUP) != 0) {
        Error_Fct(hwnd, Level_Warning, services_texts::To_Many_Groups);
        Error_Fct(hwnd, Level_Warning, services_texts::There_Is_More_Than_One_Selected);
        Error_Fct(hwnd, Level_Warning, services_texts::Group_Of_Frames_Only_The_First);
        Error_Fct(hwnd, Level_Warning, services_texts::Group_Will_Be_Used);
        break;
      }
      // Steps over child positions, not over frames: with a frame_step of 3 the children 0, 3, 6
      // and so on are looked at, and those of another class are passed over.
      for (int j = 0; j < group->Child_Get_Nb(); j += frame_step) {
        Vorlan_2D* child = group->Child_At(j);
        if (child == nullptr || child->Class_A_Get() != CLASS_2D_FRAME) continue;
        if (Vorlan_Check(child, Vorlan_Family::Frame, "Fct_Contour_Compute", Unit, __LINE__) == 0) continue;
        auto* frame = static_cast<Vorlan_2D_Frame*>(child);
        if (!Same_Parameters(frame->User_Get(USER_CONTOURS), sx, sy, flags)) queue.push_back(frame);
      }
    }
    Iterator_End(walk);
  }
  // Leaves before the interface is locked, since without a job nothing would unlock it again.
  if (queue.empty()) return 1;

  auto* job = new (std::nothrow) Contour_Job{};
  void** items = static_cast<void**>(std::malloc(queue.size() * sizeof(void*)));
  // Both allocations are tested together; free and delete accept null, so whichever succeeded is
  // released.
  if (job == nullptr || items == nullptr) {
    std::free(items);
    delete job;
    Error_Fct(hwnd, Level_Error, services_texts::Line_Of_Memory_Error_In_Realloc, __LINE__, Unit,
              "data.frame", int(queue.size()), int(sizeof(void*)));
    return 0;
  }
  for (std::size_t i = 0; i < queue.size(); ++i) items[i] = queue[i];

  Set_Byte(var_names::INTERFACE_LOCK_FOCUS, 1);
  Set_Byte(var_names::INTERFACE_LOCK_ACTION, 15);
  void* progress = nullptr;
  const int count = int(queue.size());
  if (count >= 2) {
    Fct_Progress_Start(count);
    // The progress window is opened only for two or more frames and outside a running script.
    // Otherwise progress stays null, and its users here and in the worker test for that.
    if ((Script_Flag_Get() & Script_Flag_Running) == 0)
      progress = Progress_Init(nullptr, "Contour Progress", "Computing Contour Lines", nullptr, 0);
  }
  job->args = Shared_Args{flags & 0xF, sx, sy};
  job->job.items = items;
  job->job.item_nb = count;
  job->job.progress = progress;
  job->job.redraw_mask = REDRAW_3D_WINDOWS;
  job->job.worker = Contour_Fct_Thread;
  // Points into the job itself, so the arguments need no allocation of their own and end with the
  // job.
  job->job.shared = &job->args;
  Error_Fct(hwnd, Level_Thread, services_texts::Computing_Contour_Lines_X_For_Frames, sx, sy, count);
  if (progress != nullptr) {
    Progress_Write(progress, "Computing Contour Lines %dx%d for " STYLE_BLUE "%d" STYLE_BLACK " frames", sx, sy, count);
    Progress_Total(progress, count);
  }
  // Once the launch succeeds the controller owns the job and may already have deleted it, so job
  // must not be touched after this test except in the failure branch.
  if (Fct_Dispatch_Launch(Contour_Controller, &job->job) == 0) {
    // The launcher reported, freed the items and unlocked the interface.
    Error_Fct(hwnd, Level_Error, services_texts::Unable_To_Start_Contour_Thread, "the dispatcher refused the job");
    if (progress != nullptr) Progress_End(progress);
    Fct_Progress_Stop();
    delete job;
    return 0;
  }
  return 1;
}

// The mutex is released on return, so it covers the lookup but not the caller's use of the array.
// A valid label without loops also answers 0.
int Fct_Contour_Get_Loops(Vorlan_2D_Frame* frame, std::uint16_t label, Vorlan_Buffer** out) {
  if (frame == nullptr || out == nullptr) return 0;
  Mutex_2D_Guard guard(frame, "Fct_Contour_Get_Loops");
  if (!guard) return 0;
  Vorlan_Buffer* b = Label_Result(frame->User_Get(USER_CONTOURS), label);
  if (b == nullptr || b->Sub_Pt[2].Sub_Nb == 0) return 0;
  *out = b->Sub_Pt[2].Sub_Pt;
  return b->Sub_Pt[2].Sub_Nb;
}

int Fct_Contour_Get_Points(Vorlan_2D_Frame* frame, std::uint16_t label, Point_2D** out) {
  if (frame == nullptr || out == nullptr) return 0;
  Mutex_2D_Guard guard(frame, "Fct_Contour_Get_Points");
  if (!guard) return 0;
  Vorlan_Buffer* b = Label_Result(frame->User_Get(USER_CONTOURS), label);
  if (b == nullptr) return 0;
  const auto* count = static_cast<const std::uint32_t*>(b->Sub_Pt[0].Data_Get());
  auto* points = static_cast<Point_2D*>(b->Sub_Pt[1].Data_Get());
  // Requires a count, at least one point and the point data, so that *out is written only together
  // with a positive result.
  if (count == nullptr || *count == 0 || points == nullptr) return 0;
  *out = points;
  return int(*count);
}

void Fct_Contour_Free(Vorlan_2D_Frame* frame) {
  if (frame == nullptr) return;
  Mutex_2D_Guard guard(frame, "Fct_Contour_Free");
  if (!guard) return;
  // Empties the contents but leaves the buffer in the frame's slot; the next Fct_Contour_Create
  // finds it there and refills it instead of attaching a new one.
  if (Vorlan_Buffer* contour = frame->User_Get(USER_CONTOURS)) contour->Data_Delete();
}

void Fct_Contour_Draw_Loops(Vorlan_2D_Frame* frame, std::uint16_t label, int part, int parts) {
  // Busy is tested before the mutex is requested, so drawing gives up at once instead of waiting
  // while workers compute.
  if (frame == nullptr || Busy.load() != 0) return;
  Mutex_2D_Guard guard(frame, "Fct_Contour_Draw_Loops");
  if (!guard) return;
  Vorlan_Buffer* b = Label_Result(frame->User_Get(USER_CONTOURS), label);
  if (b == nullptr) return;
  const auto* points = static_cast<const Point_2D*>(b->Sub_Pt[1].Data_Get());
  const auto* count = static_cast<const std::uint32_t*>(b->Sub_Pt[0].Data_Get());
  const Vorlan_Buffer& loops = b->Sub_Pt[2];
  if (points == nullptr || count == nullptr) return;
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  Label_Colour(label);
  // Fewer than 50 loops are drawn whole whatever share was asked for.
  if (loops.Sub_Nb < 50) parts = 0;
  // Points per share in each block of 1,000. The added 1 makes up for the integer division: 3
  // parts give 334 each, which covers 1,002, where 333 would leave out the last point.
  const int g = parts > 0 ? 1000 / parts + 1 : 0;
  for (int k = 0; k < loops.Sub_Nb; ++k) {
    Vorlan_Buffer& loop = loops.Sub_Pt[k];
    const auto* idx = static_cast<const std::uint32_t*>(loop.Data_Get());
    const std::uint32_t length = loop.Size_Get() / 4;
    if (idx == nullptr) continue;
    glBegin(GL_LINE_LOOP);
    for (std::uint32_t i = 0; i < length; ++i) {
      if (parts > 0) {
        // The position inside the block decides the share: with 4 parts g is 251, so part 1 draws
        // positions 251 to 501 of every block.
        const std::uint32_t in_block = i % 1000;
        const std::uint32_t from = std::uint32_t(part * g);
        if (in_block < from || in_block >= from + std::uint32_t(g)) continue;
      }
      // An index beyond the stored point count is skipped instead of being read outside the array.
      if (idx[i] >= *count) continue;
      const Point_4D w = World_Of(frame, points[idx[i]]);
      glVertex3f(w.x, w.y, w.z);
    }
    glEnd();
  }
  glDisable(GL_DEPTH_TEST);
  // Called after glEnd because glGetError is not allowed between glBegin and glEnd.
  Drain_GL_Errors(__LINE__, "Fct_Contour_Draw_Loops: glBegin/End");
}

void Fct_Contour_Draw_Points(Vorlan_2D_Frame* frame, std::uint16_t label, int first, int step) {
  if (frame == nullptr || Busy.load() != 0) return;
  Mutex_2D_Guard guard(frame, "Fct_Contour_Draw_Points");
  if (!guard) return;
  Vorlan_Buffer* b = Label_Result(frame->User_Get(USER_CONTOURS), label);
  if (b == nullptr) return;
  const auto* points = static_cast<const Point_2D*>(b->Sub_Pt[1].Data_Get());
  const auto* count = static_cast<const std::uint32_t*>(b->Sub_Pt[0].Data_Get());
  if (points == nullptr || count == nullptr) return;
  // A step of 0 would never end the loop below, and a negative first would become a huge unsigned
  // index and draw nothing.
  if (step < 1) step = 1;
  if (first < 0) first = 0;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_POINT_SMOOTH);
  glPointSize(1.0f);
  glEnable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // With lighting on, glColor has no effect on the material unless colour material is enabled, so
  // Label_Colour depends on this. The tracked faces and properties are chosen before it is
  // switched on.
  glEnable(GL_COLOR_MATERIAL);
  Label_Colour(label);
  glBegin(GL_POINTS);
  for (std::uint32_t i = std::uint32_t(first); i < *count; i += std::uint32_t(step)) {
    Vector_4 at(points[i].x + 0.5f, points[i].y + 0.5f, float(frame->Pos_Z), float(frame->Pos_T));
    // Lit points need a normal: the frame's gradient direction at the pixel centre, or the Z axis
    // when the frame supplies no gradient function.
    const Vector_4 normal = frame->Fct_Gradient_Dir != nullptr ? frame->Fct_Gradient_Dir(frame, &at, frame->Image)
                                                               : Vector_4(0.0f, 0.0f, 1.0f);
    glNormal3f(normal.x, normal.y, normal.z);
    const Point_4D w = World_Of(frame, points[i]);
    glVertex3f(w.x, w.y, w.z);
  }
  glEnd();
  Drain_GL_Errors(__LINE__, "Fct_Contour_Draw_Points: glBegin/End");
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_DEPTH_TEST);
}
