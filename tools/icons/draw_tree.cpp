// The 16 × 16 glyphs of the database trees. They are drawn pixel by pixel:
// the tree draws them unscaled, and their file format keeps only a
// transparent key colour, so edges stay hard.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/icons/draw.h"
#include "tools/icons/glyphs.h"

namespace icons {

namespace {

constexpr Colour Panel = Rgb(35, 38, 44);
constexpr Colour Panel_Edge = Rgb(150, 152, 160);
// Edge is for the cube lines that can be seen, Edge_Dim for the three behind its front, so the
// slice glyphs read as a see-through box.
constexpr Colour Edge = Rgb(150, 154, 164);
constexpr Colour Edge_Dim = Rgb(105, 108, 118);

float Dist(float x, float y, float cx, float cy) { return std::hypot(x - cx, y - cy); }

// A dark picture frame, the ground of the image-like glyphs.
void Picture_Frame(Picture& p) {
  // Rectangle corners name pixels and both ends are filled, so the border lies on rows and columns
  // 1 and 14 and leaves a one-pixel transparent margin. What the callers draw afterwards keeps to
  // 2 to 13, or it would cover the border.
  p.Fill_Rect(1, 1, 14, 14, Panel);
  p.Frame_Rect(1, 1, 14, 14, Panel_Edge);
}

// The cube of the slice glyphs: front face (1,5)-(10,14), the back face
// four pixels up and right. Hidden edges first, visible ones last.
void Cube_Hidden(Picture& p) {
  // The three hidden edges meet at (5,10), the lower left corner of the back face.
  p.Line(5, 1, 5, 10, Edge_Dim);
  p.Line(5, 10, 14, 10, Edge_Dim);
  p.Line(1, 14, 5, 10, Edge_Dim);
}

// Call it after the fills: those of Draw_Slice and Draw_Volume reach over these same pixels and
// would hide the outline.
void Cube_Visible(Picture& p, Colour c) {
  p.Frame_Rect(1, 5, 10, 14, c);
  p.Line(5, 1, 14, 1, c);
  p.Line(14, 1, 14, 10, c);
  p.Line(1, 5, 5, 1, c);
  p.Line(10, 5, 14, 1, c);
  p.Line(10, 14, 14, 10, c);
}

}  // namespace

void Draw_Folder(Picture& p, const char* /*arg*/) {
  const Colour back = Rgb(215, 165, 70), front = Rgb(245, 205, 110), edge = Rgb(140, 95, 30);
  // Polygon corners lie on pixel boundaries while lines name pixels, so the shape that ends at x
  // 15 and y 14 is edged by lines on column 14 and row 13.
  p.Fill_Polygon({{1, 2}, {6, 2}, {8, 4}, {15, 4}, {15, 14}, {1, 14}}, back);
  p.Line(1, 2, 5, 2, edge);
  p.Line(5, 2, 7, 4, edge);
  p.Line(7, 4, 14, 4, edge);
  // The front flap covers the back from row 7 down. The side and bottom edges come after it
  // because it fills columns 1 and 14 too.
  p.Fill_Polygon({{1, 7}, {15, 7}, {15, 14}, {1, 14}}, front);
  p.Line(1, 7, 14, 7, edge);
  p.Line(1, 2, 1, 13, edge);
  p.Line(14, 4, 14, 13, edge);
  p.Line(1, 13, 14, 13, edge);
}

void Draw_Page(Picture& p, const char* /*arg*/) {
  const Colour sheet = Rgb(250, 250, 247), edge = Rgb(110, 112, 118), text = Rgb(160, 163, 170);
  p.Fill_Polygon({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}, sheet);
  p.Line(3, 1, 9, 1, edge);
  p.Line(9, 1, 12, 4, edge);
  p.Line(12, 4, 12, 14, edge);
  p.Line(3, 14, 12, 14, edge);
  p.Line(3, 1, 3, 14, edge);
  // These two lines close the triangle of the folded corner against the slanted edge drawn above.
  p.Line(9, 1, 9, 4, edge);
  p.Line(9, 4, 12, 4, edge);
  // Text rows at 6, 8, 10 and 12; the last stops at column 8 instead of 10, like the end of a
  // paragraph.
  for (int y = 6; y <= 12; y += 2) p.Line(5, y, y == 12 ? 8 : 10, y, text);
}

void Draw_Image(Picture& p, const char* /*arg*/) {
  // A slice through a head: skull, brain, the midline.
  Picture_Frame(p);
  // Inside test for an ellipse about (8,8) with half axes 4.9 and 5.9, less `shrink`. The second
  // fill uses 1.2, so half axes of 3.7 and 4.7 overwrite the first and leave a light ring 1.2
  // pixels thick.
  auto in_head = [](float x, float y, float shrink) {
    return std::pow((x - 8) / (4.9f - shrink), 2) + std::pow((y - 8) / (5.9f - shrink), 2) <= 1;
  };
  p.Fill_Where([&](float x, float y) { return in_head(x, y, 0); }, [](float, float) { return Rgb(232, 232, 226); });
  p.Fill_Where([&](float x, float y) { return in_head(x, y, 1.2f); }, [](float, float) { return Rgb(140, 140, 144); });
  p.Line(8, 4, 8, 11, Rgb(82, 82, 88));
}

void Draw_Scout(Picture& p, const char* /*arg*/) {
  // A frontal view of a body crossed by the lines of planned slices.
  Picture_Frame(p);
  const Colour body = Rgb(170, 170, 175), line = Rgb(240, 190, 60);
  p.Fill_Where([](float x, float y) { return Dist(x, y, 8, 4) <= 1.8f; }, [body](float, float) { return body; });
  p.Fill_Rect(5, 6, 10, 13, body);
  // Drawn last so that the slice lines cross the body; columns 2 to 13 stay inside the frame.
  for (int y : {5, 8, 11}) p.Line(2, y, 13, y, line);
}

// The plane goes between the hidden and the visible edges: it covers the former and is outlined by
// the latter. An `arg` that is none of the three names gets the oblique plane.
void Draw_Slice(Picture& p, const char* arg) {
  Cube_Hidden(p);
  if (std::strcmp(arg, "axial") == 0) {
    // The front edge at y 10 is repeated four pixels right and up, (1,10) to (5,6), following the
    // cube's depth.
    p.Fill_Polygon({{1, 10}, {11, 10}, {15, 6}, {5, 6}}, Rgb(235, 110, 80));
  } else if (std::strcmp(arg, "sagittal") == 0) {
    p.Fill_Polygon({{5, 6}, {5, 15}, {10, 10}, {10, 1}}, Rgb(100, 200, 110));
  } else if (std::strcmp(arg, "coronal") == 0) {
    // The front face moved two pixels right and up, half the cube's depth: (1,5) becomes (3,3).
    p.Fill_Rect(3, 3, 12, 12, Rgb(90, 150, 235));
  } else {
    p.Fill_Polygon({{1, 13}, {11, 8}, {15, 4}, {5, 9}}, Rgb(235, 195, 70));
  }
  Cube_Visible(p, Edge);
}

void Draw_Spectrum(Picture& p, const char* /*arg*/) {
  Picture_Frame(p);
  const Colour axis = Rgb(95, 112, 112), curve = Rgb(120, 225, 130);
  p.Line(2, 12, 13, 12, axis);
  // Sum of three peaks, each h high at its centre c and half that at a distance w. At x = 7 it
  // gives 8.5 + 0.17 + 0.25, about 8.9, which rounds to 9 and puts the curve on row 3.
  auto height = [](float x) {
    const struct { float c, h, w; } peaks[] = {{4.0f, 2.5f, 0.8f}, {7.0f, 8.5f, 0.7f}, {10.5f, 5.0f, 0.8f}};
    float v = 0;
    for (const auto& k : peaks) v += k.h / (1 + std::pow((x - k.c) / k.w, 2.0f));
    return v;
  };
  int last = 12 - static_cast<int>(std::lround(height(2)));
  for (int x = 3; x <= 13; ++x) {
    // Rows count downwards from the axis at 12; the limit of 2 keeps a tall peak off the frame's
    // top border.
    const int y = std::max(2, 12 - static_cast<int>(std::lround(height(static_cast<float>(x)))));
    p.Line(x - 1, last, x, y, curve);
    last = y;
  }
}

void Draw_Sex(Picture& p, const char* arg) {
  // Fills a band 0.85 to either side of radius r, so the ring is about 1.7 pixels thick.
  auto ring = [&p](float cx, float cy, float r, Colour c) {
    p.Fill_Where([=](float x, float y) { return std::fabs(Dist(x, y, cx, cy) - r) <= 0.85f; },
                 [c](float, float) { return c; });
  };
  if (std::strcmp(arg, "female") == 0) {
    const Colour c = Rgb(225, 110, 170);
    ring(8, 5.5f, 3.9f, c);
    p.Fill_Rect(7, 10, 8, 15, c);
    p.Fill_Rect(5, 12, 10, 13, c);
  } else {
    const Colour c = Rgb(90, 150, 235);
    ring(6.5f, 9.5f, 3.9f, c);
    // Three neighbouring lines make the shaft as heavy as the ring. The arrow head below has two
    // rows and two columns for the same reason.
    p.Line(9, 7, 13, 3, c);
    p.Line(9, 6, 12, 3, c);
    p.Line(10, 7, 13, 4, c);
    p.Fill_Rect(10, 2, 14, 2, c);
    p.Fill_Rect(14, 2, 14, 6, c);
    p.Fill_Rect(11, 3, 13, 3, c);
    p.Fill_Rect(13, 3, 13, 5, c);
  }
}

void Draw_Volume(Picture& p, const char* /*arg*/) {
  const Colour edge = Rgb(35, 55, 92);
  // The three faces are opaque, so Cube_Hidden is not needed; the outline drawn last covers the
  // seams where the fills overlap.
  p.Fill_Rect(1, 5, 10, 14, Rgb(110, 150, 205));
  p.Fill_Polygon({{1, 6}, {11, 6}, {15, 1}, {5, 1}}, Rgb(170, 200, 238));
  p.Fill_Polygon({{10, 6}, {15, 1}, {15, 11}, {10, 15}}, Rgb(75, 110, 162));
  Cube_Visible(p, edge);
}

void Draw_Cine(Picture& p, const char* /*arg*/) {
  const Colour strip = Rgb(48, 48, 54), hole = Rgb(210, 210, 215), frame = Rgb(140, 165, 195);
  p.Fill_Rect(1, 0, 14, 15, strip);
  // Holes on each odd row from 1 to 13, in the strip's margins beside the frames.
  for (int y = 1; y <= 14; y += 2) {
    p.Set(2, y, hole);
    p.Set(13, y, hole);
  }
  p.Fill_Rect(4, 1, 11, 6, frame);
  p.Fill_Rect(4, 9, 11, 14, frame);
  p.Line(4, 1, 11, 1, Shade(frame, 1.35f));
  p.Line(4, 9, 11, 9, Shade(frame, 1.35f));
}

void Draw_Sphere(Picture& p, const char* /*arg*/) {
  const Colour base = Rgb(110, 165, 220);
  const float r = 6.3f;
  p.Fill_Where([r](float x, float y) { return Dist(x, y, 8, 8) <= r; },
               [base, r](float x, float y) {
                 // The offset from the centre, divided by the radius, gives the x and y of the
                 // unit normal, and nz follows from its length of 1. The max keeps rounding at the
                 // rim from taking the root of a negative number.
                 const float nx = (x - 8) / r, ny = (y - 8) / r;
                 const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
                 // The light comes from the upper left and the front, as y grows downwards. At the
                 // centre the term is 0.62 / 0.9265, about 0.67, and the shade factor 0.90; parts
                 // turned away stay at 0.4.
                 const float lambert = std::max(0.0f, (-0.5f * nx - 0.6f * ny + 0.62f * nz) / 0.9265f);
                 return Shade(base, 0.4f + 0.75f * lambert);
               });
}

void Draw_Cylinder(Picture& p, const char* /*arg*/) {
  const Colour base = Rgb(110, 165, 220);
  auto in_ellipse = [](float x, float y, float cy) {
    return std::pow((x - 8) / 5.0f, 2) + std::pow((y - cy) / 2.0f, 2) <= 1;
  };
  // The body is a rectangle joined to the lower ellipse, which rounds its foot. The cosine peaks
  // at x = 6.5, left of the middle, with factor 1.15, and falls to 0.55 at x = 13.
  p.Fill_Where([&](float x, float y) { return (x >= 3 && x <= 13 && y >= 3.5f && y <= 12.5f) || in_ellipse(x, y, 12.5f); },
               [base](float x, float) { return Shade(base, 0.55f + 0.6f * std::cos((x - 6.5f) / 6.5f * 1.5708f)); });
  // The lid is painted over the body's top, evenly lighter, so its rim shows against the shaded
  // side.
  p.Fill_Where([&](float x, float y) { return in_ellipse(x, y, 3.5f); },
               [base](float, float) { return Shade(base, 1.35f); });
}

void Draw_Modality(Picture& p, const char* arg) {
  struct Badge {
    const char* text;
    Colour colour;
  };
  constexpr Badge badges[] = {{"CT", Rgb(70, 110, 170)},  {"MR", Rgb(55, 135, 105)}, {"NM", Rgb(145, 85, 160)},
                              {"PH", Rgb(170, 115, 55)},  {"US", Rgb(55, 125, 160)}, {"XA", Rgb(170, 65, 65)},
                              {"RX", Rgb(105, 108, 120)}, {"OT", Rgb(120, 120, 90)}};
  // An `arg` that is not in the table keeps this grey, the same as RX.
  Colour colour = Rgb(105, 108, 120);
  for (const Badge& b : badges)
    if (std::strcmp(b.text, arg) == 0) colour = b.colour;
  p.Fill_Rect(0, 2, 15, 13, colour);
  p.Frame_Rect(0, 2, 15, 13, Shade(colour, 0.6f));
  // Clearing the four corner pixels rounds the badge, so it has to follow the fill and the frame.
  for (int x : {0, 15})
    for (int y : {2, 13}) p.Clear(x, y);
  // Two letters with a gap of 2 are 12 wide, so they start at column 2 and leave two free columns
  // on either side.
  Draw_Pixel_Text(p, arg, (16 - Pixel_Text_Width(arg, 2)) / 2, 4, 2, Rgb(250, 250, 250));
}

// A tick mark: yellow for a group partly chosen, green for one chosen whole.
void Draw_Check(Picture& p, const char* arg) {
  // Anything but "green" gives the yellow mark.
  const bool green = std::strcmp(arg, "green") == 0;
  const Colour c = green ? Rgb(40, 190, 60) : Rgb(235, 205, 40);
  const Colour edge = Shade(c, 0.55f);
  for (int d = -1; d <= 1; ++d) {
    p.Line(2, 8 + d, 6, 12 + d, d == 0 ? c : edge);
    p.Line(6, 12 + d, 13, 3 + d, d == 0 ? c : edge);
  }
  // The centre lines are drawn again because the darker line one row lower, drawn after them in
  // the loop, overwrites some of their pixels on the steep stroke.
  p.Line(2, 8, 6, 12, c);
  p.Line(6, 12, 13, 3, c);
}

// The anchor over the top of a tree: a ring, a shank and two flukes.
void Draw_Anchor(Picture& p, const char* /*arg*/) {
  const Colour c = Rgb(90, 110, 150);
  // The middle of 16 columns falls between 7 and 8, so the shank takes both and the other parts
  // mirror about that line: 6 and 9, 4 and 11, 2 and 13.
  p.Frame_Rect(6, 1, 9, 4, c);
  p.Line(7, 5, 7, 14, c);
  p.Line(8, 5, 8, 14, c);
  p.Line(4, 6, 11, 6, c);
  p.Line(2, 10, 7, 14, c);
  p.Line(13, 10, 8, 14, c);
}

}  // namespace icons
