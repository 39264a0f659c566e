/*
 * Turns SIGINT and SIGTERM into handler calls on a watcher thread that polls two descriptors, a
 * signalfd for the signals and an eventfd for the stop request. Start blocks the signals before it
 * creates the thread, which inherits the mask; left unblocked, a signal would take its usual
 * action instead of waiting for the signalfd. The destructor wakes the watcher through the
 * eventfd, joins it, and restores the mask last.
 */
#include "platform/os/os_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace {

// Guards the two values below. The first successful Start sets them and nothing resets them, so a
// later Start cannot record a mask that already blocks the ending signals.
std::mutex Before_Lock;
bool Before_Known = false;
sigset_t Before_Mask;

sigset_t Ending_Signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void Close(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

int Os_Quit_Signals::Start(Handler handler) {
  if (handler == nullptr || masked_) return 0;
  const sigset_t ending = Ending_Signals();
  if (pthread_sigmask(SIG_BLOCK, &ending, &old_mask_) != 0) return 0;
  masked_ = true;
  signal_fd_ = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const int signal_fd = signal_fd_, stop_fd = stop_fd_;
  if (signal_fd < 0 || stop_fd < 0 || !watcher_.Create([signal_fd, stop_fd, handler] {
        for (;;) {
          pollfd fds[2] = {{signal_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
          if (poll(fds, 2, -1) < 0) continue;  // EINTR: nothing to do but wait again
          // The stop is checked first: when both descriptors are ready, the handler is not called
          // and the signal stays for the destructor to take.
          if (fds[1].revents != 0) return;
          signalfd_siginfo info;
          while (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            handler(static_cast<int>(info.ssi_signo));
        }
      })) {
    Close(&signal_fd_);
    Close(&stop_fd_);
    (void)pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    masked_ = false;
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(Before_Lock);
    if (!Before_Known) {
      Before_Mask = old_mask_;
      Before_Known = true;
    }
  }
  (void)watcher_.Release();
  return 1;
}

Os_Quit_Signals::~Os_Quit_Signals() {
  if (!masked_) return;
  const std::uint64_t one = 1;
  (void)!write(stop_fd_, &one, sizeof one);
  (void)watcher_.Join(Os_Infinite);
  // A signal that came after the watcher stopped is taken here: the program
  // is ending anyway, and unblocked it would end it without its clean-up.
  signalfd_siginfo info;
  while (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
  Close(&signal_fd_);
  Close(&stop_fd_);
  (void)pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

sigset_t Os_Quit_Signals_Mask_Before() {
  std::lock_guard<std::mutex> hold(Before_Lock);
  if (Before_Known) return Before_Mask;
  sigset_t none;
  sigemptyset(&none);
  return none;
}
