/*
 * The constructor saves the calling thread's signal mask and the SIGXFSZ action before changing
 * them; the destructor restores each only where its change succeeded.
 */
#include "os/held_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace mok {

signals_held::signals_held() {
  sigset_t held;
  sigfillset(&held);
  for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXFSZ}) {
    sigdelset(&held, sig);
  }
  masked_ = ::pthread_sigmask(SIG_BLOCK, &held, &saved_mask_) == 0;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ignoring_ = ::sigaction(SIGXFSZ, &ignore, &saved_xfsz_) == 0;
}

signals_held::~signals_held() {
  // Undone in reverse, so pending signals arrive only after the old SIGXFSZ action is back.
  if (ignoring_) ::sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
  if (masked_) ::pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace mok
