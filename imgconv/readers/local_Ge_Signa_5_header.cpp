// GE Signa 5 suite, exam, series and image headers, and the listing tables
// and record stores the Signa 5B and Signa 4 parsers share with them. All
// numbers big-endian; a field outside its block reads as 0.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/ge_signa.h"
#include "imgconv/readers/ge_signa_rows.h"
#include "imgconv/readers/reader_dates.h"
#include "imgconv/readers/reader_fields.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

using K = Signa_Kind;
using P = Signa_Part;
// Marks a column in which a generation has no such field. Signa_List_Rows skips the row there, so
// a row whose offset is None must not be read through the `at` helpers of the record parsers.
constexpr int16_t None = Signa_None;

// The name tables are searched with the number stored in the header, so the place of an entry
// carries its meaning. The two empty strings keep the MX 135CT names in their places; removing one
// would shift each name after it.
constexpr const char* Tube[] = {"MX100",        "MX125",        "TT9800",   "TT9100",   "HPRI",
                                "HPRII",        "ADV",          "ADV681",   "STC2000CT 6",
                                "STC2000CT 10", "",             "",         "MX 135CT", "MX 165CT",
                                "MX 165CT I"};
constexpr const char* Das[] = {"?", "CDAS", "EDAS"};
constexpr const char* Status[] = {"In Patient", "Out Patient", "Emergency", "Referral"};
constexpr const char* Compute[] = {"?", "Axial", "calcheck", "scout", "ppscan", "view svs channels"};
constexpr const char* Processing[] = {"?", "Raw", "oOffset Corrected", "Normalized"};
// An empty string at the front holds the place of code 0, as in the spot position, rotor and
// trigger tables, so that `small` stays at code 1 and `large` at code 2.
constexpr const char* Spot_Size[] = {"", "small", "large"};
constexpr const char* Spot_Position[] = {"", "left", "center", "right"};
constexpr const char* Rotation[] = {"?", "Clockwise", "Conter Clockwise"};
constexpr const char* Rotor[] = {"", "Off", "Low", "Medium", "High"};
constexpr const char* Trigger[] = {"", "Normal", "Xrayoff", "TXXT", "XXTT"};
constexpr const char* Integrity[] = {"GE Image", "Imported Image"};
constexpr const char* Imaging_Mode[] = {"?",               "Two D",        "Three D Volume", "Three D Fourier",
                                        "CineAngiography", "Spectroscopy", "Fluoroscopy",    "Research IMode"};
constexpr const char* Sequence[] = {"SE",    "IR",      "RM",    "RMGE",    "GRE",     "MPGR",   "MPIRS",
                                    "MPIRI", "VOGRE",   "CINEGRE", "SPGR",  "SSFP",    "TF",     "PC",
                                    "CINSPGR", "TOFGR", "TOFSPGR", "PCGR",  "PCSPGR",  "FSE",    "FGR",
                                    "FMPGR", "FSPGR",   "FMPSPGR", "SPECT", "PSEQ",    "FMPIR",  "SPECSTEAM",
                                    "SPECPRESS"};
constexpr const char* Sequence_Mode[] = {"", "Product", "Research Mode", "Research Mode GE"};
constexpr const char* Coil[] = {"?", "Head", "Body", "Surface"};
constexpr const char* Saturation[] = {"None", "Fat", "Water"};
constexpr const char* Sat_Bitmap[] = {"S", "I", "R", "L", "A", "P", "ES", "EI", "ER", "EL", "EA", "EP"};
constexpr const char* Off_On[] = {"Off", "On"};
// The empty strings fill the codes without a name between the axes: FLAXRL stays at 4, FLAXALL at
// 7 and FLAXSLC at 8.
constexpr const char* Flow_Axis[] = {"FLAX", "FLAXSI", "FLAXAP", "", "FLAXRL", "", "", "FLAXALL", "FLAXSLC"};
constexpr const char* Prescan[] = {"None", "AF", "AS", "M", "AFM", "ASM"};
constexpr const char* Image_Kind[] = {"Magnitude", "Phase", "Imaginary", "Real", "Spectro"};
constexpr const char* Collapse[] = {"Off",  "On 1", "On 2", "On 3",  "On 4",  "On 5",  "On 6",
                                    "On 7", "On 8", "On 9", "On 10", "On 11", "On 12", "On 13"};
constexpr const char* Projection[] = {"None", "Prototype", "Min Pixel", "Max Pixel"};
constexpr const char* Fraction[] = {"Off", "Fractional", "Effective", "Fract. Effective"};
constexpr const char* Preparation[] = {"None", "IR", "DE"};
constexpr const char* Frequency_Dir[] = {"Unknown", "Row", "Column"};
constexpr const char* Vascular[] = {"None", "TOF", "PC"};

// Each row gives the offset in Signa 5, then in 5B, followed by the value's kind, label, print
// format, text width, name table and modality. Signa_5_Exam finds its fields by row position (2 is
// the exam number, 13 the patient ID, 27 the exam type), so a row added in the middle shifts those
// reads; new rows belong at the end unless the numbers there are changed too. The exam date takes
// two rows, one for each generation, because the two list it through different kinds.
constexpr Signa_Row Exam[] = {
    {{0, 0}, K::Text, "Suite ID:", " %-4.4s", 4},
    {{6, 6}, K::Byte, "Disk ID:", " %d"},
    {{8, 8}, K::Short, "Exam number:", " %-d"},
    {{10, 10}, K::Text, "Hospital:", " %-33.33s", 33},
    {{80, 82}, K::Tesla, "Magnet Strength:", " %.2f Tesla", 0, {}, P::MR},
    {{44, 46}, K::Name, "Detector Type:", " %s", 0, Signa_Detector, P::CT},
    {{46, 48}, K::Int, "Number of cells in det:", " %-d", 0, {}, P::CT},
    {{50, 52}, K::Float, "Cell number at Theta:", " %.2f", 0, {}, P::CT},
    {{54, 56}, K::Float, "Cell spacing:", " %.2f", 0, {}, P::CT},
    {{58, 60}, K::Float, "Distance source-detect.:", " %.2f", 0, {}, P::CT},
    {{62, 64}, K::Float, "Distance source-iso:", " %.2f", 0, {}, P::CT},
    {{66, 68}, K::Name, "Tube Type:", " %s", 0, Tube},
    {{68, 70}, K::Name, "DAS Type:", " %s", 0, Das},
    {{84, 88}, K::Text, "Patient ID:", " %-13.13s", 13},
    {{97, 101}, K::Text, "Patient Name:", " %-25.25s", 25},
    {{122, 126}, K::Age, "Patient age:", " %-d %s", 0, Signa_Units},
    {{126, 130}, K::Name, "Patient sex:", " %s", 0, Signa_Sex},
    {{128, 132}, K::Float, "Patient weight:", " %.2f"},
    {{132, 136}, K::Name, "Trauma Flag:", " %s", 0, Signa_Trauma},
    {{134, 138}, K::History, "Patient History:", "          %-61.61s", 61},
    {{195, 199}, K::Text, "Requisition Number:", " %-13.13s", 13},
    {{208, None}, K::Study_Clock, "Exam date:", " %s"},
    {{None, 212}, K::Clock, "Exam date:", " %s"},
    {{212, 216}, K::Text, "Referring Physician:", " %-33.33s", 33},
    {{245, 249}, K::Text, "Diagnostic/Radiologist:", " %-33.33s", 33},
    {{278, 282}, K::Text, "Operator:", " %-4.4s", 4},
    {{282, 286}, K::Text, "Exam Description:", " %-23.23s", 23},
    {{305, 309}, K::Text, "Exam Type:", " %-3.3s", 3},
    {{308, 312}, K::Name, "Exam Format:", " %s", 0, Signa_Formats},
    {{318, 328}, K::Text, "Creator Suite and Host:", " %-9.9s", 9},
    {{328, 338}, K::Clock, "Last Change:", " %s"},
    {{352, 364}, K::Text, "Advantage Version (cre):", " %-2.2s", 2},
    {{354, 366}, K::Text, "Advantage Version (cur):", " %-2.2s", 2},
    {{436, None}, K::Name, "Patient Status:", " %s", 0, Status},
};

