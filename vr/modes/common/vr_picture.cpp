/*
 * Builds a picture's path, loads the TGA found there as RGBA bytes and words the warning for a
 * missing one. Vr_Picture_Read empties its output first and sets the size last, so a failed read
 * leaves no bytes and a size of 0. It only answers false; the warning is a separate call to
 * Vr_Picture_Report_Missing.
 */
#include "vr/modes/common/vr_picture.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "support/utilcore/identity.h"
#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"

std::string Vr_Picture_Path(const char* folder, const char* name) {
  std::string path = folder != nullptr ? folder : "";
  if (!path.empty() && path.back() != '/') path += '/';
  return path + (name != nullptr ? name : "");
}

bool Vr_Picture_Read(const char* folder, const char* name, Vr_Picture* out) {
  out->rgba.clear();
  out->w = out->h = 0;
  Error_Fct(hwnd, Level_Trace, "***** Reading %s texture file ********", name);
  const std::string path = Vr_Picture_Path(folder, name);
  // The room asks again at every frame while a picture is missing; the
  // callers report a missing file once, so the reader is not asked to warn
  // about it each time.
  std::error_code error;
  // The error_code form does not throw: a path that cannot be examined counts as missing too.
  if (!std::filesystem::exists(path, error)) return false;
  IGB_data image;
  if (TGA_Read_Image(path.c_str(), &image) == 0) return false;
  const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
  try {
    out->rgba.resize(4 * count);
  } catch (const std::bad_alloc&) {
    // The image is released by hand, so this early return needs its own IGB_Free.
    IGB_Free(&image);
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t r, g, b;
    // Four-byte pixels are read as B, G, R and their fourth byte is ignored: 10, 20, 200, 255
    // becomes 200, 20, 10, 200.
    if (image.bytes_per_pixel == 4) {
      b = image.pixels[4 * i];
      g = image.pixels[4 * i + 1];
      r = image.pixels[4 * i + 2];
    } else {
      r = g = b = image.pixels[i];
    }
    out->rgba[4 * i] = r;
    out->rgba[4 * i + 1] = g;
    out->rgba[4 * i + 2] = b;
    out->rgba[4 * i + 3] = r;
  }
  out->w = image.width;
  out->h = image.height;
  IGB_Free(&image);
  return true;
}

void Vr_Picture_Report_Missing(const char* name) {
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Unable to find texture file!");
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t dir:" STYLE_BLUE "%s", Inst_Path != nullptr ? Inst_Path : "");
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t file" STYLE_BLUE "%s", name);
}
