// A frame's histogram and its per-pixel smoothed values and gradients, each
// computed on first request and kept in user buffers until the grey data
// change (UPDATE_DATA_GLI deletes buffers 8 and 10 to 12).
#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "core/model/frame_cache.h"
#include "core/model/grey_mapping.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/root_2d.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_access.h"
#include "plugin_api/names/system_grey_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Counts a frame's grey or colour values into histogram tables and derives a smoothed value and a
// packed gradient per pixel. The gradient is built from smoothed values of the pixel, its eight
// neighbours and the two sibling frames, so a gradient request fills the smoothing cache on its
// way. Both per-pixel caches share one state byte per pixel in Pixel_Mask, which must exist before
// either is used. Grey values come through the frame's GLI_Get_Fct, so they follow whatever read
// is installed there.
Model_Variable bins_max_variable(var_names::GLI_HISTO_BINS_MAX);
Model_Variable component_variable(var_names::GLI_COLOR_COMPONENT);

// The two low constants are bits that say which cached value of a pixel is valid. The other two
// are whole-byte final states. A byte with both bits set is 0x88, so it cannot be mistaken for 254
// or 255.
constexpr std::uint8_t STATE_FILTERED = 0x08;
constexpr std::uint8_t STATE_GRADIENT = 0x80;
constexpr std::uint8_t STATE_MISSING = 255;
constexpr std::uint8_t STATE_FAILED = 254;
constexpr int COLOUR_BINS = 256;
constexpr double kPi = 3.14159265358979323846;

// 5 × 5 smoothing weights, radius 2.
const std::array<std::array<int, 5>, 5>& Kernel() {
  // Built once, on the first call. Each weight is 1000 times exp(-(i*i + j*j) / 4), truncated:
  // 1000 at the centre, 778 beside it, 606 diagonally and 135 in the far corners.
  static const std::array<std::array<int, 5>, 5> weights = [] {
    std::array<std::array<int, 5>, 5> w{};
    for (int i = -2; i <= 2; ++i) {
      for (int j = -2; j <= 2; ++j) w[i + 2][j + 2] = int(1000.0 * std::exp(-0.25 * double(i * i + j * j)));
    }
    return w;
  }();
  return weights;
}

// The read takes a non-const pointer and may move the point, so it gets a local one. A frame
// without a read slot answers GLI_VALUE_INVALID.
std::int32_t Grey_At(Vorlan_2D_Frame* f, Kest_Image* record, float x, float y, float z, float t) {
  Vector_4 p(x, y, z, t);
  return f->GLI_Get_Fct != nullptr ? GLI_To_Int(f->GLI_Get_Fct(f, record, &p)) : GLI_VALUE_INVALID;
}

// Truncates, so pure red 255 gives 76 and pure green 255 gives 149.
int Luminance_Byte(int r, int g, int b) { return int(0.587 * g + 0.299 * r + 0.114 * b) & 0xFF; }

// A coordinate truncated and clamped into 0..last (NaN: 0).
int Clamp_Index(float v, int last) {
  if (!(v > 0.0f)) return 0;
  // Compared as float before any conversion, since casting a huge float to int is undefined. The
  // max covers a frame of zero size, where last is -1.
  if (v >= float(last)) return std::max(last, 0);
  return int(v);
}

// Keeps the bits `keep` of every state byte, leaving the final states
// (missing, failed) as they are.
void States_Keep(Vorlan_2D_Frame* f, std::uint8_t keep) {
  for (int y = 0; y < f->Res_Y; ++y) {
    for (int x = 0; x < f->Res_X; ++x) {
      std::uint8_t& s = f->Pixel_Mask[y][x];
      // Masking a final state would forge a valid one: 255 & 0x0F leaves 0x0F, which has the
      // filtered bit set.
      if (s != STATE_MISSING && s != STATE_FAILED) s &= keep;
    }
  }
}

