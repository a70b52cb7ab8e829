#pragma once
// Sample data without a server: each read parses one canned reply text (in
// the web API's formats) with the app's JSON reading rules. A development
// aid; no component of the app uses it. The texts are plain static members
// so a developer can swap in other samples.

#include "models/IDataProvider.h"

#include <QString>

namespace zupo {

class MockData : public IDataProvider
{
public:
    static constexpr qint32 DefaultActivityCount = 3;

    static QString ZuposJson;
    static QString NotificationsJson;
    static QString ChannelListJson;
    static QString TimeLineUserJson;
    static QString UserLikesJson;
    static QString UserJson;
    static QString FollowersJson;
    static QString FollowingJson;
    static QString ChannelsJson;

    std::optional<ZupoList> GetZupos() override;
    // The feed page with its second record left out.
    std::unique_ptr<InteractionMetaModel> GetNotifications() override;
    // Every post of the channel sample, once.
    ZupoList GetChannelList() override;
    std::unique_ptr<ZupoUserModel> GetUser() override;
    std::optional<ZupoList> GetTimeLineUser() override;
    std::optional<ZupoList> GetUserLikes() override;
    std::optional<ZupoUserList> GetFollowers() override;
    std::optional<ZupoUserList> GetFollowing() override;
    qint32 GetActivityCounts() override { return DefaultActivityCount; }
    std::shared_ptr<BaseZupoResponseModel<ChannelMetaData>> GetChannels() override;
};

} // namespace zupo
