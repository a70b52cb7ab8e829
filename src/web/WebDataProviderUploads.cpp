// Media uploads (PUT of the raw bytes to the media host, answered with an
// upload key) and the API calls that refer to those keys.

#include "core/json/Serialization.h"
#include "web/EndpointSupport.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"
#include "models/WebSettings.h"

namespace zupo {

using namespace endpoint;

namespace {
// A media PUT that succeeded without a key is of no use to the caller.
void RequireUploadKey(ApiResult<QString> &result)
{
    // A missing key and an empty one count the same. An error already in the result stays, so the
    // caller sees the first cause and not this message.
    if (!result.HasError() && result.XUploadKey().value_or(QString()).isEmpty())
        result.Error = std::make_shared<Exception>(QStringLiteral("no upload key in response header"));
}
} // namespace

// On success the caller reads the key from XUploadKey() of the result. The stream is passed on as
// a bare pointer and is neither closed nor deleted here, so it must stay open until the task has
// finished.
QCoro::Task<ApiResult<QString>> WebDataProvider::UploadVideoMp4(QIODevice *stream,
                                                                HttpProgressCallback progressCallback,
                                                                std::optional<CancellationToken> cancellation)
{
    // Arguments go by position: the nullopt and the empty string only hold places so that the
    // callback and the cancellation token can follow.
    auto result = co_await Put<QString>(Media("/upload/videos/1.3.4.mp4"), stream, QStringLiteral("video/mp4"),
                                        WebPlatform::Zupo, std::nullopt, QString(), std::move(progressCallback),
                                        cancellation);
    RequireUploadKey(result);
    co_return result;
}

// Works as UploadVideoMp4 does, for the JPEG that goes with a video. It yields a key of its own,
// so a video with a thumbnail takes two uploads.
QCoro::Task<ApiResult<QString>> WebDataProvider::UploadVideoThumbnail(QIODevice *stream,
                                                                      HttpProgressCallback progressCallback,
                                                                      std::optional<CancellationToken> cancellation)
{
    auto result = co_await Put<QString>(Media("/upload/thumbs/1.3.4.mp4.jpg"), stream, QStringLiteral("image/jpeg"),
                                        WebPlatform::Zupo, std::nullopt, QString(), std::move(progressCallback),
                                        cancellation);
    RequireUploadKey(result);
    co_return result;
}

// First of two steps: this overload sends the picture and yields a key, and the overload taking a
// QString then puts that key on the user's record. It offers neither progress nor cancellation.
QCoro::Task<ApiResult<QString>> WebDataProvider::UploadAvatar(QIODevice *stream)
{
    auto result = co_await Put<QString>(Media("/upload/avatars/1.3.4.jpg"), stream, QStringLiteral("image/jpeg"),
                                        WebPlatform::Zupo);
    RequireUploadKey(result);
    co_return result;
}

QCoro::Task<ApiResult<BaseZupoResponseModel<AvatarResponseModel>>> WebDataProvider::UploadAvatar(QString xUploadKey)
{
    // Always the signed-in user's own record, whoever is on screen.
    const QString userId = WebSettings::Session() ? WebSettings::Session()->UserId : QString();
    ParameterCollection p;
    // The upload key itself travels in the avatarUrl field.
    p.Add(QStringLiteral("avatarUrl"), xUploadKey);
    // No stream and no content type here: the change is carried by the parameters alone.
    co_return co_await Put<BaseZupoResponseModel<AvatarResponseModel>>(Api(QStringLiteral("/users/") + Seg(userId)),
                                                                       nullptr, QString(), WebPlatform::Zupo, p);
}

// Creates the post from media named by its strings, so both uploads must have ended before this is
// called. Unlike the avatar change, the fields go out as one JSON body.
QCoro::Task<ApiResult<BaseZupoResponseModel<UploadResult>>>
WebDataProvider::UploadZupo(QString videoUrl, QString thumbnailUrl, QString description, QString channelId,
                            bool postToKwazo, bool postToFacebook, std::optional<QList<Entity *>> entities,
                            std::optional<CancellationToken> cancellation)
{
    UploadRequestModel body;
    body.SetVideoUrl(videoUrl);
    body.SetThumbnailUrl(thumbnailUrl);
    body.SetChannelId(channelId);
    body.SetDescription(description);
    body.SetPostToFacebook(postToFacebook);
    body.SetPostToKwazo(postToKwazo);
    // Without a value the model keeps its initial entities; an empty list is still set explicitly.
    if (entities) body.SetEntities(*entities);
    // The text is built before the await, so the request works from this string and not from the
    // Entity pointers.
    const QString json = Serialization::Serialize(&body);
    co_return co_await Post<BaseZupoResponseModel<UploadResult>>(Api("/posts"), std::nullopt, WebPlatform::Zupo, json,
                                                                 QString(), QString(), cancellation);
}

} // namespace zupo
