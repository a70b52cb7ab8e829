#include "platform/system/HeapArenas.h"

#include <cstdlib>
#include <malloc.h>

namespace platform::system {

void LimitHeapArenas()
{
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
    // Blocks of 128 KiB and more (decoded and encoded frames) are mapped and
    // given back as they are freed. glibc would otherwise raise this bound to
    // the largest block freed so far, keep every later frame in the heaps, and
    // only a malloc_trim could return them: a walk of every heap under its
    // lock that held the GUI thread for up to 90 ms after each loop build.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace platform::system
