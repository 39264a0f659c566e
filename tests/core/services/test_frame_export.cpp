// A changed frame exported as a single-frame DICOM image, read back: its
// size, storage, DERIVED image type and current grey levels (an edit and a
// missing value included), a colour frame as RGB, the names it takes, and
// what is refused. Files read from disk exported whole or a frame at a
// time keep their values and their patient, read back by our reader,
// pydicom, dcmdump and dciodvfy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/services/frame_export.h"
#include "imgconv/core/dicom_export.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_access.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/leftovers.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Absolute path, so that access() can test for the program before the test relies on it.
constexpr char Dcm2pnm_Program[] = "/usr/bin/dcm2pnm";

// Shared ground of the export tests: loads the DICOM tables before each test, gives it a temporary
// folder to export into, and offers helpers to export a frame and to read attributes back. The
// attribute lists read from a file belong to root, so a test has to delete its list before the
// fixture goes away.
class Frame_Export : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr); }

  // The file's attributes; the caller deletes them through root.
  DICOM_List* Read(const std::string& path) {
    // The sequence state in root is reset before each read, so one root can serve several files in
    // turn.
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
    int complete = 0;
    DICOM_List* back = DICOM_Attribute_Read_File(nullptr, &root, path.c_str(), 0, &complete);
    // A file cut short could still yield a list, so completeness is checked apart from the
    // returned pointer.
    EXPECT_EQ(complete, DICOM_Read_Complete);
    return back;
  }
  std::string Text(DICOM_List* list, std::uint16_t g, std::uint16_t e) {
    const DICOM_List* n = DICOM_Attribute_Get(&root, list, g, e, 0);
    if (n == nullptr) return "<none>";
    char buffer[2048];
    return DICOM_Attribute_Stool_Data(n, buffer, sizeof buffer) ? buffer : "";
  }

  // `frame` exported into the test's folder as "<name>_001.dcm"; "" when
  // it was not.
  std::string Exported(Vorlan_2D_Frame* frame, const char* name) {
    // Exporting takes two steps: a record is built from the frame, then written under a free name.
    // The record belongs to the caller and is freed here once the file is written; when no record
    // could be made there is nothing to free.
    Kest_Image* r = Frame_Export_Record(frame);
    if (r == nullptr) return "";
    const std::string path = Frame_Export_Write(r, dir.dir(), name, 1);
    Kest_Image_Header_Free(nullptr, r);
    return path;
  }

  DICOM_Root root;
  testkit::Temp_Dir dir;
};

// Follows one edited 16-bit frame through the whole export: edit the grey levels, build the
// record, write the file, read its attributes and pixels, then write the same record again to see
// how a taken name is handled.
TEST_F(Frame_Export, TheFrameIsReadBackWithItsSizeAndCurrentGreyLevels) {
  coretest::Frame_World fw(5, 4, 3);  // 16-bit, pixel i at index i
  fw.record->modality = Kest_Modality_MR;
  // The middle one of three frames is used, so an export that took the first frame of the record
  // instead would fail the pixel comparison.
  Vorlan_2D_Frame* frame = fw.frames[1];
  // The frame as edited: one value changed, one without a grey level.
  frame->Pix_Fill = 77;
  // Work_GLI_Get gives the frame's grey levels as rows of floats, indexed [row][column]. Changes
  // made through it are what the export has to pick up.
  float** rows = frame->Work_GLI_Get();
  ASSERT_NE(rows, nullptr);
  rows[0][0] = 999.0f;
  // A value this large marks a pixel without a grey level; the export writes Pix_Fill, here 77, in
  // its place.
  rows[0][1] = 3.0e9f;
  Kest_Image* r = Frame_Export_Record(frame);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->res_x, 5);
  EXPECT_EQ(r->res_y, 4);
  // The record holds the one frame only, although the series it comes from has three.
  EXPECT_EQ(r->res_z, 1);
  EXPECT_EQ(r->res_t, 1);
  EXPECT_NE(r->image_type & 32, 0);  // DERIVED
  const std::string path = Frame_Export_Write(r, dir.dir(), "Series 1", 1);
  // The blank in "Series 1" is dropped from the file name and the number is padded to three
  // digits.
  EXPECT_EQ(path, dir.dir() + "Series1_001.dcm");

  DICOM_List* back = Read(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back, 0x0028, 0x0010), "4");   // rows
  EXPECT_EQ(Text(back, 0x0028, 0x0011), "5");   // columns
  EXPECT_EQ(Text(back, 0x0028, 0x0100), "16");  // bits allocated
  EXPECT_NE(Text(back, 0x0008, 0x0008).find("DERIVED"), std::string::npos);
  const DICOM_List* pixels = DICOM_Attribute_Get(&root, back, 0x7FE0, 0x0010, 0);
  ASSERT_NE(pixels, nullptr);
  // 5 columns by 4 rows at 2 bytes a pixel make 40 bytes. The exact length is asserted first
  // because the copy below reads that many.
  ASSERT_EQ(pixels->length, 5u * 4u * 2u);
  std::uint16_t values[20];
  std::memcpy(values, pixels->data, sizeof values);
  EXPECT_EQ(values[0], 999);
  EXPECT_EQ(values[1], 77);  // the fill value
  // The pixels other than the two edited ones equal the source. Index i lies in column i % 5 and
  // row i / 5, so i = 7 is column 2 of row 1, in frame 1.
  for (int i = 2; i < 20; ++i) EXPECT_EQ(values[i], fw.Pixel(i % 5, i / 5, 1)) << i;
  DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);

  // The same name again: a numbered variant, the first file kept.
  const std::string again = Frame_Export_Write(r, dir.dir(), "Series 1", 1);
  // Writing leaves the record intact, so it can be written a second time; it is freed only after
  // that.
  EXPECT_EQ(again, dir.dir() + "Series1_001-2.dcm");
  Kest_Image_Header_Free(nullptr, r);
  // Nothing else is left in the folder (no temporary files).
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  // The two files are the first export and its numbered variant.
  EXPECT_EQ(files, 2);
}

