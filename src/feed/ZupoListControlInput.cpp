// Input of the post list: play and pause by tap, like by double tap with the
// heart, looping by press and hold, keys, the hover rule of the looping
// indicator and the previews that play in the grid under the mouse.
#include "feed/ZupoListControl.h"

#include "app/Async.h"
#include "feed/TappedToLikeControl.h"
#include "feed/ZupoMediaSource.h"
#include "platform/media/MediaPlayer.h"

namespace zupo {

using platform::media::MediaElementState;

namespace {
constexpr int KeyEnter = Qt::Key_Return;
bool PopupOpen()
{
    const FeedServices &s = FeedServices::Current();
    return s.IsPopupOpen && s.IsPopupOpen();
}
} // namespace

void ZupoListControl::SetLoopingButtonState(ZupoViewModel *post, bool shown)
{
    // The view's looping indicator follows the post's LoopZupo.
    if (post) post->SetLoopZupo(shown);
}

void ZupoListControl::TogglePlayPause()
{
    if (!_activeZupo) return;
    if (_player->CurrentState() == MediaElementState::Paused) {
        _activeZupo->SetIsPlaying(true);
        _player->Play();
        SetAutoPlay(true);
    } else {
        _activeZupo->SetIsPlaying(false);
        _player->Pause();
        SetAutoPlay(false);
    }
}

void ZupoListControl::DoubleTapped(double x, double y)
{
    FeedServices &services = FeedServices::Current();
    if (!services.HasSession() || !_activeZupo) return;
    QPointer<ZupoViewModel> post = _activeZupo;
    // The like itself (never an unlike) belongs to the post actions.
    if (services.LikeZupo) RunDetached(services.LikeZupo(post, true), "like by double tap");
    if (_player->CurrentState() == MediaElementState::Playing) {
        _player->Pause();
        SetAutoPlay(false);
    } else if (_player->CurrentState() == MediaElementState::Paused) {
        _player->Play();
        SetAutoPlay(true);
    }
    TappedToLikeControl heart;
    _lastTapToLikeAngle = heart.Init(x, y, _lastTapToLikeAngle);
    _lastHeart = {{QStringLiteral("x"), heart.TopLeft().x()},
                  {QStringLiteral("y"), heart.TopLeft().y()},
                  {QStringLiteral("rotation"), heart.ZRotation()}};
    emit heartRequested(heart.TopLeft().x(), heart.TopLeft().y(), heart.ZRotation());
}

void ZupoListControl::PressAndHold(bool isMouse)
{
    if (isMouse || Source == ZupoListTypes::SingleZupo || !_activeZupo) return;
    const bool looping = !_activeZupo->LoopZupo();
    _activeZupo->SetLoopZupo(looping);
    if (looping) {
        _player->Play();
        _activeZupo->SetIsPlaying(true);
        SetAutoPlay(true);
    }
}

bool ZupoListControl::KeyReleased(int key)
{
    if (!_activeZupo) return true; // every release is taken while nothing plays
    switch (key) {
    case Qt::Key_Down:
        if (PopupOpen()) return false;
        Next();
        return true;
    case Qt::Key_Up:
        if (PopupOpen()) return false;
        Previous();
        return true;
    case Qt::Key_Space:
        if (_player->CurrentState() == MediaElementState::Paused) {
            _player->Play();
            _activeZupo->SetIsPlaying(true);
            SetAutoPlay(true);
        } else {
            _player->Pause();
            _activeZupo->SetIsPlaying(false);
            SetAutoPlay(false);
        }
        return true;
    case Qt::Key_Escape:
        if (IsCommentsActivated()) {
            if (_player->CurrentState() == MediaElementState::Playing) _activeZupo->SetLoopZupo(false);
            SetIsCommentsActivated(false);
            return true;
        }
        return false;
    case KeyEnter:
    default: return false;
    }
}

void ZupoListControl::PostPointerEntered(QObject *post)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm || Source == ZupoListTypes::SingleZupo) return;
    if (vm->IsPlaying() && !PopupOpen()) SetLoopingButtonState(vm, true);
}

void ZupoListControl::PostPointerExited(QObject *post)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm || Source == ZupoListTypes::SingleZupo) return;
    if (vm->IsPlaying() && !IsCommentsActivated() && !PopupOpen()) SetLoopingButtonState(vm, false);
}

void ZupoListControl::HoverPlay(QObject *post)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (_gridActiveZupo && _gridActiveZupo != vm) {
        _gridActiveZupo->SetIsPlaying(false);
        _gridActiveZupo->SetLoopZupo(false);
        _gridPlayer->Stop();
        _gridPlayer->SetSource(QUrl());
    }
    if (!vm || vm->IsPlaying()) return;
    _gridActiveZupo = vm;
    vm->SetIsPlaying(true);
    QPointer<ZupoViewModel> guard(vm);
    QPointer<ZupoListControl> self(this);
    RunDetached([](ZupoListControl *control, QPointer<ZupoListControl> self, QPointer<ZupoViewModel> guard) -> QCoro::Task<> {
        co_await guard->ThumbnailMediaSource()->Refresh(control->_gridPlayer);
        if (!self || !guard) co_return;
        // The mouse left before the preview loaded.
        if (!guard->IsPlaying()) guard->ThumbnailMediaSource()->CleanUp(control->_gridPlayer);
        else control->_gridPlayer->Play();
    }(this, self, guard), "grid preview");
}

void ZupoListControl::HoverPause(QObject *post)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm) return;
    vm->SetIsPlaying(false);
    vm->ThumbnailMediaSource()->CleanUp(_gridPlayer);
    _gridActiveZupo = nullptr;
    _gridPlayer->Stop();
}

void ZupoListControl::StopGridZupo()
{
    if (_gridActiveZupo) {
        _gridActiveZupo->SetIsPlaying(false);
        _gridActiveZupo = nullptr;
    }
    _gridPlayer->Stop();
    _gridPlayer->SetSource(QUrl());
}

} // namespace zupo
