// Users and profiles: reading a profile or the signed-in user, changing the
// user's own fields and preferences, the sensitive-posts mark, activity counts;
// and the client-event batch.

#include "core/json/Serialization.h"
#include "web/ClientEvents.h"
#include "web/EndpointSupport.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

namespace zupo {

using namespace endpoint;

namespace {
// Only the id goes through Seg; rest is appended as it stands, so it must bring its own leading
// slash and be fit for a path. For user 42 and "/preferences" the path becomes
// /users/42/preferences.
QString UserPath(const QString &userId, const QString &rest = {})
{
    return Api(QStringLiteral("/users/") + Seg(userId) + rest);
}
// Keeps three states apart: no value leaves the parameter out, true sends "1" and false sends "0".
// Sending "0" for a missing value would turn "not mentioned" into "switch off".
void AddFlag(ParameterCollection &p, const QString &name, std::optional<bool> value)
{
    if (value) p.Add(name, *value ? QStringLiteral("1") : QStringLiteral("0"));
}
} // namespace

// Profiles are read under /users/profiles/, not directly under /users/, which is why UserPath does
// not serve here.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUserModel>>> WebDataProvider::GetUser(QString userId)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoUserModel>>(Api(QStringLiteral("/users/profiles/") + Seg(userId)),
                                                                 ParameterCollection(), WebPlatform::Zupo);
}

// The path carries no user id, so this works before the caller knows its own id.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUserModel>>> WebDataProvider::GetUserMe()
{
    co_return co_await Get<BaseZupoResponseModel<ZupoUserModel>>(Api("/users/me"), ParameterCollection(),
                                                                 WebPlatform::Zupo);
}

// Builds a partial update: each field passes a test before it is added, so a caller can change one
// without repeating the others. Two fields have other names on the wire: bgColor goes as
// profileBackground and isPrivate as private.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>>
WebDataProvider::PutUser(QString userId, QString username, QString description, QString location, QString email,
                         QString phoneNumber, QString avatarUrl, std::optional<bool> isPrivate, QString bgColor)
{
    ParameterCollection p;
    p.AddIfNotNull(QStringLiteral("username"), username);
    p.AddIfNotNull(QStringLiteral("description"), description);
    p.AddIfNotNull(QStringLiteral("location"), location);
    p.AddIfNotNull(QStringLiteral("profileBackground"), bgColor);
    p.AddIfNotNull(QStringLiteral("email"), email);
    p.AddIfNotNull(QStringLiteral("phoneNumber"), phoneNumber);
    // The avatar goes through a different test from the text fields above; keep that in mind when
    // adding a field.
    p.AddIfHasValue(QStringLiteral("avatarUrl"), avatarUrl);
    AddFlag(p, QStringLiteral("private"), isPrivate);
    co_return co_await Put<BaseZupoResponseModel<>>(UserPath(userId), nullptr, QString(), WebPlatform::Zupo, p);
}

// Each flag is independent. Passing only hiddenEmail = false sends the single parameter
// hiddenEmail=0 and does not mention the other two.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>>
WebDataProvider::PutUserPreferences(QString userId, std::optional<bool> hiddenKwazo,
                                    std::optional<bool> hiddenPhoneNumber, std::optional<bool> hiddenEmail)
{
    ParameterCollection p;
    AddFlag(p, QStringLiteral("hiddenKwazo"), hiddenKwazo);
    AddFlag(p, QStringLiteral("hiddenPhoneNumber"), hiddenPhoneNumber);
    AddFlag(p, QStringLiteral("hiddenEmail"), hiddenEmail);
    co_return co_await Put<BaseZupoResponseModel<>>(UserPath(userId, QStringLiteral("/preferences")), nullptr,
                                                    QString(), WebPlatform::Zupo, p);
}

// Sends the same POST to the same path as PostExplicit, so a change to one belongs in the other
// too.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::SetExplicitContent(QString userID)
{
    co_return co_await Post<BaseZupoResponseModel<>>(UserPath(userID, QStringLiteral("/explicit")),
                                                     ParameterCollection(), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::PostExplicit(QString userId)
{
    co_return co_await Post<BaseZupoResponseModel<>>(UserPath(userId, QStringLiteral("/explicit")),
                                                     ParameterCollection(), WebPlatform::Zupo);
}

// Same path as the two methods that set the mark; only the verb DELETE tells removing from
// setting.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::ClearExplicitContent(QString userID)
{
    co_return co_await Delete<BaseZupoResponseModel<>>(UserPath(userID, QStringLiteral("/explicit")),
                                                       ParameterCollection(), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoMessageActivityCounts>>>
WebDataProvider::GetActivityCounts(QString userId)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoMessageActivityCounts>>(
        UserPath(userId, QStringLiteral("/activityCounts")), ParameterCollection(), WebPlatform::Zupo);
}

// The result is a plain string, without the BaseZupoResponseModel envelope the other calls here
// use.
QCoro::Task<ApiResult<QString>> WebDataProvider::SkrivoList(const SkrivoLog *log)
{
    // The log is read only here, before the request is awaited, so the pointer is not needed once
    // the call has gone out.
    const QString json = Serialization::Serialize(log);
    co_return co_await Post<QString>(Api("/jot"), std::nullopt, WebPlatform::Zupo, json);
}

} // namespace zupo
