/*
 * Produces the whole icon folder from one table. Each row of the table joins a file name, a pixel
 * format, a size and a drawing function with its argument. Icons_Write_All walks the rows in
 * order: it draws into a fresh Picture, has Encode turn the float colours and coverage into four
 * bytes a pixel under the format's transparency rule, and passes the bytes to the IGB or the TGA
 * writer. The format alone steers both the encoding and the choice of writer, so a new format
 * needs a case in each place.
 */
#include "tools/icons/icon_set.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"

namespace icons {

namespace {

// Clamps before rounding, because a value outside 0 to 255 would not survive the cast to a byte:
// 254.6 gives 255, and -3 gives 0.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

}  // namespace

// Built on the first call and shared from then on. `arg` has to be spelt as the drawing function
// compares it, since several of them take a default branch for an unknown word instead of
// reporting it: Draw_Slice would draw the oblique plane and Draw_Check the yellow tick. The
// extension in a name does not choose the writer; the `.rgb` entries are written as IGB because of
// their format. One drawing may serve several rows, as Draw_Page does for a keyed TGA and for an
// IGB.
const std::vector<Icon_File>& Icon_Files() {
  static const std::vector<Icon_File> files = {
      {"Kestrovane.igb", Format::Splash_Igb, 512, 128, Draw_Maker_Logo, ""},
      {"vorlanworks.igb", Format::Splash_Igb, 512, 128, Draw_Title, ""},
      {"vorlan_main.tga", Format::Splash_Tga, 512, 128, Draw_Title, ""},
      {"icon folder.tga", Format::Keyed_Tga, 16, 16, Draw_Folder, ""},
      {"but_folder.tga", Format::Keyed_Tga, 16, 16, Draw_Folder, ""},
      {"icon page.tga", Format::Keyed_Tga, 16, 16, Draw_Page, ""},
      {"icon image.tga", Format::Keyed_Tga, 16, 16, Draw_Image, ""},
      {"icon scout.tga", Format::Keyed_Tga, 16, 16, Draw_Scout, ""},
      {"icon axial.tga", Format::Keyed_Tga, 16, 16, Draw_Slice, "axial"},
      {"icon sagittal.tga", Format::Keyed_Tga, 16, 16, Draw_Slice, "sagittal"},
      {"icon coronal.tga", Format::Keyed_Tga, 16, 16, Draw_Slice, "coronal"},
      {"icon oblique.tga", Format::Keyed_Tga, 16, 16, Draw_Slice, "oblique"},
      {"icon spectro.tga", Format::Keyed_Tga, 16, 16, Draw_Spectrum, ""},
      {"icon female.tga", Format::Keyed_Tga, 16, 16, Draw_Sex, "female"},
      {"icon male.tga", Format::Keyed_Tga, 16, 16, Draw_Sex, "male"},
      {"icon volume.tga", Format::Keyed_Tga, 16, 16, Draw_Volume, ""},
      {"icon cine.tga", Format::Keyed_Tga, 16, 16, Draw_Cine, ""},
      {"icon sphere.tga", Format::Keyed_Tga, 16, 16, Draw_Sphere, ""},
      {"icon cylinder.tga", Format::Keyed_Tga, 16, 16, Draw_Cylinder, ""},
      {"modality ct.tga", Format::Keyed_Tga, 16, 16, Draw_Modality, "CT"},
      {"modality mr.tga", Format::Keyed_Tga, 16, 16, Draw_Modality, "MR"},
      {"modality nm.tga", Format::Keyed_Tga, 16, 16, Draw_Modality, "NM"},
      {"modality ph.tga", Format::Keyed_Tga, 16, 16, Draw_Modality, "PH"},
      {"modality us.tga", Format::Keyed_Tga, 16, 16, Draw_Modality, "US"},
      {"modality xa.tga", Format::Keyed_Tga, 16, 16, Draw_Modality, "XA"},
      {"modality rx.tga", Format::Keyed_Tga, 16, 16, Draw_Modality, "RX"},
      {"modality ot.tga", Format::Keyed_Tga, 16, 16, Draw_Modality, "OT"},
      {"icon check yellow.tga", Format::Keyed_Tga, 16, 16, Draw_Check, "yellow"},
      {"icon check green.tga", Format::Keyed_Tga, 16, 16, Draw_Check, "green"},
      {"icon anchor.tga", Format::Keyed_Tga, 16, 16, Draw_Anchor, ""},
      {"icon_mycomputer.rgb", Format::Transparency_Igb, 16, 16, Draw_Drive, "computer"},
      {"icon_floppy.rgb", Format::Transparency_Igb, 16, 16, Draw_Drive, "floppy"},
      {"icon_fixed.rgb", Format::Transparency_Igb, 16, 16, Draw_Drive, "fixed"},
      {"icon_cdrom.rgb", Format::Transparency_Igb, 16, 16, Draw_Drive, "cdrom"},
      {"icon_remote.rgb", Format::Transparency_Igb, 16, 16, Draw_Drive, "remote"},
      {"icon_type_axial.rgb", Format::Transparency_Igb, 16, 16, Draw_Slice, "axial"},
      {"icon_file_scp.rgb", Format::Transparency_Igb, 16, 16, Draw_Page, ""},
      {"icon_copy_yes.rgb", Format::Transparency_Igb, 16, 16, Draw_Check, "green"},
      {"icon_copy_part.rgb", Format::Transparency_Igb, 16, 16, Draw_Check, "yellow"},
      {"window_split_1.rgb", Format::Transparency_Igb, 24, 24, Draw_Window_Split, "1"},
      {"window_split_2.rgb", Format::Transparency_Igb, 24, 24, Draw_Window_Split, "2"},
      {"window_split_3.rgb", Format::Transparency_Igb, 24, 24, Draw_Window_Split, "3"},
      {"window_split_4.rgb", Format::Transparency_Igb, 24, 24, Draw_Window_Split, "4"},
      {"corner1.rgb", Format::Transparency_Igb, 24, 24, Draw_Corner, "1"},
      {"corner2.rgb", Format::Transparency_Igb, 24, 24, Draw_Corner, "2"},
      {"corner3.rgb", Format::Transparency_Igb, 24, 24, Draw_Corner, "3"},
      {"corner4.rgb", Format::Transparency_Igb, 24, 24, Draw_Corner, "4"},
      {"class Root.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "Root"},
      {"class Study.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "Study"},
      {"class Series.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "Series"},
      {"class Acquisition.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "Acquisition"},
      {"class Frame.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "Frame"},
      {"class Frame CUDA.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "Frame CUDA"},
      {"class DICOM Tree.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "DICOM Tree"},
      {"class Cuda_Volume.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "Cuda_Volume"},
      {"class geom.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "geom"},
      {"class data.tga", Format::Alpha_Tga, 32, 32, Draw_Class, "data"},
      {"gizmo arrow.tga", Format::Alpha_Tga, 64, 64, Draw_Gizmo, "arrow"},
      {"gizmo bump.tga", Format::Alpha_Tga, 64, 64, Draw_Gizmo, "bump"},
      {"gizmo target.tga", Format::Alpha_Tga, 64, 64, Draw_Gizmo, "target"},
      {"OculusTouchDark.tga", Format::Alpha_Tga, 64, 64, Draw_Controller_Skin, "dark"},
      {"OculusTouchOrange.tga", Format::Alpha_Tga, 64, 64, Draw_Controller_Skin, "orange"},
      {"VR_Inst_Left.tga", Format::Alpha_Tga, 1024, 512, Draw_Instruction_Panel, "left"},
      {"VR_Inst_Right.tga", Format::Alpha_Tga, 1024, 512, Draw_Instruction_Panel, "right"},
      {"measure angle 1.tga", Format::Alpha_Tga, 512, 64, Draw_Protractor_Scale, "1"},
      {"measure angle 2.tga", Format::Alpha_Tga, 512, 64, Draw_Protractor_Scale, "2"},
      {"measure angle 3.tga", Format::Alpha_Tga, 512, 64, Draw_Protractor_Scale, "3"},
      {"measure angle 4.tga", Format::Alpha_Tga, 512, 64, Draw_Protractor_Scale, "4"},
  };
  return files;
}

std::vector<std::uint8_t> Encode(const Picture& picture, Format format) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(picture.width()) * picture.height() * 4);
  // Runs on across the rows without a reset, four bytes a pixel, so a 16 × 16 picture ends at
  // 1024, the size of `out`.
  std::size_t i = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x, i += 4) {
      const Pixel& p = picture.at(x, y);
      // Colour channels are already on a scale of 0 to 255 while coverage runs from 0 to 1, hence
      // the factor for alpha alone. The cases below adjust these four values for the format.
      std::uint8_t r = Byte(p.c.r), g = Byte(p.c.g), b = Byte(p.c.b), a = Byte(p.a * 255.0f);
      switch (format) {
        case Format::Splash_Igb:
        case Format::Splash_Tga:
          // Over white: what is not drawn ends with red 255 and is dropped.
          r = Byte(p.c.r * p.a + 255.0f * (1.0f - p.a));
          // Works from the float colour, not from the rounded bytes above. Ink with red 30 at half
          // coverage gives 15 + 127.5, so smoothed edges fade towards white. Opaque white also
          // ends with red 255 and is dropped like the background, which is how the bird in the
          // maker's logo becomes a hole in its disc.
          g = Byte(p.c.g * p.a + 255.0f * (1.0f - p.a));
          b = Byte(p.c.b * p.a + 255.0f * (1.0f - p.a));
          a = 255;
          break;
        case Format::Keyed_Tga:
          // A key colour has no half tones, so coverage is cut at one half: below it the pixel
          // becomes the key, from it on the pixel is fully opaque in its own colour.
          if (p.a < 0.5f) {
            r = 0, g = 0, b = 255;
          } else if (r == 0 && g == 0 && b != 0) {
            // An opaque (0, 0, 120) becomes (0, 1, 120), a change too small to see. Pure black
            // needs none, because its blue of 0 already means no transparency.
            g = 1;  // not a key: red and green 0 would make blue a transparency
          }
          a = 255;
          break;
        case Format::Transparency_Igb:
          // The fourth byte counts the other way round here: full coverage, 255, is stored as 0
          // and an empty pixel as 255.
          a = static_cast<std::uint8_t>(255 - a);
          break;
        case Format::Alpha_Tga:
          // Tested after rounding, so a coverage of 0.001 counts as empty too. Other pixels keep
          // their colour as it is, not multiplied by alpha.
          if (a == 0) r = g = b = 0;
          break;
      }
      // Blue comes first, as the writers expect; red and blue would change places if these offsets
      // followed the order of the variables.
      out[i] = b;
      out[i + 1] = g;
      out[i + 2] = r;
      out[i + 3] = a;
    }
  return out;
}

int Icons_Write_All(const std::string& folder) {
  std::error_code error;
  // With the error code passed in, a failure is reported below instead of being thrown, and a
  // folder that already exists is no error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    Error_Fct(nullptr, Level_Warning, "Unable to make the icon folder %s: %s", folder.c_str(),
              error.message().c_str());
    return 0;
  }
  std::string base = folder;
  // "Icons" and "Icons/" lead to the same paths; an empty name gets no slash, which would point at
  // the root.
  if (!base.empty() && base.back() != '/') base += '/';
  for (const Icon_File& f : Icon_Files()) {
    Picture picture(f.width, f.height);
    f.draw(picture, f.arg);
    // `image` only points into this buffer, so it has to live until the writer has returned.
    std::vector<std::uint8_t> pixels = Encode(picture, f.format);
    IGB_data image;
    image.width = f.width;
    image.height = f.height;
    // Encode gives four bytes a pixel for each format, including the keyed TGA whose alpha is a
    // constant 255.
    image.bytes_per_pixel = 4;
    image.pixels = pixels.data();
    const std::string path = base + f.name;
    const bool igb = f.format == Format::Splash_Igb || f.format == Format::Transparency_Igb;
    // The last argument of the TGA writer is 1 only for Alpha_Tga; splash and keyed pictures carry
    // no transparency in their fourth byte.
    const int written = igb ? IGB_Write_Image(path.c_str(), &image)
                            : TGA_Write_Image(path.c_str(), &image, f.format == Format::Alpha_Tga ? 1 : 0);
    // The first failure ends the run. Pictures written before it stay in the folder, so a result
    // of 0 can leave a partly filled set.
    if (written == 0) {
      Error_Fct(nullptr, Level_Warning, "Unable to write the picture %s", path.c_str());
      return 0;
    }
  }
  return 1;
}

}  // namespace icons
