#pragma once
// How much longer a test waits where the process runs slower: CTest passes
// ZUPO_TIMEOUT_SCALE (3 in the sanitizer build, 1 otherwise). Every
// QTRY_*_WITH_TIMEOUT (and QTRY_* with Qt's default) of a test that includes
// this, as each ZUPO_TEST_MAIN test does, waits its timeout times the scale:
// a wait for a state is given the time the slower build needs, in one place.

#include <QtGlobal>
#include <QtTest/qtestcase.h>

namespace zupo::test {

inline int TimeoutScale()
{
    const int scale = qEnvironmentVariableIntValue("ZUPO_TIMEOUT_SCALE");
    return scale > 0 ? scale : 1;
}

} // namespace zupo::test

// Qt's loop of the QTRY_ macros, with the deadline scaled (the polling step
// stays what Qt takes for the timeout asked for).
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                       \
    const int qt_test_step = (timeout) < 350 ? (timeout) / 7 + 1 : 50;                 \
    const int qt_test_timeoutValue = (timeout) * zupo::test::TimeoutScale();           \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) }                       \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
