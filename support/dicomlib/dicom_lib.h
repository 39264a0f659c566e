// dicomlib as a whole: its version entry point and its cleanup.
#pragma once

// [any thread] With NULL, the library's banner "dicomlib 21.7";
// with a text, the banner when the text is exactly "21.7", else NULL. The
// answer is a constant text of the library; never freed.
const char* Get_Version_DICOM(const char* version);

// [gui thread, once at shutdown, no reader running] Frees everything the
// library holds: the dictionary tables and the other process-wide tables.
void DICOM_Lib_Cleanup();