// A colour frame of a CT series: 8-bit RGB, the samples of a pixel
// together, secondary capture; read back by our own reader byte for byte.
TEST_F(Frame_Export, AColourFrameIsWrittenAsRgbAndReadBack) {
  coretest::Frame_World colour(4, 3, 1, Image_Data_RGB_8);
  colour.record->modality = Kest_Modality_CT;
  auto* stored = static_cast<std::uint8_t*>(colour.record->data);
  // The largest sample is 7 * 35 + 1 = 246, so nothing wraps and all 36 samples differ. A swapped
  // channel or a shifted pixel therefore shows up in the comparison.
  for (int i = 0; i < 4 * 3 * 3; ++i) stored[i] = static_cast<std::uint8_t>(7 * i + 1);
  Vorlan_2D_Frame* frame = colour.frame;
  // The fill colour is packed with red in the lowest byte: 0x00C0B0A0 is red A0, green B0, blue
  // C0, the order expected further down.
  frame->Pix_Fill = 0x00C0B0A0;
  float** rows = frame->Work_GLI_Get();
  ASSERT_NE(rows, nullptr);
  rows[2][3] = 3.0e9f;  // a pixel without value: the fill colour
  Kest_Image* r = Frame_Export_Record(frame);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->g2.pix_samples, 3);
  // The source record says CT, but the exported colour record is turned into secondary capture.
  EXPECT_EQ(r->modality, 0x5343);  // "SC"
  const std::string path = Frame_Export_Write(r, dir.dir(), "Colour", 1);
  Kest_Image_Header_Free(nullptr, r);
  ASSERT_EQ(path, dir.dir() + "Colour_001.dcm");

  DICOM_List* back = Read(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back, 0x0028, 0x0002), "3");    // samples per pixel
  EXPECT_EQ(Text(back, 0x0028, 0x0004), "RGB");  // photometric interpretation
  // Planar configuration 0 means the samples are interleaved, red, green and blue of one pixel
  // side by side.
  EXPECT_EQ(Text(back, 0x0028, 0x0006), "0");    // planar configuration
  EXPECT_EQ(Text(back, 0x0028, 0x0100), "8");
  EXPECT_EQ(Text(back, 0x0028, 0x0101), "8");
  EXPECT_EQ(Text(back, 0x0028, 0x0102), "7");
  // Secondary capture: the SC module's storage class; the modality code
  // the writer gives it is "OT".
  EXPECT_EQ(Text(back, 0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7");
  DICOM_Attribute_Delete(&root, &back, 0xFFFF, 0xFFFF);

  // The second reading goes through the image reader rather than the attribute list, so it also
  // covers how the header is turned into a pixel type and how the pixels are loaded.
  Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list[0], nullptr);
  Kest_Image* read = list[0];
  // Reading the header alone does not load pixels; data may be used only after this call.
  ASSERT_EQ(Kest_Image_Image_Read(nullptr, read), 1);
  EXPECT_EQ(read->res_x, 4);
  EXPECT_EQ(read->res_y, 3);
  EXPECT_EQ(read->g2.pix_type, Image_Data_RGB_8);
  // The expected bytes start as a copy of the source samples, in which only the pixel without a
  // value is then replaced.
  std::vector<std::uint8_t> expected(stored, stored + 4 * 3 * 3);
  // Row 2, column 3 of a frame 4 wide is pixel 2 * 4 + 3 = 11; at three samples a pixel its red
  // sample is at index 33.
  const int missing = 3 * (2 * 4 + 3);
  expected[missing] = 0xA0, expected[missing + 1] = 0xB0, expected[missing + 2] = 0xC0;
  const auto* pixels = static_cast<const std::uint8_t*>(read->data);
  EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + expected.size()), expected);
  Kest_Image_Header_Free_List(nullptr, list);
}

