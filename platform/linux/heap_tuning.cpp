#include "platform/heap_tuning.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvalen {

namespace {
constexpr int kMappedFrom = 1 << 20;  // bytes
constexpr int kKeptAtTop = 4 << 20;   // bytes
}  // namespace

// Setting either threshold ends glibc's own adjustment of both, so both are set.
void KeepFreedHeapForReuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
#endif
}

}  // namespace korvalen