// Signa_5_Serie reads rows 1, 2, 3 and 6 to 10 by position, so their order is fixed. Both
// generations have an offset in each row. Position and entry are four-byte fields of which the low
// half counts, hence Name_Low.
constexpr Signa_Row Serie[] = {
    {{0, 0}, K::Text, "Serie ID:", " %-4.4s", 4},
    {{10, 10}, K::Short, "Serie number:", " %-d"},
    {{20, 20}, K::Text, "Serie descript:", " %-30.30s", 30},
    {{68, 68}, K::Name, "Serie Type:", " %s", 0, Signa_Serie_Type},
    {{50, 50}, K::Text, "Primary Receiver Suite:", " %-9.9s", 9},
    {{59, 59}, K::Text, "Archive Suite:", " %-9.9s", 9},
    {{74, 74}, K::Name, "Scan Type:", " %s", 0, Signa_Scan_Type},
    {{76, 76}, K::Name_Low, "Patient Position:", " %s", 0, Signa_Position},
    {{80, 80}, K::Name_Low, "Patient Entry:", " %s", 0, Signa_Entry},
    {{84, 86}, K::Text, "Anatomical ref:", " %-3.3s", 3},
    {{92, 94}, K::Text, "Scan protocol:", " %-25.25s", 25},
};

// Signa_5_Image addresses these rows by position, for example 4 for the thickness, 20 for the
// plane and 31, 34 and 37 for the first coordinate of each corner. The trailing -24 and -29 are
// line totals that override the listing's own -31 for the first three rows. The 1 in the image
// date row is no text width: it tells the Study_Clock case to take the image date and not the
// study date.
constexpr Signa_Row Image[] = {
    {{0, 0}, K::Text, "Image ID:", " %-4.4s", 4, {}, P::Any, -24},
    {{12, 12}, K::Short, "Image number:", " %-3d", 0, {}, P::Any, -24},
    {{18, 20}, K::Study_Clock, "Image date:", " %s", 1, {}, P::Any, -29},
    {{22, 24}, K::Float, "Duration of scan:", "  %-.2f (sec)"},
    {{26, 28}, K::Float, "Image thickness:", "  %-.2f (mm)"},
    {{30, 32}, K::Short, "Image mat size x:", "  %-4d"},
    {{32, 34}, K::Short, "Image mat size y:", "  %-4d"},
    {{34, 36}, K::Float, "Display FOV X:", "  %-10.2f (mm)"},
    {{38, 40}, K::Float, "Display FOV Y (if different):", "  %-10.2f (mm)"},
    {{42, 44}, K::Float, "Image dim x:", "  %-10.2f (mm)"},
    {{46, 48}, K::Float, "Image dim y:", "  %-10.2f (mm)"},
    {{50, 52}, K::Float, "Pixel size x:", "  %-10.5f (mm)"},
    {{54, 56}, K::Float, "Pixel size y:", "  %-10.5f (mm)"},
    {{58, 60}, K::Text, "Pixel Data ID:", "  %-14.14s", 14},
    {{72, 74}, K::Text, "IV Contrast Agent:", "  %-17.17s", 17},
    {{87, 89}, K::Text, "Oral Contrast Agent:", "  %-17.17s", 17},
    {{106, 108}, K::Name, "Image Contrast Mode:", " %s", 0, Signa_Contrast},
    {{108, 110}, K::Short, "Series from wich prescribed:", "  %-d"},
    {{110, 112}, K::Short, "Image from which prescribed:", "  %-d"},
    {{112, 114}, K::Short, "Screen Format (8/16 bit):", "  %-d (bits)"},
    {{114, 116}, K::Plane, "Plane Type:", "  %s"},
    {{116, 118}, K::Float, "Spacing between scans:", "  %-.2f (mm?)"},
    {{122, 124}, K::Name, "Scout Type (AP/Lateral):", "  %s", 0, Signa_Scout},
    {{124, 128}, K::Char, "RAS letter of image location:", "  %c"},
    {{126, 130}, K::Float, "Image location:", "  %-.2f"},
    {{130, 136}, K::Float, "Center R coord of plane image:", " %8.2f"},
    {{134, 140}, K::Float, "Center A coord of plane image:", " %8.2f"},
    {{138, 144}, K::Float, "Center S coord of plane image:", " %8.2f"},
    {{142, 148}, K::Float, "Normal R coord:", "  %-.2f"},
    {{146, 152}, K::Float, "Normal A coord:", "  %-.2f"},
    {{150, 156}, K::Float, "Normal S coord:", "  %-.2f"},
    {{154, 160}, K::Float, "R Coord of Top LH Corner:", "  %8.2f"},
    {{158, 164}, K::Float, "A Coord of Top LH Corner:", "  %8.2f"},
    {{162, 168}, K::Float, "S Coord of Top LH Corner:", "  %8.2f"},
    {{166, 172}, K::Float, "R Coord of Top RH Corner:", "  %8.2f"},
    {{170, 176}, K::Float, "A Coord of Top RH Corner:", "  %8.2f"},
    {{174, 180}, K::Float, "S Coord of Top RH Corner:", "  %8.2f"},
    {{178, 184}, K::Float, "R Coord of Bottom RH Corner:", "  %8.2f"},
    {{182, 188}, K::Float, "A Coord of Bottom RH Corner:", "  %8.2f"},
    {{186, 192}, K::Float, "S Coord of Bottom RH Corner:", "  %8.2f"},
    {{190, 196}, K::Text, "S Foreign Image Revision:", "  %-4.4s", 4},
};

