#pragma once
// Ten reads of the web API's records without the network. Only the sample
// data provider (MockData) answers them; nothing in the app asks.
// Results are owned by the caller; "none" (a null pointer or no list) when
// the provider has nothing to give.

#include <memory>
#include <optional>
#include <vector>

#include "models/BaseZupoResponseModel.h"
#include "models/ChannelMetaData.h"
#include "models/InteractionMetaModel.h"
#include "models/ZupoModel.h"
#include "models/ZupoUserModel.h"

namespace zupo {

using ZupoList = std::vector<std::unique_ptr<ZupoModel>>;
using ZupoUserList = std::vector<std::unique_ptr<ZupoUserModel>>;

class IDataProvider
{
public:
    virtual ~IDataProvider() = default;
    virtual std::optional<ZupoList> GetZupos() = 0;
    virtual std::unique_ptr<InteractionMetaModel> GetNotifications() = 0;
    virtual ZupoList GetChannelList() = 0;
    virtual std::unique_ptr<ZupoUserModel> GetUser() = 0;
    virtual std::optional<ZupoList> GetTimeLineUser() = 0;
    virtual std::optional<ZupoList> GetUserLikes() = 0;
    virtual std::optional<ZupoUserList> GetFollowers() = 0;
    virtual std::optional<ZupoUserList> GetFollowing() = 0;
    virtual qint32 GetActivityCounts() = 0;
    virtual std::shared_ptr<BaseZupoResponseModel<ChannelMetaData>> GetChannels() = 0;
};

} // namespace zupo
