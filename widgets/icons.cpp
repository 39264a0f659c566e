// The icon cache, the icon painters and the glyphs of the tree views.
#include "widgets/icons.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "support/utilcore/error_text.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/places.h"
#include "widgets/boxes.h"

namespace {

// The cache lock is never held while taking Critical(): a drawing thread may
// hold Critical() and wait here, while the reader holding this lock only
// reads files.
std::mutex& Cache_Lock() {
  // A function-local static is built on the first call, and the language makes that first call
  // thread-safe.
  static std::mutex lock;
  return lock;
}

// Slots are filled in order and none is evicted. A file that failed keeps its slot with Pixels
// NULL, so failures also use up the capacity.
Icon_Entry Cache[Icon_Cache_Size];
int Cache_Used = 0;  // entries filled, in order; guarded by Cache_Lock

// One flag for each reader: after the first failed open of a kind, later ones are silent.
// Icon_Cleanup does not reset them.
bool Tga_Open_Reported = false;  // guarded by Cache_Lock
bool Igb_Open_Reported = false;

// The icon folder, fixed on first use: the installation folder + "Icons/".
const std::string& Icon_Folder() {
  // The lambda runs once, so a later change of Inst_Path has no effect. Inst_Path is preferred and
  // the registry is asked only when it is NULL or empty; if neither gives a folder, the result is
  // "Icons/", relative to the working directory.
  static const std::string folder = [] {
    std::string base;
    if (Inst_Path != nullptr && Inst_Path[0] != '\0') {
      base = Inst_Path;
    } else {
      char found[Util_Path_Max];
      if (Registry_Get_Path(nullptr, found, sizeof found) != 0) base = found;
    }
    // "/opt/kit" and "/opt/kit/" both lead to "/opt/kit/Icons/".
    if (!base.empty() && base.back() != '/') base += '/';
    return base + "Icons/";
  }();
  return folder;
}

void Report_Open_Failure(const char* reader, int line, const std::string& path, int error) {
  Error_Fct(hwnd, Level_Trace, "%s() File:%s Line:%d ", reader, __FILE__, line);
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK " Unable to open " STYLE_BLUE "%s", path.c_str());
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t%s", Error_Perror(error));
}

// Opens the path, reporting the first failure of the reader's kind.
std::FILE* Open_Icon(const char* reader, bool* reported, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    // errno is copied at once, since the reporting calls may overwrite it.
    const int error = errno;
    if (!*reported) {
      *reported = true;
      Report_Open_Failure(reader, __LINE__, path, error);
    }
  }
  return f;
}

// Gives both pixel arrays or neither. On failure both pointers are NULL again, which is how
// Icon_Read recognises a failed entry; freeing the one that is NULL does nothing.
bool Alloc_Pixels(Icon_Entry* e, int w, int h, const char* who, const std::string& path) {
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  e->Pixels = static_cast<std::uint32_t*>(std::malloc(n * sizeof(std::uint32_t)));
  e->Pixels_RGBA = static_cast<std::uint32_t*>(std::malloc(n * sizeof(std::uint32_t)));
  if (e->Pixels != nullptr && e->Pixels_RGBA != nullptr) return true;
  std::free(e->Pixels);
  std::free(e->Pixels_RGBA);
  e->Pixels = e->Pixels_RGBA = nullptr;
  Error_Fct(hwnd, Level_Trace, "%s(%s) failed in new", who, path.c_str());
  return false;
}

// Bytes B, G, R, A of a word into R, G, B, A.
std::uint32_t Swap_Red_Blue(std::uint32_t p) {
  // Green and alpha stay in place while the two other bytes change places: 0xFF112233 becomes
  // 0xFF332211. Applying it twice gives the word back.
  return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}

// Icon_Entry keeps its sizes as short, so a side above 32767 is refused here before the casts in
// the readers could cut it.
bool Fits_Short(const IGB_data& image) {
  return image.pixels != nullptr && image.width > 0 && image.height > 0 && image.width <= 32767 &&
         image.height <= 32767;
}

