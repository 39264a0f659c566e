// The texts of the histogram panel, its table file and its peak fit, in one
// place: each is exact data (the spellings are the program's own).
#pragma once

// Fixed strings for the histogram code, many of them printf formats whose conversions must match
// the arguments at the call in number, order and type. The table writer builds its file from the
// HISTO_TABLE_ pieces in sequence, so changing one changes the layout of the written file.
inline constexpr char HISTO_SOURCE_NAME[] = "tool_histo";
inline constexpr char HISTO_FIT_SOURCE_NAME[] = "tool_histo_Gauss_Newton";

inline constexpr char HISTO_TRACE_POINTS[] = "nb pts:%d max val: %f";
inline constexpr char HISTO_TRACE_ZERO[] = "Locate a peak with zero at x = %d";
inline constexpr char HISTO_TRACE_DATA[] = "Locate a peak with data at x = %d";
inline constexpr char HISTO_TRACE_POSSIBLE[] = "  -> possile data peak at %d -> max = %d";
inline constexpr char HISTO_REPORT_FIT[] = "Computing Peak Fit: ";
inline constexpr char HISTO_REPORT_FIT_END[] = " peaks ...";
inline constexpr char HISTO_TRACE_BEFORE[] = "before[%d]: C=%10.2f  A=%10.2f W=%10.2f";
inline constexpr char HISTO_TRACE_LAST[] = "last peak[%d]: C=%10.2f  A=%10.2f W=%10.2f";
// The doubled percent sign prints a single one after the value, and takes no argument.
inline constexpr char HISTO_TRACE_MSE[] = "++ mse: %.4f%% delta mse = %10.2g";
inline constexpr char HISTO_WARN_INVALID[] = " Gauss_Newton invalid matrix";
inline constexpr char HISTO_WARN_FAILED[] = " Gauss_Newton failed!";
inline constexpr char HISTO_TRACE_DELETE[] = "******* Delete peak at %.2f: %s";
inline constexpr char HISTO_REASON_SMALL[] = "Peak to small (amp=%.1f, width=%.1f)";
inline constexpr char HISTO_REASON_WIDE[] = "Peak to wide (amp=%.1f, width=%.1f)";
inline constexpr char HISTO_REASON_CLOSE_A[] = "Peak to close a (%.1f /vs/ %.1f)";
inline constexpr char HISTO_REASON_CLOSE_B[] = "Peak to close b (%.1f /vs/ %.1f)";
inline constexpr char HISTO_TRACE_ITERATION[] = "Iteration[%d] peak[%d]: C=%10.2f  A=%10.2f W=%10.2f";
inline constexpr char HISTO_TRACE_STOP[] = "  -> Stop after ";
inline constexpr char HISTO_TRACE_STOP_END[] = " iterations";

// The table file.
inline constexpr char HISTO_TABLE_SEP[] = "sep=%c\n";
inline constexpr char HISTO_TABLE_TITLE[] = "=========== Histogram information ";
// Used when every frame is selected; otherwise the next text gives both numbers, selected first.
inline constexpr char HISTO_TABLE_FRAMES[] = "(%d frames)";
inline constexpr char HISTO_TABLE_FRAMES_OUT_OF[] = "(%d frames out of %d)";
inline constexpr char HISTO_TABLE_TITLE_END[] = " =========";
// The column titles are joined by the table's separator, so a title containing that character
// would add a column.
inline constexpr char HISTO_TABLE_VALUE[] = "GLI Value";
inline constexpr char HISTO_TABLE_PIXELS[] = "Nb of pixels";
// Value, separator, count. Both numbers are read as int, which is why the caller casts them.
inline constexpr char HISTO_TABLE_ROW[] = "%d%c%d\n";
inline constexpr char HISTO_TABLE_PEAKS[] = "We have %d Gausian peaks \n";
inline constexpr char HISTO_TABLE_PEAK_NUMBER[] = "Peak Number";
inline constexpr char HISTO_TABLE_PEAK_CENTER[] = "Peak Center";
inline constexpr char HISTO_TABLE_PEAK_HEIGHT[] = "Peak Height";
inline constexpr char HISTO_TABLE_PEAK_WIDTH[] = "Peak Width";
// Takes seven arguments: the number, then centre, height and width as doubles, each after a
// separator.
inline constexpr char HISTO_TABLE_PEAK_ROW[] = "%d%c%.2f%c%.2f%c%.2f\n";
inline constexpr char HISTO_TRACE_FILE[] = "file:%s line:%d";
// The leading space parts the text from "WARNING:", which is printed directly before it.
inline constexpr char HISTO_WARN_OPEN[] = " Unable to open the file";
inline constexpr char HISTO_WARN_NO_HISTOGRAM[] = " No histogram has been computed yet";
// Each pair is x then y, the origin first and then the scale.
inline constexpr char HISTO_TRACE_ZOOM[] = "org: %.2f/%.2f  scale: %.2f/%.2f";
