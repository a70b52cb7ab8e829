#pragma once
// The background host's web client: GET only, only to the Zupo web API.
// Every request says "X-Zupo-Polling: true"; the reply envelope is decoded
// but never acted on (no sign-out, no retry). Every outcome is a result;
// nothing throws to the caller.

#include "background/tasks/BackgroundRecords.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace zupo::background {

// The reply envelope {code, error, success, data}.
class BaseZupoResponseModelFields : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Code)
    ZUPO_PROPERTY(QString, Error)
    ZUPO_PROPERTY(bool, Success)
public:
    Q_INVOKABLE explicit BaseZupoResponseModelFields(QObject *parent = nullptr) : NotifyObject(parent) {}
};

template <typename D>
struct BaseZupoResponseModel
{
    QString Code;
    QString Error;
    bool Success = false;
    std::shared_ptr<D> Data;
};

template <typename T>
struct ApiResult
{
    std::shared_ptr<T> Model;
    std::optional<int> HttpStatus; // the response's status, once one came
    QString ResponseContent;
    QString Error;                 // what failed, when something did
    bool HasFailed = false;

    bool HasError() const
    {
        return HasFailed || !Model || (HttpStatus && (*HttpStatus < 200 || *HttpStatus > 299));
    }
};

// name=value pairs in insertion order.
class ParameterCollection : public QList<QPair<QString, QString>>
{
public:
    void Add(const QString &name, int value) { append({name, QString::number(value)}); }
    void Add(const QString &name, const QString &value) { append({name, value}); }
};

class WebDataProvider
{
public:
    WebDataProvider();
    // Closes first: its callers' requests end, none is left waiting.
    ~WebDataProvider();

    // Ends every request still running (its caller resumes at once, with a
    // failure) and refuses every later one: the client of work cut short.
    void Close();

    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetTimeline(int page, int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetTimelineUser(QString userId, int page, int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUserModel>>> GetUser(QString userId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<InteractionMetaModel>>> GetNotifications(QString userId, int page, int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ActivityCountsModel>>> GetActivityCounts(QString userId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetLoggedOutTimeLine(QString geographicCode, int page,
                                                                                         int count);

    // The bytes at a Zupo address, fetched with the session header (private
    // thumbnails for tiles); empty on any failure.
    QCoro::Task<QByteArray> GetBytes(QString url);

    // The Accept-Language value, computed once per process.
    static QString AcceptLangValue();

    // The largest reply bodies taken, as the app's client has them: a reply
    // of records, and a tile's thumbnail; past them the call fails.
    static constexpr qint64 MaxRecordBytes = 16LL * 1024 * 1024;
    static constexpr qint64 MaxThumbnailBytes = 2LL * 1024 * 1024;
    static constexpr qint64 ReadAheadBytes = 256LL * 1024;

private:
    struct Raw
    {
        std::optional<int> Status;
        QByteArray Body;
        QString Error;
    };
    QCoro::Task<Raw> Send(QString url, qint64 maxBytes);
    template <typename D>
    QCoro::Task<ApiResult<BaseZupoResponseModel<D>>> Get(QString path, ParameterCollection parameters);
    QString Address(const QString &path) const;

    std::unique_ptr<QNetworkAccessManager> _nam;
    QList<QPointer<QNetworkReply>> _running;
    bool _closed = false;
};

} // namespace zupo::background