// Answers of the cache helpers below: 1 ready, 0 buffer object failed,
// -2 matrix failed.
int Mask_Rows(Vorlan_2D_Frame* f) {
  if (f->Pixel_Mask != nullptr) return 1;
  Vorlan_Buffer* b = Frame_Cache_Buffer(f, USER_GRADIENT_0, 11, "Pixel: Mask", "class_2D_frame_grad", nullptr);
  if (b == nullptr) return 0;
  bool made = false;
  void** rows = Frame_Cache_Rows(f, b, 1, &made);
  if (rows == nullptr) return -2;
  // A new matrix must start with no bits set, or unwritten cache entries would be read as valid. A
  // matrix found again keeps its states.
  if (made) b->Matrix_Clear();
  f->Pixel_Mask = reinterpret_cast<std::uint8_t**>(rows);
  return 1;
}

int Value_Rows(Vorlan_2D_Frame* f) {
  if (f->Pixel_Filtered != nullptr) return 1;
  // Without a value buffer the filtered bits describe values that are gone, so the low four bits
  // are dropped while the gradient bit stays. This has to come before Frame_Cache_Buffer, which
  // creates the buffer and hides its absence. Pixel_Mask must already be set.
  if (f->User_Get(USER_GRADIENT_0 + 1) == nullptr) States_Keep(f, std::uint8_t(~0x0F));
  Vorlan_Buffer* b = Frame_Cache_Buffer(f, USER_GRADIENT_0 + 1, 11, "Pixel: Filtered", "class_2D_frame_grad", nullptr);
  if (b == nullptr) return 0;
  void** rows = Frame_Cache_Rows(f, b, 2, nullptr);
  if (rows == nullptr) return -2;
  f->Pixel_Filtered = reinterpret_cast<std::uint16_t**>(rows);
  return 1;
}

int Gradient_Rows(Vorlan_2D_Frame* f) {
  if (f->Pixel_Gradient != nullptr) return 1;
  // The counterpart of the step in Value_Rows: the gradient bit goes and the filtered bit stays.
  if (f->User_Get(USER_GRADIENT_0 + 2) == nullptr) States_Keep(f, 0x0F);
  Vorlan_Buffer* b = Frame_Cache_Buffer(f, USER_GRADIENT_0 + 2, 11, "Pixel: Gradient", "class_2D_frame_grad", nullptr);
  if (b == nullptr) return 0;
  void** rows = Frame_Cache_Rows(f, b, 4, nullptr);
  if (rows == nullptr) return -2;
  f->Pixel_Gradient = reinterpret_cast<std::uint32_t**>(rows);
  return 1;
}

// Goes through the frame's own filter slot when one is set, so a replaced filter also feeds the
// gradients. The copy protects the caller's point, which Gradient_Word uses again for the
// neighbours and siblings.
int Filtered_Of(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record) {
  Frame_Pixel_Fct fct = f->Fct_Pixel_Filtered != nullptr ? f->Fct_Pixel_Filtered : Class_Frame_Pixel_Filtered;
  Vector_4 q = *p;
  return fct(f, &q, record);
}

