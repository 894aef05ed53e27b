// PELMORA_ASAN is defined when the build runs under AddressSanitizer (GCC
// and clang say so differently), for the few places that tell its leak
// checker about memory a library keeps on purpose.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_ASAN 1
#endif
#endif

#if defined(PELMORA_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {

// Allocations made while this lives are not reported as leaks (sanitizer
// builds only).
class LeaksIgnored {
 public:
#if defined(PELMORA_ASAN)
  LeaksIgnored() {
    __lsan_disable();
  }
  ~LeaksIgnored() {
    End();
  }
  void End() {
    if (active_) __lsan_enable();
    active_ = false;
  }

 private:
  bool active_ = true;
#else
  ~LeaksIgnored() {}  // not trivial, so an unused one draws no warning
  void End() {}
#endif
};

}  // namespace plat
