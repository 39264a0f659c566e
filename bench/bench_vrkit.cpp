// A headset menu page of about 40 widgets on Mesa's llvmpipe: building it (Init,
// which renders every name through the canvas and uploads the bodies) and
// drawing it as a headset frame does, twice (once per eye). The peer of the
// draw is the same page drawn from the same arrays in immediate mode
// (glBegin/glEnd, one call a vertex), the way such bodies are drawn without
// buffer objects; both draw the same quads, pictures and names, widget after
// widget with the same changes of state, at the same size, and finish the
// frame before the clock stops.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "tests/vr/vr_gl_panel.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/lib/widgets/vr_valuators.h"

namespace {

// Panel units of the page; the drawable is twice as large in each direction,
// about the part of an eye's picture a menu page covers.
constexpr int Page_W = 420, Page_H = 320, Scale = 2;
constexpr int Warm_Frames = 5;

vrtest::Gl_Panel& Panel() {
  static vrtest::Gl_Panel panel(Page_W * Scale, Page_H * Scale);
  return panel;
}

void Place(VR_Tools& t, int x, int y, int w, int h, int bevel) {
  t.X = static_cast<std::int16_t>(x);
  t.Y = static_cast<std::int16_t>(y);
  t.W = static_cast<std::int16_t>(w);
  t.H = static_cast<std::int16_t>(h);
  t.Bevel = static_cast<std::int16_t>(bevel);
}

// A page as the mode's menus lay them out: a frame, a tab strip of 9 pages,
// group boxes, labels, a grid of buttons, sliders, the two pickers and a
// progress bar: 43 widgets counting the strip's tabs and the pickers' parts.
struct Page {
  VR_Frames frame;
  VR_Tabs tabs;
  VR_Boxs boxes[2];
  VR_Labels labels[4];
  VR_Buttons buttons[12];
  VR_Valuators sliders[4];
  VR_Colors colors;
  VR_Hues hues;
  VR_Progress progress;

  Page() {
    Place(frame, 0, 0, Page_W, Page_H - 40, 0);
    frame.Thickness = 4;
    Place(tabs, 0, Page_H - 40, Page_W, 40, 2);
    (void)tabs.Grow(9, 0);
    const char* pages[] = {"VR", "Keys", "Light", "ROI", "Clean", "Rot.", "Proj.", "Fill", "Mask"};
    for (int i = 0; i < 9; ++i) (void)tabs.Items[i]->Set_Name("%s", pages[i]);
    for (int i = 0; i < 2; ++i) {
      Place(boxes[i], 5 + i * 210, 130, 200, 145, 3);
      (void)boxes[i].Set_Name("Group %d", i + 1);
    }
    for (int i = 0; i < 4; ++i) {
      Place(labels[i], 10 + (i % 2) * 210, 110 - (i / 2) * 12, 190, 12, 0);
      (void)labels[i].Set_Name("Label %d", i + 1);
    }
    for (int i = 0; i < 12; ++i) {
      Place(buttons[i], 12 + (i % 6) * 66, 230 - (i / 6) * 36, 60, 30, 3);
      buttons[i].Style = i % 3 == 0 ? TOOL_LIGHT : 0;
      buttons[i].Value = static_cast<std::int16_t>(i % 4 == 0);
      (void)buttons[i].Set_Name("Key %d", i + 1);
    }
    for (int i = 0; i < 4; ++i) {
      Place(sliders[i], 12 + i * 100, 140, 95, 24, 3);
      sliders[i].Max = 100.0f;
      sliders[i].Value = 25.0f * i;
      (void)sliders[i].Set_Name("S%d", i + 1);
    }
    Place(colors, 5, 5, 260, 80, 3);
    colors.Value = 0x3366CC;
    Place(hues, 270, 45, 145, 40, 2);
    hues.Value = 0x00CC66;
    Place(progress, 270, 5, 145, 30, 2);
  }

  void Init(Win_Handle w) {
    frame.Init(w);
    tabs.Init(w);
    for (auto& b : boxes) b.Init(w);
    for (auto& l : labels) l.Init(w);
    for (auto& b : buttons) b.Init(w);
    for (auto& s : sliders) s.Init(w);
    colors.Init(w);
    hues.Init(w);
    progress.Init(w);
  }

  void Draw() {
    frame.Draw();
    tabs.Draw();
    for (auto& b : boxes) b.Draw();
    for (auto& l : labels) l.Draw();
    for (auto& b : buttons) b.Draw();
    for (auto& s : sliders) s.Draw();
    colors.Draw();
    hues.Draw();
    progress.Draw();
  }