// The packed gradient word: 1 with *word set, or -1 / -2.
int Gradient_Word(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record, std::uint32_t* word) {
  // Without a value at the centre there is no gradient, and the negative code is passed up
  // unchanged.
  const int f0 = Filtered_Of(f, p, record);
  if (f0 < 0) return f0;
  const int x = Clamp_Index(p->x, f->Res_X - 1), y = Clamp_Index(p->y, f->Res_Y - 1);
  const auto at = [&](int dx, int dy) {
    const int nx = x + dx, ny = y + dy;
    // A neighbour beyond the frame's edge takes the centre value, so the border does not produce a
    // false step against nothing.
    if (nx < 0 || ny < 0 || nx >= f->Res_X || ny >= f->Res_Y) return double(f0);
    Vector_4 q(p->x + float(dx), p->y + float(dy), p->z, p->w);
    return double(Filtered_Of(f, &q, record));
  };
  const double a = at(-1, -1), b = at(-1, 0), c = at(-1, 1), d = at(0, -1), e = at(0, 1), g = at(1, -1),
               h = at(1, 0), k = at(1, 1);
  // Both sides start as the centre value. A missing sibling, one that is not a frame, or one
  // without a value here thus adds no difference of its own.
  double before = f0, after = f0;
  if (Vorlan_2D* parent = f->Parent_Get_Pt()) {
    const int id = parent->Child_Get_Id(f);
    for (int side : {-1, 1}) {
      Vorlan_2D* s = id >= 0 ? parent->Child_At(id + side) : nullptr;
      if (s == nullptr || s->Class_A_Get() != CLASS_2D_FRAME) continue;
      auto* sibling = static_cast<Vorlan_2D_Frame*>(s);
      // The sibling gets the same point but its own record; Pixel_Filter_Compute then replaces z
      // and t by that sibling's slice. The call also fills the sibling's caches when it uses the
      // default filter.
      const int v = Filtered_Of(sibling, p, sibling->Image);
      if (v >= 0) (side < 0 ? before : after) = v;
    }
  }
  // Differences of opposite neighbours, with diagonals weighted 0.71. If the column at x - 1 holds
  // 100 and the one at x + 1 holds 0, gx is 71 + 100 + 71 = 242 and gy is 0.
  const double gx = 0.71 * (a - g) + (b - h) + 0.71 * (c - k);
  const double gy = 0.71 * (a - c) + (d - e) + 0.71 * (g - k);
  const double gz = 0.25 * (after - before);
  const double length = std::sqrt(gx * gx + gy * gy + gz * gz);
  // Saturates at 65535 to fit the upper 16 bits of the word; the negated test sends NaN to 0.
  const std::uint32_t amplitude = !(length > 0.0) ? 0u : (length >= 65535.0 ? 65535u : std::uint32_t(length));
  // Keeps the divisions below away from zero on flat pixels.
  const double n = length < 0.0001 ? 1.0 : length;
  const double azimuth = std::atan2(gy / n, gx / n) * 180.0 / kPi;
  const double elevation = std::acos(std::clamp(gz / n, -1.0, 1.0)) * 180.0 / kPi;
  // Azimuth takes 9 bits and elevation 7, under the 16 of the amplitude. For gx 242 with gy and gz
  // 0, azimuth 0 becomes 255 and elevation 90 becomes 63, so the word is 242 * 65536 + 255 * 128 +
  // 63 = 15892415.
  const std::uint32_t az = std::uint32_t((azimuth + 180.0) * 1.4194444) & 0x1FF;
  const std::uint32_t el = std::uint32_t(elevation * 0.70555556) & 0x7F;
  *word = amplitude * 65536u + az * 128u + el;
  return 1;
}

// The cached gradient word of a pixel: 1, -1, -2, 0 (buffer object failed)
// or -3 (the state matrix could not be made).
int Gradient_Cached(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record, std::uint32_t* word) {
  const int x = Clamp_Index(p->x, f->Res_X - 1), y = Clamp_Index(p->y, f->Res_Y - 1);
  const int mask = Mask_Rows(f);
  if (mask != 1) return mask == 0 ? 0 : -3;
  std::uint8_t& state = f->Pixel_Mask[y][x];
  if (state == STATE_MISSING) return -1;
  if (state == STATE_FAILED) return -2;
  const int rows = Gradient_Rows(f);
  if (rows != 1) return 0;
  // Tested after Gradient_Rows, because that call may just have cleared the gradient bits through
  // States_Keep.
  if ((f->Pixel_Mask[y][x] & STATE_GRADIENT) == 0) {
    std::uint32_t g = 0;
    const int r = Gradient_Word(f, p, record, &g);
    if (r < 0) {
      // Recorded as a final state, so later requests answer at once without computing again.
      f->Pixel_Mask[y][x] = r == -1 ? STATE_MISSING : STATE_FAILED;
      return r;
    }
    f->Pixel_Gradient[y][x] = g;
    f->Pixel_Mask[y][x] |= STATE_GRADIENT;
  }
  *word = f->Pixel_Gradient[y][x];
  return 1;
}

bool Check(Vorlan_2D_Frame* frame, const char* method) {
  return VORLAN_CHECK_CLASS(frame, Vorlan_Family::Frame, CLASS_2D_FRAME, method) != 0;
}

}  // namespace

// ---- histogram ---------------------------------------------------------------

