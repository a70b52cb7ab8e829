/*
 * Carries out likes, re-posts and follows on a single post or user, and builds the caption page's
 * parameter. Like and Rezupo take the same path: they change the button and the count at once,
 * send the request, and after a successful reply adjust the stored user's totals and write a
 * record into DataConsistencyProvider for other lists. The API and the stored user come from
 * FeedServices callbacks that may be unset, in which case the steps needing them are skipped.
 */
#include "feed/ZupoActionHelper.h"

#include "feed/FeedServices.h"
#include "feed/ZupoViewModel.h"
#include "feed/ZupoMediaSource.h"
#include "core/json/JsonWriter.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"
#include "models/BaseZupoResponseModel.h"
#include "web/ClientEvents.h"
#include "models/RezupoModel.h"
#include "models/ZupoModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "models/ZupoUserModel.h"
#include "web/DataConsistencyProvider.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {
// Null both when no callback is set and when the callback has no provider, so callers need just
// one test.
WebDataProvider *Api()
{
    const FeedServices &services = FeedServices::Current();
    return services.Api ? services.Api() : nullptr;
}

void AddToStoredUser(const char *count, int delta)
{
    const FeedServices &services = FeedServices::Current();
    // A property that is absent or not numeric reads as 0, so the first change of 1 stores 1. The
    // sum is written back as qint64.
    if (const auto user = services.StoredUser ? services.StoredUser() : nullptr)
        user->setProperty(count, QVariant::fromValue<qint64>(user->property(count).toLongLong() + delta));
}

void WriteRecord(ZupoViewModel *post, ZupoToggleButtonState like, ZupoToggleButtonState rezupo)
{
    // Takes the counts as they stand, so it has to run after AddToCount. A later action on the
    // same post replaces the whole record, which is why the caller passes the state of both
    // buttons and not just the one it changed.
    ReplaceZupoDataConsistency r;
    r.LikeButtonState = like;
    r.RezupoButtonState = rezupo;
    r.LikeCount = ZupoActionHelper::Count(post->Model(), PostStat::Likes);
    r.RezupoCount = ZupoActionHelper::Count(post->Model(), PostStat::Reposts);
    r.Following = post->Model() && post->Model()->Following();
    DataConsistencyProvider::Current().ReplaceZupo[post->PostId()] = r;
}
} // namespace

namespace {
ZupoStatModel *StatOf(const ZupoModel *post, PostStat stat)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when PostStat grows; the switch in AddToCount needs the new value too.
    switch (stat) {
    case PostStat::Likes: return post->Likes();
    case PostStat::Reposts: return post->Reposts();
    case PostStat::Comments: return post->Comments();
    }
    return nullptr;
}
} // namespace

qint64 ZupoActionHelper::Count(const ZupoModel *post, PostStat stat)
{
    const ZupoStatModel *record = post ? StatOf(post, stat) : nullptr;
    return record ? record->Count() : 0;
}

void ZupoActionHelper::AddToCount(ZupoModel *post, PostStat stat, qint64 delta)
{
    if (!post) return;
    ZupoStatModel *record = StatOf(post, stat);
    if (!record) {
        // A post the server sent without that count: it starts at 0 here.
        record = new ZupoStatModel(post);
        // The new record is a child of the post and is freed with it. It has to be attached here,
        // or later calls of Count would still find none.
        switch (stat) {
        case PostStat::Likes: post->SetLikes(record); break;
        case PostStat::Reposts: post->SetReposts(record); break;
        case PostStat::Comments: post->SetComments(record); break;
        }
    }
    // A count of 3 with delta -1 becomes 2; a record just created goes from 0 to delta.
    record->SetCount(record->Count() + delta);
}

QCoro::Task<std::unique_ptr<ZupoViewModel>> ZupoActionHelper::GetZupo(QString postId)
{
    WebDataProvider *api = Api();
    if (!api) co_return std::unique_ptr<ZupoViewModel>();
    auto result = co_await api->GetPost(postId, 1);
    // A failed call, a reply without a model and a model without data all give the same null, so
    // the caller learns only that the post could not be had.
    if (result.HasError() || !result.Model || !result.Model->Data) co_return std::unique_ptr<ZupoViewModel>();
    for (ZupoModel *record : result.Model->Data->Records()) {
        // The page can hold null entries or other posts, so the record is picked by its id and not
        // by its position.
        if (!record || record->PostId() != postId) continue;
        // A record still owned by the reply would be deleted with it when this coroutine ends, and
        // the returned view model would be left with a dead model.
        record->setParent(nullptr); // out of the reply
        co_return std::make_unique<ZupoViewModel>(record, QString());
    }
    co_return std::unique_ptr<ZupoViewModel>();
}

