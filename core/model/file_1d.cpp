// 1D files and their data objects: the curves of a spectroscopy record,
// copied out of the image record so the 1D tree never reads the record.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/model/file_match.h"
#include "core/model/model_texts.h"
#include "core/model/tree_1d.h"
#include "imgconv/core/kest_image.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

std::atomic<std::uint16_t> g_file_counter{0};

// NULL stays NULL, and a failed copy, once reported, is NULL as well, so a caller cannot tell the
// two apart.
char* Copy_Text(const char* text) {
  if (text == nullptr) return nullptr;
  char* copy = strdup(text);
  if (copy == nullptr) MEMORY_ERROR_STRDUP("text");
  return copy;
}

bool Has_Spectro(const Kest_Image* source) {
  return source != nullptr && source->g4.spectro.nb_data > 0 && source->g4.spectro.data != nullptr;
}

// Copies one curve; false when memory ran out (reported; the entry keeps what
// was copied and is freed with the file).
bool Copy_Curve(const Spectro_Data& from, Curve_1D& to) {
  // Without i values the third title and unit stay NULL and every point gets a z of 0, so the
  // point layout is the same for both kinds of curve.
  const bool has_z = from.i != nullptr;
  to.texts[0] = Copy_Text(from.title_x);
  to.texts[1] = Copy_Text(from.title_y);
  to.texts[2] = has_z ? Copy_Text(from.title_i) : nullptr;
  to.texts[3] = Copy_Text(from.units_x);
  to.texts[4] = Copy_Text(from.units_y);
  to.texts[5] = has_z ? Copy_Text(from.units_i) : nullptr;
  // A curve lacking x or y counts as empty and as a success, so the caller's loop goes on to the
  // next curve.
  const std::uint32_t n = (from.x != nullptr && from.y != nullptr) ? from.nb_points : 0;
  if (n == 0) return true;
  // The count is widened before the multiplication: 1,500,000,000 points need 4,500,000,000
  // floats, more than 32 bits can count.
  to.points = static_cast<float*>(std::calloc(static_cast<std::size_t>(n) * 3, sizeof(float)));
  if (to.points == nullptr) {
    MEMORY_ERROR_CALLOC("points", n, 3);
    return false;
  }
  to.nb_points = n;
  // The limits start inverted so that the first ordinary value replaces both. Points are stored as
  // x, y, z triples: the y of point 2 lands at index 7.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (std::uint32_t k = 0; k < n; ++k) {
    const float p[3] = {from.x[k], from.y[k], has_z ? from.i[k] : 0.0f};
    for (int a = 0; a < 3; ++a) {
      to.points[3 * k + a] = p[a];
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  // The three minima come first, then the maxima: x from 1 to 4 and y from -2 to 5 without z give
  // 1, -2, 0, 4, 5, 0.
  for (int a = 0; a < 3; ++a) {
    to.bounds[a] = lo[a];
    to.bounds[3 + a] = hi[a];
  }
  return true;
}

}  // namespace

void Vorlan_1D_File_Counter_Reset() { g_file_counter = 0; }