Histogram_Head* Vorlan_2D_Frame::Histogram_Compute(std::uint8_t label) {
  // Rebuilds the histogram from scratch. Label 0 counts the whole frame; another value counts just
  // the pixels carrying that label. Heads handed out earlier are invalid afterwards, since the old
  // buffer is deleted first.
  if (Flag_Trace >= 4) Error_Fct(hwnd, Level_Trace_3, model_texts::In_Vorlan_2D_Frame_Histogram_Compute);
  const auto* max_variable = bins_max_variable.As<const std::uint16_t>();
  const int bins_max = std::max(1, max_variable != nullptr ? int(*max_variable) : 4096);
  Histogram_Delete();
  const bool colour = (Data_Type & 0x80) != 0;
  double range = 256.0;
  float start = 0.0f;
  if (!colour) {
    // The number of stored values between the grey limits. Limits of -1000 and 3000 with slope 1
    // give 4001, and start is then -1000.4999, so whole grey values fall near the middle of their
    // bin.
    range = (double(GLI_Max) - double(GLI_Min) + 1.0) / double(Rescale_Slope);
    start = GLI_Min - 0.4999f;
    if (!std::isfinite(range)) range = 0.0;  // a zero slope: nothing to count by
  }
  int bins = 1;
  if (colour) {
    // The colour tables are indexed by byte values.
    bins = COLOUR_BINS;
  } else if (range > 0.0) {
    // c is the count of stored values per bin, raised until the bins fit the limit. For range
    // 10000 and limit 4096 it starts at 2, which would need 5000 bins, and moves to 3, giving
    // 3333. Range 4001 keeps c at 1 and gets 4001 bins.
    double c = std::max(1.0, std::floor(range / double(bins_max + 1)));
    while (std::trunc(range / c) > double(bins_max)) c += 1.0;
    bins = std::max(1, int(std::trunc(range / c)));
  }

  Vorlan_Buffer* buffer = Frame_Cache_Buffer(this, USER_HISTOGRAM, 13, "Histogram", "class_2D_frame_histo", nullptr);
  if (buffer == nullptr) return nullptr;
  auto* head = static_cast<Histogram_Head*>(buffer->Data_New(sizeof(Histogram_Head)));
  if (head == nullptr) {
    Histogram_Delete();
    return nullptr;
  }
  // Data_New hands out raw memory, so the head is constructed in place.
  new (head) Histogram_Head();
  const int tables = colour ? 5 : 1;
  // The head lies in the buffer's own data and the counting tables in its sub-buffers. Each
  // failure on the way deletes the user buffer, so a half-built histogram is not left for
  // Histogram_Get to find.
  buffer->Sub_Pt = new (std::nothrow) Vorlan_Buffer[tables];
  if (buffer->Sub_Pt == nullptr) {
    Histogram_Delete();
    return nullptr;
  }
  buffer->Sub_Nb = std::uint16_t(tables);
  std::uint32_t* table[5] = {};
  for (int i = 0; i < tables; ++i) {
    table[i] = static_cast<std::uint32_t*>(buffer->Sub_Pt[i].Data_New(std::uint32_t(bins) * 4u));
    if (table[i] == nullptr) {
      Histogram_Delete();
      return nullptr;
    }
  }
  head->flags = colour ? HISTOGRAM_COLOUR : 0;
  head->bin_nb = std::uint16_t(bins);
  head->start = start;
  head->main = table[0];
  if (colour) {
    head->red = table[1];
    head->green = table[2];
    head->blue = table[3];
    head->maximum = table[4];
  }
  // A zero range would be divided by below, so the head is returned with nothing counted.
  if (range == 0.0) return head;
  head->bin_width = float(range * double(Rescale_Slope) / bins);

  buffer->Lock();
  // Maps a stored value straight to a bin, folding rescale and start into one factor and one
  // shift. With 4001 bins over range 4001, slope 1, intercept -1000 and start -1000.4999, shift is
  // 0.4999: value 0 goes to bin 0 and value 4000 to bin 4000.
  const double per_value = double(bins) / range;
  const double shift = (double(Rescale_Intercept) - double(start)) * bins / (range * double(Rescale_Slope));
  for (int y = 0; y < Res_Y; ++y) {
    for (int x = 0; x < Res_X; ++x) {
      // The small offset does not change the pixel in reads that truncate: 5.01 still means column
      // 5.
      const std::int32_t v = Grey_At(this, Image, float(x) + 0.01f, float(y) + 0.01f, float(Pos_Z), float(Pos_T));
      if (v > 2147483645) continue;
      if (label != 0) {
        // A new point for each pixel, because Class_Frame_TAG_Get may move the one it is given.
        Vector_4 p(float(x) + 0.01f, float(y) + 0.01f, float(Pos_Z), float(Pos_T));
        if (TAG_Get_Fct == nullptr || TAG_Get_Fct(this, Image, &p) != label) continue;
      }
      if (colour) {
        const int r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
        ++head->red[r];
        ++head->green[g];
        ++head->blue[b];
        // A pixel of 255, 0, 0 counts in red[255], green[0], blue[0], maximum[255] and, by its
        // luminance, main[76].
        ++head->maximum[std::max({r, g, b})];
        ++head->main[Luminance_Byte(r, g, b)];
        continue;
      }
      const double f = double(v) * per_value + shift;
      // Values beyond the grey limits are counted in the first or last bin, not dropped. The
      // comparison comes before the cast, so int(f) stays in range.
      const int bin = !(f > 0.0) ? 0 : (f >= double(bins - 1) ? bins - 1 : int(f));
      ++head->main[bin];
    }
  }
  std::uint32_t peak = 0;
  for (int i = 0; i < bins; ++i) peak = std::max(peak, head->main[i]);
  // The extra colour tables are searched from bin 1, so a strongly red image, with nearly all its
  // pixels in green[0] and blue[0], does not flatten the scale. The main table does include bin 0.
  for (int t = 1; t < tables; ++t) {
    for (int i = 1; i < bins; ++i) peak = std::max(peak, table[t][i]);
  }
  head->peak = peak;
  buffer->Unlock();
  return head;
}

