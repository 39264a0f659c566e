/*
 * Makes small square pictures of image files on one worker thread and keeps the label colours and
 * the shared thumbnail size. Request puts a file at the front of the queue, Loop takes it out, and
 * Make reads the image, samples it and stores the result in the file's first header. A file's icon
 * value is 0 when it may be requested, 1 once requested and 2 once tried. Queue entries point at
 * files owned by the store, so Flush has to run before those files are freed.
 */
#include "panels/browser/browse_work_icon.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_access.h"
#include "panels/browser/browse_texts.h"
#include "panels/browser/browse_work_file.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/messages_off.h"

namespace {

// Atomic because the worker reads it while another thread may change it.
std::atomic<int> Icon_Side{BROWSE_ICON_START};

constexpr uint8_t Fixed_Colours[15][3] = {
    {255, 0, 0},   {0, 255, 0},     {0, 0, 255},     {207, 0, 207}, {255, 255, 0},
    {255, 111, 0}, {0, 207, 207},   {207, 0, 127},   {0, 127, 255}, {208, 208, 255},
    {0, 208, 0},   {0, 224, 208},   {255, 111, 208}, {127, 0, 255}, {192, 192, 0},
};

// Park–Miller minimal standard generator, Schrage's method.
struct Park_Miller {
  // Has to stay within 1 to 2147483646. Splitting the seed by q and r keeps the products within 32
  // bits; a result that is not positive is brought back by adding m. Seed 1 gives 16807, then
  // 282475249.
  int32_t seed = 1;
  int32_t Next() {
    constexpr int32_t a = 16807, m = 2147483647, q = m / a, r = m % a;
    const int32_t hi = seed / q, lo = seed % q;
    const int32_t t = a * lo - r * hi;
    seed = t > 0 ? t : t + m;
    return seed;
  }
};

constexpr uint32_t Grey = 0xAAAAAA;  // (170, 170, 170), blue lowest

uint32_t Pack(int r, int g, int b) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16; }

}  // namespace

// The fraction is cut off, so steps do not undo each other: 64 grows to 85, and 85 shrinks to 63.
// From 100 a bigger step gives 133, limited to 128.
int Browse_Icon_Step(int side, bool bigger) {
  if (bigger) {
    if (side >= BROWSE_ICON_MAX) return BROWSE_ICON_MAX;
    return std::min(BROWSE_ICON_MAX, static_cast<int>(side * 1.33333333333333));
  }
  if (side <= BROWSE_ICON_MIN) return BROWSE_ICON_MIN;
  return std::max(BROWSE_ICON_MIN, static_cast<int>(side * 0.75));
}

int Browse_Icon_Size() { return Icon_Side.load(); }

void Browse_Icon_Size_Set(int side) { Icon_Side = std::clamp(side, BROWSE_ICON_MIN, BROWSE_ICON_MAX); }

Browse_Label_Colours Browse_Label_Colours_Make() {
  Browse_Label_Colours c{};
  for (int i = 0; i < 15; ++i) c[i + 1] = {Fixed_Colours[i][0], Fixed_Colours[i][1], Fixed_Colours[i][2]};
  Park_Miller random;
  (void)random.Next();
  // The sequence is the same on each run, so a label keeps its colour. Label 16 takes the second
  // number, 282475249, whose three low bytes give (241, 58, 214).
  for (int i = 16; i < 256; ++i) {
    const int32_t v = random.Next();
    c[i] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF), static_cast<uint8_t>((v >> 16) & 0xFF)};
  }
  return c;
}

