// The surface drawer: the main surface and the eight mask surfaces from
// the device lists into GL buffers, drawn lit with client arrays; the view
// centring of dispatch bit 0x1000.
//
// Placement: node positions are work-voxel indices whose corner sits at
// index × inc + org, so a position p lies at (p + 0.5) × inc + org, as the
// mesh export writes it. Both the main surface and the masks are drawn
// with that half voxel after the scale (world units would shift a sampled
// or anisotropic volume by the wrong amount, and drawing the main surface
// without it put it half a voxel away from what an export saves).
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/geometry/geom_3d.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/draw_buffers.h"
#include "gpu/dispatch/draw_geom.h"
#include "gpu/dispatch/kernels/draw_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/tool_light_names.h"
#include "support/utilcore/colour.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kModule = "Cuda_Geom";
constexpr const char* kLock = "Cuda_Geom_Draw";

Model_Variable v_tag_cur(var_names::TAG_CUR);
Model_Variable v_tag_ambient(var_names::TAG_AMBIENT);
Model_Variable v_tag_specular(var_names::TAG_SPECULAR);
Model_Variable v_tag_shininess(var_names::TAG_SHININESS);
Model_Variable v_light_color(var_names::LIGHT_COLOR);

// The label tables hold $TAG_MAX entries.
constexpr unsigned kTagMax = 256;

// The colour-code table on the device (128 words), the host copy it was
// uploaded from, and the selection colour the hue entries were made for.
std::uint32_t* color_table = nullptr;
std::uint32_t host_table[128] = {};
// Valid only while hue_made is true. Together they let Fill_Table skip both the hue walk and the
// upload of its entries.
std::uint32_t hue_select = 0;
bool hue_made = false;

// A missing variable reads as 0, which callers take as no flags set or as black.
std::uint32_t Word(cuda_vars::Var<std::uint32_t>& v) {
  const std::uint32_t* p = v.Get();
  return p != nullptr ? Shared_Load(p) : 0;
}

// Entry `cur` of a per-label table, or 0.
template <typename T>
T Label_Entry(Model_Variable& v) {
  const T* table = Stage_Array<T>(v);
  const std::uint16_t* cur = v_tag_cur.As<std::uint16_t>();
  const unsigned i = cur != nullptr ? *cur : 0;
  // The current label is range checked because it comes from a shared variable. A missing table or
  // a label of 256 or more gives 0.
  return table != nullptr && i < kTagMax ? table[i] : T{};
}

// The placement is copied into the slot along with the lists, so buffers that were not refreshed
// are still drawn with the origin and spacing they were built for. Main and mask surfaces share
// this one copy.
void Sample_Placement(Draw_Surface_State& s) {
  const float* org = cuda_vars::wrk_org.Value();
  const float* inc = cuda_vars::wrk_inc.Value();
  for (int k = 0; k < 3; ++k) {
    s.org[k] = org != nullptr ? org[k] : 0.0f;
    s.inc[k] = inc != nullptr ? inc[k] : 1.0f;
  }
}

// The slot drawn into by the refreshes Cuda_Geom_Draw runs.
Draw_Slot* current_slot = nullptr;

// Carries the arguments through the untyped context pointer of Draw_Buffer_Fill. It can live on
// the caller's stack because the fill function is called before Draw_Buffer_Fill returns.
struct Surface_Fill {
  Surface_Array_Args args;
  bool normal;
};

cudaError_t Fill_Surface(void* context, void* device) {
  const auto* f = static_cast<const Surface_Fill*>(context);
  return f->normal ? Array_Normal_Launch(f->args, static_cast<float*>(device), Draw_Threads())
                   : Array_Vertex_Launch(f->args, static_cast<float*>(device), Draw_Threads());
}

cudaError_t Fill_Color(void* context, void* device) {
  return Array_Color_Launch(*static_cast<const Surface_Color_Args*>(context), static_cast<std::uint32_t*>(device),
                            Draw_Threads());
}

// One vertex or normal refresh of `n` triangles into `b`.
void Refresh_Surface(Draw_Buffer& b, const Surface_Array_Args& args, bool normal, const char* grow_text,
                     const char* name) {
  // An empty or missing list leaves the buffer as it was, and so does a refused size on the next
  // line. Holds decides later whether it can still be drawn.
  if (args.n == 0 || args.ind == nullptr || args.node == nullptr) return;
  // Three vertices a triangle, each of three floats, hence 12 bytes.
  if (!Draw_Buffer_Fit(b, Draw_Capacity(args.n, 3, Draw_Threads()), 12, grow_text, kModule)) return;
  Surface_Fill fill{args, normal};
  Draw_Buffer_Fill(b, Fill_Surface, &fill, normal ? "Array_Normal" : "Array_Vertex", kModule, name);
}