// Debian's dcmtk reads the exported files back: dcm2pnm's plain PGM (16-bit)
// or PPM (8-bit) of each, without windowing, holds the frame's size and
// values.
struct Pnm {
  int width = 0, height = 0, max = 0;
  std::vector<int> values;  // samples, rows from the top
};
// Converts one DICOM file with dcm2pnm and parses the text image it writes. depth is the output
// option, "+opw" or "+opb" in the calls below. The result is false when the program fails, the
// header cannot be read or the format is not one of the two plain text ones, and pnm may then be
// partly filled.
bool Dcm2pnm(const std::string& path, const char* depth, const std::string& out, Pnm* pnm) {
  const std::string command = std::string(Dcm2pnm_Program) + " -W " + depth + " '" + path + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(out);
  std::string magic;
  if (!(in >> magic >> pnm->width >> pnm->height >> pnm->max)) return false;
  // Reads samples until the text ends; the callers compare the number of values with the size they
  // expect.
  for (int v = 0; in >> v;) pnm->values.push_back(v);
  return magic == "P2" || magic == "P3";
}

TEST_F(Frame_Export, DcmtkReadsTheExportedFramesBack) {
  // Without dcmtk installed there is nothing to compare with, so the test is skipped rather than
  // failed.
  if (access(Dcm2pnm_Program, X_OK) != 0) GTEST_SKIP() << Dcm2pnm_Program << " absent (dcmtk)";
  coretest::Frame_World grey(5, 4, 2);
  grey.record->modality = Kest_Modality_MR;
  Pnm g;
  // If the frame could not be exported, Exported returns "" and the conversion of that empty path
  // fails, so this one assertion covers both steps.
  ASSERT_TRUE(Dcm2pnm(Exported(grey.frames[1], "grey"), "+opw", dir.dir() + "grey.pgm", &g));
  EXPECT_EQ(g.width, 5);
  EXPECT_EQ(g.height, 4);
  ASSERT_EQ(g.values.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(g.values[i], grey.Pixel(i % 5, i / 5, 1)) << i;

  coretest::Frame_World colour(4, 3, 1, Image_Data_RGB_8);
  colour.record->modality = Kest_Modality_CT;
  auto* stored = static_cast<std::uint8_t*>(colour.record->data);
  // The values wrap here: sample 23 is 11 * 23 + 3 = 256 and is stored as 0. The comparison below
  // takes its expected values from stored, so it sees the wrapped ones.
  for (int i = 0; i < 4 * 3 * 3; ++i) stored[i] = static_cast<std::uint8_t>(11 * i + 3);
  Pnm c;
  ASSERT_TRUE(Dcm2pnm(Exported(colour.frame, "colour"), "+opb", dir.dir() + "colour.ppm", &c));
  EXPECT_EQ(c.width, 4);
  EXPECT_EQ(c.height, 3);
  // Comparing the whole vectors checks the number of samples too: 4 * 3 pixels with 3 samples
  // each.
  EXPECT_EQ(c.values, std::vector<int>(stored, stored + 4 * 3 * 3));
}

// ---- Files read from disk, exported and read back ---------------------------

constexpr char Python[] = "/usr/bin/python3";

// The sources, written with pydicom, tifffile and numpy: `fixtures.py
// <kind> <folder>` writes the kind's file there.
constexpr char Fixtures_Py[] = R"(
import sys, numpy as np
kind, folder = sys.argv[1], sys.argv[2]
def dicom(sop_class, modality):
    from pydicom.dataset import Dataset, FileMetaDataset
    from pydicom.uid import ExplicitVRLittleEndian, generate_uid
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset(); ds.file_meta = meta; ds.is_little_endian = True; ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class; ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = modality
    ds.StudyInstanceUID = generate_uid(); ds.SeriesInstanceUID = generate_uid()
    ds.SamplesPerPixel = 1; ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated = 16; ds.BitsStored = 16; ds.HighBit = 15
    return ds
def item(**kw):
    from pydicom.dataset import Dataset
    d = Dataset()
    for k, v in kw.items(): setattr(d, k, v)
    return d
if kind == 'float':
    import tifffile
    tifffile.imwrite(folder + 'float.tif', np.array(
        [-3.55, -1.0, 0.0, 0.25, 1.5, 2.0, 3.0, 3.75, -2.5, 0.5, 1.0, -0.125], dtype=np.float32).reshape(3, 4))
elif kind == 'signed':
    ds = dicom('1.2.840.10008.5.1.4.1.1.7', 'OT')
    ds.ConversionType = 'WSD'; ds.PatientName = 'Roe^Ann'; ds.PatientID = 'SC77'
    ds.Rows = 3; ds.Columns = 4; ds.PixelRepresentation = 1
    ds.PixelData = (np.arange(12, dtype=np.int16) * 7 - 30).tobytes()
    ds.save_as(folder + 'signed.dcm', write_like_original=False)
elif kind in ('u32', 'u32low', 'i32', 'u8', 'i8'):
    bits, signed, values = {
        'u32': (32, 0, [4292440253 + 91 * k for k in range(12)]),
        'u32low': (32, 0, [30000000 + 37 * k for k in range(12)]),
        'i32': (32, 1, [-2000000000, -1000000001, -65536, -1, 0, 1, 1023, 65536, 7, -7, 1000000001, 2000000000]),
        'u8': (8, 0, [0, 1, 2, 7, 100, 127, 128, 129, 200, 254, 255, 3]),
        'i8': (8, 1, [-128, -127, -100, -2, -1, 0, 1, 2, 100, 126, 127, 5]),
    }[kind]
    ds = dicom('1.2.840.10008.5.1.4.1.1.7', 'OT')
    ds.ConversionType = 'WSD'; ds.PatientName = 'Roe^Ann'; ds.PatientID = 'SC77'
    ds.Rows = 3; ds.Columns = 4; ds.PixelRepresentation = signed
    ds.BitsAllocated = bits; ds.BitsStored = bits; ds.HighBit = bits - 1
    ds.PixelData = np.array(values, dtype=('int%d' if signed else 'uint%d') % bits).tobytes()
    ds.save_as(folder + kind + '.dcm', write_like_original=False)
elif kind == 'double':
    import tifffile
    tifffile.imwrite(folder + 'double.tif', np.array(
        [-3.55, -1.0, 0.0, 0.25, 1.5, 2.0, 3.0, 3.75, -2.5, 0.5, 1.0, -0.125], dtype=np.float64).reshape(3, 4))
elif kind == 'interfile':
    open(folder + 'scan.hv', 'w').write(
        '!INTERFILE :=\nimaging modality := nucmed\n!name of data file := scan.v\n'
        'patient name := Doe^Jane\npatient ID := IF-123\nimagedata byte order := LITTLEENDIAN\n'
        'matrix size [1] := 4\nmatrix size [2] := 3\nnumber format := unsigned integer\n'
        'number of bytes per pixel := 2\n!END OF INTERFILE :=\n')
    open(folder + 'scan.v', 'wb').write((np.arange(12, dtype=np.uint16) * 3 + 1).tobytes())
elif kind == 'enhanced':
    from pydicom.sequence import Sequence
    from pydicom.uid import generate_uid
    ds = dicom('1.2.840.10008.5.1.4.1.1.4.1', 'MR')
    ds.PatientName = 'Poe^Ed'; ds.PatientID = 'EN5'; ds.PatientBirthDate = ''; ds.PatientSex = 'M'
    ds.FrameOfReferenceUID = generate_uid(); ds.PositionReferenceIndicator = ''
    ds.StudyDate = '20240102'; ds.StudyTime = '101010'; ds.ContentDate = '20240102'; ds.ContentTime = '101010'
    ds.AcquisitionDateTime = '20240102101010'; ds.StudyID = '1'; ds.SeriesNumber = 4; ds.InstanceNumber = 1
    ds.AccessionNumber = ''; ds.ReferringPhysicianName = ''; ds.Manufacturer = 'Test'
    ds.ImageType = ['ORIGINAL', 'PRIMARY', 'M', 'NONE']
    ds.ScanningSequence = 'GR'; ds.SequenceVariant = 'SP'
    ds.Rows = 4; ds.Columns = 3; ds.PixelRepresentation = 0; ds.NumberOfFrames = 2
    ds.SharedFunctionalGroupsSequence = Sequence([item(
        PixelMeasuresSequence=Sequence([item(PixelSpacing=[0.5, 0.5], SliceThickness=2.0)]),
        PlaneOrientationSequence=Sequence([item(ImageOrientationPatient=[1, 0, 0, 0, 1, 0])]),
        PixelValueTransformationSequence=Sequence([item(RescaleIntercept=0, RescaleSlope=1, RescaleType='US')]))])
    ds.PerFrameFunctionalGroupsSequence = Sequence([item(
        PlanePositionSequence=Sequence([item(ImagePositionPatient=[-1.0, -2.0, 2.0 * f])]),
        FrameContentSequence=Sequence([item(InStackPositionNumber=f + 1, StackID='1')])) for f in range(2)])
    ds.PixelData = (np.arange(24, dtype=np.uint16) * 5 + 3).tobytes()
    ds.save_as(folder + 'enhanced.dcm', write_like_original=False)
)";