std::shared_ptr<Browse_Thumbnail> Browse_Thumbnail_Make(const Kest_Image* image, const Browse_Header& header, int side,
                                                       const Browse_Label_Colours& colours) {
  if (image == nullptr || side <= 0) return nullptr;
  auto thumb = std::make_shared<Browse_Thumbnail>();
  thumb->width = thumb->height = static_cast<uint16_t>(side);
  thumb->pixels.assign(std::size_t(side) * side, Grey);
  const int width = image->res_x, height = image->res_y;
  if (width == 0 || height == 0) return thumb;
  // The larger ratio serves both directions, which keeps the proportions. An image of 512 × 256 at
  // side 64 gives 8, so it fills the upper 32 rows and the rest stays grey.
  const double e = std::max(double(width) / side, double(height) / side);
  const bool colour = image->g2.pix_samples >= 2;
  const bool windowed = header.window_width >= 1;
  const double centre = header.window_center, w = header.window_width;
  const int lo = image->g2.pix_min, hi = image->g2.pix_max;
  // A flat image has no range; 255 avoids a division by zero and draws it black.
  const double range = hi != lo ? double(hi) - lo : 255.0;
  for (int r = 0; r < side; ++r) {
    const int y = static_cast<int>(r * e);
    if (y >= height) break;
    for (int c = 0; c < side; ++c) {
      const int x = static_cast<int>(c * e);
      if (x >= width) break;
      const int32_t v = Kest_Image_Pixel_Get_Int(nullptr, image, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0);
      uint32_t& out = thumb->pixels[std::size_t(r) * side + c];
      if (colour) {
        const uint32_t p = static_cast<uint32_t>(v);
        // Swaps the lowest and third bytes to match Pack, so 0x112233 becomes 0x332211. Colour
        // pixels skip the window and the labels.
        out = (p & 0xFF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
        continue;
      }
      int g;
      if (windowed) {
        const double u = double(v) * header.rescale_slope + header.rescale_intercept;
        // The linear window of DICOM. Centre 40 and width 400 give -160 and 239, and a value of 40
        // becomes 127. Width 1 is a plain threshold, caught before the division by w - 1.
        const double bottom = centre - 0.5 - (w - 1) / 2, top = centre - 0.5 + (w - 1) / 2;
        if (u <= bottom)
          g = 0;
        else if (u > top || w <= 1)
          g = 255;
        else
          g = static_cast<int>(((u - (centre - 0.5)) / (w - 1) + 0.5) * 255);
      } else {
        g = static_cast<int>((double(v) - lo) * 255 / range);
      }
      g = std::clamp(g, 0, 255);
      const uint8_t t = Kest_Image_Pixel_Get_Tag(nullptr, image, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0);
      // The label colour is dimmed by the grey value, so the image stays visible beneath it: label
      // 1 at grey 128 gives (127, 0, 0).
      out = t == 0 ? Pack(g, g, g) : Pack(colours[t][0] * g / 256, colours[t][1] * g / 256, colours[t][2] * g / 256);
    }
  }
  return thumb;
}

Browse_Icons::Browse_Icons(Win_Handle owner) : owner_(owner) {}

Browse_Icons::~Browse_Icons() { Stop(); }

int Browse_Icons::Start() {
  if (worker_.joinable()) return 1;
  // Set before the thread exists, as Loop serves requests in this state alone. A failed start puts
  // the ended state back, and Request then refuses.
  state_ = BROWSE_ICON_RUNNING;
  try {
    worker_ = std::thread([this] { Loop(); });
  } catch (const std::system_error& e) {
    state_ = BROWSE_ICON_ENDED;
    Error_Fct(owner_, Level_Error, BROWSE_ERROR_THREAD, e.what());
    Error_Fct(owner_, Level_Trace, BROWSE_TRACE_FILE_LINE, "browse_work_icon", 135);
    return 0;
  }
  colours_ = Browse_Label_Colours_Make();
  return 1;
}

void Browse_Icons::Stop() {
  if (!worker_.joinable()) return;
  {
    // Taking both locks waits for the thumbnail in progress. They are released before the join,
    // because Loop needs the queue lock to see the stopping state.
    std::scoped_lock both(queue_lock_, make_lock_);
    state_ = BROWSE_ICON_STOPPING;
    queue_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

int Browse_Icons::Request(Browse_File* file, Browse_Tree* item) {
  if (file == nullptr || file->headers.empty() || file->headers[0].thumbnail.load() != nullptr) return 0;
  {
    std::lock_guard lock(queue_lock_);
    if (state_ == BROWSE_ICON_STOPPING || state_ == BROWSE_ICON_ENDED) return 0;
    // A file is queued once: a redraw asks again for every cell on show.
    // Asked again while queued, its request takes the cell; a file tried
    // without a thumbnail (unreadable) is not tried again.
    const uint8_t before = file->icon.exchange(1);
    // The exchange has already written 1, so the mark of a tried file is put back.
    if (before == 2) {
      file->icon = 2;
      return 0;
    }
    const auto queued = std::find_if(queue_.begin(), queue_.end(), [file](const Item& i) { return i.file == file; });
    if (queued == queue_.end())
      queue_.push_front({item, file});
    else if (item != nullptr)
      queued->item = item;
  }
  wake_.notify_one();
  return 1;
}

void Browse_Icons::Flush() {
  std::lock_guard l1(queue_lock_);
  if (state_ != BROWSE_ICON_RUNNING) {
    for (const Item& i : queue_) i.file->icon = 0;
    queue_.clear();
    return;
  }
  state_ = BROWSE_ICON_FLUSHING;
  std::lock_guard l2(make_lock_);  // waits for the thumbnail in progress
  // Back to 0, so that dropped files can be requested again.
  for (const Item& i : queue_) i.file->icon = 0;
  queue_.clear();
  state_ = BROWSE_ICON_RUNNING;
}

int Browse_Icons::Change_Size(bool bigger, Browse_Store* store) {
  const int side = Browse_Icon_Size();
  const int next = Browse_Icon_Step(side, bigger);
  if (next == side) return 0;
  // The new side is set before the flush, so later thumbnails use it. One in progress at the old
  // side is finished by then and dropped in the loop below.
  Browse_Icon_Size_Set(next);
  Flush();
  if (store != nullptr) {
    auto reader = store->Reader();
    for (const auto& f : store->Files()) {
      if (!f->headers.empty()) f->headers[0].thumbnail.store(nullptr);
      f->icon = 0;
    }
  }
  return 1;
}

void Browse_Icons::Make(Browse_File* file) {
  const Browse_Header& first = file->headers[0];
  // A file can be queued again while its thumbnail is being made. The second request then finds it
  // ready here, and its tree item still gets the repaint.
  if (first.thumbnail.load() != nullptr) return;
  int frames = 0;
  for (const Browse_Header& h : file->headers) frames += int(h.slices) * h.frames;
  // Several slices or frames, summed over all headers, leave room for the outlines: 64 becomes 55.
  const int side = Browse_Icon_Size() - (frames >= 2 ? BROWSE_ICON_STACK : 0);
  Kest_Image* image = nullptr;
  {
    Thread_Messages_Off quiet;
    image = Browse_Header_Image(owner_, *file, first);
  }
  if (image == nullptr) return;
  std::shared_ptr<Browse_Thumbnail> thumb = Browse_Thumbnail_Make(image, first, side, colours_);
  Kest_Image_Header_Free(owner_, image);
  if (thumb) file->headers[0].thumbnail.store(std::move(thumb));
}

void Browse_Icons::Loop() {
  for (;;) {
    std::unique_lock l1(queue_lock_);
    wake_.wait_for(l1, std::chrono::milliseconds(200), [this] {
      return state_ == BROWSE_ICON_STOPPING || (state_ == BROWSE_ICON_RUNNING && !queue_.empty());
    });
    if (state_ == BROWSE_ICON_STOPPING) break;
    if (state_ != BROWSE_ICON_RUNNING || queue_.empty()) continue;
    const Item request = queue_.front();
    queue_.pop_front();
    // Taken before the queue lock is released. Otherwise Flush could run between the two and
    // return while this request still points at a file about to be freed.
    std::unique_lock l2(make_lock_);
    l1.unlock();
    Make(request.file);
    // Set whether or not a thumbnail came out, so an unreadable file is not read again at each
    // redraw.
    request.file->icon = 2;
    if (request.item != nullptr && made && request.file->headers[0].thumbnail.load() != nullptr)
      made(request.item, request.file);
  }
  state_ = BROWSE_ICON_ENDED;
}