// Read afresh on each call, so the vertex, normal and colour refreshes of one draw agree on the
// count only because the GPU lock is held across them.
Surface_Array_Args Main_Args() {
  Surface_Array_Args a{};
  const std::uint32_t* polys = cuda_vars::poly_nb.Get();
  const std::uint32_t* nodes = cuda_vars::node_nb.Get();
  a.n = polys != nullptr ? *polys : 0;
  a.nodes = nodes != nullptr ? *nodes : 0;
  a.ind = cuda_vars::poly_ind.Value();
  a.node = cuda_vars::node_pos.Value();
  return a;
}

Surface_Array_Args Mask_Args(int i) {
  Surface_Array_Args a{};
  const std::uint32_t* polys = cuda_vars::mask_poly_nb.Value();
  const std::uint32_t* nodes = cuda_vars::mask_node_nb.Value();
  std::uint32_t* const* ind = cuda_vars::mask_poly_ind.Value();
  float* const* pos = cuda_vars::mask_node_pos.Value();
  // The zeroed answer has n 0, which Refresh and Refresh_Surface both take as nothing to build.
  if (i < 0 || i > 7 || polys == nullptr || ind == nullptr || pos == nullptr) return a;
  a.n = polys[i];
  // Without a node count the mask lists are taken as built: every index
  // below the largest a 32-bit count allows.
  a.nodes = nodes != nullptr ? nodes[i] : 0xFFFFFFFFu;
  a.ind = ind[i];
  a.node = pos[i];
  return a;
}

// Entries 0 to 6 and 128+ from the variables; 10 to 127 when the
// selection colour changed. Answers the bytes to upload.
std::size_t Fill_Table(std::uint32_t* preview) {
  std::uint32_t base = 0;
  // Both the variable and the object pointer it holds may be null; the base colour is then black.
  // The mask drops the top byte, leaving three colour bytes.
  if (auto** geom = cuda_vars::geom.Get(); geom != nullptr && *geom != nullptr)
    base = (*geom)->Color_Get() & 0xFFFFFFu;
  host_table[0] = base;
  const std::uint32_t flag = Word(cuda_vars::flag);
  cuda_vars::Var<std::uint32_t>* states[6] = {&cuda_vars::delete_color, &cuda_vars::fill_color,
                                              &cuda_vars::project_color, &cuda_vars::hole_color,
                                              &cuda_vars::optimize_color, &cuda_vars::outside_color};
  // With state colours switched off, the six state entries repeat the base colour, so the codes
  // need no change. With them on, entry 3, for example, takes project_color.
  for (int k = 0; k < 6; ++k) host_table[1 + k] = (flag & CUDA_FLAG_STATE_COLORS) ? Word(*states[k]) : base;
  for (int k = 7; k < 10; ++k) host_table[k] = base;
  const std::uint32_t select = Word(cuda_vars::select_color);
  *preview = (flag & CUDA_FLAG_SELECT_COLOR) ? select : Word(cuda_vars::preview_color);
  // Entries 0 to 9 can change at each refresh and are sent each time, 40 bytes. The hues depend on
  // the selection colour alone, so the other 118 entries stay as uploaded.
  if (hue_made && select == hue_select) return 10 * sizeof(std::uint32_t);
  Cuda_Geom_Hue_Fill(select, host_table);
  hue_select = select;
  hue_made = true;
  return sizeof host_table;
}

void Global_Ambient() {
  GLfloat ambient[4];
  const std::uint32_t* light = Stage_Array<std::uint32_t>(v_light_color);
  Draw_Colour_Floats(light != nullptr ? light[0] : 0, ambient);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // Material emission is GL state that outlives a draw, so it is set to black here to keep an
  // earlier value from adding to the surface colour.
  const GLfloat emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glMaterialfv(GL_FRONT, GL_EMISSION, emission);
}