// What pydicom reads of an exported file: one "key value..." line each.
constexpr char Read_Back_Py[] = R"(
import sys, pydicom
from pydicom.pixel_data_handlers.util import apply_modality_lut
d = pydicom.dcmread(sys.argv[1])
print('values', ' '.join(repr(float(v)) for v in apply_modality_lut(d.pixel_array, d).ravel()))
print('patient', d.get('PatientName', ''), '|', d.get('PatientID', ''))
print('representation', d.PixelRepresentation)
print('groups', int('SharedFunctionalGroupsSequence' in d) + int('PerFrameFunctionalGroupsSequence' in d))
)";

// Runs a command and returns what it prints on standard output. Error output is included only
// where the command itself adds 2>&1, and the exit status is dropped, so callers that need it
// append "echo $?" and look at the text. If the command cannot be started the result is "".
std::string Shell(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// The text after "<key> " on the line of `key`.
std::string Line_Of(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  return "<none>";
}

// Selects the way out: Whole_Record hands the record read from disk straight to the DICOM writer,
// while One_Frame opens it as a file in a Frame_World and exports the world's frame.
enum class Export_Path { Whole_Record, One_Frame };

// One row of the table below: which source to make, how to export it and what the readers must
// find. Rows are filled by position, so a new member has to go where the existing rows still fit,
// as refusal does at the end with its default.
struct Export_Case {
  const char* why;
  const char* kind;  // of Fixtures_Py
  const char* file;  // that it writes
  Export_Path how;
  int modality;  // the export's modality switch (0: the record's own)
  // The number of entries also decides how many pixels are compared. The enhanced source has 24
  // pixels in two frames, and its 12 entries cover the first frame.
  std::vector<double> values;  // the first pixels' values, row by row
  // Largest allowed difference, in units of the pixel values; 0 asks for an exact match.
  double tolerance;
  const char* patient;       // "<name> | <ID>" as pydicom prints them
  const char* representation;  // Pixel Representation
  bool whole_iod;  // dciodvfy finds no error (the source has all the IOD needs)
  const char* refusal = nullptr;  // the export is refused with this said, no file written
};

// The values repeat what the fixture script computes: "signed" is 7 * k - 30, from -30 to 47, and
// "interfile" is 3 * k + 1, from 1 to 34. The tolerances leave room for rounding. In "u32low",
// 30000037 halves to 15000018 and comes back as 30000036, off by 1 and within 1.1. The "i32"
// values span 4000000000, and a 65535th of that is about 61036, under the 63000 allowed. The
// refused row has no values because nothing is read back.
const Export_Case Export_Cases[] = {
    {"float pixels keep their values through a rescale", "float", "float.tif", Export_Path::Whole_Record, 0,
     {-3.55, -1.0, 0.0, 0.25, 1.5, 2.0, 3.0, 3.75, -2.5, 0.5, 1.0, -0.125}, 2.5e-4, "Quorrel Demo | 000000", "0",
     true},
    {"a frame of float pixels keeps their values through a rescale", "float", "float.tif", Export_Path::One_Frame, 0,
     {-3.55, -1.0, 0.0, 0.25, 1.5, 2.0, 3.0, 3.75, -2.5, 0.5, 1.0, -0.125}, 2.5e-4, "Quorrel Demo | 000000", "0",
     true},
    {"signed pixels written as secondary capture stay signed", "signed", "signed.dcm", Export_Path::Whole_Record,
     0x5343, {-30, -23, -16, -9, -2, 5, 12, 19, 26, 33, 40, 47}, 0, "Roe^Ann | SC77", "1", true},
    {"the patient of a source that is not DICOM is the record's", "interfile", "scan.hv", Export_Path::Whole_Record, 0,
     {1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34}, 0, "Doe^Jane | IF-123", "0", false},
    {"a frame of an enhanced image as a classic one takes none of the functional groups", "enhanced",
     "enhanced.dcm", Export_Path::One_Frame, 0, {3, 8, 13, 18, 23, 28, 33, 38, 43, 48, 53, 58}, 0, "Poe^Ed | EN5", "0",
     true},
    // Unsigned 32-bit values are held halved as integers; the export writes
    // them whole. The rescale's intercept is a float: values near 2^32 are
    // within its half step (128), and a frame's grey levels lack the lowest
    // bit.
    {"unsigned 32-bit pixels keep their values", "u32", "u32.dcm", Export_Path::Whole_Record, 0,
     {4292440253, 4292440344, 4292440435, 4292440526, 4292440617, 4292440708, 4292440799, 4292440890, 4292440981,
      4292441072, 4292441163, 4292441254},
     129, "Roe^Ann | SC77", "0", true},
    {"a frame of unsigned 32-bit pixels keeps their values but the lowest bit", "u32low", "u32low.dcm",
     Export_Path::One_Frame, 0,
     {30000000, 30000037, 30000074, 30000111, 30000148, 30000185, 30000222, 30000259, 30000296, 30000333, 30000370,
      30000407},
     1.1, "Roe^Ann | SC77", "0", true},
    {"signed 32-bit pixels keep their values", "i32", "i32.dcm", Export_Path::Whole_Record, 0,
     {-2000000000, -1000000001, -65536, -1, 0, 1, 1023, 65536, 7, -7, 1000000001, 2000000000}, 63000, "Roe^Ann | SC77",
     "0", true},
    {"a frame of signed 32-bit pixels keeps their values", "i32", "i32.dcm", Export_Path::One_Frame, 0,
     {-2000000000, -1000000001, -65536, -1, 0, 1, 1023, 65536, 7, -7, 1000000001, 2000000000}, 63000, "Roe^Ann | SC77",
     "0", true},
    {"unsigned 8-bit pixels keep their values", "u8", "u8.dcm", Export_Path::Whole_Record, 0,
     {0, 1, 2, 7, 100, 127, 128, 129, 200, 254, 255, 3}, 0, "Roe^Ann | SC77", "0", true},
    {"a frame of unsigned 8-bit pixels keeps their values", "u8", "u8.dcm", Export_Path::One_Frame, 0,
     {0, 1, 2, 7, 100, 127, 128, 129, 200, 254, 255, 3}, 0, "Roe^Ann | SC77", "0", true},
    {"signed 8-bit pixels keep their values", "i8", "i8.dcm", Export_Path::Whole_Record, 0,
     {-128, -127, -100, -2, -1, 0, 1, 2, 100, 126, 127, 5}, 0, "Roe^Ann | SC77", "1", true},
    {"a frame of signed 8-bit pixels keeps their values", "i8", "i8.dcm", Export_Path::One_Frame, 0,
     {-128, -127, -100, -2, -1, 0, 1, 2, 100, 126, 127, 5}, 0, "Roe^Ann | SC77", "1", true},
    {"a frame of signed 16-bit pixels keeps their values", "signed", "signed.dcm", Export_Path::One_Frame, 0,
     {-30, -23, -16, -9, -2, 5, 12, 19, 26, 33, 40, 47}, 0, "Roe^Ann | SC77", "1", true},
    {"double pixels keep their values through a rescale", "double", "double.tif", Export_Path::Whole_Record, 0,
     {-3.55, -1.0, 0.0, 0.25, 1.5, 2.0, 3.0, 3.75, -2.5, 0.5, 1.0, -0.125}, 2.5e-4, "Quorrel Demo | 000000", "0",
     true},
    {"a frame of double pixels keeps their values through a rescale", "double", "double.tif", Export_Path::One_Frame,
     0, {-3.55, -1.0, 0.0, 0.25, 1.5, 2.0, 3.0, 3.75, -2.5, 0.5, 1.0, -0.125}, 2.5e-4, "Quorrel Demo | 000000", "0",
     true},
    {"float pixels for an IOD with no place for a rescale are refused", "float", "float.tif",
     Export_Path::Whole_Record, 0x4E4D, {}, 0, "", "", false, "has no place for its rescale"},
};

// The Error lines of dciodvfy but those of the built-in example UID root
// (an installation sets its own) and of the inversion time the MR writer
// gives also when it is 0.
std::string Dciodvfy_Errors(const std::string& path) {
  // Both output streams are merged, so an Error line is found whichever one it was printed on. An
  // empty result means that no line was left after the two exceptions.
  std::istringstream lines(Shell("dciodvfy '" + path + "' 2>&1"));
  std::string errors;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Error", 0) == 0 && line.find("example root") == std::string::npos &&
        line.find("<InversionTime>") == std::string::npos)
      errors += line + "\n";
  return errors;
}

