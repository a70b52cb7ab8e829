/*
 * Holds canned reply texts and parses one of them afresh on each read, so every caller gets
 * objects of its own. The list reads share a helper that tells a blank text from a parsed list,
 * while the channels go through the web client's decoder because their sample has the full reply
 * envelope. The texts can be changed at run time, and the next read sees the new one.
 */
#include "app/application/MockData.h"

#include "core/json/Serialization.h"
#include "web/ModelDecoder.h"

namespace zupo {

namespace {
// Null, empty and whitespace-only texts all count as blank.
bool IsBlank(const QString &text) { return text.trimmed().isEmpty(); }

// A blank text gives no value at all, so a caller can tell "no sample" from a list that was
// parsed.
template <typename T>
std::optional<std::vector<std::unique_ptr<T>>> ListOrNone(const QString &text)
{
    if (IsBlank(text)) return std::nullopt;
    return Serialization::DeserializeList<T>(text);
}
} // namespace

// Sample replies: two users, three posts, one activity page, two channels.
QString MockData::ZuposJson = QStringLiteral(R"([
 {"postId": 1190000000000000001, "userId": 930000000000000001, "username": "Ada Loops",
  "avatarUrl": "http://127.0.0.1/avatars/ada.jpg", "description": "Morning #coffee",
  "thumbnailUrl": "http://127.0.0.1/thumbs/1.jpg", "videoUrl": "http://127.0.0.1/videos/1.mp4",
  "created": "2015-06-01T08:30:00.000000", "liked": 0,
  "likes": {"count": 12}, "reposts": {"count": 3}, "comments": {"count": 2}, "loops": {"count": 1042, "velocity": 1.5, "onFire": 0}},
 {"postId": 1190000000000000002, "userId": 930000000000000002, "username": "Ben Spin",
  "avatarUrl": "http://127.0.0.1/avatars/ben.jpg", "description": "Six seconds of rain",
  "thumbnailUrl": "http://127.0.0.1/thumbs/2.jpg", "videoUrl": "http://127.0.0.1/videos/2.mp4",
  "created": "2015-06-02T18:05:10.000000", "liked": 1,
  "likes": {"count": 40}, "reposts": {"count": 9}, "comments": {"count": 0}, "loops": {"count": 5120, "velocity": 0, "onFire": 1}}
])");

// Three records, of which GetNotifications returns two: 500002, the follow, is dropped, leaving
// 500001 and 500003.
QString MockData::NotificationsJson = QStringLiteral(R"({
 "nextPage": 2, "anchor": "a1",
 "records": [
  {"notificationId": 500001, "type": "like", "body": "Ada Loops liked your post", "postId": 1190000000000000002,
   "user": {"userId": 930000000000000001, "username": "Ada Loops"}},
  {"notificationId": 500002, "type": "follow", "body": "Ben Spin followed you",
   "user": {"userId": 930000000000000002, "username": "Ben Spin"}},
  {"notificationId": 500003, "type": "comment", "body": "Ada Loops commented on your post", "postId": 1190000000000000002,
   "user": {"userId": 930000000000000001, "username": "Ada Loops"}}
 ]})");

QString MockData::ChannelListJson = QStringLiteral(R"([
 {"postId": 1190000000000000003, "userId": 930000000000000001, "username": "Ada Loops",
  "description": "Cats of the channel", "thumbnailUrl": "http://127.0.0.1/thumbs/3.jpg",
  "videoUrl": "http://127.0.0.1/videos/3.mp4", "created": "2015-06-03T12:00:00.000000"}
])");

// Copied at start-up, so ZuposJson must be defined above it: statics in one source file are
// initialised in order. Replacing ZuposJson later does not change this text.
QString MockData::TimeLineUserJson = ZuposJson;
// The same post as the second one in ZuposJson, the one marked as liked there.
QString MockData::UserLikesJson = QStringLiteral(R"([
 {"postId": 1190000000000000002, "userId": 930000000000000002, "username": "Ben Spin",
  "description": "Six seconds of rain", "liked": 1, "videoUrl": "http://127.0.0.1/videos/2.mp4"}
])");

