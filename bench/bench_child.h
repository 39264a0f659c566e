// A benchmark that times a first run in a fresh process starts itself
// again: the child finds its task in the environment, prints its figures
// and ends.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

// Runs this program again with `settings` ("NAME=value") in its
// environment in place of any older values of those names; `out` gets what
// the child printed. True when it started and ended with status 0.
inline bool Bench_Run_Child(std::vector<std::string> settings, std::string* out) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return false;
  std::vector<char*> env;
  for (std::string& s : settings) env.push_back(s.data());
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view have(*e);
    bool replaced = false;
    for (const std::string& s : settings)
      replaced = replaced || have.substr(0, have.find('=') + 1) == std::string_view(s).substr(0, s.find('=') + 1);
    if (!replaced) env.push_back(*e);
  }
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  char program[] = "/proc/self/exe";
  char* argv[] = {program, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  char chunk[4096];
  ssize_t got = 0;
  while (spawned == 0 && (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0) out->append(chunk, std::size_t(got));
  ::close(pipe_ends[0]);
  if (spawned != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