QCoro::Task<> ZupoActionHelper::Like(ZupoViewModel *post)
{
    // Since SetLiked runs before the request is awaited, a second call made while the first still
    // waits stops here and does not count twice.
    if (!post || !post->Model() || post->Model()->Liked()) co_return;
    FeedServices &services = FeedServices::Current();
    services.Log([&] { return new LikeEvent(PostEventSource::From(*post), QString()); });
    post->SetLikeButtonState(ZupoToggleButtonStates::On);
    post->Model()->SetLiked(true);
    AddToCount(post->Model(), PostStat::Likes, 1);
    post->NotifyCountChange();
    WebDataProvider *api = Api();
    if (!api) co_return;
    // Kept in the coroutine's frame, so the id stays valid for the whole call.
    const QString postId = post->PostId();
    const auto result = co_await api->Like(postId);
    if (result.HasError()) co_return;
    AddToStoredUser("LikeCount", 1);
    DataConsistencyProvider::Current().ReplaceLikes = true;
    // The re-post button's current state is passed along, as the record covers both buttons.
    WriteRecord(post, ZupoToggleButtonStates::On, post->RezupoButtonState());
}

QCoro::Task<> ZupoActionHelper::Rezupo(ZupoViewModel *post)
{
    if (!post || !post->Model() || post->IsRezupodByMe()) co_return;
    FeedServices &services = FeedServices::Current();
    services.Log([&] { return new RezupoEvent(PostEventSource::From(*post), QString()); });
    post->SetRezupoButtonState(ZupoToggleButtonStates::On);
    AddToCount(post->Model(), PostStat::Reposts, 1);
    post->NotifyCountChange();
    WebDataProvider *api = Api();
    if (!api) co_return;
    const QString postId = post->PostId();
    const auto result = co_await api->Rezupo(postId);
    // The re-post's id comes only with the reply's data, so a reply without data ends the action
    // even when it reports no error.
    if (result.HasError() || !result.Model || !result.Model->Data) co_return;
    if (post->Model()) post->Model()->SetMyRepostId(result.Model->Data->RepostId());
    AddToStoredUser("PostCount", 1);
    DataConsistencyProvider::Current().ReplacePosts = true;
    WriteRecord(post, post->LikeButtonState(), ZupoToggleButtonStates::On);
}

// The id is taken by value because the coroutine uses it again after its first wait, when a
// caller's string could be gone.
QCoro::Task<> ZupoActionHelper::FollowUser(QString userId)
{
    WebDataProvider *api = Api();
    if (!api) co_return;
    // The user is read first for two answers: whether there is anything left to do, and whether
    // the account is private, which changes the request sent.
    const auto user = co_await api->GetUser(userId);
    if (user.HasError() || !user.Model || !user.Model->Data) co_return;
    if (user.Model->Data->Following()) co_return;
    // A private account is asked, not followed; the following count waits for its answer.
    const bool isPrivate = user.Model->Data->Private();
    const auto follow = co_await api->FollowUser(userId, isPrivate);
    if (!follow.HasError() && !isPrivate) AddToStoredUser("FollowingCount", 1);
}

QString ZupoActionHelper::EditCaptionParameter(ZupoViewModel *post)
{
    if (!post) return QString();
    const ZupoModel *model = post->Model();
    ZupoMediaSource *source = post->MediaSource();
    const QString video = FeedServices::WithoutSessionKey(source ? source->UrlSource.toString() : QString());
    const QString fallback = FeedServices::WithoutSessionKey(source ? source->FallbackUrlSource.toString() : QString());
    QString entities = QStringLiteral("[]");
    // If serializing throws, the assignment does not happen and entities stays "[]", so the
    // parameter is still valid JSON, just without entities.
    try {
        entities = Serialization::SerializeType(model ? model->Entities() : QList<Entity *>());
    } catch (const JsonError &) {
    }
    // The entities are JSON text already and go in through Raw, so that they stand as an array and
    // not as a quoted string.
    JsonWriter w;
    w.BeginObject()
        .Member(u"$type", QStringLiteral("Zupo.Models.EditCaptionNavigationParamters, Zupo.Windows"))
        .Member(u"Description", model ? model->Description() : QString())
        .Member(u"ZupoId", post->PostId())
        .Name(u"Entities")
        .Raw(entities)
        .Member(u"VideoUri", video)
        .Member(u"FallbackVideoUri", fallback)
        .EndObject();
    return w.Text();
}

} // namespace zupo
