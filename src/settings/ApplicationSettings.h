#pragma once
// The application's settings store: every setting's key, storage kind, type
// and default, over ApplicationSettingsBase. One instance per process
// (Current()); the background host uses the same keys and storage.

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <atomic>
#include <functional>
#include <type_traits>

#include "settings/ApplicationSettingsBase.h"
#include "settings/ServiceSettings.h"

namespace zupo {

class ZupoUserModel;
class ZupoAuthToken;
class FbUserModel;
class ZupoRecentSearch;
class UploadJob;
class EditingZupoModel;
class DraftViewModel;
class ZupoCacheList;
class ZupoCacheModel;
struct MediaCacheState;

class ApplicationSettings : public ApplicationSettingsBase
{
    Q_OBJECT
public:
    static ApplicationSettings &Current();

    explicit ApplicationSettings(platform::storage::LocalSettings *settings = nullptr,
                                 platform::security::ICredentialVault *vault = nullptr, QObject *parent = nullptr);

    // Region code to location id of the signed-out timeline, in insertion order.
    const QList<QPair<QString, QString>> &Locations() const { return _locations; }

    // ---- plain values
    QString ApplicationName() const;
    void SetApplicationName(const QString &value);
    QString DeviceId(); // made on first read and kept
    QString MigrationVersion() const;
    void SetMigrationVersion(const QString &value);
    QString MCC() const;
    void SetMCC(const QString &value);
    QString MNC() const;
    void SetMNC(const QString &value);
    qint64 ZupoCacheSize() const;
    void SetZupoCacheSize(qint64 value);
    bool IsMuted() const;
    void SetIsMuted(bool value);
    bool IsNewUser() const;
    void SetIsNewUser(bool value);
    bool IsLastZupoTimelineInGrid() const;
    void SetIsLastZupoTimelineInGrid(bool value);
    qint64 LastNotificationsCheck() const; // UTC ticks; -1 = never checked
    void SetLastNotificationsCheck(qint64 value);
    QString LastNotificationToastId() const;
    void SetLastNotificationToastId(const QString &value);
    bool AutoPlayZupos() const;
    void SetAutoPlayZupos(bool value);
    bool IsAddressBookEnabled() const;
    void SetIsAddressBookEnabled(bool value);

    // ---- secure objects (vault)
    std::shared_ptr<ZupoUserModel> User();
    bool SetUser(std::shared_ptr<ZupoUserModel> value);
    std::shared_ptr<ZupoAuthToken> ZupoSession();
    bool SetZupoSession(std::shared_ptr<ZupoAuthToken> value);
    std::shared_ptr<FbUserModel> FbSession();
    bool SetFbSession(std::shared_ptr<FbUserModel> value);
    // Removes the signed-in user, the session and the Facebook session (in
    // that order). When the vault cannot be changed (a locked or unreachable
    // keyring) they are gone from memory only: the removal is marked as
    // pending ("PendingSignOut") and tried again before the session is first
    // read at the next start. False in that case.
    bool ForgetSignedInUser();

    // ---- settings files ("settingsExt")
    QCoro::Task<RecordList<ZupoRecentSearch>> GetRecentSearches();
    QCoro::Task<void> SetRecentSearches(RecordList<ZupoRecentSearch> list);
    // The upload queue and the editor's drafts are the upload feature's records:
    // settings names their files, and the caller, which includes the record's
    // header, completes the type, so this layer includes no feature folder.
    template <typename Job = UploadJob>
    QCoro::Task<RecordList<Job>> GetUploadJobs()
    {
        co_return co_await GetFileList<Job>(QStringLiteral("UploadJobs"));
    }
    template <typename Job = UploadJob>
    QCoro::Task<void> SetUploadJobs(std::type_identity_t<RecordList<Job>> list)
    {
        co_await SetFileList(QStringLiteral("UploadJobs"), std::move(list));
    }
    template <typename Draft = DraftViewModel> // empty when none is stored
    QCoro::Task<RecordList<Draft>> GetEditingDrafts()
    {
        co_return co_await GetFileList<Draft>(QStringLiteral("EditingDrafts"));
    }
    template <typename Draft = DraftViewModel>
    QCoro::Task<void> SetEditingDrafts(std::type_identity_t<RecordList<Draft>> list)
    {
        co_await SetFileList(QStringLiteral("EditingDrafts"), std::move(list));
    }
    template <typename Editing = EditingZupoModel>
    QCoro::Task<std::shared_ptr<Editing>> GetEditingActiveZupo()
    {
        co_return co_await GetFileObject<Editing>(QStringLiteral("EditingActiveZupo"));
    }
    template <typename Editing = EditingZupoModel> // null removes the file
    QCoro::Task<void> SetEditingActiveZupo(std::type_identity_t<std::shared_ptr<Editing>> model)
    {
        co_await SetFileObject(QStringLiteral("EditingActiveZupo"), std::move(model));
    }

