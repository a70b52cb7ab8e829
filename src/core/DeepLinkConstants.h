/*
 * Holds the fixed address parts of the app's deep links, as plain C strings usable at compile
 * time.
 */
#pragma once
// The "zupo://" deep links the app understands, and their suffixes.

namespace zupo::DeepLinkConstants {

inline constexpr const char *Prefix = "zupo://";
inline constexpr const char *Post = "zupo://post/";
inline constexpr const char *Posts = "zupo://posts/";
inline constexpr const char *User = "zupo://user/";
inline constexpr const char *UserId = "zupo://user-id/";
inline constexpr const char *Tag = "zupo://tag/";
inline constexpr const char *Channels = "zupo://channels/";
inline constexpr const char *Timelines = "zupo://timelines/";
inline constexpr const char *PopularNow = "zupo://popular-now";
// The address says "trending-people", unlike the constant's name.
inline constexpr const char *OnTheRise = "zupo://trending-people";
inline constexpr const char *Home = "zupo://home";
inline constexpr const char *FindFriends = "zupo://find-friends";
inline constexpr const char *Activity = "zupo://activity/";
inline constexpr const char *Explore = "zupo://explore";
inline constexpr const char *SignUp = "zupo://sign-up/";
inline constexpr const char *Capture = "zupo://kw/capture"; // not handled by the parser

// Suffixes bring their own leading slash, so the part before them should not end in one.
inline constexpr const char *Comments = "/comments";
inline constexpr const char *Likes = "/likes";
inline constexpr const char *Reposts = "/reposts";
inline constexpr const char *UserList = "/userList";

} // namespace zupo::DeepLinkConstants
