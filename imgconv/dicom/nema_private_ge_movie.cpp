// GE ultrasound movie group (7FE1, creator "GEMS_Ultrasound_MovieGroup"): 2D
// loops and 3D sweeps of a study kept as a tree of nested private sequences
// of named groups, (id, description, value) parameters and raw 8-bit data
// blocks. The handler rebuilds the tree while the walk goes and makes one
// record per data block; the finishing step revisits the tree on the final
// list to give each record its geometry (depth, sector, tilt sweep) and its
// time axis from the named parameters, which may come after the blocks.
//
// The tree keeps copies of the values it needs, never the elements
// themselves: the clean-up after the walk may release private elements
// before the finishing step runs.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_coherence.h"
#include "imgconv/dicom/nema_group_util.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr char Source[] = "NEMA_Private_GEMS_Ultrasound_MovieGroup";
constexpr double Degrees = 57.295776;  // per radian
constexpr uint16_t Modality_SC = 0x5343;
constexpr std::size_t Name_Max = 255;         // pending and group names
constexpr std::size_t Description_Max = 259;  // parameter descriptions

// What the finishing step needs of an element attached to a parameter.
struct Value {
  uint16_t group = 0;
  uint16_t element = 0;
  bool has_float = false;
  float number = 0;
  bool has_int = false;
  int32_t integer = 0;
  const char* text() const { return has_text ? string.c_str() : nullptr; }
  bool has_text = false;
  std::string string;
  std::string shown;  // the value as the listing gives it
};

struct US_Node {
  uint16_t tag = 0;  // low byte of the sequence that made the node
  std::string name;
  int32_t id = 0;
  std::string group;
  std::string description;
  std::unique_ptr<Value> value;  // the attached element, NULL when none
  std::vector<std::unique_ptr<US_Node>> children;
  US_Node* parent = nullptr;
};

// The parameters the finishing step gathers while it walks the tree.
struct Probe {
  float focus = 0, tilt = 0, width = 0, elevation_tilt = 0, elevation_width = 0;
  float depth_start = 0, depth_end = 0, tilt_origo = 0;
  int32_t frames_per_volume = 0;
  int32_t volume[3] = {0, 0, 0};
  float voxel[3] = {0, 0, 0};
};

struct Movie_State {
  US_Node root;
  US_Node* current_node = nullptr;
  US_Node* current_record = nullptr;  // the node whose parameter values attach
  int32_t count = 0;                  // index of the next record; the revisit counter
  int32_t last_id = 0;
  std::string pending;                // name for the next item's node
  std::string group;                  // group name of the parameters that follow
  int32_t block[3] = {0, 0, 0};
  int32_t resolution = 0;
  int64_t frames = 0;                 // z of every data block met so far
  bool is_3d = false;
  bool cube = false;
  Probe probe;
};

uint8_t Low(const DICOM_List* element) { return static_cast<uint8_t>(element->element & 0xFF); }

std::string Cut(const char* text, std::size_t max) {
  std::string s(text != nullptr ? text : "");
  if (s.size() > max) s.resize(max);
  return s;
}

// The first node, depth first from `node` (parent before children), whose id is `id`.
US_Node* Find_Id(US_Node* node, int32_t id) {
  if (node->id == id) return node;
  for (auto& child : node->children)
    if (US_Node* found = Find_Id(child.get(), id)) return found;
  return nullptr;
}

std::unique_ptr<Value> Snapshot(const DICOM_List* element) {
  auto v = std::make_unique<Value>();
  v->group = element->group;
  v->element = element->element;
  v->has_float = nema_group::First_Float(element, 0, &v->number);
  v->has_int = nema_group::First_Int(element, 0, &v->integer);
  if (const char* t = nema_group::First_Str(element, 0)) {
    v->has_text = true;
    v->string = t;
  }
  char shown[256];
  if (DICOM_Attribute_Stool_Data(element, shown, sizeof shown) != nullptr) v->shown = shown;
  return v;
}