// A buffer can be drawn for `count` triangles.
bool Holds(const Draw_Buffer& b, std::uint32_t count) {
  // Guards against reading past a buffer whose growth was refused. A capacity of 32768 vertices
  // holds 10922 triangles; 10923 would need 32769.
  return b.created && b.capacity >= std::uint64_t(count) * 3;
}

void Draw_Main(Vorlan_Window* window, const Draw_Surface_State& s) {
  // The three arrays are read with the same vertex index, so one that is too short rules out the
  // whole draw.
  if (!Holds(s.vertex, s.count) || !Holds(s.normal, s.count) || !Holds(s.color, s.count)) return;
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glShadeModel(GL_SMOOTH);
  glCullFace(GL_BACK);
  glFrontFace((Word(cuda_vars::flag) & CUDA_FLAG_VR) ? GL_CW : GL_CCW);
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  // The colour array drives the diffuse term alone. This has to come before the ambient material
  // is set below, because a tracked ambient would follow the vertex colours instead of the label's
  // value.
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  Global_Ambient();
  GLfloat v[4];
  Draw_Colour_Floats(Label_Entry<std::uint32_t>(v_tag_ambient), v);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, v);
  Draw_Colour_Floats(Label_Entry<std::uint32_t>(v_tag_specular), v);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, float(Label_Entry<std::uint8_t>(v_tag_shininess)));

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // A gl*Pointer call remembers the buffer bound at that moment, so each bind must directly
  // precede its pointer call. Unbinding afterwards leaves the three arrays attached.
  glBindBuffer(GL_ARRAY_BUFFER, s.vertex.name);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, s.normal.name);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, s.color.name);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Draw_Placement(window, s.org, s.inc, true);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.count * 3));
  glPopMatrix();
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_COLOR_MATERIAL);
}

void Mask_Colour(int i) {
  // The order follows the mask numbers and differs from the state order in Fill_Table, so the two
  // lists cannot be shared. Entry 0 is null and must not be read.
  cuda_vars::Var<std::uint32_t>* vars[8] = {nullptr,
                                            &cuda_vars::hole_color,
                                            &cuda_vars::fill_color,
                                            &cuda_vars::project_color,
                                            &cuda_vars::delete_color,
                                            &cuda_vars::optimize_color,
                                            &cuda_vars::outside_color,
                                            &cuda_vars::preview_color};
  // Mask 0 has a fixed colour: the low byte is red, so 0x00FFFF is yellow.
  const std::uint32_t word = i == 0 ? 0x00FFFFu : Word(*vars[i]);
  glColor3ub(GLubyte(word & 0xFF), GLubyte((word >> 8) & 0xFF), GLubyte((word >> 16) & 0xFF));
}

void Draw_Masks(Vorlan_Window* window, const Draw_Surface_State& s, std::uint16_t display) {
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // Masks are drawn as wire frames, so triangles facing away have to stay visible too.
  glDisable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glEnable(GL_LIGHTING);
  Global_Ambient();
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  const GLfloat specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Draw_Placement(window, s.org, s.inc, true);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (int i = 0; i < 8; ++i) {
    const std::uint32_t n = s.mask_count[i];
    // Bit i of display shows mask i. The buffers are checked per mask, so one that could not be
    // built is left out without stopping the others.
    if (n == 0 || !(display & (1u << i)) || !Holds(s.mask_vertex[i], n) || !Holds(s.mask_normal[i], n)) continue;
    Mask_Colour(i);
    glBindBuffer(GL_ARRAY_BUFFER, s.mask_vertex[i].name);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, s.mask_normal[i].name);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n * 3));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glPopMatrix();
  glDisable(GL_COLOR_MATERIAL);
  // Polygon mode is global GL state; without this, filled shapes drawn later would come out as
  // lines.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void Refresh(Draw_Surface_State& s, std::uint16_t display) {
  if (s.pending & CUDA_FLAG_VBO_MASK) {
    Sample_Placement(s);
    for (int i = 0; i < 8; ++i) {
      // A hidden mask counts as empty, which saves building its buffers. The count is stored
      // before the Create calls, and Draw_Masks relies on it later.
      s.mask_count[i] = (display & (1u << i)) ? Mask_Args(i).n : 0;
      if (s.mask_count[i] == 0) continue;
      (void)Cuda_Mask_Create_Vertex(i);
      (void)Cuda_Mask_Create_Normal(i);
    }
    s.pending &= ~CUDA_FLAG_VBO_MASK;
  }
  if (s.pending & DRAW_REFRESH_LISTS) {
    Sample_Placement(s);
    // As with the masks, a main surface that is switched off in display gets count 0 and no
    // buffers are built for it.
    const std::uint32_t polys = (display & 0x100) ? Main_Args().n : 0;
    // A new count needs all three buffers: a colour buffer left at the old
    // size would be read past its end.
    if (polys != s.count) s.pending |= DRAW_REFRESH_LISTS;
    // The new count is stored even if a buffer then fails to grow; Draw_Main finds that out
    // through Holds and draws nothing.
    s.count = polys;
    if ((s.pending & CUDA_FLAG_VBO_VERTEX) && s.count != 0) (void)Cuda_Geom_Create_Vertex();
    if ((s.pending & CUDA_FLAG_VBO_NORMAL) && s.count != 0) (void)Cuda_Geom_Create_Normal();
    if ((s.pending & CUDA_FLAG_VBO_COLOR) && s.count != 0) (void)Cuda_Geom_Create_Color();
    s.pending &= ~DRAW_REFRESH_LISTS;
  }
}

}  // namespace