// Rows 3 to 6 also feed the record in Signa_5_Image_CT and must keep their places. The first eight
// rows have a 5B offset; from the trigger position on, the rows belong to Signa 5 alone.
constexpr Signa_Row Image_CT[] = {
    {{194, 200}, K::Float, "Scout start:", "  %-10.2f"},
    {{198, 204}, K::Float, "Scout end:", "  %-10.2f"},
    {{202, 208}, K::Float, "Table speed:", "  %-10.2f"},
    {{206, 212}, K::Float, "Table height:", "  %-10.2f"},
    {{216, 224}, K::Int, "Generator setting:", "  %-d (KVolt)"},
    {{220, 228}, K::Int, "Generator setting:", "  %-d (MAmp)"},
    {{224, 232}, K::Float, "Gantry Tilt:", "  %-.2f (deg)"},
    {{228, 236}, K::Int, "Azimuth:", "  %-d (deg)"},
    {{240, None}, K::Float, "Trigger on Position:", "  %-.2f"},
    {{244, None}, K::Float, "Degrees of rotation:", "  %-.2f"},
    {{248, None}, K::Float, "X-Ray On Position:", "  %-.2f"},
    {{252, None}, K::Float, "X-Ray Off Position:", "  %-.2f"},
    {{256, None}, K::Int, "Number of Triggers:", "  %-d"},
    {{260, None}, K::Short, "Total input views:", "  %-d"},
    {{262, None}, K::Float, "Angle of first view:", "  %-.2f"},
    {{266, None}, K::Float, "Trigger Frequency:", "  %-.2f"},
    {{278, None}, K::Scan_Mode, "Scan Type:", "  %s"},
    {{306, None}, K::Sfov, "Axial Type:", "  %s"},
    {{314, None}, K::Algo, "Recon Algo:", "  %s"},
    {{316, None}, K::Name, "Peristaltic Flag:", "  %s", 0, Signa_No_Yes},
    {{318, None}, K::Name, "IterBone Flag:", "  %s", 0, Signa_No_Yes},
    {{322, None}, K::Name, "Compute Type:", "  %s", 0, Compute},
    {{324, None}, K::Short, "Segment Number:", "  %-d"},
    {{326, None}, K::Short, "Total number of Segment Req.:", "  %-d"},
    {{328, None}, K::Float, "Inter scan delay:", "  %-.2f (secs)"},
    {{332, None}, K::Float, "Scan field of view:", "  %-.2f (mm)"},
    {{336, None}, K::Short, "Scan Number:", "  %-d"},
    {{342, None}, K::Short, "Total Output Views:", "  %-d"},
    {{344, None}, K::Short, "Number of Overranges:", "  %-d"},
    {{374, None}, K::Float, "IBH Image scale factor:", "  %-.2f"},
    {{378, None}, K::Short, "CT Water Number:", "  %-d"},
    {{380, None}, K::Short, "CT Bone Number:", "  %-d"},
    {{382, None}, K::Float, "BBH Coefficient 1:", "  %-.2f"},
    {{386, None}, K::Float, "BBH Coefficient 2:", "  %-.2f"},
    {{390, None}, K::Float, "BBH Coefficient 3:", "  %-.2f"},
    {{394, None}, K::Short, "Number of BBH channels blend:", "  %-d"},
    {{396, None}, K::Int, "Starting channel:", "  %-d"},
    {{400, None}, K::Int, "Number of channels:", "  %-d"},
    {{404, None}, K::Int, "Increment between Channels:", "  %-d"},
    {{408, None}, K::Int, "Starting view:", "  %-d"},
    {{412, None}, K::Int, "Number of views:", "  %-d"},
    {{416, None}, K::Int, "Increment between views:", "  %-d"},
    {{420, None}, K::Int, "Window Range:", "  %-d"},
    {{424, None}, K::Float, "Min Scaling of image data:", "  %-.2f"},
    {{428, None}, K::Float, "Max Scaling of image data:", "  %-.2f"},
    {{432, None}, K::Name, "Amount of processing to do:", "  %s", 0, Processing},
    {{436, None}, K::Text, "Source of the qcal vector:", "  %-13.13s", 13},
    {{449, None}, K::Text, "Source of the cal vector:", "  %-13.13s", 13},
    {{482, None}, K::Name, "Tube focal spot size:", "  %s", 0, Spot_Size},
    {{484, None}, K::Name, "Tube focal spot position:", "  %s", 0, Spot_Position},
    {{498, None}, K::Name, "Gantry Rotation Direction:", "  %s", 0, Rotation},
    {{500, None}, K::Name, "Tube Rotor Speed:", "  %s", 0, Rotor},
    {{502, None}, K::Name, "TGGC Trigger Mode:", "  %s", 0, Trigger},
    {{508, None}, K::Float, "R/L coord for target recon:", "  %-.2f"},
    {{512, None}, K::Float, "A/P coord for target recon:", "  %-.2f"},
    {{612, None}, K::Short, "Window Value:", "  %-d"},
    {{614, None}, K::Short, "Level Value:", "  %-d"},
    {{616, None}, K::Int, "Interger Slop Field 1:", "  %-d"},
    {{620, None}, K::Int, "Interger Slop Field 2:", "  %-d"},
    {{624, None}, K::Int, "Interger Slop Field 3:", "  %-d"},
    {{628, None}, K::Int, "Interger Slop Field 4:", "  %-d"},
    {{632, None}, K::Int, "Interger Slop Field 5:", "  %-d"},
    {{636, None}, K::Float, "Float Slop Field 1:", "  %-.2f"},
    {{640, None}, K::Float, "Float Slop Field 2:", "  %-.2f"},
    {{644, None}, K::Float, "Float Slop Field 3:", "  %-.2f"},
    {{648, None}, K::Float, "Float Slop Field 4:", "  %-.2f"},
    {{652, None}, K::Float, "Float Slop Field 5:", "  %-.2f"},
    {{656, None}, K::Text, "String Slop Field 1:", "  %-16.16s", 16},
    {{672, None}, K::Text, "String Slop Field 2:", "  %-16.16s", 16},
    {{714, None}, K::Name, "GE Image Integrity:", "  %s", 0, Integrity},
    {{716, None}, K::Text, "Scan Pitch Ration:", "  %-8.8s", 8},
    {{788, None}, K::Float, "Start Scan To Xray On:", "  %-.2f"},
    {{792, None}, K::Float, "Duration of Xray On:", "  %-.2f"},
};

