#include "platform/system/HeapArenas.h"

#include <cstdlib>
#include <malloc.h>

namespace platform::system {

void LimitHeapArenas()
{
    if (std::getenv("MALLOC_ARENA_MAX")) return;
    mallopt(M_ARENA_MAX, 2);
}

} // namespace platform::system
