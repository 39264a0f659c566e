// The load stage's question about the autosave's recovery copy.
#pragma once

namespace load_texts {

inline constexpr char Recovery_Title[] = "Recovery copy";
inline constexpr char Recovery_Caption[] = "Newer work found.";
// Ends in a blank line and Recovery_Question opens with one, so text set between the two stands as
// its own paragraph.
inline constexpr char Recovery_Newer[] =
    "The autosave kept a copy of your work that is newer\nthan the saved SCP, GLI & TAG files of this dataset:\n\n";
inline constexpr char Recovery_Only[] =
    "The autosave kept a copy of your work on this dataset,\nwhich was never saved:\n\n";
inline constexpr char Recovery_Question[] =
    "\n\nDo you want to load this recovery copy?\n(The recovery copy is kept whatever you choose.)";
// Cuda_Load_Ask answers with the pressed button's index and takes no count: nullptr ends the list,
// and loading must stay at 0 in both lists.
inline constexpr const char* Recovery_Choices[] = {"Load the recovery copy", "Keep the saved files", nullptr};
inline constexpr const char* Recovery_Choices_Only[] = {"Load the recovery copy", "Start fresh", nullptr};

}  // namespace load_texts