  // Every widget that draws a body or a name, in the order Draw draws them,
  // with its cursor when it is a slider.
  struct Part {
    const VR_Tools* t;
    const VR_Valuators* slider;
  };
  std::vector<Part> Parts() const {
    std::vector<Part> all = {{&frame, nullptr}};
    for (int i = 0; tabs.Items[i] != nullptr; ++i) all.push_back({tabs.Items[i], nullptr});
    for (const auto& b : boxes) all.push_back({&b, nullptr});
    for (const auto& l : labels) all.push_back({&l, nullptr});
    for (const auto& b : buttons) all.push_back({&b, nullptr});
    for (const auto& s : sliders) all.push_back({&s, &s});
    all.push_back({&colors.Frame, nullptr});
    for (const auto& s : colors.Sliders) all.push_back({&s, &s});
    all.push_back({&colors.Swatch, nullptr});
    all.push_back({&hues.Sliders[0], &hues.Sliders[0]});
    all.push_back({&hues.Swatch, nullptr});
    all.push_back({&progress, nullptr});
    return all;
  }
};

void Frame_Start() {
  const vrtest::Gl_Panel& panel = Panel();
  panel.Projection();
  glScalef(float(Scale), float(Scale), 1.0f);
  panel.Clear(0.25f);
}

void Quads_Immediate(int count, const std::int16_t* vertices, const std::int16_t* normals,
                     const std::uint32_t* colors) {
  for (int v = 0; v < 4 * count; ++v) {
    const std::uint32_t c = colors[v];
    glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
    glNormal3sv(&normals[v * 3]);
    glVertex3sv(&vertices[v * 3]);
  }
}

// The same page in immediate mode, widget after widget with the same passes
// and state changes as the widgets' own Draw: the body (and a slider's
// cursor) lit, a picture, then the name in black over its texture.
void Draw_Immediate(const std::vector<Page::Part>& parts) {
  for (const Page::Part& part : parts) {
    const VR_Tools* t = part.t;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glBegin(GL_QUADS);
    Quads_Immediate(t->Quad_Count, t->Vertices, t->Normals, t->Vertex_Colors);
    if (const VR_Valuators* s = part.slider; s != nullptr)
      Quads_Immediate(s->Cursor_Count, s->Cursor_Vertices, s->Cursor_Normals, s->Cursor_Colors);
    glEnd();
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    if (t->Image != nullptr && t->Image_Texture != 0) {
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glBindTexture(GL_TEXTURE_2D, t->Image_Texture);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 0);
      glVertex3f(t->X, t->Y, 0.5f);
      glTexCoord2f(1, 0);
      glVertex3f(t->X + t->W, t->Y, 0.5f);
      glTexCoord2f(1, 1);
      glVertex3f(t->X + t->W, t->Y + t->H, 0.5f);
      glTexCoord2f(0, 1);
      glVertex3f(t->X, t->Y + t->H, 0.5f);
      glEnd();
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glDisable(GL_TEXTURE_2D);
    }
    if (t->Text_Quad == nullptr || t->Text_Texture == 0) continue;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    glColor3ub(0, 0, 0);
    glBindTexture(GL_TEXTURE_2D, t->Text_Texture);
    glBegin(GL_QUADS);
    for (int v = 0; v < 4; ++v) {
      glTexCoord2fv(&t->Text_Coords[v * 2]);
      glVertex3s(t->Text_Quad[v * 3], t->Text_Quad[v * 3 + 1], GLshort(t->Text_Quad[v * 3 + 2] + 1));
    }
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
  }
}

void BM_Page_Init(benchmark::State& state) {
  if (!Panel().ok()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  for (auto _ : state) {
    auto page = std::make_unique<Page>();
    page->Init(Panel().window());
    glFinish();
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Page_Init)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Page_Frame_Buffers(benchmark::State& state) {
  if (!Panel().ok()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  Page page;
  page.Init(Panel().window());
  // Mesa compiles a program for each new combination of fixed-function
  // state on first use: a few frames first, so that the clock sees drawing.
  auto frame = [&page] {
    for (int eye = 0; eye < 2; ++eye) {
      Frame_Start();
      page.Draw();
    }
    glFinish();
  };
  for (int i = 0; i < Warm_Frames; ++i) frame();
  for (auto _ : state) frame();
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Page_Frame_Buffers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Page_Frame_Immediate(benchmark::State& state) {
  if (!Panel().ok()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  Page page;
  page.Init(Panel().window());
  const std::vector<Page::Part> parts = page.Parts();
  auto frame = [&parts] {
    for (int eye = 0; eye < 2; ++eye) {
      Frame_Start();
      Draw_Immediate(parts);
    }
    glFinish();
  };
  for (int i = 0; i < Warm_Frames; ++i) frame();
  for (auto _ : state) frame();
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Page_Frame_Immediate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