// Rows 0, 1, 2, 4 and 5 also feed the record in Signa_5_Image_MR and must keep their places. The
// first nine rows have a 5B offset; from the heart rate on, the rows belong to Signa 5 alone.
constexpr Signa_Row Image_MR[] = {
    {{194, 200}, K::Int, "Repetition time:  (TR)", "  %-d (usec)"},
    {{198, 204}, K::Int, "Invertion time:   (TI)", "  %-d (usec)"},
    {{202, 208}, K::Int, "Echo time:        (TE)", "  %-d (usec)"},
    {{206, 212}, K::Int, "Second Echo time: (TE2)", "  %-d (usec)"},
    {{210, 216}, K::Short, "number of echos:", "  %-d"},
    {{212, 218}, K::Short, "Echo number:", "  %-d"},
    {{214, 220}, K::Float, "Table Delta:", "  %-.2f"},
    {{218, 224}, K::Float, "Number of Excitations:", "  %-.2f"},
    {{222, 228}, K::Name, "Continuous Slices Flag:", "  %s", 0, Signa_No_Yes},
    {{224, None}, K::Short, "Cardiac Heart Rate:", "  %-d (bpm)"},
    {{230, None}, K::Float, "Average SAR:", "  %-.2f"},
    {{234, None}, K::Float, "Peak SAR:", "  %-.2f"},
    {{238, None}, K::Short, "Monitor SAR Flag:", "  %-d"},
    {{240, None}, K::Short, "Trigger win:", "  %-d (of R-R interval)"},
    {{242, None}, K::Float, "Cardiac repetition time:", "  %-.2f"},
    {{246, None}, K::Short, "Images per cardiac cycle:", "  %-d"},
    {{248, None}, K::Tenth_Short, "Actual Transmit Gain:", "  %-.2f (db)"},
    {{250, None}, K::Tenth_Short, "Actual Receive Gain Analog:", "  %-.2f (db)"},
    {{252, None}, K::Tenth_Short, "Actual Receive Gain Digital:", "  %-.2f (db)"},
    {{254, None}, K::Short, "Flip Angle for GRASS scans:", "  %-d (deg)"},
    {{256, None}, K::Int, "Min. Delay after Trigger:", "  %-d (usec)"},
    {{260, None}, K::Short, "Total Cardiac Phase presc.:", "  %-d"},
    {{262, None}, K::Short, "Swap Phase/Frequency Axis:", "  %-d"},
    {{264, None}, K::Short, "Pause Interval:", "  %-d (slices)"},
    {{266, None}, K::Float, "Pause Time:", "  %-.2f"},
    {{270, None}, K::Int, "Oblique Plane:", "  %-d"},
    {{274, None}, K::Int, "Slice Offsets on Freq. axis:", "  %-d"},
    {{278, None}, K::Tenth_Int, "Center Frequency:", "  %-.2f (Hz)"},
    {{282, None}, K::Tenth_Int, "Auto Center Frequency:", "  %-.2f (Hz)"},
    {{286, None}, K::Tenth_Short, "Auto Transmit Gain:", "  %-.2f (db)"},
    {{288, None}, K::Short, "PreScan R1 - Analog:", "  %-d"},
    {{290, None}, K::Short, "PreScan R1 - Digital:", "  %-d"},
    {{298, None}, K::Name, "Imaging Mode:", "  %s", 0, Imaging_Mode},
    {{304, None}, K::Name, "Pulse Sequence:", "  %s", 0, Sequence},
    {{306, None}, K::Name, "Pulse Sequence Mode:", "  %s", 0, Sequence_Mode},
    {{308, None}, K::Text, "Pulse Sequence Name:", "  %-33.33s", 33},
    {{345, None}, K::Text, "PSD name from inside PSD:", "  %-13.13s", 13},
    {{360, None}, K::Name, "Coil Type:", "  %s", 0, Coil},
    {{362, None}, K::Text, "Coil Name:", "  %-17.17s", 17},
    {{379, None}, K::Short, "Surface Coil Type:", "  %-d"},
    {{381, None}, K::Short, "Extremity Coil Flag:", "  %-d"},
    {{387, None}, K::Int, "Cal. Field Strenght:", "  %-d (uGauss)"},
    {{391, None}, K::Name, "SAT fat/water/none:", "  %s", 0, Saturation},
    {{393, None}, K::Float, "Variable Bandwidth:", "  %-.2f (Hz)"},
    {{397, None}, K::Short, "Number of slices in group:", "  %-d"},
    {{401, None}, K::Int, "Interimage/interloc delay:", "  %-d (uSec)"},
    {{552, None}, K::Name, "Bitmap of SAT selection:", "  %s", 0, Sat_Bitmap},
    {{554, None}, K::Name, "Surface Coil Intens. Corr.:", "  %s", 0, Off_On},
    {{556, None}, K::Short, "R side SAT pulse loc. (x):", "  %-d"},
    {{558, None}, K::Short, "L side SAT pulse loc. (x):", "  %-d"},
    {{560, None}, K::Short, "A side SAT pulse loc. (y):", "  %-d"},
    {{562, None}, K::Short, "P side SAT pulse loc. (y):", "  %-d"},
    {{564, None}, K::Short, "S side SAT pulse loc. (z):", "  %-d"},
    {{566, None}, K::Short, "I side SAT pulse loc. (z):", "  %-d"},
    {{568, None}, K::Short, "Thickness of X axis SAT pulse:", " %-d"},
    {{570, None}, K::Short, "Thickness of Y axis SAT pulse:", " %-d"},
    {{572, None}, K::Short, "Thickness of Z axis SAT pulse:", " %-d"},
    {{574, None}, K::Name, "Phase contrast flow axis:", " %s", 0, Flow_Axis},
    {{576, None}, K::Short, "Phase contrast velocity:", " %d"},
    {{580, None}, K::Name, "Auto/Manual Prescan flag:", " %s", 0, Prescan},
    {{584, None}, K::Name, "Image Type:", " %s", 0, Image_Kind},
    {{586, None}, K::Name, "VAS collapse Image:", " %s", 0, Collapse},
    {{596, None}, K::Name, "Projection Algorithm:", " %s", 0, Projection},
    {{598, None}, K::Text, "Projection Algorithm Name:", " %-13.13s", 13},
    {{612, None}, K::Float, "X Axis Rotation:", "  %-.2f"},
    {{616, None}, K::Float, "Y Axis Rotation:", "  %-.2f"},
    {{620, None}, K::Float, "Z Axis Rotation:", "  %-.2f"},
    {{624, None}, K::Int, "Lower Range of Pixels:", "  %-d"},
    {{628, None}, K::Int, "Upper Range of Pixels:", "  %-d"},
    {{640, None}, K::Short, "Echo Train Lnght:", "  %d"},
    {{642, None}, K::Name, "Fractional Echo:", "  %s", 0, Fraction},
    {{644, None}, K::Name, "Preporatory Pulse Option:", "  %s", 0, Preparation},
    {{648, None}, K::Name, "Variable Echo Flag:", "  %s", 0, Signa_No_Yes},
    {{652, None}, K::Short, "Window Value:", "  %-d"},
    {{654, None}, K::Short, "Level Value:", "  %-d"},
    {{656, None}, K::Int, "Interger Slop Field 1:", "  %-d"},
    {{660, None}, K::Int, "Interger Slop Field 2:", "  %-d"},
    {{664, None}, K::Int, "Interger Slop Field 3:", "  %-d"},
    {{668, None}, K::Int, "Interger Slop Field 4:", "  %-d"},
    {{672, None}, K::Int, "Interger Slop Field 5:", "  %-d"},
    {{676, None}, K::Float, "Float Slop Field 1:", "  %-.2f"},
    {{680, None}, K::Float, "Float Slop Field 2:", "  %-.2f"},
    {{684, None}, K::Float, "Float Slop Field 3:", "  %-.2f"},
    {{688, None}, K::Float, "Float Slop Field 4:", "  %-.2f"},
    {{692, None}, K::Float, "Float Slop Field 5:", "  %-.2f"},
    {{696, None}, K::Text, "String Slop Field 1:", "  %-16.16s", 16},
    {{712, None}, K::Text, "String Slop Field 2:", "  %-16.16s", 16},
    {{736, None}, K::Name, "GE Image Integrity:", "  %s", 0, Integrity},
    {{738, None}, K::Int, "Number of Phases:", "  %-d"},
    {{742, None}, K::Name, "Frequency Direction:", "  %s", 0, Frequency_Dir},
    {{744, None}, K::Name, "Vascular Mode:", "  %s", 0, Vascular},
};

// Counts the blanks before the first other character of a format. The terminating zero is no
// blank, so an empty or all-blank format ends the loop too.
int Leading_Blanks(const char* format) {
  int n = 0;
  while (format[n] == ' ') ++n;
  return n;
}

