#include "core/services/read_ahead.h"

namespace {

const Read_Ahead_Hooks* Installed = nullptr;

}  // namespace

void Read_Ahead_Install(const Read_Ahead_Hooks* hooks) { Installed = hooks; }

Read_Ahead_Scope::Read_Ahead_Scope(const std::vector<std::string>& paths) {
  if (Installed == nullptr || Installed->start == nullptr || paths.empty()) return;
  std::vector<const char*> names;
  names.reserve(paths.size());
  for (const std::string& p : paths) names.push_back(p.c_str());
  batch_ = Installed->start(names.data(), names.size());
  if (batch_ != nullptr) hooks_ = Installed;
}

Read_Ahead_Scope::~Read_Ahead_Scope() {
  // A module that left meanwhile ended its batch at Exit.
  if (batch_ != nullptr && hooks_ == Installed) hooks_->stop(batch_);
}
