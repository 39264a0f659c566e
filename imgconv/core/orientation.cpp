// Orientation of image records.
#include "imgconv/core/orientation.h"

#include <cmath>
#include <initializer_list>

#include "imgconv/core/convert_config.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"

namespace {

constexpr double Deg_To_Rad = 0.017453292;
constexpr uint16_t Modality_CT = 0x4354;
constexpr uint16_t Modality_MR = 0x4D52;

// Compares exactly and ignores w; a vector with a tiny component counts as set.
bool Is_Zero(const Vector_4& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }

// Leaves w alone, which matters for the normal, whose w tells Image_Orientation whether to keep
// it.
void Set3(Vector_4* a, float x, float y, float z) {
  a->x = x;
  a->y = y;
  a->z = z;
}

// Sets `a` from a direction code (low four bits); other codes leave it.
void From_Code(Vector_4* a, uint8_t code) {
  // Each odd code and the even one after it are opposite directions on one axis. For example, 0x12
  // is masked to 2 and gives (1, 0, 0).
  switch (code & 0x0F) {
    case 1: Set3(a, -1, 0, 0); break;
    case 2: Set3(a, 1, 0, 0); break;
    case 3: Set3(a, 0, -1, 0); break;
    case 4: Set3(a, 0, 1, 0); break;
    case 5: Set3(a, 0, 0, -1); break;
    case 6: Set3(a, 0, 0, 1); break;
    default: break;
  }
}

void Cross_Into(Vector_4* n, const Vector_4& h, const Vector_4& v) {
  const Vector_4 c = h ^ v;
  Set3(n, c.x, c.y, c.z);
}

// H and V from the slice type and the patient position. False when the type
// and the stored normal say nothing.
bool From_Slice_Type(const Kest_Image& r, Vector_4* h, Vector_4* v) {
  // The order of the tests decides: a stored normal with |y| above 0.8 wins even if the type has
  // bit 1 set. Types 20 and 18, which Kest_Image_Header_Orient assigns, land in the first and
  // second branch through their bits 4 and 2; type 8 has none of the tested bits and depends on
  // the normal.
  const Vector_4& nn = r.g1.normal;
  const bool head_first = r.g3.patient_entry == 16;
  const int d = r.g3.patient_posture;
  const uint16_t type = r.image_type;
  if ((type & 4) != 0 || std::fabs(nn.y) > 0.8f) {
    Set3(v, 0, 0, -1);
    if (d == 2) Set3(h, 1, 0, 0);
    else if (d == 3) head_first ? Set3(h, 0, -1, 0) : Set3(h, 0, 1, 0);
    else if (d == 4) head_first ? Set3(h, 0, 1, 0) : Set3(h, 0, -1, 0);
    else Set3(h, -1, 0, 0);
    return true;
  }
  if ((type & 2) != 0 || type == 16 || std::fabs(nn.x) > 0.8f) {
    head_first ? Set3(h, 0, 0, 1) : Set3(h, 0, 0, -1);
    if (d == 3) Set3(v, 1, 0, 0);
    else if (d == 4) Set3(v, -1, 0, 0);
    else Set3(v, 0, -1, 0);
    return true;
  }
  if ((type & 1) != 0 || std::fabs(nn.z) > 0.8f) {
    // In these two tables the cross product of h and v is +z for head first and -z otherwise,
    // whatever the posture. The second table negates h and keeps v, so a change to one needs the
    // same change in the other.
    if (head_first || (r.flags & Image_Flag_Head_First) != 0) {
      switch (d) {
        case 2: Set3(h, -1, 0, 0); Set3(v, 0, -1, 0); break;
        case 3: Set3(h, 0, 1, 0); Set3(v, -1, 0, 0); break;
        case 4: Set3(h, 0, -1, 0); Set3(v, 1, 0, 0); break;
        default: Set3(h, 1, 0, 0); Set3(v, 0, 1, 0); break;
      }
    } else {
      switch (d) {
        case 2: Set3(h, 1, 0, 0); Set3(v, 0, -1, 0); break;
        case 3: Set3(h, 0, -1, 0); Set3(v, -1, 0, 0); break;
        case 4: Set3(h, 0, 1, 0); Set3(v, 1, 0, 0); break;
        default: Set3(h, -1, 0, 0); Set3(v, 0, 1, 0); break;
      }
    }
    return true;
  }
  return false;
}

// Mirrors the position together with both directions so they stay in the same space. The normal is
// not touched, so it has to be rebuilt afterwards.
void Negate_Axis(Kest_Image* r, Vector_4* h, Vector_4* v, int axis) {
  for (Vector_4* a : {&r->g1.org, h, v}) {
    if (axis == 0) a->x = -a->x;
    if (axis == 1) a->y = -a->y;
    if (axis == 2) a->z = -a->z;
  }
}

// Moves the position (and the per-image positions) by `shift`; the extra
// shift goes to the position alone.
void Move_Origin(Message_Owner window, Kest_Image* r, const char* label, const Vector_4& shift,
                 const Vector_4& extra) {
  Vector_4& o = r->g1.org;
  Error_Fct(window, Level_Trace_2, "%s from: %f %f %f", label, o.x, o.y, o.z);
  o.x -= shift.x + extra.x;
  o.y -= shift.y + extra.y;
  o.z -= shift.z + extra.z;
  if (r->g1.org_vect != nullptr) {
    // Widened before multiplying so that the product of frames and slices is formed in size_t.
    const size_t count = static_cast<size_t>(r->res_t) * r->res_z;
    for (size_t i = 0; i < count; ++i) {
      r->g1.org_vect[i].x -= shift.x;
      r->g1.org_vect[i].y -= shift.y;
      r->g1.org_vect[i].z -= shift.z;
    }
  }
  Error_Fct(window, Level_Trace_2, "%s to  : %f %f %f", label, o.x, o.y, o.z);
}

}  // namespace

