#include "host/startup/read_preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/gpu_slices.h"
#include "core/model/root_2d.h"
#include "core/model/window_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_access.h"
#include "platform/canvas/canvas.h"
#include "platform/window/win_surface.h"

namespace {

struct Shown {
  Win_Handle window;
  Read_Preview_Image image;
};

std::int64_t last_ms = 0;
// Windows whose display shows a picture their canvas does not hold.
std::vector<Win_Handle> covered;
// The running number of the newest file when the main loop last took the
// pictures back (-1: none): a run whose lines read no file shows no picture.
// It showed the newest file there was, one of an earlier read, over windows
// that nothing drew again (the run changed nothing), until the next turn of
// the loop put their canvases back, black where OpenGL draws.
int newest_before = -1;

std::int64_t Steady_Ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Enabled() {
  static const bool on = [] {
    const char* value = std::getenv("VORLAN_READ_PREVIEW");
    return value == nullptr || std::strcmp(value, "0") != 0;
  }();
  return on;
}

bool Grey(const Kest_Image* r) {
  return r != nullptr && r->data != nullptr && r->res_x > 0 && r->res_y > 0 && r->res_z > 0 && r->res_t > 0 &&
         r->g2.pix_type != Image_Data_None && (r->g2.pix_type & 0x80) == 0 && r->g2.pix_samples <= 1;
}

// The display range a frame of the record starts with; the slice's own
// smallest and largest values where the record states none.
void Display_Range(const Kest_Image* r, float* lo, float* hi) {
  float grey_min = 0.0f, grey_max = 0.0f;
  Record_Stated_Ranges(r, &grey_min, &grey_max, lo, hi);
  if (*lo != 0.0f || *hi != 0.0f) return;
  std::vector<std::int32_t> row(r->res_x);
  bool first = true;
  for (int y = 0; y < r->res_y; ++y) {
    if (Kest_Image_Pixel_Get_Row_Int(r, std::int16_t(y), 0, 0, row.data()) == 0) break;
    for (std::int32_t v : row) {
      if (first || float(v) < *lo) *lo = float(v);
      if (first || float(v) > *hi) *hi = float(v);
      first = false;
    }
  }
}

// The file read last (the files are listed by path; their running number
// tells the newest), NULL for none.
const Vorlan_2D_File* Newest_File() {
  const Database_2D_Store& store = Model_2D_Store();
  const Vorlan_2D_File* newest = nullptr;
  for (std::uint32_t i = 0; store.file_pt != nullptr && i < store.file_nb; ++i) {
    const Vorlan_2D_File* f = store.file_pt[i];
    if (f != nullptr && (newest == nullptr || f->Class_B_Get() > newest->Class_B_Get())) newest = f;
  }
  return newest;
}

int Number_Of(const Vorlan_2D_File* file) { return file != nullptr ? int(file->Class_B_Get()) : -1; }

// The first open record with grey pixels of the file read last, when it was
// read since the loop last took the pictures back.
const Kest_Image* Newest_Record() {
  const Vorlan_2D_File* newest = Newest_File();
  if (newest == nullptr || Number_Of(newest) == newest_before || newest->Records == nullptr) return nullptr;
  for (int k = 0; k < newest->Record_Nb && newest->Records[k] != nullptr; ++k) {
    const bool closed = newest->Record_State != nullptr && (newest->Record_State[k] & RECORD_CLOSED) != 0;
    if (!closed && Grey(newest->Records[k])) return newest->Records[k];
  }
  return nullptr;
}

int Show(const Shown& s) {
  Win_Pixels over;
  over.x = s.image.x;
  over.y = s.image.y;
  over.width = over.stride = s.image.width;
  over.height = s.image.height;
  over.pixels = s.image.pixels.data();
  return Win_Show_Over(s.window, over);
}

// A new picture for every shown window that is not a 3D view and does not
// show the GPU volume's slices: the series read does not come there (the
// window keeps showing the volume, Database_2D_File_Add).
int Make_And_Show() {
  std::vector<Shown> made;
  {
    Access_Guard lock("Read_Preview_Serve");
    if (!lock) return 0;
    const Kest_Image* record = Newest_Record();
    if (record == nullptr) return 0;
    for (int i = 0; i < Window_List_Count(); ++i) {
      const Vorlan_Window* window = Window_List_Get(i);
      const Window_Record* w = Window_Record_Of(window);
      if (w == nullptr || w->State == 0 || w->Class_A_Get() == WINDOW_MODE_3D || w->Draw_Handle == nullptr ||
          Database_2D_Shows_Gpu_Slice(window))
        continue;
      const Canvas* canvas = Win_Canvas(w->Draw_Handle);
      if (canvas == nullptr) continue;
      Shown s{w->Draw_Handle, {}};
      if (Read_Preview_Fit(record, Canvas_Width(canvas), Canvas_Height(canvas), &s.image))
        made.push_back(std::move(s));
    }
  }
  int n = 0;
  for (const Shown& s : made) {
    if (Show(s) == 0) continue;
    ++n;
    if (std::find(covered.begin(), covered.end(), s.window) == covered.end()) covered.push_back(s.window);
  }
  return n;
}

}  // namespace