// The label column of a row: a fixed width, or what is left of a total
// once the value text's own leading blanks are counted.
int Column_Of(int column, const char* format) {
  if (column >= 0) return column;
  // A negative column is a total that the label and the blanks of the value share. With -31, the
  // format "  %-.2f (mm)" leaves 29 for the label and " %s" leaves 30, so both values start after
  // 31 characters.
  const int width = -column - Leading_Blanks(format);
  // Zero is the floor because a negative width passed to `%-*s` would be taken as its absolute
  // value and pad the label again.
  return width > 0 ? width : 0;
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the literal formats used here.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
  // Text beyond the buffer is cut, not overrun, since vsnprintf is given the size and ends the
  // text with a zero.
  char text[Error_Text_Max];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// A printf of one value through a format taken from a row (the rows are
// constant tables of this family; each format has one conversion of the
// value's type).
template <typename T>
std::string Value_Text(const char* format, T value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The compiler can't check a format that comes from a table, so the caller must pass the type
  // its conversion expects: int for %d and %c, double for %f, a C string for %s. That is why
  // Signa_List_Rows casts the short, byte and float fields before the call.
  char text[Error_Text_Max];
  std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
  return text;
}

// Prints a coded value as its name or, when Reader_Name_Of returns null, as the bare number with
// "(invalid!)" behind the label, so an unknown code still shows up in the listing.
void List_Name(Message_Owner window, int column, const Signa_Row& row, const Signa_Listing& how, int value) {
  const char* name = Reader_Name_Of(row.names, value);
  if (name != nullptr) {
    Signa_Line(window, column, row.label, Value_Text(row.format, name).c_str());
    return;
  }
  // The pad is chosen so that the mark ends at the label column: in the exam listing 13 characters
  // of label and 11 of " (invalid!)" make 24. A label longer than the pad is not cut and pushes
  // the number to the right.
  const std::string label = Printed("%-*s (invalid!)", how.invalid_pad, row.label);
  // The column is worked out anew because the number is printed with one leading blank whatever
  // the row's format has. An image row with "  %s" was given 29, but the number needs 30 to start
  // after the same 31 characters.
  Signa_Line(window, Column_Of(row.column != 0 ? row.column : how.column, " %d"), label.c_str(),
             Printed(" %d", value).c_str());
}

}  // namespace

// These views give the other parsers access to tables that are private to this file. They hold no
// copy; the arrays live as long as the program, so the views stay valid.
const std::span<const Signa_Row> Signa_5_Exam_Rows = Exam;
const std::span<const Signa_Row> Signa_5_Serie_Rows = Serie;
const std::span<const Signa_Row> Signa_5_Image_Rows = Image;
const std::span<const Signa_Row> Signa_5_Image_CT_Rows = Image_CT;
const std::span<const Signa_Row> Signa_5_Image_MR_Rows = Image_MR;
// The first number is the label column, negative when it is a total shared with the value's
// blanks; the second is the label pad used for invalid names. They go together: 13 + 11 = 24, 12 +
// 11 = 23, and 19 + 11 = 30, which is 31 less one blank. Change one and the other must follow.
const Signa_Listing Signa_Exam_Listing{24, 13}, Signa_Serie_Listing{23, 12}, Signa_Image_Listing{-31, 19};

// Pads the label on the right to the column and sets the value directly behind it. The gap between
// them comes from the blanks at the start of the value text, so a value passed without them can
// touch a label that fills its column.
void Signa_Line(Message_Owner window, int column, const char* label, const char* value) {
  Reader_List(window, STYLE_BLACK "%-*s" STYLE_BLUE "%s", column, label, value);
}

void Signa_Title(Message_Owner window, const char* title) {
  Reader_List(window, STYLE_BLACK STYLE_BOLD "%s", title);
}

// Walks a table and prints one entry for each row that exists in this generation and fits the
// modality. It stores nothing in the record; the parsers read the fields they keep on their own.
// `r` may be null as long as the table has no Study_Clock row, which is how the suite header uses
// it.
void Signa_List_Rows(Message_Owner window, const Header_Block& b, int generation, std::span<const Signa_Row> rows,
                     const Signa_Listing& how, bool ct, const Kest_Image* r) {
  // Switching the listing off skips just the printing, so no value the record needs may be set in
  // this function.
  if (!Reader_Listing_On()) return;
  for (const Signa_Row& row : rows) {
    const int16_t at = row.at[generation];
    if (at == Signa_None) continue;
    // A row meant for one modality is left out for the other. Anything that is not CT counts as MR
    // here, as it does in Signa_Store_Modality.
    if ((row.part == P::CT && !ct) || (row.part == P::MR && ct)) continue;
    // Zero in a row means that it has no column of its own and takes the listing's.
    const int column = Column_Of(row.column != 0 ? row.column : how.column, row.format);
    std::string value;
    switch (row.kind) {
      // The field is copied into a string first because a fixed-width header field need not end in
      // a zero byte, while %s needs one.
      case K::Text: value = Value_Text(row.format, std::string(b.Text(at, row.width)).c_str()); break;
      case K::Byte: value = Value_Text(row.format, static_cast<int>(b.Signed_Byte(at))); break;
      case K::Short: value = Value_Text(row.format, static_cast<int>(b.Short(at))); break;
      case K::UShort: value = Value_Text(row.format, static_cast<int>(b.UShort(at))); break;
      case K::Int: value = Value_Text(row.format, b.Int(at)); break;
      case K::Float: value = Value_Text(row.format, static_cast<double>(b.Float(at))); break;
      // List_Name prints the line itself, as the label changes for an invalid code, so the three
      // name kinds go on to the next row and skip the common print below.
      case K::Name: List_Name(window, column, row, how, b.Short(at)); continue;
      case K::Name_Int: List_Name(window, column, row, how, b.Int(at)); continue;
      // Takes the low 16 bits of a four-byte field as a signed number: 0x00010002 gives 2 and
      // 0x0000FFFF gives -1. Signa_5_Serie cuts position and entry the same way, which keeps
      // listing and record in step.
      case K::Name_Low: List_Name(window, column, row, how, static_cast<int16_t>(b.Int(at) & 0xFFFF)); continue;
      // The header counts in tenths, so a stored 125 is listed as 12.50.
      case K::Tenth_Short: value = Value_Text(row.format, b.Short(at) * 0.1); break;
      case K::Tenth_Int: value = Value_Text(row.format, b.Int(at) * 0.1); break;
      // The stored number is ten thousand to the tesla: 15000 is listed as 1.50. Signa_5_Exam
      // divides by the same factor for the record.
      case K::Tesla: value = Value_Text(row.format, b.Int(at) / 10000.0); break;
      case K::Plane: value = Value_Text(row.format, GE_SIGNA_Get_Str_Plane(b.Short(at))); break;
      case K::Algo:
        // The short is widened with its sign before it becomes unsigned, so a stored -1 reaches
        // the lookup as 0xFFFFFFFF and not as 65535. The Sfov case below does the same.
        value = Value_Text(row.format, GE_SIGNA_Get_Str_Algo(static_cast<uint32_t>(static_cast<int32_t>(b.Short(at)))));
        break;
      case K::Sfov:
        value = Value_Text(row.format, GE_SIGNA_Get_Str_Sfov(static_cast<uint32_t>(static_cast<int32_t>(b.Short(at)))));
        break;
      case K::Scan_Mode: value = Value_Text(row.format, GE_SIGNA_Get_Str_Scan_Mode(b.Int(at))); break;
      case K::Char: value = Value_Text(row.format, static_cast<int>(b.Byte(at))); break;
      case K::Clock: value = Value_Text(row.format, Reader_Clock_Text(b.Int(at)).c_str()); break;
      // Prints the date from the record and not from the block, so the caller must have run
      // Signa_Store_Clock on it before listing. Signa_5_Exam and Signa_5_Image both keep that
      // order.
      case K::Study_Clock: {
        // width 1: the image date, else the study date.
        const char* text = row.width == 1 ? Time_2_Str(&r->g1.image_date, &r->g1.image_time)
                                          : Time_2_Str(&r->g1.study_date, &r->g1.study_time);
        // A null result from Time_2_Str becomes an empty text, since %s must not be given a null
        // pointer.
        value = Value_Text(row.format, text != nullptr ? text : "");
        break;
      }
      case K::Age: {
        // The age takes two shorts, the number and, two bytes on, its unit. An unknown unit is
        // printed as a number behind "(invalid!)", so the age itself is still listed.
        const int age = b.Short(at), unit = b.Short(at + 2);
        const char* name = Reader_Name_Of(row.names, unit);
        value = name != nullptr ? Printed(" %-d %s", age, name) : Printed(" %-d (invalid!) %d", age, unit);
        break;
      }
      case K::History:
        // The history is too long for the value column: the label gets a line with a blank value
        // and the text follows on a line of its own. Both are printed here, so the common print is
        // skipped.
        Signa_Line(window, column, row.label, " ");
        Reader_List(window, STYLE_BLUE "%s", Value_Text(row.format, std::string(b.Text(at, row.width)).c_str()).c_str());
        continue;
      case K::Float_Hex: {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        char text[128];
        // This format has two conversions, the value as a double and the same four bytes as an
        // unsigned number, which is why it can't go through Value_Text.
        std::snprintf(text, sizeof text, row.format, static_cast<double>(b.Float(at)), b.UInt(at));
#pragma GCC diagnostic pop
        value = text;
        break;
      }
      case K::Duration: {
        const double d = b.Float(at);
        // A CT duration is printed as stored, while any other is divided by a million: 90000000 is
        // listed as 90. Signa_5_Image makes the same distinction for the scan time.
        value = Value_Text(row.format, ct ? d : d / 1000000.0);
        break;
      }
    }
    Signa_Line(window, column, row.label, value.c_str());
  }
}