// Dividing by the squared length gives the position in multiples of the normal, which is a
// distance only for a unit normal. Position (0, 0, 10) with normal (0, 0, 2) gives 20 / 4 = 5.
float Image_Org_2_Pos_d(const Vector_4* position, const Vector_4* normal) {
  if (position == nullptr || normal == nullptr) return 0.0f;
  const double nn = static_cast<double>(normal->x) * normal->x +
                    static_cast<double>(normal->y) * normal->y +
                    static_cast<double>(normal->z) * normal->z;
  // Written as a negated comparison so that NaN is rejected along with zero.
  if (!(nn > 0.0) || !std::isfinite(nn)) return 0.0f;
  const double np = static_cast<double>(normal->x) * position->x +
                    static_cast<double>(normal->y) * position->y +
                    static_cast<double>(normal->z) * position->z;
  return static_cast<float>(np / nn);
}

// Directions already filled in by the caller are kept; otherwise they come from the row and column
// codes, then the slice type, then the configured labels. Answers 2 for the last two sources and 1
// in all other cases, including when nothing was found, so 1 does not prove that h and v are set.
int Image_Orientation(Message_Owner window, Kest_Image* r, Vector_4* h, Vector_4* v, Vector_4* n) {
  Error_Fct(window, Level_Trace_3, "in Image_Orientation()");
  if (r == nullptr || h == nullptr || v == nullptr || n == nullptr) return 1;
  // A nonzero w marks a normal that must not be replaced by the cross product.
  const bool keep_normal = r->g1.normal.w != 0.0f;
  if (!Is_Zero(*h) && !Is_Zero(*v)) {
    if (Is_Zero(*n) && !keep_normal) Cross_Into(n, *h, *v);
    return 1;
  }
  int result = 1;
  if (r->g1.orient_row != 0 && r->g1.orient_col != 0) {
    From_Code(h, r->g1.orient_row);
    From_Code(v, r->g1.orient_col);
  } else if (From_Slice_Type(*r, h, v)) {
    result = 2;
    // Keeps Kest_Image_Header_Orient from applying the flip bits to directions derived here.
    r->g1.flip = 0;
  } else if (Config_Label_Horiz != 0 && Config_Label_Vert != 0) {
    From_Code(h, Config_Label_Horiz);
    From_Code(v, Config_Label_Vert);
    result = 2;
  } else {
    return 1;
  }
  if (!keep_normal) Cross_Into(n, *h, *v);
  const float tilt = r->g4.gantry_tilt;
  if (tilt != 0.0f || r->g4.gantry_slew != 0.0f) {
    Matrix_4x4 m;
    m.init();
    // The pivot axis is h itself, so the tilt turns v and n and leaves h in place.
    if (tilt != 0.0f) m.pivot(-tilt * Deg_To_Rad, Vector_4(h->x, h->y, h->z, 0.0f), COMBINE_POST);
    *h = h->transform(m);
    *v = v->transform(m);
    *n = n->transform(m);
  }
  Error_Fct(window, Level_Trace_3, "--> H: %.2f %.2f %.2f ", h->x, h->y, h->z);
  Error_Fct(window, Level_Trace_3, "--> V: %.2f %.2f %.2f ", v->x, v->y, v->z);
  return result;
}

