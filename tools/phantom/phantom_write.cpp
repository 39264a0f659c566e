// Writing the phantom: one CT record a slice through the DICOM export, then
// the script that reads the series back.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "imgconv/core/dicom_export.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "tools/phantom/phantom.h"

namespace phantom {

namespace {

constexpr char Patient_Name[] = "PHANTOM^CT";
constexpr char Patient_ID[] = "PHANTOM01";
constexpr uint8_t Code_Left = 2, Code_Posterior = 4;  // patient-orientation letters L and P

// Lets each early return in Slice_Record, and each pass of the slice loop in Write_Series, release
// its record without an explicit call.
struct Record_Free {
  void operator()(Kest_Image* r) const { Kest_Image_Header_Free(nullptr, r); }
};
using Record = std::unique_ptr<Kest_Image, Record_Free>;

char* Dup(const char* text) { return strdup(text); }

// The record of slice `k` of series number `series`, pixels included; NULL
// after a memory report.
Record Slice_Record(Win_Handle window, const Size& size, int k, int series) {
  Record r(Kest_Image_Header_New(window));
  if (!r) return r;
  const Geometry g = Geometry_Of(size);
  // The cast comes first so that the product is formed in size_t rather than int.
  const std::size_t count = static_cast<std::size_t>(size.nx) * size.ny;
  auto* pixels = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
  if (pixels == nullptr) {
    Error_Fct(window, Level_Error, "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)", __LINE__,
              "phantom", "pixels", static_cast<int>(count), 2);
    return nullptr;
  }
  Slice_Values(size, k, pixels);
  r->data = pixels;
  // The seeds are the opposite ends of the 16-bit range, so the first pixel replaces both.
  // Slice_Values clamps to -1024..3071 HU before adding the offset, so the results lie within
  // 0..4095.
  r->g2.pix_min = 65535;
  r->g2.pix_max = 0;
  for (std::size_t i = 0; i < count; ++i) {
    r->g2.pix_min = std::min<int32_t>(r->g2.pix_min, pixels[i]);
    r->g2.pix_max = std::max<int32_t>(r->g2.pix_max, pixels[i]);
  }

  r->format = Image_Format_Id::Dicom;
  r->modality = Kest_Modality_CT;
  r->image_type = Image_Type_Axial;
  r->flags = Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  r->res_x = static_cast<uint16_t>(size.nx);
  r->res_y = static_cast<uint16_t>(size.ny);
  r->g2.pix_type = Image_Data_UShort;
  r->g2.pix_store = 16;
  r->g2.pix_size = 16;
  r->g2.pix_high_bit = 15;
  r->g2.pix_signed = 0;
  // Undoes the offset added by Slice_Values: a stored 1064 reads back as 1064 - 1024 = 40 HU. The
  // window below is given in HU too, 40 +- 200.
  r->g2.rescale_intercept = -static_cast<float>(Hu_Offset);
  r->g2.rescale_slope = 1.0f;
  r->g2.window_center = 40;
  r->g2.window_width = 400;

  // Slices run from the head end downwards, so z falls as k grows. For the default size dz is 360
  // / 128 = 2.8125 mm, which puts slice 0 at 133.59375 and slice 1 at 130.78125.
  const float z = static_cast<float>(g.z0 - k * g.dz);
  // Rows run towards the patient's left (+x) and columns towards the back (+y). These vectors, the
  // two letter codes below and the axes used by Tissue_HU must agree, or the body would be shown
  // mirrored or turned.
  r->g1.orient_h = Vector_4(1, 0, 0);
  r->g1.orient_v = Vector_4(0, 1, 0);
  r->g1.normal = Vector_4(0, 0, 1);
  r->g1.orient_row = Code_Left;
  r->g1.orient_col = Code_Posterior;
  // The origin is the centre of the first voxel, not its corner: x0 is -180 + 1.40625 = -178.59375
  // mm at 128 columns.
  r->g1.org = Vector_4(static_cast<float>(g.x0), static_cast<float>(g.y0), z);
  r->g1.dim = Vector_4(static_cast<float>(g.dx), static_cast<float>(g.dy), static_cast<float>(g.dz), Kest_Unset);
  // Thickness equals spacing, so neighbouring slices meet without gap or overlap.
  r->g1.thick = r->g1.dim;
  r->g1.fov = Vector_4(static_cast<float>(Fov_mm), static_cast<float>(Fov_mm), static_cast<float>(g.length),
                       Kest_Unset);
  r->g4.slice_location = z;
  r->g4.kvp = 120;
  r->g4.manufacturer = Dup("Vorlan");
  r->g4.model = Dup("vorlan_phantom");
  r->g4.recon_diameter = static_cast<float>(Fov_mm);

  r->g1.study_ID = Dup("1");
  r->g1.study_num = 1;
  r->g1.series_num = series;
  r->g1.acquisition_num = 1;
  // Counted from 1, like the number in Slice_Name, so image 1 is slice_0001.dcm and lies nearest
  // the head.
  r->g1.image_num = k + 1;
  r->g1.accession_num = Dup("PH0001");
  r->g1.study_comment = Dup("Synthetic CT phantom");
  r->g1.series_comment = Dup("Phantom axial");
  // Fixed dates keep the study and series identity, and so their UIDs, the same on every run.
  for (Kestrovane_Date* d : {&r->g1.study_date, &r->g1.series_date, &r->g1.acquisition_date, &r->g1.image_date})
    (void)Make_Kest_Date(d, 2024, 1, 15);
  for (Kestrovane_Time* t : {&r->g1.study_time, &r->g1.series_time, &r->g1.acquisition_time, &r->g1.image_time})
    (void)Make_Kest_Time(t, 9, 30, 0);
  r->g3.patient_sex = 'O';
  r->g3.patient_posture = 1;  // supine
  r->g3.patient_entry = 16;   // head first
  r->g3.patient_ID = Dup(Patient_ID);
  (void)Make_Kest_Name_From_Str(&r->g3.patient_name, Patient_Name, Name_Mode_DICOM);

  // The export writes a neutral patient and no study ID unless the record's own list names them.
  DICOM_Root root;
  // The root has to be reset before the first attribute is added through it.
  DICOM_Attribute_Sequence_Reset(window, &root);
  // The three attributes are patient name (0010,0010), patient ID (0010,0020) and study ID
  // (0020,0010). The name is passed as the parsed structure, so it must be filled in before this
  // point; the other two are plain text. The first failure stops the chain, and the returned null
  // makes Write_Series give up on the series.
  if (DICOM_Attribute_Add(window, &root, &r->DICOM_list, 0x0010, 0x0010, DICOM_VR_PN, 1, &r->g3.patient_name) ==
          nullptr ||
      DICOM_Attribute_Add(window, &root, &r->DICOM_list, 0x0010, 0x0020, DICOM_VR_LO, 1, Patient_ID) == nullptr ||
      DICOM_Attribute_Add(window, &root, &r->DICOM_list, 0x0020, 0x0010, DICOM_VR_SH, 1, r->g1.study_ID) == nullptr)
    return nullptr;
  return r;
}

// Writes `text` to `path` through a temporary file renamed when complete.
bool Write_Text_File(Win_Handle window, const std::string& path, const std::string& text) {
  // The temporary file sits beside its target, so the rename stays within one folder and a
  // half-written script never appears under the final name.
  const std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "w");
  bool ok = f != nullptr;
  if (ok) ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered text may reach the disk only at the close, so a full disk can show up here even
  // though fwrite succeeded. The close also has to come before the rename.
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (ok && std::rename(part.c_str(), path.c_str()) == 0) return true;
  // Saved at once, because the remove below may overwrite errno before the message is built.
  const int error = errno;
  (void)std::remove(part.c_str());
  Error_Fct(window, Level_Warning, STYLE_ERROR " Unable to create file !");
  Error_Fct(window, Level_Warning, STYLE_BOLD "\t " STYLE_BLUE "%s", path.c_str());
  Error_Fct(window, Level_Warning, STYLE_BOLD "\t %s", std::strerror(error));
  return false;
}

}  // namespace