// A 24-bit TGA picture. The header's depth is checked here; the pixels come
// from utilcore's reader, which refuses files shorter than they promise.
bool Read_Tga(Icon_Entry* e, const std::string& path) {
  std::FILE* f = Open_Icon("Icon_Read_TGA", &Tga_Open_Reported, path);
  if (f == nullptr) return false;
  unsigned char header[18];
  // Byte 16 of the 18-byte TGA header holds the bits per pixel. It is read from the file itself
  // because the decoded image is expected to have 4 bytes a pixel and no longer shows the file's
  // depth.
  const std::size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got != sizeof header || header[16] != 24) {
    Error_Fct(hwnd, Level_Trace, "Icon_Read_TGA() File:%s Line:%d", __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Trace, "%s should be RGB", path.c_str());
    return false;
  }
  IGB_data image;
  if (!TGA_Read_Image(path.c_str(), &image)) return false;
  if (!Fits_Short(image) || image.bytes_per_pixel != 4) {
    IGB_Free(&image);
    Error_Fct(hwnd, Level_Trace, "%s should be RGB", path.c_str());
    return false;
  }
  if (!Alloc_Pixels(e, image.width, image.height, "Icon_Read_TGA", path)) {
    IGB_Free(&image);
    return false;
  }
  e->Width = static_cast<short>(image.width);
  e->Height = static_cast<short>(image.height);
  const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* s = image.pixels + 4 * i;
    std::uint32_t p;
    // Red and green both 0: a key pixel, black with blue as transparency.
    if (s[1] == 0 && s[2] == 0) {
      // Blue 255 gives alpha 0 and vanishes, blue 0 gives opaque black, and blue 100 gives
      // 0x9B000000, alpha 155. A pure blue pixel therefore cannot be shown as blue from a TGA
      // picture.
      p = static_cast<std::uint32_t>(255 - s[0]) << 24;
    } else {
      p = s[0] | (static_cast<std::uint32_t>(s[1]) << 8) | (static_cast<std::uint32_t>(s[2]) << 16) | 0xFF000000u;
    }
    e->Pixels[i] = p;
    e->Pixels_RGBA[i] = Swap_Red_Blue(p);
  }
  IGB_Free(&image);
  return true;
}

// An IGB picture with 4 bytes a pixel whose fourth byte counts transparency.
bool Read_Igb(Icon_Entry* e, const std::string& path) {
  Error_Fct(hwnd, Level_Trace_4, "Icon_Read_RGB(%s)", path.c_str());
  std::FILE* f = Open_Icon("Icon_Read_RGB", &Igb_Open_Reported, path);
  if (f == nullptr) return false;
  // The file is opened only to catch and report a failed open; IGB_Read_Image reads the pixels
  // from the path.
  std::fclose(f);
  IGB_data image;
  if (!IGB_Read_Image(path.c_str(), &image)) return false;
  if (!Fits_Short(image) || image.bytes_per_pixel != 4) {
    IGB_Free(&image);
    Error_Fct(hwnd, Level_Trace, "Icon_Read_RGB() File:%s Line:%d", __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Trace, "%s should be RGBA", path.c_str());
    return false;
  }
  if (!Alloc_Pixels(e, image.width, image.height, "Icon_Read_RGB", path)) {
    IGB_Free(&image);
    return false;
  }
  e->Width = static_cast<short>(image.width);
  e->Height = static_cast<short>(image.height);
  const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::memcpy(e->Pixels, image.pixels, n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = e->Pixels[i];
    // Turns transparency into opacity and leaves the colour bytes alone: a fourth byte of 0
    // becomes 255, and 255 becomes 0. The RGBA copy is made from the turned word, not from p, so
    // both arrays agree on alpha.
    e->Pixels[i] = (p & 0x00FFFFFFu) | ((255u - (p >> 24)) << 24);
    e->Pixels_RGBA[i] = Swap_Red_Blue(e->Pixels[i]);
  }
  IGB_Free(&image);
  return true;
}

// Whether the picture's rectangle touches the box (edges included).
bool Touches(const Boxs* box, int x, int y, const Icon_Entry* e) {
  // For a box at X = 100, a picture 16 wide still touches at x = 84, since 84 + 16 = 100, but not
  // at x = 83.
  return x + e->Width >= box->X && x <= box->X + box->W && y + e->Height >= box->Y && y <= box->Y + box->H;
}

}  // namespace

