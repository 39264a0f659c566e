// Names the DSR header listing gives to the coded values of a DSR clip:
// the header's own codes, the measurement codes and units, and the
// calibration attributes. One table each, in code order; a code past the end
// of its table has no name and the listing says so in its own way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dsr_names {

inline constexpr std::array<const char*, 4> Application = {"DSR", "Stress", "Acoustic Densitometry", "3D"};

inline constexpr std::array<const char*, 5> Screen_Format = {"Quad Screen", "Quarter Screen", "Vertical Split",
                                                             "Horizontal Split", "Full Screen"};

inline constexpr std::array<const char*, 11> Image_Map_Type = {
    "System B&W",
    "System Color Flow (5-bit velocity)",
    "System Color Flow (6-bit velocity)",
    "VCR Playback, B&W",
    "VCR Playback, Color (YBR)",
    "AQ Conventional Image",
    "AQ IBS Image",
    "Color Kinesis",
    "Color Velocity Imaging (Radiology color flow)",
    "Angio",
    "System Color Flow (8-bit velocity)",
};

inline constexpr std::array<const char*, 6> Data_Type = {"Still frame",     "CLR (loop) memory",
                                                         "Analysis report (still frame)", "DSR Study",
                                                         "3D rotate loop",  "3D summary loop"};

inline constexpr std::array<const char*, 4> Threshold = {"Radiology", "Cardiology", "Angio Write Priority",
                                                         "Doppler Tissue Color"};

// Measurement block: collection, sub-type and value-type codes.
inline constexpr std::array<const char*, 8> Collection = {
    "None",          "One Point",    "Two point", "Multi points", "Trace snapped to baseline (single)",
    "Volume trace", "Trace snapped to baseline (multiple)", "Triple point (DopQ)"};

inline constexpr std::array<const char*, 6> Sub_Type = {"No components", "Two point",    "2D closed polygon",
                                                        "Open polygon",  "Single point", "Two point line"};

inline constexpr std::array<const char*, 59> Value_Type = {
    "None",
    "M-Mode height",
    "Minimum frequency",
    "Minimum velocity",
    "Maximum frequency",
    "Velocity",
    "Frequency",
    "Acceleration/deceleration slope",
    "Time interval",
    "Slope",
    "Length",
    "Mean frequency",
    "Maximum velocity",
    "Mean velocity",
    "Velocity-time integral",
    "Mean pressure gradient",
    "Onset-to-peak time",
    "Onset-to-cessation time",
    "Peak-to-cessation time",
    "Circumference",
    "Area",
    "Time interval AQ waveform",
    "Volume (single-plane ellipse)",
    "Volume (method-of-disc)",
    "Systolic/Diastolic ratio",
    "Heart rate calculation",
    "Pressure half-time",
    "Maximum pressure gradient",
    "Minimum pressure gradient",
    "Pressure gradient",
    "Resistivity index",
    "Pulsatility index",
    "Max velocity/Min velocity ratio",
    "Acceleration slope",
    "Volume (AQ waveform, one-point)",
    "Height (AQ volume waveform)",
    "Slope (AQ volume waveform)",
    "Area (AQ waveform, one-point)",
    "Height (AQ area waveform)",
    "Slope (AQ area waveform)",
    "dArea/dt waveform (two-point)",
    "Height(dArea/dt waveform)",
    "Slope (dArea/dt waveform)",
    "dVolume/dt waveform (two-point)",
    "Height(dVolume/dt waveform)",
    "Slope (dVolume/dt waveform)",
    "Minimum velocity (DopQ)",
    "Maximum velocity (DopQ)",
    "Mean velocity (DopQ)",
    "Peak-to-peak time",
    "Acceleration time",
    "Area calculated from length",
    "Minimum frequency (DopQ)",
    "Maximum frequency (DopQ)",
    "D/S ration",
    "DopQ (Time-average velocity from the means)",
    "FAC waveform (one-point)",
    "Height (AQ FAC waveform)",
    "Slope (AQ FAC waveform)",
};

// Calibration attributes by id, padded so the listing's values line up.
inline constexpr std::array<const char*, 14> Calibration_Attribute = {
    "    Region_Min_X", "    Region_Min_Y", "    Region_Max_X", "    Region_Max_Y", "Physical_Units_X",
    "Physical_Units_Y", "Physical_Delta_X", "Physical_Delta_Y", "     X_ref_Pixel", "     Y_ref_Pixel",
    "     X_ref_Value", "     Y_ref_Value", "  Spatial Format", "Region Data Type"};

// Colorization byte of the colour map: "None", "Sepia", "Rainbow",
// "Thallium", "Harvest Wheat", or "Invalid" for any other code.
[[nodiscard]] const char* Colorization(int code);

}  // namespace dsr_names
