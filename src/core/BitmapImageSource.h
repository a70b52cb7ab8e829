#pragma once
// The bindable remote picture: loads one address, falls back once to a
// backup address, exposes loading and failed placeholders, and fades its
// target item in when the picture arrives. The view binds an Image to Source
// and reports the image's opened and failed events back.

#include "core/NotifyObject.h"

#include <QPointer>
#include <QUrl>

namespace zupo {

class BitmapImageSource : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl Source READ Source NOTIFY SourceChanged)
    Q_PROPERTY(bool LoadingVisibility READ LoadingVisibility NOTIFY LoadingVisibilityChanged)
    Q_PROPERTY(bool FailedVisibility READ FailedVisibility NOTIFY FailedVisibilityChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool LoadingOrFailedVisibility READ LoadingOrFailedVisibility NOTIFY LoadingOrFailedVisibilityChanged)
public:
    static constexpr int FadeInMilliseconds = 200;

    explicit BitmapImageSource(const QUrl &url = QUrl(), const QUrl &backupUrl = QUrl(), QObject *parent = nullptr);

    QUrl UrlSource;
    QUrl BackUpUrlSource;
    // The address the picture is loading from (empty while released).
    QUrl Source() const { return _source; }

    bool LoadingVisibility() const { return _loadingVisibility; }
    void SetLoadingVisibility(bool visible);
    bool FailedVisibility() const { return _failedVisibility; }
    void SetFailedVisibility(bool visible);
    bool IsLoading() const { return _loadingVisibility; }
    bool LoadingOrFailedVisibility() const { return _loadingVisibility || _failedVisibility; }

    Q_INVOKABLE void Refresh();
    // Shows the picture in this item with a fade-in (an image, or an avatar's ellipse).
    Q_INVOKABLE void Refresh(QObject *target);
    Q_INVOKABLE void CleanUp();

    // The image's events, reported by the view.
    Q_INVOKABLE void BitmapOnImageOpened();
    Q_INVOKABLE void BitmapOnImageFailed();

signals:
    void SourceChanged();
    void LoadingVisibilityChanged();
    void FailedVisibilityChanged();
    void IsLoadingChanged();
    void LoadingOrFailedVisibilityChanged();

private:
    void SetSource(const QUrl &url);
    QUrl _source;
    QPointer<QObject> _fadeTarget;
    bool _subscribed = true;
    bool _loadingVisibility = true;
    bool _failedVisibility = false;
};

} // namespace zupo
