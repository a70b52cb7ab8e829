// Input of the post list: play and pause by tap, like by double tap with the
// heart, looping by press and hold, keys, the hover rule of the looping
// indicator and the previews that play in the grid under the mouse.
#include "feed/ZupoListControl.h"
#include "upload/ZupoTextEditBox.h"

#include <QQuickItem>

#include "core/async/Async.h"
#include "feed/TappedToLikeControl.h"
#include "feed/ZupoMediaSource.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/AcceleratorKeys.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWindow>

namespace zupo {

using platform::media::MediaElementState;

namespace {
constexpr int KeyEnter = Qt::Key_Return;
bool PopupOpen() { return FeedServices::IsPopupOpen(); }
} // namespace

namespace {
const QString kFadeIn = QStringLiteral("FadeIn");
const QString kFadeOut = QStringLiteral("FadeOut");
const QString kPointerOver = QStringLiteral("PointerOver");
const QString kNormal = QStringLiteral("Normal");
} // namespace

// ---- the hover rule

void ZupoListControl::SetPointerRegion(QObject *post, const QString &region, bool inside)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm) return;
    if (_pointerPost != vm) {
        if (!inside) return; // leaving a part of a post the mouse is no longer on
        _pointerPost = vm;
        _pointerRegions.clear();
    }
    if (inside) _pointerRegions.insert(region);
    else _pointerRegions.remove(region);
    if (_pointerRegions.isEmpty()) _pointerPost = nullptr;
}

bool ZupoListControl::IsPointerIn(const ZupoViewModel *post, const QString &region) const
{
    return post && _pointerPost == post && _pointerRegions.contains(region);
}

void ZupoListControl::SetLoopingButtonState(ZupoViewModel *post, const QString &state, bool useTransitions)
{
    if (!post) return;
    post->SetHoverTransitions(useTransitions);
    post->SetLoopingButtonState(state);
}

void ZupoListControl::SetHoverStates(ZupoViewModel *post, bool forceLooping, bool useTransitions)
{
    if (!post) return;
    // Without a mouse every pointer test is false.
    const bool square = LayoutState() == QStringLiteral("Square");
    bool showLooping = (IsPointerIn(post, QStringLiteral("ZupoWrapper")) && IsPointerInMainList()) || forceLooping;
    if (square) {
        // The caption over the post hides the indicator.
        if (IsPointerIn(post, QStringLiteral("OverlayCaptionContainer"))) showLooping = false;
        const bool overNext = IsPointerIn(post, QStringLiteral("NextZupoButtonOverlay"));
        post->SetHoverTransitions(overNext && useTransitions);
        post->SetNextOverlayButtonState(overNext ? kPointerOver : kNormal);
    }
    if (showLooping && AutoPlay() && Source != ZupoListTypes::SingleZupo && !PopupOpen()) {
        SetLoopingButtonState(post, kFadeIn, useTransitions);
        post->SetLoopZupo(true);
    } else {
        SetLoopingButtonState(post, kFadeOut, false);
    }
    if (post->IsPreviousButtonEnabled()) {
        const bool over = IsPointerIn(post, QStringLiteral("PreviousZupoButton"));
        post->SetHoverTransitions(over && useTransitions);
        post->SetPreviousButtonState(over ? kPointerOver : kNormal);
        UpdatePreviousZupoButtonSize(post);
    }
    if (post->IsNextButtonEnabled()) {
        const bool over = IsPointerIn(post, QStringLiteral("NextZupoButton")) && !square;
        post->SetHoverTransitions(over && useTransitions);
        post->SetNextButtonState(over ? kPointerOver : kNormal);
        UpdateNextZupoButtonSize(post);
    }
}

void ZupoListControl::HideAllHoverStates(ZupoViewModel *post)
{
    if (!post) return;
    post->SetHoverTransitions(false);
    post->SetNextOverlayButtonState(kNormal);
    post->SetLoopingButtonState(kFadeOut);
    post->SetPreviousButtonState(kNormal);
    post->SetNextButtonState(kNormal);
}

void ZupoListControl::SyncLoopButtonsAndHideInlineNextButton()
{
    if (_activeZupo && _activeZupo->LoopZupo()) SetLoopingButtonState(_activeZupo, kFadeIn, false);
}

// ---- taps

void ZupoListControl::TogglePlayPause()
{
    if (!_activeZupo) return;
    if (PlayerState() == MediaElementState::Paused) {
        _activeZupo->SetIsPlaying(true);
        Player()->Play();
        SetAutoPlay(true);
        SetHoverStates(_activeZupo, false, false);
    } else {
        _activeZupo->SetIsPlaying(false);
        Player()->Pause();
        SetAutoPlay(false);
        SetLoopingButtonState(_activeZupo, kFadeOut, true);
    }
}

void ZupoListControl::PlayTapped()
{
    if (!_activeZupo) return;
    Player()->Play();
    _activeZupo->SetIsPlaying(true);
    SetAutoPlay(true);
    SetHoverStates(_activeZupo, false, false);
}

