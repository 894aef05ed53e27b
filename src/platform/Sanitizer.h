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
