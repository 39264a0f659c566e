// What the computer module asks the system: the network name, the system's
// name and release, and the processors. [any thread]; texts are the caller's.
#pragma once

#include <string>

namespace computer_facts {

struct System {
  std::string name;     // "Linux"; empty when the kernel would not say
  std::string release;  // "6.1.0-18-amd64"
  std::string machine;  // "x86_64"
};

// 1 with the facts filled; 0 when the system gave none.
int System_Read(System* out);

// The processor type as the trace numbers it (8664 for x86-64, 586 for
// 32-bit x86, 0 when unknown).
unsigned Processor_Type(const std::string& machine);

}  // namespace computer_facts
