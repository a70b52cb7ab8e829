/*
 * Creates the one shared provider on the first Current() call.
 */
#include "web/DataConsistencyProvider.h"

namespace zupo {

DataConsistencyProvider &DataConsistencyProvider::Current()
{
    static DataConsistencyProvider provider;
    return provider;
}

} // namespace zupo