bool Read_Preview_Due(int done, std::int64_t now_ms, std::int64_t* last) {
  if (done != 1 && (done < 1 || now_ms - *last < Read_Preview_Period_Ms)) return false;
  *last = now_ms;
  return true;
}

bool Read_Preview_Fit(const Kest_Image* r, int view_w, int view_h, Read_Preview_Image* out) {
  *out = Read_Preview_Image{};
  if (!Grey(r) || view_w <= 0 || view_h <= 0) return false;
  // A spacing no reader set, or a nonsensical one, counts as square pixels.
  const auto usable = [](float spacing) { return std::fabs(spacing) > 0.0f ? double(std::fabs(spacing)) : 1.0; };
  const double phys_w = double(r->res_x) * usable(Record_Spacing_H(r));
  const double phys_h = double(r->res_y) * usable(Record_Spacing_V(r));
  const double scale = std::min(view_w / phys_w, view_h / phys_h);
  const int w = std::clamp(int(std::lround(phys_w * scale)), 1, view_w);
  const int h = std::clamp(int(std::lround(phys_h * scale)), 1, view_h);
  float lo = 0.0f, hi = 0.0f;
  Display_Range(r, &lo, &hi);
  const double span = double(hi) - double(lo);

  std::vector<std::int32_t> row(r->res_x);
  std::vector<int> column(std::size_t(w), 0);
  for (int c = 0; c < w; ++c) column[std::size_t(c)] = int((std::int64_t(2 * c + 1) * r->res_x) / (2 * std::int64_t(w)));
  out->pixels.resize(std::size_t(w) * std::size_t(h));
  int loaded = -1;
  for (int y = 0; y < h; ++y) {
    const int source = int((std::int64_t(2 * y + 1) * r->res_y) / (2 * std::int64_t(h)));
    if (source != loaded && Kest_Image_Pixel_Get_Row_Int(r, std::int16_t(source), 0, 0, row.data()) == 0) {
      *out = Read_Preview_Image{};
      return false;
    }
    loaded = source;
    std::uint32_t* line = out->pixels.data() + std::size_t(y) * std::size_t(w);
    for (int c = 0; c < w; ++c) {
      const double v = double(row[std::size_t(column[std::size_t(c)])]);
      const double t = span > 0.0 ? (v - lo) / span : (v > lo ? 1.0 : 0.0);
      const auto g = std::uint32_t(std::lround(std::clamp(t, 0.0, 1.0) * 255.0));
      line[c] = g << 16 | g << 8 | g;
    }
  }
  out->x = (view_w - w) / 2;
  out->y = (view_h - h) / 2;
  out->width = w;
  out->height = h;
  return true;
}

int Read_Preview_Serve(int done) {
  if (!Enabled() || !Read_Preview_Due(done, Steady_Ms(), &last_ms)) return 0;
  const int n = Make_And_Show();
  // The read time is counted from the end of the picture.
  last_ms = Steady_Ms();
  return n;
}

int Read_Preview_Withdraw() {
  int n = 0;
  for (Win_Handle w : covered) n += Win_Flush_Surface(w);
  covered.clear();
  newest_before = Number_Of(Newest_File());
  return n;
}