namespace {

// The normal from the current directions, turned by the gantry tilt.
Vector_4 Normal_Build(Kest_Image* r) {
  // Replaces the x, y and z of the stored normal. If Image_Orientation has already turned v by
  // minus the tilt, the cross product carries that turn, and the opposite pivot here brings the
  // normal back to its untilted direction.
  Kest_Image_G1& g = r->g1;
  Cross_Into(&g.normal, g.orient_h, g.orient_v);
  Vector_4 n = g.normal;
  if (r->g4.gantry_tilt != 0.0f) {
    Matrix_4x4 m;
    m.init();
    m.pivot(r->g4.gantry_tilt * Deg_To_Rad, Vector_4(g.orient_h.x, g.orient_h.y, g.orient_h.z, 0.0f),
            COMBINE_POST);
    g.normal *= m;
    n = g.normal;
  }
  return n;
}

// Index-to-patient matrix, its inverse and the position along the normal,
// from the directions, the spacing and the position as they now stand.
void Matrix_Build(Kest_Image* r, const Vector_4& n) {
  // Rows 0 to 2 hold the patient-space step for one column, one row and one slice: h = (1, 0, 0)
  // with dim.x = 0.5 gives (0.5, 0, 0).
  Kest_Image_G1& g = r->g1;
  Vector_4 rows[3] = {g.orient_h, g.orient_v, n};
  // Without both in-plane spacings all three rows stay unscaled, even if the slice spacing is
  // known.
  if (g.dim.x != Kest_Unset && g.dim.y != Kest_Unset) {
    rows[0] = rows[0] * g.dim.x;
    rows[1] = rows[1] * g.dim.y;
    if (g.dim.z != Kest_Unset) rows[2] = rows[2] * g.dim.z;
  }
  Matrix_4x4& m = g.matrix;
  m.init();
  for (int i = 0; i < 3; ++i) {
    m[i][0] = rows[i].x;
    m[i][1] = rows[i].y;
    m[i][2] = rows[i].z;
    m[i][3] = 0.0;
  }
  if (g.org.x != Kest_Unset && g.org.y != Kest_Unset && g.org.z != Kest_Unset)
    m.translate(g.org, COMBINE_POST);
  g.matrix_inv = !m;
  // Uses n as passed in, not the scaled row, so the slice spacing does not enter the result.
  g.pos_d = Image_Org_2_Pos_d(&g.org, &n);
}

}  // namespace

// Applies no flips or origin shifts, so it can be repeated after the directions, spacing or
// position change.
int Kest_Image_Header_Matrix(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Image_Header_Matrix()");
  if (r == nullptr) return 1;
  Matrix_Build(r, Normal_Build(r));
  return 1;
}

// Mirrors first, then builds the normal, moves the origin and builds the matrix, each step using
// the results before it. The flip bits and flags are not cleared, so a second call would mirror
// and shift again.
int Kest_Image_Header_Orient(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Image_Header_Orient()");
  if (r == nullptr) return 1;
  Kest_Image_G1& g = r->g1;
  Vector_4* h = &g.orient_h;
  Vector_4* v = &g.orient_v;
  // Each bit negates two axes, which is a half turn. With both bits set, y is negated twice and
  // only x and z change.
  if ((g.flip & 1) != 0) {
    Negate_Axis(r, h, v, 0);
    Negate_Axis(r, h, v, 1);
  }
  if ((g.flip & 2) != 0) {
    Negate_Axis(r, h, v, 1);
    Negate_Axis(r, h, v, 2);
  }
  if ((r->flags & Image_Flag_Flip_X) != 0) Negate_Axis(r, h, v, 0);
  if ((r->flags & Image_Flag_Flip_Y) != 0) Negate_Axis(r, h, v, 1);
  if ((r->flags & Image_Flag_Flip_Z) != 0) Negate_Axis(r, h, v, 2);
  const Vector_4 n = Normal_Build(r);
  const Vector_4 none;
  // Moves the origin from the middle of the row to the centre of the first pixel: 512 columns at
  // 0.5 give (256 - 0.5) * 0.5 = 127.75 along h.
  if ((r->flags & SLICE_ORG_CENTER_HORIZ) != 0 && g.dim.x != Kest_Unset)
    Move_Origin(window, r, "SLICE_ORG_CENTER_HORIZ",
                *h * static_cast<float>(((r->res_x >> 1) - 0.5) * g.dim.x), none);
  if ((r->flags & SLICE_ORG_CENTER_VERT) != 0 && g.dim.y != Kest_Unset)
    Move_Origin(window, r, "SLICE_ORG_CENTER_VERT",
                *v * static_cast<float>(((r->res_y >> 1) - 0.5) * g.dim.y), none);
  // Steps back from the last row to the first, for example 255 * 2 = 510 for 256 rows at 2. The
  // extra part steps back over the slices along n and is left out when their spacing is unset.
  if ((r->flags & SLICE_ORG_BOT) != 0 && g.dim.y != Kest_Unset) {
    const Vector_4 extra = g.dim.z != Kest_Unset
                               ? n * static_cast<float>((r->res_z - 1.0) * g.dim.z)
                               : none;
    Move_Origin(window, r, "SLICE_ORG_BOT", *v * static_cast<float>((r->res_y - 1.0) * g.dim.y),
                extra);
  }
  if ((r->flags & SLICE_ORG_RIGHT) != 0 && g.dim.x != Kest_Unset)
    Move_Origin(window, r, "SLICE_ORG_RIGHT", *h * static_cast<float>((r->res_x - 1.0) * g.dim.x),
                none);

  // Must follow the origin moves, because the translation and pos_d are taken from the final
  // position.
  Matrix_Build(r, n);
  // Only an unset type is filled in, and only for CT and MR. A normal of (0, 0.95, 0.31) gives 20
  // for CT and 4 for MR; with no component above 0.9 both get 8.
  if (r->image_type == 0) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (r->modality == Modality_CT)
      r->image_type = az > 0.9f ? 1 : ay > 0.9f ? 20 : ax > 0.9f ? 18 : 8;
    else if (r->modality == Modality_MR)
      r->image_type = az > 0.9f ? 1 : ay > 0.9f ? 4 : ax > 0.9f ? 2 : 8;
  }
  return 1;
}