// Files the age under the field that fits its unit and leaves the other age fields alone. Weeks
// have no field of their own and are turned into days, so 3 weeks are stored as 21 days. An
// unknown unit stores nothing and returns false.
bool Signa_Store_Age(Kest_Image* r, int age, int unit) {
  switch (unit) {
    case 0: r->g3.patient_age_years = static_cast<int16_t>(age); return true;
    case 1: r->g3.patient_age_months = static_cast<int16_t>(age); return true;
    case 2: r->g3.patient_age_days = static_cast<int16_t>(age); return true;
    case 3: r->g3.patient_age_days = static_cast<int16_t>(age * 7); return true;
    default: return false;
  }
}

// Just the first two characters of the exam type decide. Whatever is not "CT", a blank field
// included, becomes MR, so the later parsers have two cases to tell apart.
void Signa_Store_Modality(Kest_Image* r, const Header_Block& b, uint64_t at) {
  const std::string_view type = b.Text(at, 2);
  r->modality = Kest_Image_From_Modality_Str(type == "CT" ? "CT" : "MR");
}

// Splits one count of seconds into the date and the time of the record. The results of both
// conversions are dropped, so a count that can't be converted doesn't stop the header from being
// read.
void Signa_Store_Clock(Kestrovane_Date* date, Kestrovane_Time* time, int32_t seconds) {
  (void)Make_Kest_Date(date, static_cast<int64_t>(seconds));
  (void)Make_Kest_Time(time, static_cast<int64_t>(seconds));
}

// Turns the header's plane code into image type bits. The caller decides whether they are added to
// the record's type or replace it; an unknown code gives 0, which adds nothing in the first case
// and clears the type in the second.
uint16_t Signa_Plane_Bits(int plane) {
  switch (plane) {
    case 1: return Image_Type_Scout;
    case 2: return Image_Type_Axial;
    case 4: return Image_Type_Sagittal;
    case 8: return Image_Type_Coronal;
    // 18, 20 and 24 are the oblique code 16 joined with axial 2, sagittal 4 or coronal 8. They
    // yield the oblique bit alone; the plane they lean on is not kept.
    case 16: case 18: case 20: case 24: return Image_Type_Oblique;
    default: return 0;
  }
}

// Derives position, directions and field of view from three corners of the image. Matrix and pixel
// size must already be in the record, because the field of view is their product.
void Signa_Store_Corners(Kest_Image* r, const Header_Block& b, uint64_t top_left, uint64_t top_right,
                         uint64_t bottom_right) {
  // A corner is three floats in a row, four bytes apart, so one offset is enough for each. The A
  // and S rows of the image table serve the listing only.
  const auto corner = [&b](uint64_t at) { return Vector_4(b.Float(at), b.Float(at + 4), b.Float(at + 8), 0.0f); };
  const Vector_4 tl = corner(top_left), tr = corner(top_right), br = corner(bottom_right);
  r->g1.org = tl;
  // The row direction runs along the top edge from left to right, the column direction down the
  // right edge from top to bottom. Both are brought to unit length, so the size of the image has
  // no part in them.
  r->g1.orient_h = (tr - tl).normalise();
  r->g1.orient_v = (br - tr).normalise();
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted;
  // The header's R and A axes point against the record's x and y.
  r->g1.flip = 1;
  // Computed from the matrix and the pixel size, not taken from the display FOV fields of the
  // header: 256 pixels of 0.9375 mm make 240 mm.
  r->g1.fov.x = static_cast<float>(r->res_x) * r->g1.dim.x;
  r->g1.fov.y = static_cast<float>(r->res_y) * r->g1.dim.y;
}

// Mode 1 stands for oral contrast, 2 for IV and 3 for both; with any other mode neither text is
// stored. False means that a text could not be stored, and in mode 3 the IV text may then already
// be in the record.
bool Signa_Store_Contrast(Kest_Image* r, const Header_Block& b, int mode, uint64_t iv, uint64_t oral) {
  if ((mode == 2 || mode == 3) && !Reader_Fill_Text(&r->g4.contrast_IV, b.Text(iv, 17), "ima->g4.contrast_IV"))
    return false;
  if ((mode == 1 || mode == 3) && !Reader_Fill_Text(&r->g4.contrast_oral, b.Text(oral, 17), "ima->g4.contrast_oral"))
    return false;
  return true;
}

