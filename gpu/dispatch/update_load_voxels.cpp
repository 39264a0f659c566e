#include "gpu/dispatch/update_load_voxels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/shared_word.h"
#include "core/model/frame_grey_fill.h"
#include "core/model/geometry_types.h"
#if !defined(VORLAN_CUDA)
#include "platform/device/device_config.h"
#endif

namespace {

// Truncated toward zero and held to the 16-bit range; 0 for what is not a
// finite number. Written as compares (the conversion truncates), which the
// compiler keeps inline where fmin, fmax and trunc are calls.
std::int16_t Stored(float v) {
  if (!std::isfinite(v)) return 0;
  if (v <= -32768.0f) return -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<std::int16_t>(static_cast<int>(v));
}

void Store_Row(const float* grey, std::uint32_t cols, std::int16_t* line) {
  for (std::uint32_t x = 0; x < cols; ++x) line[x] = Stored(grey[x]);
}

void Pixel_By_Pixel(Vorlan_2D_Frame* f, std::uint32_t w, std::uint32_t cols, std::uint32_t rows, std::int16_t* out) {
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::int16_t* line = out + std::size_t{y} * w;
    for (std::uint32_t x = 0; x < cols; ++x) {
      Vector_4 p(float(x), float(y), float(f->Slice));
      p.w = float(f->Pos_T);
      line[x] = Stored(Class_Frame_GLI_Get(f, f->Image, &p));
    }
  }
}

// The frame's values (at most `cols` x `rows` of them) into `out`.
void Frame_Values(Vorlan_2D_Frame* f, std::uint32_t w, std::uint32_t cols, std::uint32_t rows, std::int16_t* out,
                  std::vector<float>* grey) {
  // A frame's read answers from its cache whatever the slice asked.
  const bool frame = f->Class_Magic_Get() == MAGIC_2D && f->Class_A_Get() == CLASS_2D_FRAME;
  // Read once: the GUI thread may drop or load the rows meanwhile.
  float** const work = frame ? Shared_Load(&f->Work_GLI) : nullptr;
  if (work != nullptr) {
    for (std::uint32_t y = 0; y < rows; ++y) Store_Row(work[y], cols, out + std::size_t{y} * w);
    return;
  }
  // Whole rows read the frame's own slice (Pos_Z); the pixel read asks for
  // `Slice`, which differs for a frame past the record's first time point.
  // Only rows give the pixel read's values bit for bit: a composed matrix
  // rounds once where the walk rounds at each level.
  if (!frame || std::uint32_t(f->Slice) != f->Pos_Z) {
    Pixel_By_Pixel(f, w, cols, rows, out);
    return;
  }
  const Grey_Fill_Plan plan = Frame_Grey_Fill_Plan_Of(f);
  if (plan.kind != Grey_Fill_Kind::Rows) {
    Pixel_By_Pixel(f, w, cols, rows, out);
    return;
  }
  const std::size_t width = f->Res_X;
  grey->resize(width * f->Res_Y);
  std::vector<float*> row(f->Res_Y);
  for (std::size_t y = 0; y < row.size(); ++y) row[y] = grey->data() + y * width;
  Frame_Grey_Fill(f, plan, row.data());
  for (std::uint32_t y = 0; y < rows; ++y) Store_Row(row[y], cols, out + std::size_t{y} * w);
}

// Whether the frame's values come from its grey cache or whole record rows,
// which read memory only: a level with a read of its own may keep state
// that two threads must not share.
bool Reads_Memory_Only(Vorlan_2D_Frame* f) {
  const bool frame = f->Class_Magic_Get() == MAGIC_2D && f->Class_A_Get() == CLASS_2D_FRAME;
  if (!frame) return false;
  if (Shared_Load(&f->Work_GLI) != nullptr) return true;
  return std::uint32_t(f->Slice) == f->Pos_Z && Frame_Grey_Fill_Plan_Of(f).kind == Grey_Fill_Kind::Rows;
}

}  // namespace

void Load_Frame_Voxels(Vorlan_2D_Frame* f, std::uint32_t w, std::uint32_t h, std::int16_t* out,
                       std::vector<float>* grey) {
  const std::uint32_t cols = std::min<std::uint32_t>(w, f->Res_X), rows = std::min<std::uint32_t>(h, f->Res_Y);
  const std::uint32_t filled = cols != 0 && rows != 0 ? rows : 0;
  if (filled != 0) Frame_Values(f, w, cols, rows, out, grey);
  // What the frame lacks is 0, written here: the caller's block is not
  // cleared first, so each frame's memory is written once.
  if (cols < w)
    for (std::uint32_t y = 0; y < filled; ++y)
      std::memset(out + std::size_t{y} * w + cols, 0, std::size_t{w - cols} * sizeof(std::int16_t));
  if (filled < h) std::memset(out + std::size_t{filled} * w, 0, std::size_t{h - filled} * w * sizeof(std::int16_t));
}

void Load_Frames_Voxels(const std::vector<Vorlan_2D_Frame*>& frames, std::uint32_t w, std::uint32_t h,
                        std::int16_t* out, const std::function<void()>& between) {
  struct Work {
    const std::vector<Vorlan_2D_Frame*>& frames;
    std::uint32_t w, h;
    std::int16_t* out;
  } work{frames, w, h, out};
  const auto load = [](void* context, std::size_t begin, std::size_t end) {
    const Work& k = *static_cast<const Work*>(context);
    std::vector<float> grey;  // scratch of this slice's frames
    for (std::size_t i = begin; i < end; ++i)
      Load_Frame_Voxels(k.frames[i], k.w, k.h, k.out + i * std::size_t{k.w} * k.h, &grey);
  };
#if defined(VORLAN_CUDA)
  const bool side_by_side = false;  // this build has no host workers
#else
  bool side_by_side = true;
  for (Vorlan_2D_Frame* f : frames) side_by_side = side_by_side && f != nullptr && Reads_Memory_Only(f);
#endif
  if (!side_by_side) {
    // One frame after the other, as a level's own read expects.
    for (std::size_t i = 0; i < frames.size(); ++i) {
      load(&work, i, i + 1);
      if (between) between();
    }
    return;
  }
#if !defined(VORLAN_CUDA)
  // Two frames a slice, spread over the workers in one go: batches would
  // wait on their slowest frame each time a worker is taken off its core.
  Device_Parallel_For(frames.size(), 2, load, &work);
  if (between) between();
#endif
}
