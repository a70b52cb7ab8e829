#pragma once
// Post actions outside any list: the sign-in and sign-up pages like, re-post
// or follow what a signed-out user tapped, and the list reads a post again
// before it replays an action. They leave the same data-consistency records
// as the list, so lists shown later follow.

#include <memory>

#include <QCoroTask>
#include <QString>

namespace zupo {

class ZupoModel;
class ZupoViewModel;

// The count records of a post that actions change.
enum class PostStat { Likes, Reposts, Comments };

class ZupoActionHelper
{
public:
    // The post as the server has it now (first page of its single-post
    // timeline); none when it cannot be read or the reply does not hold it.
    static QCoro::Task<std::unique_ptr<ZupoViewModel>> GetZupo(QString postId);
    // Likes a post that is not liked yet (never unlikes).
    static QCoro::Task<> Like(ZupoViewModel *post);
    // Re-posts a post the viewer has not re-posted (never undoes).
    static QCoro::Task<> Rezupo(ZupoViewModel *post);
    // Follows a user who is not followed yet (a private one gets a request).
    static QCoro::Task<> FollowUser(QString userId);

    // A count of a post, and a change of it; a post without that count record
    // counts 0, and gets one when it changes.
    static qint64 Count(const ZupoModel *post, PostStat stat);
    static void AddToCount(ZupoModel *post, PostStat stat, qint64 delta);

    // The edit-caption page's parameter for a post, type-named. The frame's
    // history goes into the session-state file: the video addresses are the
    // plain ones, never those carrying the session key.
    static QString EditCaptionParameter(ZupoViewModel *post);
};

} // namespace zupo