// Attaches the element to the current parameter, with the group it lies in.
void Attach(Movie_State& s, const DICOM_List* element) {
  if (s.current_record == nullptr) return;
  s.current_record->value = Snapshot(element);
  s.current_record->group = s.group;
}

void Announce(Message_Owner window) {
  Error_Fct(window, Level_Report, "\t 3D dataset in Private GE tags");
  Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " The 3D dataset will not be saved in a");
  Error_Fct(window, Flag_Error_Warning, "\t\t\t    proper DICOM 3D Ultrasound Volume format!");
  Error_Fct(window, Flag_Error_Warning, "\t\t\t    We will us a \"Second Capture\" UID instead.");
  Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " Be aware that the voxels will probably");
  Error_Fct(window, Flag_Error_Warning, "\t\t\t    be in a cylindrical or spherical space.");
}

// The items of a sequence, each under a new child node of the current node.
Kest_Image** Walk_Items(Message_Owner window, DICOM_Root* root, DICOM_List* sq, Kest_Image** list,
                        Movie_State& s) {
  DICOM_Attribute_Sequence_Start(root, sq->group, sq->element, 0, 0);
  for (uint32_t i = 0; i < sq->nb_items && sq->items != nullptr && sq->items[i] != nullptr; ++i) {
    US_Node* parent = s.current_node;
    auto child = std::make_unique<US_Node>();
    child->parent = parent;
    child->tag = Low(sq);
    child->name = s.pending;
    s.pending.clear();
    s.current_node = child.get();
    parent->children.push_back(std::move(child));
    s.current_record = nullptr;
    DICOM_Attribute_Item_Start(root, 0);
    list = DICOM_Attribute_Parse(window, root, sq->items[i], list);
    DICOM_Attribute_Item_Stop(root);
    s.current_node = parent;
    if (list == nullptr) break;
    NEMA_Parse_State_Get()->list = list;
  }
  DICOM_Attribute_Sequence_Stop(root, 0);
  return list;
}

// A data block: a new record of its frames, numbered after the others.
Kest_Image** Data_Block(Message_Owner window, DICOM_List* element, Kest_Image** list,
                        Movie_State& s) {
  if (s.count == 0) s.count = 1;
  if (!Nema_Private_Records(&list, s.count + 1)) return nullptr;
  Kest_Image* r = list[s.count];
  ++s.count;
  const int32_t z = s.block[2];
  r->modality = Modality_SC;
  const int sized = Nema_Private_Resize(window, element, r, s.block[0], s.block[1],
                                        s.is_3d ? z : 1, s.is_3d ? 1 : z, Source);
  if (sized < 0) return nullptr;
  r->g1.nb_image_acquisition = static_cast<int16_t>(z);
  if (sized > 0 && Util_Progress_Start) Util_Progress_Start(5 * z);
  if (!s.cube) r->g1.flip = s.is_3d ? 0x6548 : 0x3544;
  r->g1.org = Vector_4{0, 0, 0, 0};
  r->g1.dim = Vector_4{1, 1, 1, 1};
  r->g2.pix_store = 8;
  r->g2.pix_size = 8;
  r->g2.pix_samples = 1;
  r->g2.compression = 0;
  std::free(r->g2.pix_photometric);
  r->g2.pix_photometric = nullptr;
  r->g4.lossy = 0;
  DICOM_Root scratch;
  DICOM_Attribute_Sequence_Reset(window, &scratch);
  DICOM_Attribute_Delete(&scratch, &r->DICOM_list, 0x0018, 0x6011);

  if (r->g1.series_num != 0) ++list[0]->g1.nb_series;
  r->g1.series_num = 0;
  r->g1.acquisition_num = s.count;
  r->g1.image_num = static_cast<int32_t>(s.frames + 1);
  if (list[0]->g1.nb_acquisitions < s.count) list[0]->g1.nb_acquisitions = static_cast<int16_t>(s.count);
  r->pixel_offset = element->value_pos;

  US_Node* node = s.current_node;
  if (node->value != nullptr) {
    Error_Fct(window, Level_Trace_1, " 0060 already used by (%04X)", node->value->element);
  } else {
    s.current_record = node;
    node->description = Cut(("***** New Image (" + std::to_string(s.block[0]) + "x" +
                             std::to_string(s.block[1]) + "x" + std::to_string(z) + ") ******")
                                .c_str(),
                            Description_Max);
    node->value = Snapshot(element);
    s.frames += z;
  }
  Error_Fct(window, Level_Trace_1, " 0060 Image data (%dx%dx%d) ******", s.block[0], s.block[1], z);
  return list;
}

