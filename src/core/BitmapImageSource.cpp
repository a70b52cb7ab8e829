/*
 * Tracks the loading of one picture as a small state machine driven by the view. Refresh opens a
 * load and publishes the address; the view then reports opened or failed, which settles the
 * placeholders and, on success, starts the fade. The _subscribed flag marks a load whose outcome
 * is still awaited, so reports outside one are ignored.
 */
#include "core/BitmapImageSource.h"

#include "core/Animations.h"

namespace zupo {

BitmapImageSource::BitmapImageSource(const QUrl &url, const QUrl &backupUrl, QObject *parent)
    : NotifyObject(parent), UrlSource(url), BackUpUrlSource(backupUrl)
{
    SetSource(url);
}

void BitmapImageSource::SetSource(const QUrl &url)
{
    _source = url;
    emit SourceChanged();
}

void BitmapImageSource::SetLoadingVisibility(bool visible)
{
    if (visible == _loadingVisibility) return;
    // Taken before the change, so the combined signal goes out only if its value really moves:
    // loading ending while failed is set leaves it true.
    const bool either = LoadingOrFailedVisibility();
    _loadingVisibility = visible;
    emit LoadingVisibilityChanged();
    emit PropertyChanged(QStringLiteral("LoadingVisibility"));
    emit IsLoadingChanged();
    emit PropertyChanged(QStringLiteral("IsLoading"));
    if (either != LoadingOrFailedVisibility()) {
        emit LoadingOrFailedVisibilityChanged();
        emit PropertyChanged(QStringLiteral("LoadingOrFailedVisibility"));
    }
}

void BitmapImageSource::SetFailedVisibility(bool visible)
{
    if (visible == _failedVisibility) return;
    const bool either = LoadingOrFailedVisibility();
    _failedVisibility = visible;
    emit FailedVisibilityChanged();
    emit PropertyChanged(QStringLiteral("FailedVisibility"));
    if (either != LoadingOrFailedVisibility()) {
        emit LoadingOrFailedVisibilityChanged();
        emit PropertyChanged(QStringLiteral("LoadingOrFailedVisibility"));
    }
}

void BitmapImageSource::Refresh()
{
    _subscribed = true;
    SetFailedVisibility(false);
    SetLoadingVisibility(true);
    // Through empty, so the same address loads again.
    SetSource(QUrl());
    SetSource(UrlSource);
}

void BitmapImageSource::Refresh(QObject *target)
{
    _fadeTarget = target;
    if (target) target->setProperty("opacity", 0.0);
    Refresh();
}

void BitmapImageSource::CleanUp()
{
    // Unsubscribed before the address is emptied, so a report caused by the emptying is ignored.
    _fadeTarget = nullptr;
    _subscribed = false;
    SetSource(QUrl());
}

void BitmapImageSource::BitmapOnImageOpened()
{
    if (!_subscribed) return;
    _subscribed = false;
    SetLoadingVisibility(false);
    SetFailedVisibility(false);
    if (_fadeTarget && _fadeTarget->property("opacity").toDouble() < 1.0)
        Animations::FadeIn(_fadeTarget, FadeInMilliseconds);
    _fadeTarget = nullptr;
}

void BitmapImageSource::BitmapOnImageFailed()
{
    if (!_subscribed) return;
    // With address A and backup B, A failing makes B the UrlSource and reloads; if B fails too, it
    // equals _source and the failed placeholder shows, so there is no endless retry.
    if (BackUpUrlSource.isValid() && !BackUpUrlSource.isEmpty() && BackUpUrlSource != _source) {
        // The fade target stays: the backup picture fades in when it opens.
        UrlSource = BackUpUrlSource;
        Refresh();
        return;
    }
    _subscribed = false;
    SetLoadingVisibility(false);
    SetFailedVisibility(true);
    _fadeTarget = nullptr;
}

} // namespace zupo
