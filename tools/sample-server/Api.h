#pragma once
// The web API of the sample server: one request in, one reply out. It knows
// nothing of sockets; Server.cpp does the HTTP, faults and media around it.

#include "Store.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QUrlQuery>

#include <functional>

namespace zupo::sample {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Request
{
    QByteArray Method;          // upper case: GET, POST, ...
    QString Path;               // decoded, for logs and fault patterns
    QStringList Segments;       // the path split at "/", each segment decoded
    QUrlQuery Query;
    Headers HeaderList;
    QByteArray Body;

    QByteArray Header(const QByteArray &name) const;
    // Form fields of an application/x-www-form-urlencoded body, in order.
    QList<QPair<QString, QString>> Form() const;
    QString FormValue(const QString &name, bool *present = nullptr) const;
    QString QueryValue(const QString &name, bool *present = nullptr) const;
};

struct Reply
{
    Reply() = default;
    Reply(int status, QByteArray body) : Status(status), Body(std::move(body)) {}

    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json";
    Headers Extra;
};

// Where uploads are kept and which file names the media folder serves.
struct Folders
{
    QString Media;   // generated clips, thumbnails, avatars, channel icons
    QString Uploads; // videos and images sent to the upload endpoint
};

class Api
{
public:
    Api(Store &store, Folders folders, std::function<void()> changed)
        : _store(store), _folders(std::move(folders)), _changed(std::move(changed))
    {
    }

    void SetBaseUrl(const QString &base) { _base = base; }
    QString BaseUrl() const { return _base; }
    // Seconds a loop report's reply asks the client to wait ("nextAfter").
    void SetNextAfter(int seconds) { _nextAfter = seconds; }

    Reply Handle(const Request &request);

    // Media files: the absolute file path for a request path below /media/,
    // or empty when the name is not one the server hands out. `viewer` is the
    // session's user (0: none), checked for posts of private accounts.
    QString MediaFile(const QStringList &segments, qint64 viewer) const;
    qint64 Viewer(const Request &request, bool *invalid = nullptr) const;

    // Largest accepted upload body, per kind (videos: --max-video-bytes, read at start).
    static inline qint64 MaxVideoBytes = 64LL * 1024 * 1024;
    static constexpr qint64 MaxImageBytes = 8LL * 1024 * 1024;
    static constexpr qint64 MaxRequestBytes = 1024LL * 1024;

private:
    // replies
    static Reply Envelope(const QJsonValue &data = {});
    static Reply Error(int status, const QString &code, const QString &message);
    static Reply BadRequest(const QString &message) { return Error(400, QStringLiteral("400"), message); }
    static Reply NotFound() { return Error(404, QStringLiteral("404"), QStringLiteral("Not found")); }

    // records on the wire
    QString Url(const QString &mediaRef) const;
    QJsonObject UserRecord(qint64 viewer, qint64 userId) const;
    QJsonObject PostRecord(qint64 viewer, qint64 postId, qint64 repostId = 0) const;
    QJsonObject CommentRecord(qint64 viewer, qint64 commentId) const;
    QJsonObject ChannelRecord(qint64 channelId) const;
    QJsonObject NotificationRecord(qint64 viewer, qint64 notificationId) const;
    QJsonObject FollowRequestRecord(qint64 viewer, const QJsonObject &request) const;

    // paging
    struct Page
    {
        int Number = 1;
        int Size = 20;
        bool Ok = true;
    };
    Page PageOf(const Request &r, int defaultSize = 20) const;
    struct Entry
    {
        qint64 PostId;
        qint64 RepostId;
    };
    Reply Timeline(qint64 viewer, const QList<Entry> &entries, const Request &r, bool anchorPaging);
    Reply Users(qint64 viewer, const QList<qint64> &ids, const Request &r);

    QList<Entry> Visible(qint64 viewer, const QList<qint64> &postIds) const;
    QList<qint64> AllPostsNewestFirst() const;
    QList<qint64> Popular() const;
    QList<qint64> TrendingUsers() const;

    // endpoint groups
    Reply Timelines(const Request &r, qint64 viewer, const QStringList &s);
    Reply Posts(const Request &r, qint64 viewer, const QStringList &s);
    Reply Comments(const Request &r, qint64 viewer, qint64 postId, qint64 author, const QStringList &s); // ApiComments.cpp
    Reply UsersApi(const Request &r, qint64 viewer, const QStringList &s);
    Reply Search(const Request &r, qint64 viewer, const QStringList &s);
    Reply Upload(const Request &r, qint64 viewer, const QString &kind);
    Reply CreatePost(const Request &r, qint64 viewer);
    Reply SignIn(const Request &r, const QStringList &s);
    Reply SignUp(const Request &r);
    Reply Verify(const Request &r, qint64 viewer, const QString &what);
    Reply Notifications(const Request &r, qint64 viewer, const QStringList &s);
    Reply Menu() const;
    // the home feed's promoted card (ApiInjection.cpp)
    QJsonObject InjectionRecord(qint64 viewer) const;
    Reply WithInjection(Reply reply, qint64 viewer, const Request &r) const;
    void DismissInjection(qint64 viewer, const QString &reference);

    bool IdArg(const QString &text, qint64 *id) const;
    void Changed() { if (_changed) _changed(); }

    Store &_store;
    Folders _folders;
    std::function<void()> _changed;
    QString _base;
    int _nextAfter = 30;
    QSet<QString> _dismissedInjections; // "viewer:reference"
};

} // namespace zupo::sample