std::string Slice_Name(int k) {
  char name[32];
  // Four digits with leading zeros cover the largest accepted series (2048 slices), so sorting by
  // name gives slice order.
  std::snprintf(name, sizeof name, "slice_%04d.dcm", k + 1);
  return name;
}

bool Read_Line(const std::string& path, std::string* line) {
  std::string quoted;
  // On failure *line keeps its former content.
  if (!Script_Quote_Argument(path.c_str(), &quoted)) return false;
  *line = "read: image " + quoted;
  return true;
}

int Write_Series(Win_Handle window, const std::string& folder, const Size& size, int series) {
  if (!Size_Valid(size)) {
    Error_Fct(window, Level_Warning,
              STYLE_ERROR " phantom size %dx%dx%d out of range (columns and rows %d..%d, slices %d..%d)",
              size.nx, size.ny, size.nz, Min_Side, Max_Side, Min_Slices, Max_Slices);
    return 0;
  }
  std::error_code error;
  // The script holds absolute paths, so it reads the same slices whatever the current directory is
  // when it runs.
  const std::filesystem::path dir = std::filesystem::absolute(folder, error);
  std::string line;
  // Checked before anything is created, so a folder whose name is refused is not left behind
  // empty. An error from absolute skips this step and the next and is reported by the shared test
  // further down.
  if (!error && !Read_Line(dir.string(), &line)) {
    Error_Fct(window, Level_Warning, STYLE_WARNING " This file name can not be read by a script line:");
    Error_Fct(window, Level_Warning, STYLE_BOLD "\t " STYLE_BLUE "%s", folder.c_str());
    return 0;
  }
  if (!error) std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_directory(dir)) {
    Error_Fct(window, Level_Warning, STYLE_ERROR " Unable to create dir");
    Error_Fct(window, Level_Warning, STYLE_BOLD "\t \"%s\" %s", folder.c_str(), error.message().c_str());
    return 0;
  }
  const std::string base = dir.string() + "/";
  std::string script = "; Synthetic CT phantom, " + std::to_string(size.nx) + "x" + std::to_string(size.ny) + "x" +
                       std::to_string(size.nz) + ", one file a slice.\n";
  // Each record is built, written and released within its own pass, so only one slice's pixels are
  // held at a time.
  for (int k = 0; k < size.nz; ++k) {
    const std::string path = base + Slice_Name(k);
    if (!Read_Line(path, &line)) return 0;  // the folder passed above and slice names are plain
    script += line + "\n";
    Record r = Slice_Record(window, size, k, series);
    // The first failure ends the export before the script is written; slices already on disk stay
    // there.
    if (!r || !Kest_DICOM_Write_File(window, r.get(), path.c_str())) {
      Error_Fct(window, Level_Warning, STYLE_ERROR " phantom slice not written: " STYLE_BLUE "%s", path.c_str());
      return 0;
    }
  }
  return Write_Text_File(window, base + Script_Name, script) ? 1 : 0;
}

}  // namespace phantom