const char* Icon_Folder_Path() { return Icon_Folder().c_str(); }

// Looks the name up first and reads the file only on a miss. The lock is held through the read, so
// two threads asking for the same new name read it once and the second finds the entry.
Icon_Entry* Icon_Read(Boxs* box, const char* file) {
  if (file == nullptr) return nullptr;
  std::unique_lock<std::mutex> lock(Cache_Lock());
  for (int i = 0; i < Cache_Used; ++i) {
    if (Cache[i].File != nullptr && std::strcmp(Cache[i].File, file) == 0) {
      // Names are compared exactly as given, so two spellings of one path take two slots. Only
      // Icon_Cleanup lets a failed name be tried again.
      return Cache[i].Pixels != nullptr ? &Cache[i] : nullptr;
    }
  }
  if (Cache_Used >= Icon_Cache_Size) return nullptr;
  // The slot is taken and named before the read, so a failure is remembered as well. If strdup
  // fails, File stays NULL and the search above passes over the entry.
  Icon_Entry* e = &Cache[Cache_Used++];
  e->File = strdup(file);
  // Let other threads draw while the file is read.
  const bool reopen = box != nullptr && Z_Draw_End() == 1;
  const std::string path = Icon_Folder() + file;
  // ".tga" is matched anywhere in the name and in lower case only: "a.tga.old" goes to the TGA
  // reader, "A.TGA" to the IGB reader.
  const bool ok = std::strstr(file, ".tga") != nullptr ? Read_Tga(e, path) : Read_Igb(e, path);
  // Must come before Z_Draw_Begin. Reopening may wait for Critical() while its holder waits for
  // the cache lock, and keeping the lock here would block both threads for good.
  lock.unlock();
  // The clip becomes the box's rectangle, so a caller that had set a narrower one has to set it
  // again after a first read.
  if (reopen && Z_Draw_Begin(box->Window) == 1) Z_Clip_Set(box->X, box->Y, box->W, box->H);
  return ok ? e : nullptr;
}

void Icon_Draw_Image(Boxs* box, short x, short y, const char* label, const char* file) {
  Error_Fct(hwnd, Level_Trace_4, "in Icon_Draw_Image(%s,%s)", label != nullptr ? label : "(null)",
            file != nullptr ? file : "(null)");
  if (box == nullptr) return;
  const Icon_Entry* e = Icon_Read(box, file);
  if (e == nullptr || !Touches(box, x, y, e)) return;
  const std::uint32_t color = box->Color.get();
  const std::size_t n = static_cast<std::size_t>(e->Width) * static_cast<std::size_t>(e->Height);
  // Pixels are passed on unblended here. Rows are stored from the top and y counts up, so the
  // picture's top row lies at y + Height - 1.
  if (color == 0) {
    Z_Blit(e->Pixels, e->Width, e->Height, x, y + e->Height - 1, e->Width, e->Height, 0, 0, 0, e->Height);
    return;
  }
  // Blending goes into a temporary copy, because the cached pixels are shared by boxes of
  // different colours.
  auto* blended = static_cast<std::uint32_t*>(std::malloc(n * sizeof(std::uint32_t)));
  if (blended == nullptr) {
    Error_Fct(hwnd, Level_Trace, "draw_image() failed in new");
    return;
  }
  // The box's colour word has red in its low byte and the pixels have blue there, so the bytes are
  // picked in reverse to match index c below.
  const unsigned back[3] = {(color >> 16) & 0xFFu, (color >> 8) & 0xFFu, color & 0xFFu};  // B, G, R
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = e->Pixels[i];
    const unsigned a = p >> 24;
    std::uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const unsigned v = (p >> (8 * c)) & 0xFFu;
      // The shift divides by 256, not 255. With a = 128, v = 200 and a background of 170 the sum
      // is 47190, giving 184. An opaque 200 becomes 199, and the largest sum, 65025, gives 254, so
      // no channel spills into the next.
      out |= ((a * v + (255 - a) * back[c]) >> 8) << (8 * c);
    }
    blended[i] = out;
  }
  Z_Blit(blended, e->Width, e->Height, x, y + e->Height - 1, e->Width, e->Height, 0, 0, 0, e->Height);
  std::free(blended);
}

