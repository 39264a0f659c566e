// Names of the variables the module in plugins/system/system_host registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char COMPUTER_NAME[] = "$COMPUTER_NAME";
inline constexpr char COMPUTER_THREAD_ID[] = "$COMPUTER_THREAD_ID";
inline constexpr char COMPUTER_THREAD_MAX[] = "$COMPUTER_THREAD_MAX";
inline constexpr char COMPUTER_THREAD_NB[] = "$COMPUTER_THREAD_NB";
inline constexpr char COMPUTER_TIMEOUT[] = "$COMPUTER_TIMEOUT";

}  // namespace var_names
