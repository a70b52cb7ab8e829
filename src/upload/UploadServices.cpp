/*
 * Provides the one shared set of service hooks, created on first use.
 */
#include "upload/UploadServices.h"

namespace zupo {

UploadServices &UploadServices::Current()
{
    static UploadServices services;
    return services;
}

} // namespace zupo