void Icon_Draw_Border(Boxs* box, short x, short y, const char* /*label*/, const char* file) {
  if (box == nullptr) return;
  // The picture is needed only for its size, yet this may read the file and take a cache slot; a
  // failed file gets no frame.
  const Icon_Entry* e = Icon_Read(box, file);
  if (e == nullptr || !Touches(box, x, y, e)) return;
  const int w = e->Width;
  const int h = e->Height;
  Current_Color = Tools_Color_Black;
  Z_Line(x, y - 1, x + w, y - 1);
  Z_Line(x + w, y - 1, x + w, y + h);
  Current_Color = Tools_Color_White;
  Z_Line(x - 1, y + h, x + w, y + h);
  Z_Line(x - 1, y, x - 1, y + h);
}

void Icon_Cleanup() {
  std::lock_guard<std::mutex> lock(Cache_Lock());
  for (int i = 0; i < Cache_Used; ++i) {
    std::free(Cache[i].File);
    std::free(Cache[i].Pixels);
    std::free(Cache[i].Pixels_RGBA);
    // Resetting the whole entry clears the freed pointers, and a count of 0 makes every name,
    // failed ones included, be read afresh.
    Cache[i] = Icon_Entry{};
  }
  Cache_Used = 0;
}

// ---------------------------------------------------------------------------
// Glyphs: segment tables relative to the glyph's or row's lower-left corner.

namespace {

// Offsets are signed because a glyph may reach left of its corner, as the open folder does with x
// = -2.
struct Segment {
  signed char x0, y0, x1, y1;
};

// N is deduced from the table, so segments can be added without keeping a count. Current_Color
// stays at the given colour afterwards.
template <std::size_t N>
void Draw_Segments(int x, int y, std::uint32_t color, const Segment (&segments)[N]) {
  Current_Color = color;
  for (const Segment& s : segments) Z_Line(x + s.x0, y + s.y0, x + s.x1, y + s.y1);
}

constexpr std::uint32_t Dark_Grey = Tools_Rgb(80, 80, 80);
constexpr std::uint32_t Lead_Blue = Tools_Rgb(0, 0, 255);

std::uint32_t Folder_Fill(char selected) { return selected != 0 ? Tools_Rgb(255, 64, 64) : Tools_Rgb(142, 142, 56); }

// The tables of a folder overlap and are painted in the order fill, black, grey, white. Changing
// that order changes which colour shows on shared pixels.
constexpr Segment Close_Fill[] = {{1, 10, 8, 10}, {2, 11, 7, 11}};
constexpr Segment Close_Black[] = {{1, 0, 15, 0}, {14, 0, 14, 10}};
constexpr Segment Close_Grey[] = {{0, 1, 0, 11},  {0, 1, 14, 1},  {13, 1, 13, 11}, {8, 10, 14, 10},
                                  {1, 11, 2, 11}, {7, 11, 8, 11}, {2, 12, 7, 12}};
constexpr Segment Close_White[] = {{1, 2, 1, 10}, {1, 9, 13, 9}};

constexpr Segment Open_Fill[] = {{1, 10, 8, 10}, {2, 11, 7, 11}, {0, 5, 1, 5}};
constexpr Segment Open_Black[] = {{1, 0, 15, 0}, {14, 0, 14, 10}, {13, 1, 13, 3}, {12, 3, 12, 5}, {11, 5, 11, 7}};
constexpr Segment Open_Grey[] = {{13, 3, 13, 11}, {8, 10, 14, 10}, {7, 11, 8, 11}, {2, 12, 7, 12}, {1, 11, 2, 11},
                                 {0, 8, 0, 11},   {0, 1, 13, 1},   {12, 1, 12, 3}, {11, 3, 11, 5}, {10, 5, 10, 7},
                                 {-2, 7, 11, 7},  {-2, 5, -2, 7},  {-1, 3, -1, 5}, {0, 1, 0, 3}};
constexpr Segment Open_White[] = {{1, 2, 1, 3},   {0, 3, 0, 5},   {-1, 5, -1, 7}, {-1, 6, 10, 6},
                                  {1, 8, 1, 11}, {2, 11, 7, 11}, {7, 10, 8, 10}, {8, 9, 13, 9}};

// The sign stays within rows 0 to 8, the height of the expander box, so the vertical lead can
// start at y0 + 9 above either.
constexpr Segment No_Entry[] = {{5, 0, 10, 0}, {4, 1, 6, 1}, {9, 1, 11, 1}, {3, 2, 7, 2},  {10, 2, 12, 2},
                                {3, 3, 3, 6},  {11, 3, 11, 6}, {5, 3, 8, 3}, {6, 4, 9, 4},  {7, 5, 10, 5},
                                {3, 6, 5, 6},  {8, 6, 12, 6}, {4, 7, 6, 7}, {9, 7, 11, 7}, {5, 8, 10, 8}};

// The box is centred on (x0 + 7, y0 + 4); the minus is always drawn and the plus adds the upright.
// Every lead glyph uses column x0 + 7 for its vertical line, so the leads of stacked rows line up.
void Expander(int x0, int x1, int y0, int y1, bool plus) {
  Current_Color = Tools_Color_Black;
  Z_Rectangle_Outline(x0 + 3, y0, x0 + 11, y0 + 8);
  Z_Line(x0 + 5, y0 + 4, x0 + 10, y0 + 4);
  if (plus) Z_Line(x0 + 7, y0 + 2, x0 + 7, y0 + 7);
  Current_Color = Lead_Blue;
  Z_Line(x0 + 7, y0 + 9, x0 + 7, y1);
  Z_Line(x0 + 12, y0 + 4, x1 + 1, y0 + 4);
}

}  // namespace