void Cuda_Geom_Hue_Fill(std::uint32_t select, std::uint32_t table[128]) {
  const int sr = int(select & 0xFF), sg = int((select >> 8) & 0xFF), sb = int((select >> 16) & 0xFF);
  int next = 10;
  // Seventeen hues repeat; a selection colour cannot be near all of them,
  // but the walk is bounded all the same.
  for (long k = 1; next < 128 && k < 100000; ++k) {
    // The hue steps by 30 on a circle of 255: 30, 60, up to 240, then 270 wraps to 15, and step 17
    // lands on 0 before the cycle starts over.
    const double numerator = std::fmod(std::trunc(30.0 * double(k)), 255.0);
    float r = 0, g = 0, b = 0;
    HLS_to_RGB(float(numerator / 255.0), 0.5f, 1.0f, &r, &g, &b);
    const int A = int(r * 255.0f) & 0xFF, B = int(g * 255.0f) & 0xFF, C = int(b * 255.0f) & 0xFF;
    // Like bytes are compared: A is stored in bits 16-23 and is measured against the selection's
    // bits 16-23. A hue whose three differences add up to 100 or less is skipped so that it cannot
    // be mistaken for the selection.
    if (std::abs(sb - A) + std::abs(sg - B) + std::abs(sr - C) <= 100) continue;
    table[next++] = std::uint32_t(A) << 16 | std::uint32_t(B) << 8 | std::uint32_t(C);
  }
  // Reached with entries left over only if the walk hit its bound; the last entry written is then
  // repeated so that none stays unset.
  for (; next < 128; ++next) table[next] = table[next - 1];
}

int Cuda_Geom_Create_Vertex() {
  // current_slot is set only while Cuda_Geom_Draw runs its refresh, under the GPU lock. Called at
  // another time, this and the other Create functions do nothing and still answer 1.
  if (current_slot != nullptr)
    Refresh_Surface(current_slot->surface.vertex, Main_Args(), false, "Cuda_Geom_Create_Vertex(from:%d to %d)",
                    "Cuda_Geom_Create_Vertex");
  return 1;
}

int Cuda_Geom_Create_Normal() {
  // No growth text here: the normals are sized by the same rule as the vertices, whose refresh
  // already reports the change.
  if (current_slot != nullptr) Refresh_Surface(current_slot->surface.normal, Main_Args(), true, nullptr, "Cuda_Geom_Create_Normal");
  return 1;
}

int Cuda_Mask_Create_Vertex(int mask) {
  if (current_slot != nullptr && mask >= 0 && mask < 8)
    Refresh_Surface(current_slot->surface.mask_vertex[mask], Mask_Args(mask), false,
                    "Cuda_Mask_Create_Vertex(from:%d to %d)", "Cuda_Mask_Create_Vertex");
  return 1;
}

int Cuda_Mask_Create_Normal(int mask) {
  if (current_slot != nullptr && mask >= 0 && mask < 8)
    Refresh_Surface(current_slot->surface.mask_normal[mask], Mask_Args(mask), true, nullptr,
                    "Cuda_Mask_Create_Normal");
  return 1;
}

