#pragma once
// The user's own recent changes to posts and users (likes, re-posts,
// follows, blocks, caption edits), kept in memory until sign-out and applied
// to lists and profiles that are shown again from saved page state without
// being downloaded anew. Used on the GUI thread only.

#include "models/ZupoToggleButtonState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <memory>
#include <optional>

namespace zupo {

class Entity;

namespace detail {
// A post view model, or a sequence of pointers to them.
template <typename T>
concept PostViewModelLike = requires(T &t) { t.Model(); };
template <typename T>
concept PostViewModelSequence = requires(const T &s) { (*std::begin(s))->Model(); };

// The post record of a view model, typed (ZupoModel) or as a plain QObject
// read through its properties.
template <typename M>
constexpr bool IsPlainObject = std::is_same_v<std::remove_cv_t<M>, QObject>;
template <typename M>
QString PostIdOf(M *m)
{
    if constexpr (IsPlainObject<M>) return m->property("PostId").toString();
    else return m->PostId();
}
template <typename M>
QString UserIdOf(M *m)
{
    if constexpr (IsPlainObject<M>) return m->property("UserId").toString();
    else return m->UserId();
}
template <typename M>
bool FollowingOf(M *m)
{
    if constexpr (IsPlainObject<M>) return m->property("Following").toBool();
    else return m->Following();
}
template <typename M>
void SetFollowingOf(M *m, bool value)
{
    if constexpr (IsPlainObject<M>) m->setProperty("Following", value);
    else m->SetFollowing(value);
}
template <typename M>
void SetCountOf(M *m, const char *stat, qint64 count)
{
    if constexpr (IsPlainObject<M>) {
        if (QObject *s = m->property(stat).template value<QObject *>()) s->setProperty("Count", count);
    } else {
        auto *s = std::string_view(stat) == "Likes" ? m->Likes() : m->Reposts();
        if (s) s->SetCount(count);
    }
}
template <typename VM>
void UpdateDescriptionOf(VM &post, const QString &description, const QList<Entity *> &entities)
{
    if constexpr (requires { post.UpdateDescription(description, entities); })
        post.UpdateDescription(description, entities);
    else
        post.UpdateDescription(description, QVariant::fromValue(entities));
}
} // namespace detail

struct ReplaceUserDataConsistency
{
    std::optional<bool> Following;
    std::optional<bool> FollowRequestPending;
    std::optional<bool> Blocking;
    std::optional<qint64> FollowerCount;
};

struct ReplaceZupoDataConsistency
{
    ZupoToggleButtonState LikeButtonState = ZupoToggleButtonState::Off;
    ZupoToggleButtonState RezupoButtonState = ZupoToggleButtonState::Off;
    qint64 LikeCount = 0;
    qint64 RezupoCount = 0;
    bool Following = false;
    QString Description; // null when the caption did not change
    // The new caption's entities; shared so a record can be applied many times.
    std::shared_ptr<QList<Entity *>> Entities;
};

class DataConsistencyProvider
{
public:
    DataConsistencyProvider() = default;
    DataConsistencyProvider(const DataConsistencyProvider &) = delete;
    DataConsistencyProvider &operator=(const DataConsistencyProvider &) = delete;

    // The app's one provider (App.DataConsistency).
    static DataConsistencyProvider &Current();

    bool ReplacePosts = false;
    bool ReplaceLikes = false;
    bool ReplaceFollowing = false;
    bool ReplaceZupoFollowing = false;
    QHash<QString, ReplaceUserDataConsistency> ReplaceUser;
    QHash<QString, ReplaceZupoDataConsistency> ReplaceZupo;

    // Posts: like and re-post states, counts, the author's following flag and
    // a new caption. Returns whether the post's following flag changed.
    template <detail::PostViewModelLike PostViewModel>
    bool ProcessZupoList(PostViewModel &post) const;
    // Every post of a list; a changed following flag spreads to the author's
    // other posts of the list (their model only).
    template <detail::PostViewModelSequence PostViewModelPointers>
    void ProcessZupoList(const PostViewModelPointers &posts) const;

    // Users: follow and block state of each post's author.
    template <detail::PostViewModelLike PostViewModel>
    void ProcessZupoUserList(PostViewModel &post) const;
    template <detail::PostViewModelSequence PostViewModelPointers>
    void ProcessZupoUserList(const PostViewModelPointers &posts) const;