Kest_Image** Handle(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                    Kest_Image** list, NEMA_Private_Context& context) {
  const uint8_t low = Low(element);
  Movie_State* s = context.Get<Movie_State>();
  if (s == nullptr) return nullptr;
  if (s->current_node == nullptr) s->current_node = &s->root;
  context.At_End(&GEMS_US_Movie_Finish);
  switch (low) {
    case 0x01:
      Announce(window);
      s->is_3d = false;
      s->cube = false;
      s->current_node = &s->root;
      [[fallthrough]];
    case 0x08: case 0x10: case 0x18: case 0x20: case 0x26: case 0x36: case 0x3A: case 0x70:
    case 0x83:
      if (element->nb_items == 0 || element->items == nullptr) return list;
      return Walk_Items(window, root, element, list, *s);
    case 0x12: case 0x24: case 0x84: {
      const char* text = nema_group::First_Str(element, 0);
      if (text == nullptr) return list;
      s->pending = Cut(text, Name_Max);
      s->group = s->pending;
      if (std::strcmp(text, "3D") == 0) s->is_3d = true;
      if (std::strncmp(text, "Cube", 4) == 0) s->cube = true;
      return list;
    }
    case 0x37: {
      int32_t v = 0;
      if (!nema_group::First_Int(element, 0, &v)) return list;
      if (s->resolution >= 0 && s->resolution <= 2) s->block[s->resolution] = v;
      Error_Fct(window, Level_Trace_1, " 0037 Image info (%dx%dx%d) ******", s->block[0],
                s->block[1], s->block[2]);
      return list;
    }
    case 0x48: {
      float v = 0;
      if (!nema_group::First_Float(element, 0, &v)) return list;
      s->current_node->id = std::isfinite(v) && std::fabs(v) < 2e9f ? static_cast<int32_t>(v) : 0;
      s->current_record = s->current_node;
      return list;
    }
    case 0x49: case 0x51: case 0x52: case 0x53: case 0x54: case 0x57: case 0x77: case 0x88:
      Attach(*s, element);
      return list;
    case 0x60:
      return Data_Block(window, element, list, *s);
    case 0x71: {
      int32_t v = 0;
      if (!nema_group::First_Int(element, 0, &v)) return list;
      s->current_record = Find_Id(&s->root, v);
      s->last_id = v;
      return list;
    }
    case 0x72: {
      // Descriptions are matched with their padding ("Focus " and "#Focus"
      // are both found in files), so they are taken as the bytes stand.
      const Nema_Private_Value v = Nema_Private_Bytes(element);
      if (v.data == nullptr) return list;
      const std::string text(reinterpret_cast<const char*>(v.data),
                             strnlen(reinterpret_cast<const char*>(v.data), v.size));
      if (s->current_record != nullptr)
        s->current_record->description = Cut(text.c_str(), Description_Max);
      else
        Error_Fct(window, Level_Trace_1, " Unused: ID=%d, desc=%s", s->last_id, text.c_str());
      return list;
    }
    case 0x86: {
      uint32_t n = 0;
      const int32_t* v = NEMA_Value_Int(element, 0, &n);
      if (v == nullptr || n < 4) return list;
      s->block[0] = v[0];
      s->block[1] = v[1] > 1 ? v[1] : 1;
      s->block[2] = v[2] > 1 ? v[2] : 1;
      s->resolution = v[3];
      Attach(*s, element);
      Error_Fct(window, Level_Trace_1, " 0086 Image resolution (%dx%dx%d - %d) ******",
                s->block[0], s->block[1], s->block[2], s->resolution);
      return list;
    }
    default:
      return list;
  }
}