// For each row of the table, writes the source with Python, reads it with our reader, exports it,
// and compares the result as seen by our reader and by pydicom, then by dcmdump and dciodvfy where
// they are installed.
TEST_F(Frame_Export, FilesReadFromDiskKeepTheirValuesAndPatientWhenExported) {
  // The output has to be exactly "0\n": a failed import changes the status, and any message
  // printed on the way is part of the text as well, so either one leads to the skip.
  if (access(Python, X_OK) != 0 || Shell(std::string(Python) + " -c 'import pydicom, tifffile' 2>&1; echo $?") != "0\n")
    GTEST_SKIP() << "pydicom and tifffile for " << Python;
  // These two tools are optional: when one is absent only its own checks are left out, and the
  // test still runs.
  const bool dcmtk = !Shell("command -v dcmdump").empty(), dicom3tools = !Shell("command -v dciodvfy").empty();
  const std::string fixtures = dir.write("fixtures.py", Fixtures_Py), read_back = dir.write("read_back.py", Read_Back_Py);
  // All rows share one folder, so a running number keeps the name of each export distinct.
  int serial = 0;
  for (const Export_Case& c : Export_Cases) {
    SCOPED_TRACE(c.why);
    // Makes the row's source file. Anything the script prints appears in the failure message,
    // since the text must be just the status 0.
    ASSERT_EQ(Shell(std::string(Python) + " " + fixtures + " " + c.kind + " " + dir.dir() + " 2>&1; echo $?"), "0\n");
    const std::string source = dir.dir() + c.file;
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, source.c_str(), Image_Format_Id::None);
    ASSERT_NE(list, nullptr);
    // The list ends with a null pointer. Pixels are loaded for every record here, because the
    // header read does not bring them in.
    for (Kest_Image** r = list; *r != nullptr; ++r) ASSERT_EQ(Kest_Image_Image_Read(nullptr, *r), 1);
    // This switch is global to the writer. It is set only for the export and put back to 0 on both
    // ways out, or the next row would be written under this row's modality.
    DICOM_Modality = c.modality;
    std::string path;
    if (c.how == Export_Path::Whole_Record) {
      path = dir.dir() + "whole_" + std::to_string(++serial) + ".dcm";
      testkit::Capture_Sink sink;
      // The writer returns 1 on success and 0 on refusal, so a row with a refusal text expects 0.
      EXPECT_EQ(Kest_DICOM_Write_File(nullptr, list[0], path.c_str()), c.refusal == nullptr ? 1 : 0);
      // The list is freed here on this branch only; on the other one Frame_World takes it over,
      // and freeing it again would release it twice.
      Kest_Image_Header_Free_List(nullptr, list);
      if (c.refusal != nullptr) {
        DICOM_Modality = 0;
        EXPECT_TRUE(sink.contains(Flag_Error_Error, c.refusal));
        // A refusal must not leave a partial file under the target name.
        EXPECT_FALSE(std::filesystem::exists(path));
        continue;
      }
    } else {
      coretest::Frame_World world(source.c_str(), list);  // takes the list
      // The export is finished before world goes out of scope and takes the records with it. A
      // frame that could not be exported gives "", which the existence check below reports.
      path = Exported(world.frame, ("frame_" + std::to_string(++serial)).c_str());
    }
    DICOM_Modality = 0;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;

    // Our reader: the stored values through the rescale it reads.
    Kest_Image** back = Kest_Image_Header_Read(nullptr, 0, path.c_str(), Image_Format_Id::None);
    ASSERT_NE(back, nullptr);
    Kest_Image* b = back[0];
    ASSERT_EQ(Kest_Image_Image_Read(nullptr, b), 1);
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      // Pixel i is taken row by row: with 4 columns, i = 6 is column 2 of row 1. The two zeros
      // choose the first slice and the first time step.
      const int stored = Kest_Image_Pixel_Get_Int(nullptr, b, int16_t(i % b->res_x), int16_t(i / b->res_x), 0, 0);
      // The slope is widened to double before multiplying. In float, with its 24 significant bits,
      // a value such as 4292440253 could only be held to the nearest multiple of 256.
      EXPECT_NEAR(stored * double(b->g2.rescale_slope) + b->g2.rescale_intercept, c.values[i], c.tolerance) << i;
    }
    Kest_Image_Header_Free_List(nullptr, back);

    // pydicom, independently.
    const std::string seen = Shell(std::string(Python) + " " + read_back + " '" + path + "' 2>&1");
    std::istringstream values(Line_Of(seen, "values"));
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      double v = NAN;
      ASSERT_TRUE(values >> v) << seen;
      EXPECT_NEAR(v, c.values[i], c.tolerance) << i;
    }
    EXPECT_EQ(Line_Of(seen, "patient"), c.patient) << seen;
    EXPECT_EQ(Line_Of(seen, "representation"), c.representation) << seen;
    // The script adds one for each of the two functional group sequences it finds, so "0" means
    // that neither was carried into the export.
    EXPECT_EQ(Line_Of(seen, "groups"), "0") << seen;

    if (dcmtk) {
      // The status is printed after the dump so that it can be searched for in the same text as
      // the error lines.
      const std::string dump = Shell("dcmdump -E '" + path + "' 2>&1; echo rc=$?");
      EXPECT_NE(dump.find("rc=0"), std::string::npos) << dump;
      EXPECT_EQ(dump.find("E: "), std::string::npos) << dump;
    }
    // Only sources that hold everything their IOD asks for are judged; the others would report
    // attributes the source did not have.
    if (dicom3tools && c.whole_iod) {
      EXPECT_EQ(Dciodvfy_Errors(path), "") << Shell("dciodvfy '" + path + "' 2>&1");
    }
  }
}

