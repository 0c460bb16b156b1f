#include "platform/heap_tuning.h"

namespace korvalen {

// Windows' heap keeps freed blocks for reuse by itself (the low-fragmentation heap):
// there is nothing to set.
void KeepFreedHeapForReuse() {}

}  // namespace korvalen
