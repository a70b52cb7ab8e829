/*
 * Answers the app's requests from a table of users, computing each reply when the request arrives.
 * Serve installs Reply as the fixture's API function; Reply looks in Overrides first, then picks a
 * branch by the path's segments and wraps the records in an Envelope. Replying never changes the
 * world: after a follow or block request the same user record is served until the test edits Users
 * itself.
 */
#pragma once
// A small scripted world for the profile tests, served by the people
// fixture's stub server: users with their posts, likes, followers and
// suggestions, and per-path overrides (a failure, a held reply) that a test
// sets for the requests it cares about.

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include "support/people/PeopleFixture.h"

namespace zupo::test {

struct ProfileWorld
{
    // One user's scripted state. Posts and Likes set how many records the first timeline page
    // really holds, while the qint64 counts are only the numbers the profile reports.
    struct User
    {
        int Id = 0;
        QString Name;
        bool Private = false;
        bool Following = false;
        bool Blocking = false;
        bool FollowApprovalPending = false;
        int Posts = 3;  // posts on the first page
        int Likes = 2;
        qint64 PostCount = -1; // -1: as many as Posts
        qint64 LikeCount = -1;
        qint64 FollowerCount = 5;
        QString MyRepostOf;  // a post of these ids is the user's re-post: "repost id"
    };
    QMap<int, User> Users;
    // Replies by path (exact, without the query), taking precedence over the world.
    QMap<QByteArray, StubReply> Overrides;
    // Posts after the first page: the next anchor and its page.
    bool MorePages = false;

    ProfileWorld()
    {
        // Same id as PeopleFixture::MyId by default; /users/me looks up 42 here, whatever MyId
        // says.
        Users[42] = User{42, QStringLiteral("me")};
        Users[7] = User{7, QStringLiteral("seven")};
        User priv{9, QStringLiteral("hidden")};
        priv.Private = true;
        Users[9] = priv;
    }

    // A post without a re-post by the signed-in user carries the text "0" as myRepostId, not null.
    static QJsonObject PostJson(qint64 postId, int authorId, const QString &author, const QString &myRepostId = QString())
    {
        return QJsonObject{{"postId", postId},
                           {"userId", authorId},
                           {"username", author},
                           {"thumbnailUrl", PeopleFixture::AvatarBase() + QStringLiteral("/t%1.png").arg(postId)},
                           {"videoUrl", PeopleFixture::AvatarBase() + QStringLiteral("/v%1.mp4").arg(postId)},
                           {"permalinkUrl", QStringLiteral("https://zupo.example/p/%1").arg(postId)},
                           {"description", QStringLiteral("post %1").arg(postId)},
                           {"myRepostId", myRepostId.isEmpty() ? QStringLiteral("0") : myRepostId}};
    }

    QJsonObject UserRecord(const User &u) const
    {
        QJsonObject o = UserJson(u.Id, u.Name, u.Following);
        o["private"] = u.Private ? 1 : 0;
        o["blocking"] = u.Blocking ? 1 : 0;
        o["followApprovalPending"] = u.FollowApprovalPending ? 1 : 0;
        // A count of zero or more wins over the real number, so PostCount 1200 with Posts 3
        // reports 1200 but serves three posts.
        o["postCount"] = u.PostCount < 0 ? u.Posts : u.PostCount;
        o["likeCount"] = u.LikeCount < 0 ? u.Likes : u.LikeCount;
        o["followerCount"] = u.FollowerCount;
        o["followingCount"] = 3;
        o["description"] = QStringLiteral("bio of ") + u.Name;
        return o;
    }

    QJsonObject TimelinePage(const QJsonArray &records, bool more) const
    {
        return QJsonObject{{"records", records},
                           {"anchorStr", more ? QStringLiteral("next") : QString()},
                           {"nextPage", more ? QJsonValue(2) : QJsonValue()}};
    }

    StubReply Reply(const StubRequest &r) const
    {
        const QByteArray path = r.Path();
        // The query and the method play no part, so an override for a timeline replaces both of
        // its pages, and one for a followers path also catches writes to it.
        if (Overrides.contains(path)) return Overrides.value(path);
        const QList<QByteArray> s = path.mid(1).split('/');
        // An unknown id yields a default User rather than an error, so its timeline still has
        // three posts; only the profile branch checks first and answers 404.
        auto userOf = [this](const QByteArray &id) { return Users.value(id.toInt()); };
        if (path == "/users/me") return StubReply::Json(Envelope(UserRecord(Users.value(42))));
        if (s.size() == 3 && s[0] == "users" && s[1] == "profiles") {
            if (!Users.contains(s[2].toInt())) return StubReply::Json(ErrorEnvelope("404"), 404);
            return StubReply::Json(Envelope(UserRecord(userOf(s[2]))));
        }
        if (s.size() >= 3 && s[0] == "timelines" && s[1] == "users") {
            const User u = userOf(s[2]);
            const bool likes = s.size() == 4 && s[3] == "likes";
            // "next" is the anchor TimelinePage hands out while more is true. The second page
            // reports no further one, so paging ends after two.
            const bool second = r.Query().contains("anchor=next");
            QJsonArray records;
            const int n = second ? 2 : (likes ? u.Likes : u.Posts);
            for (int i = 0; i < n; ++i) {
                // Keeps ids apart by user, list and page: user 7 has posts 700 to 702, then 750
                // and 751, and likes from 50700. This holds while a first page has at most 50
                // records.
                const qint64 id = (likes ? 50000 : 0) + u.Id * 100 + i + (second ? 50 : 0);
                // The first record of a posts page becomes someone else's post, by user 3, marked
                // with the user's re-post id.
                const bool repost = !likes && i == 0 && !u.MyRepostOf.isEmpty();
                records.append(likes || repost ? PostJson(id, 3, QStringLiteral("other"), repost ? u.MyRepostOf : QString())
                                               : PostJson(id, u.Id, u.Name));
            }
            // Adds a record that is not a post, so a first page of three posts arrives as four
            // records; an empty page stays empty.
            if (!second && n > 0) records.append(QJsonObject{{"type", "postMosaic"}, {"postId", 1}});
            return StubReply::Json(Envelope(TimelinePage(records, MorePages && !second)));
        }
        if (s.size() == 3 && s[0] == "timelines" && s[1] == "posts")
            return StubReply::Json(Envelope(TimelinePage(QJsonArray{PostJson(s[2].toLongLong(), 42, "me")}, false)));
        // Other methods on these paths fall through to the plain success below. Both lists hold
        // users 200 to 202 for anyone, regardless of FollowerCount.
        if (s.size() == 3 && s[0] == "users" && (s[2] == "followers" || s[2] == "following") && r.Method == "GET")
            return StubReply::Json(Envelope(UserPage(UsersJson(200, 3))));
        if (s.size() == 3 && s[0] == "recommendations") {
            QJsonArray users;
            // Users 300 and 302 are already followed, the other three are not.
            for (int i = 0; i < 5; ++i) users.append(UserJson(300 + i, QStringLiteral("s%1").arg(i), i == 0 || i == 2));
            return StubReply::Json(Envelope(QJsonObject{{"records", users}}));
        }
        // Writes (follow, block, answers, likes, re-posts, deletes) succeed.
        return StubReply::Json(Envelope(QJsonValue()));
    }

    void Serve(PeopleFixture &f)
    {
        // Captures this, so the world must outlive the handler; edits to Users or Overrides show
        // from the next request on.
        f.SetApi([this](const StubRequest &r) { return Reply(r); });
    }
};

} // namespace zupo::test
