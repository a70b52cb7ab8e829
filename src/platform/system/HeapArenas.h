#pragma once

namespace platform::system {

// Caps glibc's malloc at two arenas for this process. The app runs many
// short-lived decode and pool threads; with an arena per thread their freed
// buffers stay resident in scattered heaps (about a third of the feed's
// resident memory). Large blocks are always mapped, so they leave the process
// when freed. An explicit MALLOC_ARENA_MAX or MALLOC_MMAP_THRESHOLD_ in the
// environment wins.
void LimitHeapArenas();

} // namespace platform::system