void ZupoListControl::PlayerTapped(QObject *post)
{
    if (!_activeZupo || post != _activeZupo) return;
    _singleTap.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void ZupoListControl::DoubleTapped(double x, double y)
{
    // The first tap of the pair never played or paused the post, so the
    // double tap leaves playback and AutoPlay as they were.
    _singleTap.stop();
    FeedServices &services = FeedServices::Current();
    if (!services.HasSession() || !_activeZupo) return;
    QPointer<ZupoViewModel> post = _activeZupo;
    // Always the liked state, never an unlike.
    RunDetached(LikeZupo(post, true), "like by double tap");
    ShowHeart(x, y);
}

void ZupoListControl::ShowHeart(double x, double y)
{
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
    if (looping) {
        Player()->Play();
        _activeZupo->SetIsPlaying(true);
        SetAutoPlay(true);
    }
    _activeZupo->SetLoopZupo(looping);
    SetLoopingButtonState(_activeZupo, looping ? kFadeIn : kFadeOut, true);
}

namespace {
// The keys the list acts on.
bool IsListKey(int key)
{
    return key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Space || key == Qt::Key_Escape
        || key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

bool ZupoListControl::KeyReleased(int key, bool textInputFocused, bool commentBoxFocused)
{
    // While nothing plays the list's keys are taken and do nothing; other
    // keys (Backspace for back, for one) go on to the window.
    if (!_activeZupo) return IsListKey(key);
    const bool suggestionsOpen = _narrowCommentBox->IsAutoCompleteListOpen() || _wideCommentBox->IsAutoCompleteListOpen();
    ZupoTextEditBox *paneBox = PaneCommentBox();
    // The comment boxes' rows: Up and Down walk the suggestions, Enter picks
    // one or posts the comment, Escape closes the suggestions first.
    if (commentBoxFocused && suggestionsOpen && (key == Qt::Key_Down || key == Qt::Key_Up)) {
        paneBox->MoveHighlight(key == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (commentBoxFocused && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (!paneBox->PickHighlighted()) RunDetached(PostComment(), "comment");
        return true;
    }
    if (key == Qt::Key_Escape && suggestionsOpen) {
        _narrowCommentBox->AttemptCloseList();
        _wideCommentBox->AttemptCloseList();
        FocusPaneCommentBox();
        return true;
    }
    switch (key) {
    case Qt::Key_Down:
        if (textInputFocused || PopupOpen() || IsMenuFlyoutOpen) return false;
        Next();
        return true;
    case Qt::Key_Up:
        if (textInputFocused || PopupOpen() || IsMenuFlyoutOpen) return false;
        Previous();
        return true;
    case Qt::Key_Space:
        // A modal over the feed (the sign-in modal) keeps Space for its own buttons.
        if (textInputFocused || PopupOpen()) return false;
        if (PlayerState() == MediaElementState::Paused) {
            Player()->Play();
            _activeZupo->SetIsPlaying(true);
            SetAutoPlay(true);
            SetHoverStates(_activeZupo, false, false);
        } else {
            Player()->Pause();
            _activeZupo->SetIsPlaying(false);
            SetAutoPlay(false);
            SetLoopingButtonState(_activeZupo, kFadeOut, true);
        }
        return true;
    case Qt::Key_Escape:
        if (IsCommentsActivated()) {
            if (PlayerState() == MediaElementState::Playing) {
                SetLoopingButtonState(_activeZupo, kFadeOut, true);
                _activeZupo->SetLoopZupo(false);
            }
            ++_commentsPaneMoves;
            SetIsCommentsActivated(false);
            return true;
        }
        return false;
    case KeyEnter:
    default: return false;
    }
}

void ZupoListControl::Dispatcher_AcceleratorKeyActivated(platform::ui::AcceleratorKeyEventArgs *e)
{
    // Only a real release counts; presses and repeats pass untouched, and a
    // dialog over the window keeps its keys.
    if (!e || !e->IsKeyUp || e->IsRepeat || FeedServices::IsDialogOpen()) return;
    QObject *focus = _window ? _window->focusObject() : nullptr;
    const bool commentBoxFocused = focus && (focus == _narrowCommentBox->RichEditBox() || focus == _wideCommentBox->RichEditBox());
    e->Handled = KeyReleased(e->VirtualKey, e->FocusIsTextInput, commentBoxFocused);
}

void ZupoListControl::SetWindow(QObject *window)
{
    auto *w = qobject_cast<QWindow *>(window);
    if (_window == w) return;
    UnsubscribeWindowKeys();
    _window = w;
    if (IsActive) SubscribeWindowKeys();
}

void ZupoListControl::SubscribeWindowKeys()
{
    UnsubscribeWindowKeys(); // never twice
    if (auto *keys = platform::ui::AcceleratorKeys::For(_window))
        _windowKeys = connect(keys, &platform::ui::AcceleratorKeys::AcceleratorKeyActivated, this,
                              &ZupoListControl::Dispatcher_AcceleratorKeyActivated);
}

void ZupoListControl::UnsubscribeWindowKeys()
{
    if (_windowKeys) disconnect(_windowKeys);
    _windowKeys = {};
}

// ---- pointer handlers of an item

void ZupoListControl::GridPointerEntered(QObject *post, bool isMouse)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm || !isMouse || Source == ZupoListTypes::SingleZupo) return;
    // Entering over the caption drawn on the post is the caption's business.
    if (OverlayCaptionVisibility() && IsPointerIn(vm, QStringLiteral("OverlayCaption"))) return;
    if (vm->IsPlaying() && !PopupOpen()) {
        vm->SetLoopZupo(true);
        SetLoopingButtonState(vm, kFadeIn, true);
    }
}

void ZupoListControl::GridPointerExited(QObject *post, bool isMouse)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm || !isMouse || Source == ZupoListTypes::SingleZupo) return;
    if (vm->IsPlaying() && !IsPointerIn(vm, QStringLiteral("AutoPlayButton")) && !IsCommentsActivated()
        && !PopupOpen()) {
        vm->SetLoopZupo(false);
        SetLoopingButtonState(vm, kFadeOut, true);
    }
}

void ZupoListControl::OverlayCaptionPointerEntered(QObject *post, bool isMouse)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm || !isMouse || !vm->IsPlaying()) return;
    if (!IsCommentsActivated()) vm->SetLoopZupo(false);
    SetLoopingButtonState(vm, kFadeOut, true); // the caption hides the indicator
}