int Cuda_Geom_Create_Color() {
  if (current_slot == nullptr) return 1;
  Surface_Color_Args a{};
  a.n = Main_Args().n;
  a.code = cuda_vars::poly_col.Value();
  if (a.n == 0 || a.code == nullptr) return 1;
  Draw_Buffer& b = current_slot->surface.color;
  if (!Draw_Buffer_Fit(b, Draw_Capacity(a.n, 3, Draw_Threads()), 4, nullptr, kModule)) return 1;
  // One device table serves all contexts, unlike the GL buffers, which are kept per slot.
  if (color_table == nullptr) {
    void* p = nullptr;
    const cudaError_t e = cudaMalloc(&p, sizeof host_table);
    if (e != cudaSuccess) Cuda_Fatal_Error(e, "cudaMalloc[color_tag]", kModule, __LINE__);
    color_table = static_cast<std::uint32_t*>(p);
    // Fresh device memory holds no hues yet, so Fill_Table is made to rebuild them and answer the
    // full table size instead of the first 40 bytes.
    hue_made = false;
  }
  // Also sets the preview colour in the arguments. The table must be filled and copied before the
  // fill below launches the kernel that reads it.
  const std::size_t bytes = Fill_Table(&a.preview);
  const cudaError_t e = cudaMemcpy(color_table, host_table, bytes, cudaMemcpyHostToDevice);
  if (e != cudaSuccess) Cuda_Fatal_Error(e, "cudaMemcpyToSymbol[color_tag]", kModule, __LINE__);
  a.table = color_table;
  Draw_Buffer_Fill(b, Fill_Color, &a, "Array_Color", kModule, "Cuda_Geom_Create_Color");
  return 1;
}

int Cuda_Geom_Draw(Vorlan_Window* window, std::uint16_t show) {
  if (show == 0) return 1;
  Access_Cuda_Hold gpu_hold(kLock);
  Draw_Slot* slot = Draw_Slot_Current();
  if (slot == nullptr) return 1;
  const std::uint16_t* display_pt = cuda_vars::display.Get();
  // While a stage is halfway through the lists no refresh runs, and the buffers of the last one
  // are drawn again with their own counts. The pending bits stay for a later draw.
  if (Draw_Refresh_Take(cuda_vars::flag.Get())) {
    current_slot = slot;
    Refresh(slot->surface, display_pt != nullptr ? *display_pt : 0);
    // Cleared at once, so that a later call of a Create function from elsewhere cannot write into
    // a slot whose context may no longer be current.
    current_slot = nullptr;
  }
  const std::uint16_t display = display_pt != nullptr ? *display_pt : 0;
  // display is tested again besides the count, so a surface switched off since the last refresh
  // disappears without waiting for a new one.
  if (slot->surface.count != 0 && (display & 0x100)) Draw_Main(window, slot->surface);
  if (display & 0xFF) Draw_Masks(window, slot->surface, display);
  glFrontFace(GL_CW);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  return 1;
}

void Cuda_Geom_Center(Vorlan_Window* window) {
  // Without a window given, the first one in the list is centred; with no window at all there is
  // nothing to do.
  if (window == nullptr) window = Window_List_Get(0);
  if (window == nullptr) return;
  float c[3];
  double d2 = 0.0;
  {
    // The lock covers just the reading of the volume's descriptors. The results are kept in
    // locals, so the window is changed after it has been given up.
    Access_Cuda_Hold gpu_hold("Cuda_Geom_Center");
    const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
    const std::uint16_t* res = vol.car.res;
    const float* org = vol.car.org;
    const float* inc = vol.car.inc;
    if (res == nullptr || org == nullptr || inc == nullptr) return;
    for (int k = 0; k < 3; ++k) {
      // Middle of the volume in world units: 512 voxels of 0.5 from origin -128 give 512 × 0.5 ×
      // 0.5 - 128 = 0.
      c[k] = float(res[k]) * 0.5f * inc[k] + org[k];
      const double e = double(res[k]) * double(inc[k]);
      d2 += e * e;
    }
  }
  window->View_Centre.Set(SPACE_PATIENT, c[0], c[1], c[2]);
  // The extent is the diagonal of the box, so the volume fits whichever way it is turned. Three
  // sides of 256 give about 443.4.
  window->View_Extent = float(std::sqrt(d2));
}

// The dispatch word is not used: the request carries no window, so the default one is centred.
float Cuda_Update_Center(Dispatch_Word* /*word*/) {
  Cuda_Geom_Center(nullptr);
  return 0.0f;
}