Vorlan_1D_File::Vorlan_1D_File(const char* path, Kest_Image* source) {
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_1D_File_Vorlan_1D_File, path != nullptr ? path : "");
  Class_Magic = MAGIC_FILE_1D;
  Class_A = CLASS_1D_DATA;
  Class_B = g_file_counter.fetch_add(1);
  Path = Copy_Text(path != nullptr ? path : "");
  char name[Generic_Name_Max];
  Get_Generic_Name(path, nullptr, name, nullptr);
  Name_Set("%s", name);
  Time = static_cast<std::int64_t>(std::time(nullptr));
  // Only the pointer is kept; the destructor does not free the record.
  Source = source;
  if (!Has_Spectro(source)) return;

  const Kest_Image_Spectro& spectro = source->g4.spectro;
  Type = 1;
  Curves = new (std::nothrow) Curve_1D[spectro.nb_data];
  Curve_State = static_cast<std::uint8_t*>(std::calloc(spectro.nb_data, 1));
  // One failed allocation gives up both, leaving a file with its path and name but no curves;
  // delete[] and free accept the NULL one.
  if (Curves == nullptr || Curve_State == nullptr) {
    MEMORY_ERROR_NEW();
    delete[] Curves;
    Curves = nullptr;
    std::free(Curve_State);
    Curve_State = nullptr;
    return;
  }
  // The count is set before the copying, so when that breaks off midway the destructor still frees
  // what the entries already hold.
  Curve_Nb = spectro.nb_data;
  for (int c = 0; c < Curve_Nb; ++c) {
    if (!Copy_Curve(spectro.data[c], Curves[c])) break;
  }
  const float size[3] = {spectro.spacing[0], spectro.spacing[1], spectro.thickness};
  // voi_pos is taken as the centre, with half the size to each side: position 10 with spacing 4
  // spans 8 to 12. The fourth coordinate runs from 0 to 1.
  Bounds.Set(SPACE_PATIENT, spectro.voi_pos[0] - 0.5f * size[0], spectro.voi_pos[1] - 0.5f * size[1],
             spectro.voi_pos[2] - 0.5f * size[2], 0.0f, spectro.voi_pos[0] + 0.5f * size[0],
             spectro.voi_pos[1] + 0.5f * size[1], spectro.voi_pos[2] + 0.5f * size[2], 1.0f);
  Text = Copy_Text(spectro.name);
}

Vorlan_1D_File::~Vorlan_1D_File() {
  if (Class_Magic != MAGIC_FILE_1D) VORLAN_CHECK(this, Vorlan_Family::File_1D, "Vorlan_1D_File::Destructor");
  for (int c = 0; c < Curve_Nb; ++c) {
    std::free(Curves[c].points);
    for (char* text : Curves[c].texts) std::free(text);
  }
  delete[] Curves;
  std::free(Curve_State);
  std::free(Path);
  std::free(Text);
}

int Vorlan_1D_File::Match(const char* path) const {
  VORLAN_CHECK(this, Vorlan_Family::File_1D, "Vorlan_1D_File::Match");
  return File_Path_Compare(Path, path);
}

Vorlan_1D_Data::Vorlan_1D_Data(Vorlan_1D* parent, Vorlan_1D_File* file, int curve) {
  File = file;
  Type = file != nullptr ? file->Type : 0;
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_1D_Data_Vorlan_1D_Data_Type, Type);
  Curve = static_cast<std::uint16_t>(curve);
  // Entry points into the file's own array without copying, so the file must outlive this object;
  // an index out of range leaves Entry as it was initialised.
  if (file != nullptr && curve >= 0 && curve < file->Curve_Nb) Entry = &file->Curves[curve];
  Class_A = CLASS_1D_DATA;
  Title_Set("%s", TITLE_1D_DATA);
  if (file != nullptr && file->Text != nullptr) Name_Set("%s", file->Text);
  Parent_Set_Pt(parent);
}

const char* Vorlan_1D_Data::Icon_Name() { return Type == 1 ? "icon spectro.tga" : "icon folder.tga"; }

int Class_1D_Data_Insert(Vorlan_1D* parent, Vorlan_1D_File* file, std::uint16_t /*id*/, int curve) {
  if (Flag_Trace > 6) {
    Error_Fct(hwnd, Level_Trace_6, model_texts::In_Class_1D_Data_Insert_Parent_File, parent != nullptr ? parent->Title_Get() : "",
              parent != nullptr ? parent->Name_Get() : "", file != nullptr ? file->Name_Get() : "");
  }
  if (parent == nullptr || file == nullptr) return 0;
  Vorlan_1D_Data* data = new (std::nothrow) Vorlan_1D_Data(parent, file, curve);
  if (data == nullptr) {
    MEMORY_ERROR_NEW();
    return 0;
  }
  // Until the parent accepts the object it is still owned here, so a refusal deletes it.
  if (parent->Child_Add(data) == 0) {
    delete data;
    return 0;
  }
  return 1;
}