    // ---- computed
    QString ClientVersion();
    static QString FormatClientVersion(const QVersionNumber &version); // "{0}.{1}.{2}.{3}"
    QString GeographicCode() const;
    QString UserId();
    bool IsNotLoggedIn();
    bool IsKwazoEnabled();
    void SetIsKwazoEnabled(bool value);
    bool IsFacebookEnabled();
    void SetIsFacebookEnabled(bool value);

    // The device's two-letter region code; replaceable for tests.
    std::function<QString()> RegionCode;

    // ---- addresses and keys of the services. Each reads the environment
    // variable ZUPO_<NAME> first, then the stored setting of the same key,
    // then its default; keys and secrets default to empty.
    QString ApiUrl() const;              // ZUPO_API_URL: the web API host
    QString MediaUrl() const;            // ZUPO_MEDIA_URL: the media-upload host
    QString KwazoApiUrl() const;         // ZUPO_KWAZO_API_URL
    QString KwazoConsumerKey() const;    // ZUPO_KWAZO_CONSUMER_KEY
    QString KwazoConsumerSecret() const; // ZUPO_KWAZO_CONSUMER_SECRET
    QString KwazoCallbackUrl() const;    // ZUPO_KWAZO_CALLBACK_URL
    QString FacebookGraphUrl() const;    // ZUPO_FACEBOOK_GRAPH_URL
    QString FacebookAppId() const;       // ZUPO_FACEBOOK_APP_ID
    QString LiveApiUrl() const;          // ZUPO_LIVE_API_URL: the Microsoft account host
    QString HelpUrl() const;             // ZUPO_HELP_URL: the end-of-service help page
    QString WebUrl() const;              // ZUPO_WEB_URL: the product site (rules, privacy, terms)
    QString CrashAppId() const;          // ZUPO_CRASH_APP_ID
    QString PasswordResetUrl() const;    // ZUPO_PASSWORD_RESET_URL: the forgotten-password page
    QString FacebookWebUrl() const;      // ZUPO_FACEBOOK_WEB_URL: Facebook's sign-in host

    using ServiceSetting = zupo::ServiceSetting;
    static const QList<ServiceSetting> &ServiceSettings();

    // ---- media cache list and contact cache (ApplicationSettingsMediaCache.cpp)
    // The cached videos live in "zupoCache" of the local cache folder, named by
    // post id; at most 100 are kept, the oldest evicted first.
    static constexpr int MaxCachedZupos = 100;
    // The list, loaded once (the same object every time).
    QCoro::Task<ZupoCacheList *> GetCacheList();
    static QCoro::Task<void> SaveCacheList(QList<std::shared_ptr<ZupoCacheModel>> list);
    // Writes the video of a post while its stream arrives and lists it; the
    // file's address, or an empty one when the id is not a plain decimal id or
    // the stream failed (nothing is written or listed then). Throws
    // StorageError when the file cannot be written.
    QCoro::Task<QUrl> SetZupoCacheFile(QString zupoId, QIODevice *zupoStream);
    // The cached file of a listed post, or none.
    QCoro::Task<std::optional<QUrl>> GetZupoCacheFilepath(QString zupoId);
    // Completes when no trimming of the list is running or waiting.
    QCoro::Task<void> WhenCacheTrimmed();
    // A trim of the list is running or waiting (the app's end runs the event
    // loop's work until none is).
    bool IsTrimmingCache() const;
    // The last users matched from the address book ("contactCache/contacts").
    static QCoro::Task<void> SaveContactCacheList(RecordList<ZupoUserModel> items);
    // Throws platform::storage::StorageError when nothing was saved; none for an empty file.
    static QCoro::Task<std::optional<RecordList<ZupoUserModel>>> GetContactCacheList();
    // At sign-out: the matched contacts belong to the user who leaves.
    static void ClearContactCache();

private:
    QCoro::Task<void> ZupoCacheModel_CollectionChanged(ZupoCacheList *sender, int change,
                                                      QList<std::shared_ptr<ZupoCacheModel>> newItems);
    std::shared_ptr<MediaCacheState> _mediaCache;

    template <typename T>
    T Read(const QString &key, const T &defaultValue) const;
    QString Service(const char *key) const;

    // A sign-out the vault refused last time is finished before the first read.
    void FinishPendingSignOut();
    std::atomic<bool> _pendingSignOutChecked{false};

    QList<QPair<QString, QString>> _locations;
    QString _clientVersion;
    QMutex _lock; // DeviceId and ClientVersion are made once
};

} // namespace zupo