void Icon_Dir_Close(Boxs* /*box*/, short x, short y, char selected) {
  // Z_Fill uses Current_Color, so the colour is set here; Draw_Segments then sets its own for each
  // layer.
  Current_Color = Folder_Fill(selected);
  Z_Fill(x + 1, y + 1, x + 13, y + 9);
  Draw_Segments(x, y, Folder_Fill(selected), Close_Fill);
  Draw_Segments(x, y, Tools_Color_Black, Close_Black);
  Draw_Segments(x, y, Dark_Grey, Close_Grey);
  Draw_Segments(x, y, Tools_Color_White, Close_White);
}

void Icon_Dir_Open(Boxs* /*box*/, short x, short y, char selected) {
  Current_Color = Folder_Fill(selected);
  Z_Fill(x + 1, y + 1, x + 13, y + 9);
  Draw_Segments(x, y, Folder_Fill(selected), Open_Fill);
  Draw_Segments(x, y, Tools_Color_Black, Open_Black);
  Draw_Segments(x, y, Dark_Grey, Open_Grey);
  Draw_Segments(x, y, Tools_Color_White, Open_White);
}

void Icon_Lead_Collapse(Boxs* /*box*/, char /*unused*/, short x0, short x1, short y0, short y1) {
  Expander(x0, x1, y0, y1, true);
}

void Icon_Lead_Expand(Boxs* /*box*/, char /*unused*/, short x0, short x1, short y0, short y1) {
  Expander(x0, x1, y0, y1, false);
}

void Icon_Lead_Leaf(Boxs* /*box*/, char more, short x0, short x1, short y0, short y1) {
  Current_Color = Lead_Blue;
  // The piece below the branch is drawn only when more is non-zero. Without it the vertical line
  // starts at y0 + 4 and forms a corner, closing the branch.
  if (more != 0) Z_Line(x0 + 7, y0, x0 + 7, y0 + 5);
  Z_Line(x0 + 7, y0 + 4, x0 + 7, y1);
  Z_Line(x0 + 7, y0 + 4, x1 + 1, y0 + 4);
}

void Icon_Lead_No_Access(Boxs* /*box*/, char /*unused*/, short x0, short x1, short y0, short y1) {
  // The sign takes the place of the expander box, so the row has a lead but no plus or minus.
  Draw_Segments(x0, y0, Tools_Rgb(255, 0, 0), No_Entry);
  Current_Color = Lead_Blue;
  Z_Line(x0 + 7, y0 + 9, x0 + 7, y1);
  Z_Line(x0 + 12, y0 + 4, x1, y0 + 4);
}
