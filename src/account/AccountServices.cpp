/*
 * Keeps one static set of seams; Reset overwrites it in place, so references from Current stay
 * valid.
 */
#include "account/AccountServices.h"

namespace zupo {

namespace {
AccountServices &Instance()
{
    static AccountServices services;
    return services;
}
} // namespace

AccountServices &AccountServices::Current() { return Instance(); }

void AccountServices::Reset() { Instance() = AccountServices(); }

} // namespace zupo
