// The pictures of the headset room's instruction panels: a hand controller
// seen from above, large, on a light board, with room on both sides for the
// names of the bound actions. The buttons sit where the panels' leader
// lines end; the left hand is the right one mirrored, near enough.
#include <cmath>
#include <string>

#include "tools/icons/draw.h"

namespace icons {

namespace {

struct Spot {
  float x, y;
};

// Button places on a 1024 × 512 picture, by hand.
struct Hand_Layout {
  Spot a, b, menu, stick, stick_up, index, grip;
};
constexpr Hand_Layout Right_Hand{{512, 188}, {473, 202}, {528, 160}, {429, 139}, {450, 150}, {378, 285}, {580, 295}};
constexpr Hand_Layout Left_Hand{{509, 189}, {558, 211}, {496, 162}, {595, 143}, {576, 154}, {646, 288}, {440, 295}};

float Circle(float x, float y, Spot c, float r) { return std::hypot(x - c.x, y - c.y) - r; }

float Ellipse(float x, float y, Spot c, float rx, float ry) {
  const float u = (x - c.x) / rx, v = (y - c.y) / ry;
  return (std::hypot(u, v) - 1.0f) * (rx < ry ? rx : ry);
}

float Capsule(float x, float y, Spot a, Spot b, float r) {
  return Segment_Distance(Point{x, y}, Point{a.x, a.y}, Point{b.x, b.y}) - r;
}

}  // namespace

void Draw_Instruction_Panel(Picture& picture, const char* arg) {
  const bool left = arg != nullptr && std::string(arg) == "left";
  const Hand_Layout& h = left ? Left_Hand : Right_Hand;
  const float sx = picture.width() / 1024.0f, sy = picture.height() / 512.0f;
  // Scaled places, so the drawer serves any size of the same shape.
  const auto at = [&](Spot s) { return Spot{s.x * sx, s.y * sy}; };
  const float k = sx < sy ? sx : sy;
  picture.Fill_Rect(0, 0, picture.width() - 1, picture.height() - 1, Rgb(214, 214, 210));

  const Colour shell = Rgb(64, 64, 70), ring = Rgb(92, 92, 100), part = Rgb(150, 150, 158);
  // The ring above the face, the grip below it towards the hand trigger.
  const Spot centre = at(Spot{(h.a.x + h.stick.x) / 2.0f, (h.a.y + h.stick.y) / 2.0f + 15.0f});
  const Spot ring_c = Spot{centre.x, centre.y - 60.0f * k};
  picture.Paint([&](float x, float y) { return std::fabs(Ellipse(x, y, ring_c, 165 * k, 95 * k)) - 9 * k; }, ring);
  const Spot grip_top = centre, grip_bottom = at(Spot{(h.index.x + h.grip.x) / 2.0f, 330.0f});
  picture.Paint([&](float x, float y) { return Capsule(x, y, grip_top, grip_bottom, 55 * k); }, shell);
  picture.Paint([&](float x, float y) { return Ellipse(x, y, centre, 115 * k, 72 * k); }, shell);
  // The triggers: the index trigger in front, the hand trigger on the grip.
  const Spot index = at(h.index), grip = at(h.grip);
  picture.Paint([&](float x, float y) { return Capsule(x, y, index, Spot{index.x, index.y - 22 * k}, 16 * k); }, part);
  picture.Paint([&](float x, float y) { return Capsule(x, y, grip, Spot{grip.x, grip.y - 26 * k}, 15 * k); }, part);
  // Face buttons, the menu button and the stick.
  for (Spot s : {h.a, h.b}) {
    const Spot c = at(s);
    picture.Paint([&](float x, float y) { return Circle(x, y, c, 16 * k); }, part);
  }
  const Spot menu = at(h.menu);
  picture.Paint([&](float x, float y) { return Circle(x, y, menu, 8 * k); }, part);
  const Spot stick = at(Spot{(h.stick.x + h.stick_up.x) / 2.0f, (h.stick.y + h.stick_up.y) / 2.0f});
  picture.Paint([&](float x, float y) { return Circle(x, y, stick, 26 * k); }, ring);
  picture.Paint([&](float x, float y) { return Circle(x, y, stick, 15 * k); }, part);
}

}  // namespace icons
