#pragma once
// How much longer a test waits where the process runs slower: CTest passes
// ZUPO_TIMEOUT_SCALE (3 in the sanitizer build, 1 otherwise). Every
// QTRY_*_WITH_TIMEOUT (and QTRY_* with Qt's default) of a test that includes
// this, as each ZUPO_TEST_MAIN test does, waits its timeout times the scale,
// and so do WaitFor and WaitForSignal below, which tests use in place of
// QTest::qWaitFor and QSignalSpy::wait: a wait for a state is given the time
// the slower build needs, in one place.

#include <QtGlobal>
#include <QtCore/qtestsupport_core.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtestcase.h>

#include <utility>

namespace zupo::test {

inline int TimeoutScale()
{
    const int scale = qEnvironmentVariableIntValue("ZUPO_TIMEOUT_SCALE");
    return scale > 0 ? scale : 1;
}

// QTest::qWaitFor, its deadline scaled.
template <typename Predicate>
[[nodiscard]] bool WaitFor(Predicate predicate, int timeoutMs = 5000)
{
    return QTest::qWaitFor(std::move(predicate), timeoutMs * TimeoutScale());
}

// QSignalSpy::wait, its deadline scaled: true once the spy has a new emission.
inline bool WaitForSignal(QSignalSpy &spy, int timeoutMs = 5000)
{
    return spy.wait(timeoutMs * TimeoutScale());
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

// A bare QTest::qWaitFor would keep its deadline unscaled: it does not build
// in a test that includes this (WaitFor is the one to call).
#define qWaitFor(...) qWaitFor_has_an_unscaled_deadline_call_zupo_test_WaitFor(__VA_ARGS__)