// Lists the suite block and stores nothing, so it takes no record and returns 1 in all cases.
int GE_SIGNA_5_Header_Suite(Message_Owner window, const Header_Block& b) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Suite()");
  static constexpr Signa_Row Suite[] = {
      {{0, 0}, K::Text, "Suite ID:", " %-4.4s", 4},
      {{6, 6}, K::Byte, "Disk ID:", " %d"},
      {{7, 7}, K::Text, "Product ID:", " %-13.13s", 13},
      {{20, 20}, K::Text, "Advantage Version (cre):", " %-2.2s", 2},
      {{22, 22}, K::Text, "Advantage Version (cur):", " %-2.2s", 2},
  };
  Signa_Title(window, "------ GE Signa_5 Suite header ------");
  // The null record is allowed because none of the suite rows is a Study_Clock. Its offsets are
  // the same in both columns, so generation 0 serves here.
  Signa_List_Rows(window, b, 0, Suite, Signa_Exam_Listing, false, nullptr);
  return 1;
}

// The exam of Signa 5 (generation 0) or 5B (1): its fields differ only in
// where they lie.
int Signa_5_Exam(Message_Owner window, const Header_Block& b, Kest_Image* r, int g) {
  // Looks up the offset of a row for this generation, so that the reads below name rows and the
  // offsets stand in the table alone. It makes no check for None, so each row used must have an
  // offset in both columns.
  const auto at = [g](int row) { return static_cast<uint64_t>(Exam[row].at[g]); };
  // Taken from the block because the record's modality is set at the end of this function. It
  // applies the same test as Signa_Store_Modality, so the rows listed agree with the modality
  // stored.
  const bool ct = b.Text(at(27), 2) == "CT";
  // The offsets are written out because the date has a separate row for each generation and
  // neither row holds both. This has to come before the listing, whose Signa 5 date row prints the
  // record's date.
  Signa_Store_Clock(&r->g1.study_date, &r->g1.study_time, b.Int(g == 0 ? 208 : 212));
  Signa_Title(window, "------ GE Signa_5 Exam header ------");
  Signa_List_Rows(window, b, g, Exam, Signa_Exam_Listing, ct, r);
  r->g1.study_num = b.Short(at(2));
  // A text that can't be stored ends the parse with 0. What was stored up to then stays in the
  // record, while the fields further down, the modality among them, are not set.
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(at(3), 33), "ima->g3.hospital_name")) return 0;
  // Stored for MR exams only; a stored 15000 becomes 1.5 tesla.
  if (!ct) r->g4.mr.field_strength = static_cast<float>(b.Int(at(4)) / 10000.0);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(at(13), 13), "ima->g3.patient_ID")) return 0;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(at(14), 25), 25);
  (void)Signa_Store_Age(r, b.Short(at(15)), b.Short(at(15) + 2));
  // 1 is male, 0 and 2 are stored as female. Any other code leaves the sex the record already had.
  const int sex = b.Short(at(16));
  if (sex == 1) r->g3.patient_sex = 'M';
  if (sex == 0 || sex == 2) r->g3.patient_sex = 'F';
  r->g3.patient_weight = b.Float(at(17));
  (void)Reader_Name_Area(&r->g3.physician_name, b.At(at(23), 33), 33);
  (void)Reader_Name_Area(&r->g3.radiologist_name, b.At(at(24), 33), 33);
  (void)Reader_Name_Area(&r->g3.operator_name, b.At(at(25), 4), 4);
  if (!Reader_Fill_Text(&r->g1.study_comment, b.Text(at(26), 23), "ima->g1.study_comment")) return 0;
  // Signa_5_Serie and Signa_5_Image_All read this modality from the record, so the exam header has
  // to be parsed before the series and image headers.
  Signa_Store_Modality(r, b, at(27));
  return 1;
}

// Reads the series header of both generations. They share the fields but treat the image type
// differently: Signa 5 adds bits to it, while 5B sets it anew.
int Signa_5_Serie(Message_Owner window, const Header_Block& b, Kest_Image* r, int g) {
  const auto at = [g](int row) { return static_cast<uint64_t>(Serie[row].at[g]); };
  // Comes from the record, where Signa_5_Exam left it; the series block is not asked for it.
  const bool ct = r->modality == Kest_Image_From_Modality_Str("CT");
  Signa_Title(window, "------ GE Signa_5 Serie header ------");
  Signa_List_Rows(window, b, g, Serie, Signa_Serie_Listing, ct, r);
  r->g1.series_num = b.Short(at(1));
  if (!Reader_Fill_Text(&r->g1.series_comment, b.Text(at(2), 30), "ima->g1.series_comment")) return 0;
  const int type = b.Short(at(3)), scan = b.Short(at(6));
  // The bits are added to what the record holds, so the series type and the CT scan type can both
  // leave a mark. A CT series of type 3 with scan type 2 ends up as scout and axial at once.
  if (g == 0) {
    if (type == 3) r->image_type |= Image_Type_Scout;
    if (type == 4 || (type >= 6 && type <= 9)) r->image_type |= Image_Type_Derived;
    if (type == 5) r->image_type |= Image_Type_Screen_Save;
    if (ct && scan == 1) r->image_type |= Image_Type_Scout;
    if (ct && scan == 2) r->image_type |= Image_Type_Axial;
    if (ct && scan == 3) r->image_type |= Image_Type_Screen_Save;
  } else if (scan >= 0 && scan <= 3) {
    // Signa 5B: a known scan type replaces what the record held.
    if (!ct) r->image_type = 0;
    else if (scan == 1) r->image_type = Image_Type_Scout;
    else if (scan == 2) r->image_type = Image_Type_Axial;
  }
  // The low half of the four-byte field as a signed number, so 0x0000FFFF becomes -1 and falls to
  // the out-of-range case below.
  const int position = static_cast<int16_t>(b.Int(at(7)) & 0xFFFF);
  // The known positions are the codes 1, 2, 4 and 8, mapped to the postures 1 to 4. A 0 in the
  // table means that the code has no posture and the record keeps its own. So 8 stores 4, 3
  // changes nothing, and 9 or -1 resets the posture to 0.
  static constexpr uint8_t Postures[] = {0, 1, 2, 0, 3, 0, 0, 0, 4};
  if (position < 0 || position > 8)
    r->g3.patient_posture = 0;
  else if (Postures[position] != 0)
    r->g3.patient_posture = Postures[position];
  // Entry 1 is stored as 16 and 2 as 32. Code 0 leaves the record as it is, while a code outside 0
  // to 2 clears the entry.
  const int entry = static_cast<int16_t>(b.Int(at(8)) & 0xFFFF);
  if (entry == 1) r->g3.patient_entry = 16;
  if (entry == 2) r->g3.patient_entry = 32;
  if (entry < 0 || entry > 2) r->g3.patient_entry = 0;
  // The scan protocol goes into the first comment of the record. The second text is tried only if
  // the first was stored, and a failure of either ends the parse with 0.
  if (!Reader_Fill_Text(&r->g4.anatomical_reference, b.Text(at(9), 3), "ima->g4.anatomical_reference") ||
      !Reader_Fill_Text(&r->g3.comments[0], b.Text(at(10), 25), "ima->g3.comments[0]"))
    return 0;
  return 1;
}

