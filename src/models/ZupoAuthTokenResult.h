#pragma once
// Reply of every sign-in and account-creation call.

#include "models/BaseZupoResponseModel.h"
#include "models/ZupoAuthToken.h"

namespace zupo {

class ZupoAuthTokenResult : public BaseZupoResponseModel<ZupoAuthToken>
{
public:
    using BaseZupoResponseModel<ZupoAuthToken>::BaseZupoResponseModel;
};

} // namespace zupo