// The record is built without trouble and the refusal comes from the write, which returns "" for a
// folder that does not exist. The record stays with the caller even then and is freed as usual.
TEST_F(Frame_Export, UnwritableFoldersAreRefused) {
  testkit::Capture_Sink sink;
  coretest::Frame_World grey(4, 3, 1);
  grey.record->modality = Kest_Modality_MR;
  Kest_Image* r = Frame_Export_Record(grey.frame);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Frame_Export_Write(r, dir.dir() + "missing/", "x", 1), "");
  Kest_Image_Header_Free(nullptr, r);
}

// Exports of a name killed before they were placed left temporaries (the
// export's own, and the writer's inside it): the next export of that name
// removes them, and nothing else.
TEST_F(Frame_Export, TheNextExportOfANameRemovesWhatKilledExportsLeft) {
  coretest::Frame_World grey(4, 3, 1);
  grey.record->modality = Kest_Modality_MR;
  // The leftovers are planted around the exact name the export is about to take, "left" with
  // number 1, and have to be in place before it runs.
  const testkit::Leftovers planted(dir.dir() + "left_001.dcm");
  const std::string path = Exported(grey.frame, "left");
  // The plain name is expected, not a "-2" variant: the leftovers do not count as a taken name.
  ASSERT_EQ(path, dir.dir() + "left_001.dcm");
  planted.Expect_Only_Foreign_Left();
}

}  // namespace