QString MockData::UserJson = QStringLiteral(R"({
 "userId": 930000000000000001, "username": "Ada Loops", "avatarUrl": "http://127.0.0.1/avatars/ada.jpg",
 "description": "Short loops, long mornings", "location": "Lisbon",
 "followerCount": 120, "followingCount": 48, "postCount": 31, "likeCount": 300, "loopCount": 98000,
 "following": 0, "blocked": 0, "private": 0, "verified": 1, "profileBackground": "0x00bf8f"
})");

// Ben is followed back and Cleo is not, which is why FollowingJson lists Ben alone. Cleo also has
// no avatar, a case the views can be tried with.
QString MockData::FollowersJson = QStringLiteral(R"([
 {"userId": 930000000000000002, "username": "Ben Spin", "avatarUrl": "http://127.0.0.1/avatars/ben.jpg", "following": 1},
 {"userId": 930000000000000003, "username": "Cleo Frame", "following": 0}
])");

QString MockData::FollowingJson = QStringLiteral(R"([
 {"userId": 930000000000000002, "username": "Ben Spin", "avatarUrl": "http://127.0.0.1/avatars/ben.jpg", "following": 1}
])");

// Unlike the other samples this one has the code, error, success and data envelope around its
// records, as the response model expects.
QString MockData::ChannelsJson = QStringLiteral(R"({
 "code": "", "error": "", "success": true,
 "data": {"records": [
  {"channelId": 1, "exploreName": "Comedy", "backgroundColor": "0xffaa00", "iconFullUrl": "http://127.0.0.1/channels/1.png"},
  {"channelId": 2, "exploreName": "Animals", "backgroundColor": "0x00bf8f", "iconFullUrl": "http://127.0.0.1/channels/2.png"}
 ]}})");

std::optional<ZupoList> MockData::GetZupos() { return ListOrNone<ZupoModel>(ZuposJson); }

std::unique_ptr<InteractionMetaModel> MockData::GetNotifications()
{
    auto page = Serialization::Deserialize<InteractionMetaModel>(NotificationsJson);
    // The size test guards takeAt(1), which needs a second record; a shorter page is returned
    // whole.
    if (page && page->Records().size() > 1) {
        // A copy of the list: taking a record out of it does not affect the page until SetRecords.
        QList<InteractionModel *> records = page->Records();
        InteractionModel *second = records.takeAt(1);
        page->SetRecords(records);
        // Deleted only after the page has its new list, so the page never holds a pointer to a
        // dead record.
        delete second;
    }
    return page;
}

// The result is not optional, so there is no blank test here and the text goes to the parser
// whatever it holds.
ZupoList MockData::GetChannelList()
{
    // One pass over the parsed posts.
    return Serialization::DeserializeList<ZupoModel>(ChannelListJson);
}

std::unique_ptr<ZupoUserModel> MockData::GetUser()
{
    // A blank text means no user, returned as null.
    if (IsBlank(UserJson)) return nullptr;
    return Serialization::Deserialize<ZupoUserModel>(UserJson);
}

// The four reads below differ only in their text and element type; posts and users follow the same
// blank rule.
std::optional<ZupoList> MockData::GetTimeLineUser() { return ListOrNone<ZupoModel>(TimeLineUserJson); }
std::optional<ZupoList> MockData::GetUserLikes() { return ListOrNone<ZupoModel>(UserLikesJson); }
std::optional<ZupoUserList> MockData::GetFollowers() { return ListOrNone<ZupoUserModel>(FollowersJson); }
std::optional<ZupoUserList> MockData::GetFollowing() { return ListOrNone<ZupoUserModel>(FollowingJson); }

std::shared_ptr<BaseZupoResponseModel<ChannelMetaData>> MockData::GetChannels()
{
    if (IsBlank(ChannelsJson)) return nullptr;
    // The decoder works on the bytes of a reply, hence the conversion to UTF-8.
    return ModelDecoder::Decode<BaseZupoResponseModel<ChannelMetaData>>(ChannelsJson.toUtf8());
}

} // namespace zupo
