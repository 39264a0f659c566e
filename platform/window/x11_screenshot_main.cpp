// vorlan_screenshot OUT.png [WINDOW-ID]
// Saves the root window (or the given window) of $DISPLAY as a PNG, so that a
// run on a machine without a screen still leaves something to look at.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Reads a window's pixels from the X server and writes them as an 8-bit RGB PNG. main resolves the
// window and takes the image; this function converts and encodes it row by row. It needs non-zero
// colour masks in the image, which main checks before the call. The exit status is 0 on success, 1
// on failure and 2 on wrong usage.
int Write_Png(const char* path, XImage* image) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) {
    std::perror(path);
    return 0;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back here, so later encoding failures also pass through this
  // cleanup; the NULL tests come first because png_jmpbuf needs a valid struct.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::fprintf(stderr, "%s: PNG encoding failed\n", path);
    return 0;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, image->width, image->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(image->width) * 3);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      // A mask of 0xFF0000 has 16 trailing zero bits, so pixel 0x123456 gives 0x12 for red.
      row[3 * x + 0] = static_cast<png_byte>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
      row[3 * x + 1] = static_cast<png_byte>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
      row[3 * x + 2] = static_cast<png_byte>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may be written only now, so a full disk can show up here.
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vorlan_screenshot OUT.png [WINDOW-ID]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "vorlan_screenshot: cannot open display\n");
    return 1;
  }
  // Base 0 takes decimal as well as 0x-prefixed ids.
  Window window = argc == 3 ? std::strtoul(argv[2], nullptr, 0) : DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.depth < 24) {
    std::fprintf(stderr, "vorlan_screenshot: no true-colour window to read\n");
    XCloseDisplay(display);
    return 1;
  }
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  int ok = image != nullptr && image->red_mask && image->green_mask && image->blue_mask &&
           Write_Png(argv[1], image);
  if (image) XDestroyImage(image);
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