// Picks the title by the compression already in the record, so that has to be set before the image
// header is read. For a value outside 1 to 4 it returns null; the caller then prints no title but
// still lists the rows.
const char* Image_Title(int compression) {
  switch (compression) {
    case 1: return "------ GE Signa_5 Image header (Rectangluar) ------";
    case 2: return "------ GE Signa_5 Image header (Packed) ------";
    case 3: return "------ GE Signa_5 Image header (Compress) ------";
    case 4: return "------ GE Signa_5 Image header (Compack) ------";
    default: return nullptr;
  }
}

// Reads the part of the image header that CT and MR share. The order inside matters: the date is
// stored before the listing that prints it, the thickness before the slice distance that adds it,
// and matrix and pixel size before the corners that multiply them.
int Signa_5_Image(Message_Owner window, const Header_Block& b, Kest_Image* r, int g) {
  const auto at = [g](int row) { return static_cast<uint64_t>(Image[row].at[g]); };
  const bool ct = r->modality == Kest_Image_From_Modality_Str("CT");
  Signa_Store_Clock(&r->g1.image_date, &r->g1.image_time, b.Int(at(2)));
  if (const char* title = Image_Title(r->g2.compression)) Signa_Title(window, title);
  Signa_List_Rows(window, b, g, Image, Signa_Image_Listing, ct, r);
  r->g1.image_num = b.Short(at(1));
  const float duration = b.Float(at(3));
  // CT gives the duration in seconds, MR in microseconds: an MR value of 256000000 is stored as
  // 256 seconds.
  r->g4.scan_time = ct ? duration : static_cast<float>(duration / 1000000.0);
  r->g1.thick.z = b.Float(at(4));
  // A matrix size already in the record wins; the header's fills in only where it is still 0.
  if (r->res_x == 0) r->res_x = static_cast<uint16_t>(b.Short(at(5)));
  if (r->res_y == 0) r->res_y = static_cast<uint16_t>(b.Short(at(6)));
  r->g1.dim.x = b.Float(at(11));
  r->g1.dim.y = b.Float(at(12));
  if (!Signa_Store_Contrast(r, b, b.Short(at(16)), at(14), at(15))) return 0;
  const float spacing = b.Float(at(21));
  // For CT the field is the distance from slice to slice and is kept as it is. For MR it is
  // treated as the gap between slices, so the thickness is added: 5 mm slices with a 1.5 mm gap
  // lie 6.5 mm apart.
  r->g1.dim.z = ct ? spacing : spacing + r->g1.thick.z;
  const uint16_t plane = Signa_Plane_Bits(b.Short(at(20)));
  // Signa 5 adds the plane to the type that the series header left. In 5B the plane replaces it,
  // even with 0 when the code is unknown.
  if (g == 0)
    r->image_type |= plane;
  else
    r->image_type = plane;
  // Tests the record and not the plane code, so for Signa 5 a scout marked by the series header
  // counts as well. Scout type 1 adds the sagittal bit and 2 the coronal bit beside the scout bit.
  if ((r->image_type & Image_Type_Scout) != 0) {
    const int scout = b.Short(at(22));
    if (scout == 1) r->image_type |= Image_Type_Sagittal;
    if (scout == 2) r->image_type |= Image_Type_Coronal;
  }
  r->g4.table_pos = b.Float(at(24));
  // Rows 31, 34 and 37 are the R coordinates of the top left, top right and bottom right corners;
  // A and S are read from the bytes that follow each.
  Signa_Store_Corners(r, b, at(31), at(34), at(37));
  return 1;
}

// The modality parts; `g` picks the offsets. Signa 5B lists fewer rows and
// keeps its tube voltage elsewhere.
int Signa_5_Image_CT(Message_Owner window, const Header_Block& b, Kest_Image* r, int g) {
  const auto at = [g](int row) { return static_cast<uint64_t>(Image_CT[row].at[g]); };
  Signa_Title(window, "------ GE Signa_5 Image header (CT data) ------");
  Signa_List_Rows(window, b, g, Image_CT, Signa_Image_Listing, true, r);
  r->g4.table_height = b.Float(at(3));
  // The tube voltage of 5B is read at a fixed offset that has no row of its own, so changing row 4
  // of the table affects the stored value for Signa 5 alone.
  r->g4.kvp = static_cast<float>(b.Int(g == 0 ? at(4) : 334));
  r->g4.tube_current = static_cast<float>(b.Int(at(5)));
  r->g4.gantry_tilt = b.Float(at(6));
  // The rows for the field of view and the rotation have no 5B offset, so these two reads use
  // Signa 5 offsets and must stay inside this condition. For 5B the record keeps what it had.
  if (g == 0) {
    r->g4.scan_diameter = b.Float(332);
    const int rotation = b.Short(498);
    // 0 to 2 are the codes that the Rotation table has names for; any other leaves the direction
    // in the record unchanged.
    if (rotation >= 0 && rotation <= 2) r->g4.rotation_dir = static_cast<uint8_t>(rotation);
  }
  return 1;
}

int Signa_5_Image_MR(Message_Owner window, const Header_Block& b, Kest_Image* r, int g) {
  const auto at = [g](int row) { return static_cast<uint64_t>(Image_MR[row].at[g]); };
  Signa_Title(window, "------ GE Signa_5 Image header (MR data) ------");
  Signa_List_Rows(window, b, g, Image_MR, Signa_Image_Listing, false, r);
  // The header counts in microseconds and the record takes milliseconds, so a repetition time of
  // 500000 is stored as 500. TI and TE below are scaled alike.
  r->g4.mr.TR = static_cast<float>(b.Int(at(0)) / 1000.0);
  r->g4.mr.TI = static_cast<float>(b.Int(at(1)) / 1000.0);
  r->g4.mr.TE = static_cast<float>(b.Int(at(2)) / 1000.0);
  r->g4.mr.echo_train = b.Short(at(4));
  r->g4.mr.echo_num = b.Short(at(5));
  return 1;
}

// The entry point for Signa 5; the 0 selects the first offset column. Run it first for each
// record, since the series and image parsers depend on the modality it stores.
int GE_SIGNA_5_Header_Exam(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Exam()");
  return Signa_5_Exam(window, b, r, 0);
}

// Passes generation 0, which makes the series type add its bits to the record's image type instead
// of replacing them.
int GE_SIGNA_5_Header_Serie(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Serie()");
  return Signa_5_Serie(window, b, r, 0);
}

// Reads the shared part first and then the part for the modality in the record. If the shared part
// fails, it returns 0 at once and the CT or MR fields stay as they were.
int Signa_5_Image_All(Message_Owner window, const Header_Block& b, Kest_Image* r, int g) {
  if (Signa_5_Image(window, b, r, g) == 0) return 0;
  // Anything but CT goes on to the MR part below, in line with the exam parser, which stores
  // either CT or MR.
  if (r->modality == Kest_Image_From_Modality_Str("CT")) {
    Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Image_CT()");
    return Signa_5_Image_CT(window, b, r, g);
  }
  Error_Fct(window, Level_Trace_3, g == 0 ? "in GE_SIGNA_5_Header_Image_MR()" : "in GE_SIGNA_5B_Header_Image_MR()");
  return Signa_5_Image_MR(window, b, r, g);
}

// Needs the compression and modality set in the record beforehand: the first picks the title, the
// second the CT or MR part.
int GE_SIGNA_5_Header_Image(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Image()");
  return Signa_5_Image_All(window, b, r, 0);
}
