// One post: likes, re-posts, deletion, comments, caption, reports, loop
// counts and dismissing an injected timeline item.

#include "core/json/JsonWriter.h"
#include "core/json/Serialization.h"
#include "web/EndpointSupport.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

namespace zupo {

using namespace endpoint;

namespace {
// Turns operations on a single post into requests under /posts/{id}, with PostPath building the
// address and the HTTP verb often choosing between doing and undoing. Simple calls send form
// parameters or an empty collection, while comments, captions, loop counts and dismissals send a
// JSON text and pass std::nullopt for the parameters. EditZupoCaption also changes the record it
// is given, using EntityTypeName to fill in the kind names before serialising. Loop counts, the
// report menu and dismissals are not tied to one post and use fixed paths.
QString PostPath(const QString &postId, const QString &rest = {})
{
    return Api(QStringLiteral("/posts/") + Seg(postId) + rest);
}
// Passes both numbers on unchecked: page 2 with count 20 gives page=2 and size=20. Zero or
// negative values are not caught here.
ParameterCollection PageAndSize(int page, int count)
{
    ParameterCollection p;
    p.Add(QStringLiteral("page"), page);
    p.Add(QStringLiteral("size"), count);
    return p;
}
} // namespace

// Maps the numeric entity type to the name sent to the server. The number is the index into the
// table, so 5 gives "post", while -1 and 8 both give "Unknown".
QString WebDataProvider::EntityTypeName(int entityType)
{
    // The order is part of the contract with the numeric types. A new name belongs at the end, and
    // the bound 8 in the next statement must grow with it, or the new entry is never reached.
    static const char *const names[] = { "Unknown", "mention", "user", "userList", "tag", "post", "commentList", "url" };
    return entityType >= 0 && entityType < 8 ? QString::fromLatin1(names[entityType]) : QStringLiteral("Unknown");
}

// Adds a like by posting to the same path that UnLike deletes and GetPostLikes reads; the verb
// makes the difference.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::Like(QString postId)
{
    co_return co_await Post<BaseZupoResponseModel<>>(PostPath(postId, QStringLiteral("/likes")), ParameterCollection(),
                                                     WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::UnLike(QString postId)
{
    co_return co_await Delete<BaseZupoResponseModel<>>(PostPath(postId, QStringLiteral("/likes")),
                                                       ParameterCollection(), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<RezupoModel>>> WebDataProvider::Rezupo(QString postId)
{
    co_return co_await Post<BaseZupoResponseModel<RezupoModel>>(PostPath(postId, QStringLiteral("/repost")),
                                                                ParameterCollection(), WebPlatform::Zupo);
}

// Undoing a re-post needs the id of the re-post as well as that of the post, because the path is
// /repost/{repostId} beneath the post.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::UnZupo(QString postId, QString repostId)
{
    co_return co_await Delete<BaseZupoResponseModel<>>(PostPath(postId, QStringLiteral("/repost/") + Seg(repostId)),
                                                       ParameterCollection(), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::DeletePost(QString postId)
{
    co_return co_await Delete<BaseZupoResponseModel<>>(PostPath(postId), ParameterCollection(), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> WebDataProvider::GetPostLikes(QString postId,
                                                                                                 int page, int count)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoUsersMetaModel>>(PostPath(postId, QStringLiteral("/likes")),
                                                                      PageAndSize(page, count), WebPlatform::Zupo);
}

// Reads from "/reposts", in the plural, whereas Rezupo and UnZupo work on "/repost".
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> WebDataProvider::GetPostRezupos(QString postId,
                                                                                                   int page, int count)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoUsersMetaModel>>(PostPath(postId, QStringLiteral("/reposts")),
                                                                      PageAndSize(page, count), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<CommentMetaModel>>>
WebDataProvider::GetPostComments(QString postId, int page, int count, QString anchor, QString commentIdToFocus)
{
    QString rest = QStringLiteral("/comments");
    // A comment to focus on becomes a further path segment, not a parameter: /comments turns into
    // /comments/{commentIdToFocus}. Null and empty ids both leave the plain list path.
    if (!commentIdToFocus.isEmpty()) rest += QLatin1Char('/') + Seg(commentIdToFocus);
    ParameterCollection p = PageAndSize(page, count);
    // Paging is always sent, but the anchor goes through AddIfHasValue, so a call without one need
    // not send an empty value.
    p.AddIfHasValue(QStringLiteral("anchor"), anchor);
    co_return co_await Get<BaseZupoResponseModel<CommentMetaModel>>(PostPath(postId, rest), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<CommentModel>>> WebDataProvider::PostComment(QString postId,
                                                                                         QString comment,
                                                                                         QList<Entity *> entities)
{
    PostCommentModel body;
    body.SetComment(comment);
    body.SetEntities(entities);
    // The comment and its entities are turned into text before the coroutine suspends, so the
    // request itself carries a string and not the caller's Entity pointers.
    const QString json = Serialization::Serialize(&body);
    co_return co_await Post<BaseZupoResponseModel<CommentModel>>(PostPath(postId, QStringLiteral("/comments")),
                                                                 std::nullopt, WebPlatform::Zupo, json);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::UpdateCommentSettings(QString postId,
                                                                                       QString commentSetting)
{
    ParameterCollection p;
    p.Add(QStringLiteral("v"), commentSetting);
    // The setting travels as parameter "v"; the nullptr and the empty string fill the earlier
    // arguments of Put that this call does not use.
    co_return co_await Put<BaseZupoResponseModel<>>(PostPath(postId, QStringLiteral("/commentSettings")), nullptr,
                                                    QString(), WebPlatform::Zupo, p);
}

// The model must not be null, as it is dereferenced at once. Callers should expect their object to
// differ afterwards, even if the request fails, because the changes are made before it is sent.
QCoro::Task<ApiResult<BaseZupoResponseModel<EditCaptionModel>>>
WebDataProvider::EditZupoCaption(EditCaptionModel *captionModel)
{
    // The caller's record is prepared in place: each entity gets its range
    // and kind name, and entities without an id are not sent.
    QList<Entity *> kept;
    for (Entity *e : captionModel->Entities()) {
        // Null entries are skipped, and so drop out of the list that is set below.
        if (!e) continue;
        e->SetRange(e->Indices());
        e->SetType(EntityTypeName(int(e->EntityType())));
        // The range and type are written before this test, so an entity that is left out has been
        // changed too. With ids "a", "" and "b", the kept list holds the first and third in their
        // old order.
        if (!e->Id().isEmpty()) kept.append(e);
    }
    // Done after the loop, so the model's list is not replaced while it is being walked. If
    // nothing was kept, the model ends up with an empty list.
    captionModel->SetEntities(kept);
    const QString json = Serialization::Serialize(captionModel);
    co_return co_await Put<BaseZupoResponseModel<EditCaptionModel>>(
        PostPath(captionModel->ZupoId(), QStringLiteral("/description")), nullptr, QString(), WebPlatform::Zupo,
        std::nullopt, json);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::ReportZupo(QString postId, QString complaint)
{
    ParameterCollection p;
    p.Add(QStringLiteral("code"), complaint);
    co_return co_await Post<BaseZupoResponseModel<>>(PostPath(postId, QStringLiteral("/complaints")), p,
                                                     WebPlatform::Zupo);
}

// Files a complaint without a reason: same path as the other overload, but no "code" parameter.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::ReportZupo(QString postId)
{
    co_return co_await Post<BaseZupoResponseModel<>>(PostPath(postId, QStringLiteral("/complaints")),
                                                     ParameterCollection(), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ReportMenuModel>>> WebDataProvider::GetReportMenu()
{
    co_return co_await Get<BaseZupoResponseModel<ReportMenuModel>>(Api("/complaints/menu"), ParameterCollection(),
                                                                   WebPlatform::Zupo);
}

// Sends the whole list in one JSON body to /loops, so the counts of several posts can share a
// request.
QCoro::Task<ApiResult<BaseZupoResponseModel<LoopResponseModel>>>
WebDataProvider::UpdateLoops(QList<LoopCountsModel *> loopCounts)
{
    UploadLoopsModel body;
    body.Setloops(loopCounts);
    const QString json = Serialization::Serialize(&body);
    co_return co_await Post<BaseZupoResponseModel<LoopResponseModel>>(Api("/loops"), std::nullopt, WebPlatform::Zupo,
                                                                      json);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::DismissTimelineInjection(QString reference)
{
    JsonWriter w;
    w.BeginObject();
    // A null reference leaves the member out, while an empty non-null one is still written. With
    // reference "abc" the body is {"reference":"abc","action":"close"}; with null it is
    // {"action":"close"}.
    if (!reference.isNull()) w.Member(u"reference", reference);
    w.Member(u"action", QStringLiteral("close"));
    w.EndObject();
    co_return co_await Post<BaseZupoResponseModel<>>(Api("/feedback"), std::nullopt, WebPlatform::Zupo, w.Text());
}

} // namespace zupo
