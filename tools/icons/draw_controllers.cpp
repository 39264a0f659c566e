// The hand controllers the headset modes show: two skins (the body's dark
// one and the orange of a part in use) and a model per hand of seven boxes,
// one object per part in the order the modes light them (A/X, B/Y, menu,
// stick, index trigger, hand trigger, body). The modes scale the models by
// about 1e-4 and turn them a quarter about x, so the units are tenths of a
// millimetre with z up.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/utilcore/messages.h"
#include "tools/icons/draw.h"

namespace icons {

void Draw_Controller_Skin(Picture& picture, const char* arg) {
  const bool orange = arg != nullptr && std::string(arg) == "orange";
  const Colour base = orange ? Rgb(255, 150, 30) : Rgb(70, 70, 76);
  for (int y = 0; y < picture.height(); ++y) {
    const float f = 0.8f + 0.4f * float(y) / float(picture.height() > 1 ? picture.height() - 1 : 1);
    picture.Fill_Rect(0, y, picture.width() - 1, y, Shade(base, f));
  }
}

namespace {

struct Box {
  const char* name;
  float x0, y0, z0, x1, y1, z1;
};

// One hand's parts; the left hand is the right one mirrored in x.
const Box Parts[7] = {
    {"button_a_x", 60, 200, 420, 180, 320, 480},   {"button_b_y", 60, 360, 420, 180, 480, 480},
    {"menu", -180, 260, 420, -80, 360, 460},       {"stick", -160, 60, 420, -20, 200, 560},
    {"index_trigger", -90, -520, 0, 90, -380, 300}, {"hand_trigger", -330, -200, -300, -230, 100, 200},
    {"body", -230, -380, -350, 230, 520, 420},
};

// The six faces of a box, outward, as triangles with texture coordinates.
void Write_Box(std::ofstream& f, const Box& b, float mirror, int* first) {
  const float x0 = mirror * b.x0, x1 = mirror * b.x1;
  const float xs[2] = {x0 < x1 ? x0 : x1, x0 < x1 ? x1 : x0};
  for (int i = 0; i < 8; ++i)
    f << "v " << xs[i & 1] << ' ' << ((i & 2) ? b.y1 : b.y0) << ' ' << ((i & 4) ? b.z1 : b.z0) << '\n';
  f << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
  // Corners of each face counter-clockwise seen from outside.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  f << "o " << b.name << '\n';
  const int v = *first, t = (*first / 8) * 4 + 1;
  for (const auto& q : faces) {
    f << "f " << v + q[0] << '/' << t << ' ' << v + q[1] << '/' << t + 1 << ' ' << v + q[2] << '/' << t + 2 << '\n';
    f << "f " << v + q[0] << '/' << t << ' ' << v + q[2] << '/' << t + 2 << ' ' << v + q[3] << '/' << t + 3 << '\n';
  }
  *first += 8;
}

}  // namespace

int Controller_Models_Write(const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  for (int hand = 0; hand < 2; ++hand) {
    const std::string path = base + (hand == 0 ? "Oculus_Touch_Left.obj" : "Oculus_Touch_Right.obj");
    const std::string aside = path + ".tmp";
    {
      std::ofstream f(aside, std::ios::trunc);
      f << "# " << (hand == 0 ? "left" : "right") << " hand controller, seven parts\n";
      int first = 1;
      for (const Box& b : Parts) Write_Box(f, b, hand == 0 ? -1.0f : 1.0f, &first);
      if (!f) {
        Error_Fct(nullptr, Level_Warning, "Unable to write the model %s", path.c_str());
        return 0;
      }
    }
    std::error_code error;
    std::filesystem::rename(aside, path, error);
    if (error) {
      Error_Fct(nullptr, Level_Warning, "Unable to write the model %s: %s", path.c_str(), error.message().c_str());
      return 0;
    }
  }
  return 1;
}

}  // namespace icons