Histogram_Head* Vorlan_2D_Frame::Histogram_Get() {
  // An existing histogram is returned as it stands, including one that Histogram_Compute counted
  // for a single label.
  if (Vorlan_Buffer* buffer = User_Get(USER_HISTOGRAM)) {
    if (auto* head = static_cast<Histogram_Head*>(buffer->Data_Get())) return head;
  }
  return Histogram_Compute(0);
}

void Vorlan_2D_Frame::Histogram_Delete() {
  if (User_Get(USER_HISTOGRAM) != nullptr) User_Delete(USER_HISTOGRAM);
}

// ---- smoothed values -------------------------------------------------------------

int Pixel_Filter_Compute(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record) {
  if (!Check(f, "Pixel_Filter_Compute") || p == nullptr) return -2;
  // The frame's own slice, whatever z and t the point carries: neighbouring
  // frames are asked with the caller's point, and the answer must not depend
  // on whether their grey rows happen to be loaded.
  const float z = float(f->Pos_Z), t = float(f->Pos_T);
  const std::int32_t centre = Grey_At(f, record, p->x, p->y, z, t);
  // A missing centre makes the result missing even where neighbours have values, so smoothing does
  // not spread data into gaps.
  if (centre == GLI_VALUE_INVALID || centre == GLI_VALUE_FILL) return -1;
  const auto& kernel = Kernel();
  const bool colour = (f->Data_Type & 0x80) != 0;
  const std::uint8_t type = record != nullptr ? record->g2.pix_type : f->Data_Type;
  const std::int32_t high = record != nullptr ? record->g2.series_largest : 0;
  const std::int32_t low = record != nullptr ? record->g2.series_smallest : 0;
  std::int64_t sum = 0, weights = 0;
  for (int i = -2; i <= 2; ++i) {
    for (int j = -2; j <= 2; ++j) {
      const float x = p->x + float(i), y = p->y + float(j);
      // Accepts down to just above -1 because truncation maps -0.5 to pixel 0, the same rule as
      // Pixel_Of. Neighbours outside are left out of both sums.
      if (!(x > -1.0f && x < float(f->Res_X) && y > -1.0f && y < float(f->Res_Y))) continue;
      const std::int32_t v = Grey_At(f, record, x, y, z, t);
      if (v > 2147483645) continue;
      int h = 0;
      if (colour) {
        const int r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
        const auto* component = component_variable.As<const std::uint8_t>();
        switch (component != nullptr ? *component : 0) {
          case 1: h = r; break;
          case 2: h = g; break;
          case 3: h = b; break;
          case 4: h = Luminance_Byte(r, g, b); break;
          default: h = std::max({r, g, b}); break;
        }
      } else {
        h = Kest_Image_Int_2_Short(v, type, high, low);
      }
      const int w = kernel[i + 2][j + 2];
      sum += std::int64_t(h) * w;
      weights += w;
    }
  }
  // Dividing by the weights really used keeps edges from darkening. In the corner pixel nine
  // weights remain, adding to 4603, and a uniform 50 still gives 230150 / 4603 = 50. The 16-bit
  // cast keeps the result from being negative, so it cannot look like an error code.
  return weights == 0 ? 0 : int(std::uint16_t(sum / weights));
}