// --- Finishing step ---------------------------------------------------------

bool Is(const std::string& d, const char* a, const char* b) { return d == a || d == b; }

// The record the revisit counter names, NULL beyond the list.
Kest_Image* Counted(Kest_Image** list, int32_t count) {
  return count >= 0 && count < Nema_Private_Count(list) ? list[count] : nullptr;
}

void Float_Parameter(const std::string& d, const std::string& group, float v, Kest_Image** list,
                     Movie_State& s) {
  Probe& p = s.probe;
  if (Kest_Image* r = Counted(list, s.count)) {
    if (d == "CineStart ") r->g4.us.cine_start = v;
    if (d == "CineEnd ") r->g4.us.cine_end = v;
  }
  if (group == "2D" || group == "3D" || group == "CF") {
    struct { const char *a, *b; float* to; } probe[] = {
        {"Focus ", "#Focus", &p.focus},
        {"Tilt", "#Tilt ", &p.tilt},
        {"Width ", "#Width", &p.width},
        {"ElevationTilt ", "#ElevationTilt", &p.elevation_tilt},
        {"ElevationWidth", "#ElevationWidth ", &p.elevation_width},
        {"DepthStart", "#DepthStart ", &p.depth_start},
        {"DepthEnd", "#DepthEnd ", &p.depth_end},
        {"TiltOrigo ", "#TiltOrigo", &p.tilt_origo},
    };
    for (auto& e : probe)
      if (Is(d, e.a, e.b)) *e.to = v;
  }
  static const char* const axes = "XYZ";
  for (int i = 0; i < 3; ++i) {
    const std::string pp = std::string("Echo3D_PP_Tolume0.") + axes[i];
    const std::string vis = std::string("Echo3D_Vis0_Tolume0.") + axes[i];
    if (d == pp + " " || d == "#" + pp || d == vis + " " || d == "#" + vis) p.voxel[i] = v;
  }
}

