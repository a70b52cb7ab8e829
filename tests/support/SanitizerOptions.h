#pragma once
// The sanitizer options of a process that draws on an X display. There the
// scene graph renders through Mesa's llvmpipe, whose JIT registers its code's
// unwind tables with libgcc, which allocates while it holds its unwinder's
// lock; with fast_unwind_on_malloc=0 (the asan test preset, for whole leak
// stacks) that allocation unwinds again through the same lock and the render
// thread hangs for good, with the GUI thread waiting on it: the window never
// showed a post. Such a process unwinds by frame pointers instead.

#include <QByteArray>

namespace zupo::test {

// ASAN_OPTIONS for a process on a display, given the ones it inherits
// (none: not a sanitizer run, nothing to add). A later option wins.
inline QByteArray AsanOptionsOnDisplay(const QByteArray &inherited)
{
    if (inherited.isEmpty()) return inherited;
    return inherited + QByteArrayLiteral(":fast_unwind_on_malloc=1");
}

} // namespace zupo::test