void ZupoListControl::OverlayCaptionPointerExited(QObject *post, bool isMouse)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm || !isMouse || !vm->IsPlaying()) return;
    if (!IsCommentsActivated()) vm->SetLoopZupo(true);
    // Back onto the video: the indicator shows again.
    if (IsPointerIn(vm, QStringLiteral("ZupoWrapper"))) SetLoopingButtonState(vm, kFadeIn, true);
}

// ---- grid previews

void ZupoListControl::HoverPlay(QObject *post)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (_gridActiveZupo && _gridActiveZupo != vm) {
        _gridActiveZupo->SetIsPlaying(false);
        _gridActiveZupo->SetLoopZupo(false);
        GridPlayer()->Stop();
        GridPlayer()->SetSource(QUrl());
    }
    if (!vm || vm->IsPlaying()) return;
    _gridActiveZupo = vm;
    vm->SetIsPlaying(true);
    QPointer<ZupoViewModel> guard(vm);
    QPointer<ZupoListControl> self(this);
    RunDetached([](ZupoListControl *control, QPointer<ZupoListControl> self, QPointer<ZupoViewModel> guard) -> QCoro::Task<> {
        co_await guard->ThumbnailMediaSource()->Refresh(control->GridPlayer());
        if (!self || !guard) co_return;
        // The mouse left before the preview loaded.
        if (!guard->IsPlaying()) guard->ThumbnailMediaSource()->CleanUp(control->GridPlayer());
        else control->GridPlayer()->Play();
    }(this, self, guard), "grid preview");
}

void ZupoListControl::HoverPause(QObject *post)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    // Only the tile whose preview plays stops it. The tile of a post the list
    // has taken over (tapped, and now playing in the list) hears the mouse
    // leave as the grid goes; that post is not the tile's to pause.
    if (!vm || vm != _gridActiveZupo) return;
    vm->SetIsPlaying(false);
    vm->ThumbnailMediaSource()->CleanUp(GridPlayer());
    _gridActiveZupo = nullptr;
    GridPlayer()->Stop();
}

void ZupoListControl::GlyphTVTapped(int firstVisible, int lastVisible, int columns, double rowHeight)
{
    StopGridZupo();
    SetIsListMode(true);
    SetAutoPlay(true);
    SetActiveZupo(nullptr);
    RunDetached(FindGridZupoToPlay(firstVisible, lastVisible, columns, rowHeight), "grid to list");
}

QCoro::Task<> ZupoListControl::FindGridZupoToPlay(int firstVisible, int lastVisible, int columns, double rowHeight)
{
    if (columns <= 0 || rowHeight <= 0 || _zupoList->Count() == 0) co_return;
    const double offset = _gridScrollOffset.value_or(0);
    const int last = std::min(lastVisible, _zupoList->Count() - 1);
    for (int i = std::max(0, firstVisible); i <= last; ++i) {
        const double top = (i / columns) * rowHeight;
        if (offset <= top + rowHeight / 2) { // the first tile at least half in view
            QPointer<ZupoListControl> self(this);
            co_await HideGridAndPlayZupo(i);
            if (!self) co_return;
            if (NavigationHelper) PushNavigation(ZupoListNavigationTypes::Grid, i);
            co_return;
        }
    }
}

void ZupoListControl::StopGridZupo()
{
    if (_gridActiveZupo) {
        _gridActiveZupo->SetIsPlaying(false);
        _gridActiveZupo = nullptr;
    }
    GridPlayer()->Stop();
    GridPlayer()->SetSource(QUrl());
}

} // namespace zupo