void Int_Parameter(Message_Owner window, const std::string& d, const std::string& group, int32_t v,
                   Movie_State& s) {
  Probe& p = s.probe;
  if (d == "#FramesPrVolume " && group == "2D") p.frames_per_volume = v;
  if ((Is(d, "Echo3D_PP_Tolume0.Is16Bit ", "#Echo3D_PP_Tolume0.Is16Bit") ||
       Is(d, "Echo3D_Vis0_Tolume0.Is16Bit ", "#Echo3D_Vis0_Tolume0.Is16Bit")) &&
      v != 0) {
    Error_Fct(window, Level_Report,
              STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Image appears to be 16 bits!");
    Error_Fct(window, Level_Report, "Please contact Kestrovane for more help.");
  }
  static const char* const axes[] = {"SizeX", "SizeY", "SizeZ"};
  for (int i = 0; i < 3; ++i) {
    const std::string pp = std::string("Echo3D_PP_Tolume0.") + axes[i];
    const std::string vis = std::string("Echo3D_Vis0_Tolume0.") + axes[i];
    if (d == pp + " " || d == "#" + pp || d == vis + " " || d == "#" + vis) p.volume[i] = v;
  }
}

void Text_Parameter(const std::string& d, const std::string& group, const char* v,
                    Kest_Image** list, Movie_State& s) {
  if (d == "RecordingTime ") {
    // "yyyy/mm/dd hh:mm:ss": the time only when the text reaches it.
    const bool has_time = std::strlen(v) > 11;
    for (Kest_Image** r = list; *r != nullptr; ++r) {
      (void)Make_Kest_Date(&(*r)->g1.image_date, v, "yyyy/mm/dd");
      if (has_time) (void)Make_Kest_Time(&(*r)->g1.image_time, v + 11, "hh:mm:ss");
    }
  }
  if (group != "2D") return;
  Kest_Image* r = Counted(list, s.count);
  if (r == nullptr) return;
  uint16_t& f = r->g1.flip;
  if (d == "#3DScan " && std::strncmp(v, "Tilt", 4) == 0) f = (f & 0xEFFF) | 0x6000;
  if (Is(d, "VirtualConvexType ", "#VirtualConvexType")) {
    if (std::strncmp(v, "CurvedSu", 8) == 0) f = (f & 0xFDCF) | 0x540;
    if (std::strncmp(v, "FlatSurf", 8) == 0) f = (f & 0xF99F) | 0x110;
  }
}

bool Tilted(const Kest_Image* r) { return (r->g1.flip & 0x7000) == 0x6000; }

void Frames_As_Slices(Kest_Image* r) {
  if (!Tilted(r) || r->res_t <= 1) return;
  r->res_z = r->res_t;  // the number of images stays: per-image arrays keep their length
  r->res_t = 1;
}

// A data block's record, given its geometry from the parameters gathered so far.
bool Revisit(Message_Owner window, const Value& block, Kest_Image** list, Movie_State& s) {
  Kest_Image* r = Counted(list, s.count);
  ++s.count;
  if (r == nullptr) return true;
  const Probe& p = s.probe;
  DICOM_List at{};  // names the block in the warnings
  at.group = block.group;
  at.element = block.element;
  Error_Fct(window, Level_Trace_1, " 0x0060 Re-visiting image[%d] (%dx%dx%dx%d) ******",
            s.count - 1, r->res_x, r->res_y, r->res_z, r->res_t);
  Frames_As_Slices(r);
  r->g1.org.x = (p.focus + p.depth_start) * 1000;
  (void)Nema_Private_Step(window, &at, "columns", (p.depth_end - p.depth_start) * 1000.0,
                          r->res_x, &r->g1.dim.x);
  if (s.cube && p.volume[0] != 0) {
    const int sized = Nema_Private_Resize(window, &at, r, p.volume[0], p.volume[1], p.volume[2], 1,
                                          Source);
    if (sized < 0) return false;
    if (sized > 0) {
      r->g1.dim.x = p.voxel[0];
      r->g1.dim.y = p.voxel[1];
      r->g1.dim.z = p.voxel[2];
      if (Util_Progress_Start) Util_Progress_Start(5 * r->res_z);
    }
  }
  if (r->g1.dim.x == 0) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_BOLD STYLE_RED "ERROR!" STYLE_BLACK " Invalid x increment.");
    r->g1.dim.x = 1.0f;
    return true;
  }
  const uint16_t kind_y = r->g1.flip & 0x700;
  if (kind_y == 0x100 && p.width != 0) {
    r->g1.org.y = p.tilt * 1000 - p.width * 1000 * 0.5f;
    (void)Nema_Private_Step(window, &at, "rows", p.width * 1000.0, r->res_y, &r->g1.dim.y);
  }
  if (kind_y == 0x500 && p.width != 0) {
    r->g1.origin_v = p.tilt_origo * 1000;
    r->g1.org.y = static_cast<float>(p.tilt * Degrees - p.width * Degrees * 0.5 + 90);
    (void)Nema_Private_Step(window, &at, "rows", p.width * Degrees, r->res_y, &r->g1.dim.y);
  }
  if (Tilted(r) && p.elevation_width != 0) {
    r->g1.org.z = static_cast<float>(p.elevation_width * Degrees * 0.5 - p.elevation_tilt * Degrees);
    const long n = p.frames_per_volume != 0 ? p.frames_per_volume : r->res_z;
    if (Nema_Private_Step(window, &at, "slices", p.elevation_width * Degrees, n, &r->g1.dim.z))
      r->g1.dim.z = -r->g1.dim.z;
  }
  r->flags |= 3;
  if (s.count > 2 && p.frames_per_volume > 100) {
    // One sweep cut into several blocks: this one goes on where the last stopped.
    const Kest_Image* prev = list[s.count - 2];
    r->g1.flip = prev->g1.flip;
    r->g1.org = prev->g1.org;
    r->g1.dim = prev->g1.dim;
    r->g1.org.z += prev->res_z * r->g1.dim.z;
    Frames_As_Slices(r);
  }
  return true;
}