    // A profile shown again.
    template <typename UserModel>
    void ProcessOtherUser(UserModel &user) const;
    template <typename UserModelPointers>
    void ProcessUserList(const UserModelPointers &users) const
    {
        for (auto *u : users)
            if (u) ProcessOtherUser(*u);
    }

    bool HasUserToProcess(const QString &userId) const
    {
        if (userId.trimmed().isEmpty()) return false;
        return ReplaceUser.contains(userId);
    }

    // Whether any change flag was set since the last call; clears them.
    bool ResyncZupos()
    {
        const bool any = ReplacePosts || ReplaceLikes || ReplaceFollowing || ReplaceZupoFollowing;
        ReplacePosts = ReplaceLikes = ReplaceFollowing = ReplaceZupoFollowing = false;
        return any;
    }

    // At sign-out: forgets every record (the flags stay as they are).
    void Clear()
    {
        ReplaceUser.clear();
        ReplaceZupo.clear();
    }
};

// ---- templates: post view models (Model() with PostId, UserId, Likes,
// Reposts, Following; SetLikeButtonState, SetRezupoButtonState, SetIsFollowing,
// Blocking, UpdateDescription) and user models (UserId, Following,
// FollowRequested, Blocking, FollowerCount with setters)

template <detail::PostViewModelLike PostViewModel>
bool DataConsistencyProvider::ProcessZupoList(PostViewModel &post) const
{
    auto *model = post.Model();
    if (!model) return false;
    const auto it = ReplaceZupo.constFind(detail::PostIdOf(model));
    if (it == ReplaceZupo.constEnd()) return false;
    const ReplaceZupoDataConsistency &r = *it;
    post.SetLikeButtonState(r.LikeButtonState);
    post.SetRezupoButtonState(r.RezupoButtonState);
    detail::SetCountOf(model, "Likes", r.LikeCount);
    detail::SetCountOf(model, "Reposts", r.RezupoCount);
    bool followingChanged = false;
    if (detail::FollowingOf(model) != r.Following) {
        detail::SetFollowingOf(model, r.Following);
        post.SetIsFollowing(r.Following);
        followingChanged = true;
    }
    if (!r.Description.isNull())
        detail::UpdateDescriptionOf(post, r.Description, r.Entities ? *r.Entities : QList<Entity *>());
    return followingChanged;
}

template <detail::PostViewModelSequence PostViewModelPointers>
void DataConsistencyProvider::ProcessZupoList(const PostViewModelPointers &posts) const
{
    for (auto *post : posts) {
        if (!post || !ProcessZupoList(*post)) continue;
        auto *changed = post->Model();
        for (auto *other : posts) {
            if (!other || !other->Model()) continue;
            if (detail::UserIdOf(other->Model()) == detail::UserIdOf(changed))
                detail::SetFollowingOf(other->Model(), detail::FollowingOf(changed));
        }
    }
}

template <detail::PostViewModelLike PostViewModel>
void DataConsistencyProvider::ProcessZupoUserList(PostViewModel &post) const
{
    auto *model = post.Model();
    if (!model) return;
    const auto it = ReplaceUser.constFind(detail::UserIdOf(model));
    if (it == ReplaceUser.constEnd()) return;
    const ReplaceUserDataConsistency &r = *it;
    if (!r.Following || *r.Following != detail::FollowingOf(model)) {
        const bool following = r.Following.value_or(false);
        detail::SetFollowingOf(model, following);
        post.SetIsFollowing(following);
    }
    if (r.Blocking.value_or(false)) {
        // A blocked author offers no follow button.
        detail::SetFollowingOf(model, true);
        post.SetIsFollowing(true);
        post.Blocking = true;
    }
}

template <detail::PostViewModelSequence PostViewModelPointers>
void DataConsistencyProvider::ProcessZupoUserList(const PostViewModelPointers &posts) const
{
    for (auto *post : posts)
        if (post) ProcessZupoUserList(*post);
}

template <typename UserModel>
void DataConsistencyProvider::ProcessOtherUser(UserModel &user) const
{
    const auto it = ReplaceUser.constFind(user.UserId());
    if (it == ReplaceUser.constEnd()) return;
    const ReplaceUserDataConsistency &r = *it;
    user.SetFollowing(r.Following.value_or(user.Following()));
    if (r.FollowRequestPending) user.SetFollowRequested(*r.FollowRequestPending);
    if (r.Blocking) user.SetBlocking(*r.Blocking);
    if (r.FollowerCount) user.SetFollowerCount(*r.FollowerCount);
}

} // namespace zupo