// Cached form of Pixel_Filter_Compute. The state byte is checked for a final answer before the
// value rows are made, and the bit is tested after them, because Value_Rows may clear it. Negative
// answers are stored as states, not as values.
int Class_Frame_Pixel_Filtered(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record) {
  if (!Check(f, "Class_Frame_Pixel_Filtered") || p == nullptr) return -2;
  const int x = Clamp_Index(p->x, f->Res_X - 1), y = Clamp_Index(p->y, f->Res_Y - 1);
  const int mask = Mask_Rows(f);
  if (mask != 1) return mask;
  if (f->Pixel_Mask[y][x] == STATE_MISSING) return -1;
  if (f->Pixel_Mask[y][x] == STATE_FAILED) return -2;
  const int rows = Value_Rows(f);
  if (rows != 1) return rows;
  if ((f->Pixel_Mask[y][x] & STATE_FILTERED) == 0) {
    Vector_4 q = *p;
    const int v = Pixel_Filter_Compute(f, &q, record);
    if (v < 0) {
      f->Pixel_Mask[y][x] = v == -1 ? STATE_MISSING : STATE_FAILED;
      return v;
    }
    f->Pixel_Filtered[y][x] = std::uint16_t(v);
    f->Pixel_Mask[y][x] |= STATE_FILTERED;
  }
  return f->Pixel_Filtered[y][x];
}

// ---- gradients -----------------------------------------------------------------------

int Pixel_Gradient_Compute(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record) {
  // Works the word out anew without reading or storing the gradient cache, though the default
  // filter still caches the smoothed values it needs.
  if (!Check(f, "Pixel_Gradient_Compute") || p == nullptr) return -2;
  std::uint32_t word = 0;
  const int r = Gradient_Word(f, p, record, &word);
  return r < 0 ? r : static_cast<int>(word);
}

int Class_Frame_Gradient_Amp(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record) {
  if (!Check(f, "Class_Frame_Gradient_Amp") || p == nullptr) return -2;
  std::uint32_t word = 0;
  const int r = Gradient_Cached(f, p, record, &word);
  if (r == -3) return -2;
  // The amplitude is the upper half of the word. Other codes pass through, so 0 comes from a flat
  // pixel as well as from a failed buffer.
  return r == 1 ? int(word >> 16) : r;
}

Vector_4 Class_Frame_Gradient_Dir(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record) {
  if (!Check(f, "Class_Frame_Gradient_Dir") || p == nullptr) return Vector_4();
  std::uint32_t word = 0;
  const int r = Gradient_Cached(f, p, record, &word);
  if (r == -3) return Vector_4(-2.0f);
  if (r != 1) return Vector_4();
  // Undoes the packing to about a degree. The word 15892415 has elevation 63 and azimuth 255,
  // which give 89.3 and -0.35 degrees and a vector near (1, -0.006, 0.012). A flat pixel is packed
  // with the same angles, so the amplitude has to be checked before its direction means anything.
  const double e = double(word & 0x7F) * 180.0 / 127.0 * kPi / 180.0;
  const double a = (double((word >> 7) & 0x1FF) * 360.0 / 511.0 - 180.0) * kPi / 180.0;
  return Vector_4(float(std::cos(a) * std::sin(e)), float(std::sin(a) * std::sin(e)), float(std::cos(e)), 0.0f);
}