bool Interpret(Message_Owner window, const US_Node& node, Kest_Image** list, Movie_State& s) {
  const Value& v = *node.value;
  const std::string& d = node.description;
  switch (v.element & 0xFF) {
    case 0x52:
      if (v.has_float) Float_Parameter(d, node.group, v.number, list, s);
      return true;
    case 0x77:
      if (v.has_float && (node.group == "2D" || node.group == "3D" || node.group == "CF") &&
          Is(d, "Focus ", "#Focus"))
        s.probe.focus = v.number;
      return true;
    case 0x54:
      if (v.has_int) Int_Parameter(window, d, node.group, v.integer, s);
      return true;
    case 0x57:
      if (v.has_text) Text_Parameter(d, node.group, v.text(), list, s);
      return true;
    case 0x60:
      return Revisit(window, v, list, s);
    default:
      return true;
  }
}

bool Walk_Tree(Message_Owner window, US_Node& node, int depth, Kest_Image** list, Movie_State& s) {
  if (node.children.empty() && node.value == nullptr) return true;
  const std::string prefix(static_cast<std::size_t>(depth) * 4, ' ');
  if (!node.name.empty())
    Error_Fct(window, Level_Report, "%s(7FE1,%04X) ---- %s ----", prefix.c_str(), node.tag,
              node.name.c_str());
  if (node.value != nullptr) {
    if (node.description.empty())
      if (const US_Node* named = Find_Id(&s.root, node.id)) node.description = named->description;
    Error_Fct(window, Level_Report, "%s --> (%04x,%04x) (%04d) (%s) \t = %s", prefix.c_str(),
              node.value->group, node.value->element, node.id, node.description.c_str(),
              node.value->shown.c_str());
    if (!Interpret(window, node, list, s)) return false;
  } else if (node.name.empty()) {
    Error_Fct(window, Level_Report, "%s(7FE1,%04X) %s", prefix.c_str(), node.tag, node.name.c_str());
  }
  for (auto& child : node.children)
    if (!Walk_Tree(window, *child, depth + 1, list, s)) return false;
  return true;
}

// The time axis: one frame interval over every frame of the blocks, each
// record starting where the frames before it ended.
void Time_Axis(Kest_Image** list, const Movie_State& s) {
  float start = 0, end = 0;
  for (Kest_Image** r = list; *r != nullptr; ++r) {
    if ((*r)->g4.us.cine_start != 0) start = (*r)->g4.us.cine_start;
    if ((*r)->g4.us.cine_end != 0) end = (*r)->g4.us.cine_end;
  }
  const float interval = s.frames > 0 ? (end - start) / static_cast<float>(s.frames) : 0.0f;
  int64_t frame = 1;
  for (Kest_Image** r = list; *r != nullptr; ++r) {
    (*r)->g1.dim.w = interval;
    (*r)->g1.frame_time = interval * 1000;
    (*r)->g4.scan_time = end - start;
    (*r)->g1.org.w = static_cast<float>(frame) * interval;
    frame += (*r)->g1.nb_image_acquisition;
  }
}

}  // namespace

NEMA_PRIVATE_HANDLER(Private_Parse_GEMS_US_Movie) {
  if (element->group != 0x7FE1) return list;
  try {
    return Handle(window, root, element, list, context);
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_NEW();
    return nullptr;
  }
}

void GEMS_US_Movie_Finish(Message_Owner window, NEMA_Private_Context& context, Kest_Image** list) {
  if (!context.Has<Movie_State>()) return;
  Movie_State* s = context.Get<Movie_State>();
  if (s == nullptr || s->root.children.empty()) return;
  try {
    s->count = 1;
    s->probe = Probe{};
    if (Walk_Tree(window, s->root, 0, list, *s)) Time_Axis(list, *s);
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_NEW();
  }
  // The tree and counters end with the file; a later element of the same
  // read would start a new tree.
  *s = Movie_State{};
}
