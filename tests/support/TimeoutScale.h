#pragma once
// How much longer a test waits where the process runs slower: CTest passes
// ZUPO_TIMEOUT_SCALE (3 in the sanitizer build, 1 otherwise).

#include <QtGlobal>

namespace zupo::test {

inline int TimeoutScale()
{
    const int scale = qEnvironmentVariableIntValue("ZUPO_TIMEOUT_SCALE");
    return scale > 0 ? scale : 1;
}

} // namespace zupo::test
