// Post actions of the list: like and re-post (shown at once, put back when the
// server refuses), the author's follow, deleting an own post, share and copy
// link, the pages behind counts, titles and names, the modals over a playing
// post, and the sign-in gate: a signed-out tap opens the sign-in modal with
// the action remembered, and the LoggedIn that follows replays it.
#include "feed/ZupoListControl.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <QWindow>

#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/PageTypes.h"
#include "core/async/Async.h"
#include "core/async/DispatcherEx.h"
#include "core/Extensions.h"
#include "core/json/JsonWriter.h"
#include "core/json/Serialization.h"
#include "feed/ZupoActionHelper.h"
#include "feed/ZupoMediaSource.h"
#include "models/ZupoTimelinePageParams.h"
#include "models/BaseZupoResponseModel.h"
#include "web/ClientEvents.h"
#include "models/RezupoModel.h"
#include "models/Entity.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "models/ProfileNavigationViewModel.h"
#include "people/UserListNavModel.h"
#include "platform/media/MediaPlayer.h"
#include "platform/system/ShareSheet.h"
#include "web/DataConsistencyProvider.h"
#include "web/WebDataProvider.h"

namespace zupo {

Q_LOGGING_CATEGORY(lcFeedActions, "zupo.feed.actions")

using platform::media::MediaElementState;

namespace {

// Turns a flag from the model into a button state. The third state, Hover, is set by
// ZupoToggleButton_PointerEntered alone in this file.
ZupoToggleButtonState OnOff(bool on) { return on ? ZupoToggleButtonStates::On : ZupoToggleButtonStates::Off; }

// The same five types that PageTitle_OnTapped sends to the search page without a parameter. Here
// they decide the UseBackStack flag handed to the sign-in modal.
bool IsChannelLike(ZupoListType t)
{
    return t == ZupoListTypes::Channel || t == ZupoListTypes::PopularNow || t == ZupoListTypes::TrendingPeople
           || t == ZupoListTypes::ChannelFeatured || t == ZupoListTypes::ChannelRecent;
}

// Takes a QObject so that one helper serves the different page parameter models. A JsonError is
// logged and becomes a null string, so the caller still navigates, with an empty parameter.
QString TypedJson(const QObject *parameter)
{
    try {
        return Serialization::SerializeType(parameter);
    } catch (const JsonError &e) {
        qCWarning(lcFeedActions) << "parameter not written:" << e.what();
        return QString();
    }
}

// The stored user's count, changed in memory only (decrements stop at 0).
void ChangeStoredCount(const char *count, int delta)
{
    const FeedServices &services = FeedServices::Current();
    // StoredUser is an optional hook and may also return nothing. Either way the count is left
    // alone, since there is no user to show it for.
    const auto user = services.StoredUser ? services.StoredUser() : nullptr;
    if (!user) return;
    // The count is reached by its Qt property name, so the string must match the property exactly.
    // An unknown name reads as 0 here, and setProperty would then create a dynamic property that
    // no getter reads.
    const qint64 now = user->property(count).toLongLong();
    // With a count of 0 and a delta of -1 nothing is written. With 3 and -1 the next line stores
    // 2.
    if (delta < 0 && now <= 0) return;
    user->setProperty(count, QVariant::fromValue<qint64>(now + delta));
}

} // namespace

// ---- targets and records

ZupoViewModel *ZupoListControl::TargetOf(const std::optional<QString> &postId) const
{
    // Without an id the tap is meant for the active post, which can be null, so callers check the
    // result.
    if (!postId) return _activeZupo;
    for (ZupoViewModel *vm : _zupoList->Items())
        if (vm->PostId() == *postId) return vm;
    // An id that is not in the list gives null, not the active post. A replayed action therefore
    // does nothing when its post has left the list, instead of hitting another one.
    return nullptr;
}

// Builds a full record of the post's state for DataConsistencyProvider. A caller passes just the
// value it changed, and the others are read from the post. The counts come from the model, so they
// must be updated before this call.
void ZupoListControl::WriteConsistency(ZupoViewModel *post, std::optional<ZupoToggleButtonState> like,
                                       std::optional<ZupoToggleButtonState> rezupo, std::optional<bool> following) const
{
    const ZupoModel *model = post->Model();
    ReplaceZupoDataConsistency record;
    record.LikeButtonState = like ? *like : post->LikeButtonState();
    record.RezupoButtonState = rezupo ? *rezupo : post->RezupoButtonState();
    record.LikeCount = ZupoActionHelper::Count(model, PostStat::Likes);
    record.RezupoCount = ZupoActionHelper::Count(model, PostStat::Reposts);
    // Without an explicit value and without a model the author counts as not followed.
    record.Following = following ? *following : model && model->Following();
    // Replaces the whole earlier record of this post. That is why the unchanged fields are filled
    // in above too, as they would otherwise be lost.
    DataConsistencyProvider::Current().ReplaceZupo[post->PostId()] = record;
}

void ZupoListControl::NavigateTo(const char *pageType, const QString &parameter) const
{
    const FeedServices &services = FeedServices::Current();
    // A missing Navigate hook and a navigation that returns false are treated alike: the page is
    // logged as not shown, and the caller is not told.
    if (!services.Navigate || !services.Navigate(QString::fromLatin1(pageType), parameter))
        qCInfo(lcFeedActions) << "page not shown:" << pageType;
}

// ---- like

QCoro::Task<bool> ZupoListControl::LikeZupo(ZupoViewModel *target, std::optional<bool> desiredState)
{
    // Without a post there is nothing to like, nor anything to log about.
    if (!target) co_return false;
    FeedServices &services = FeedServices::Current();
    // One like event per call, also when the post keeps its state.
    services.Log([&] { return new LikeEvent(PostEventSource::From(*target), View()); });
    ZupoModel *model = target->Model();
    // The state before the tap, kept for the whole call. It picks the request to send, and it is
    // what the post returns to when the server refuses.
    const bool old = model && model->Liked();
    if (desiredState && *desiredState == old) co_return false; // a double tap never unlikes
    const bool liked = !old;
    // The post can leave the list and the control can be destroyed while the request runs. Both
    // are watched by QPointer and the id is copied, so nothing after the co_await relies on the
    // raw target or this without a check.
    QPointer<ZupoViewModel> post(target);
    QPointer<ZupoListControl> self(this);
    const QString postId = target->PostId();

    // Button, model and count change together before the request starts. A post with 10 likes
    // shows 11 at once and returns to 10 if the request fails. NotifyCountChange comes last so
    // that it announces the new count.
    target->SetLikeButtonState(OnOff(liked));
    if (model) model->SetLiked(liked);
    ZupoActionHelper::AddToCount(model, PostStat::Likes, liked ? 1 : -1);
    target->NotifyCountChange();

    // Stays false when there is no Api, so the shown change is then taken back just as after a
    // refusal.
    bool accepted = false;
    if (WebDataProvider *api = services.Api ? services.Api() : nullptr) {
        ApiResult<BaseZupoResponseModel<>> result;
        if (old) result = co_await api->UnLike(postId);
        else result = co_await api->Like(postId);
        // A 404 means the post has that state already (or is gone): the change stands.
        accepted = !result.HasError() || (result.HttpResponse && result.HttpResponse->StatusCode == 404);
    }
    // With the post gone there is nothing left to restore or to record, so the shared flags and
    // the stored count stay untouched as well.
    if (!post) co_return false;
    // Read again because the post may have been given another model during the request.
    model = post->Model();
    if (!accepted) {
        // Undoes each part of the change made above. The count is corrected by the opposite step
        // rather than set to a saved number, so changes made to it in the meantime are kept.
        if (model) model->SetLiked(old);
        post->SetLikeButtonState(OnOff(old));
        ZupoActionHelper::AddToCount(model, PostStat::Likes, liked ? -1 : 1);
        post->NotifyCountChange();
        co_return false;
    }
    // The shared flag and the user's own total change only once the server has accepted. They need
    // no rollback for that reason.
    DataConsistencyProvider::Current().ReplaceLikes = true;
    ChangeStoredCount("LikeCount", liked ? 1 : -1);
    // These two are members of the control, so they are left out when it was destroyed during the
    // request. The title comes after ChangeStoredCount because it prints the stored counts.
    if (self) {
        WriteConsistency(post, OnOff(liked), std::nullopt, std::nullopt);
        RefreshMeProfileTitle();
    }
    // True means that the post is now liked. An accepted unlike returns false, as a refusal does,
    // so Likes_OnTapped shows the heart just for a new like.
    co_return liked;
}

QCoro::Task<bool> ZupoListControl::HandleLikeTapped(std::optional<QString> postId)
{
    ZupoViewModel *target = TargetOf(postId);
    if (!target) co_return false;
    // No desired state is passed, so this toggles: a second tap on a liked post removes the like.
    co_return co_await LikeZupo(target);
}

void ZupoListControl::OpenUserList(const std::optional<QString> &postId, const QString &titleKey, int source)
{
    ZupoViewModel *target = TargetOf(postId);
    // A given id is used even when its post is not in the list, because the user list page needs
    // nothing but the id. Without one the active post supplies it.
    const QString id = postId ? *postId : (target ? target->PostId() : QString());
    if (id.isEmpty()) return;
    UserListNavModel nav;
    nav.SetPageTitle(Text(titleKey));
    nav.SetSource(ZupoUserListType(source));
    nav.SetZupoId(id);
    NavigateTo(PageTypes::ZupoUserListPage, TypedJson(&nav));
}

void ZupoListControl::HandleLikeCountTapped(std::optional<QString> postId)
{
    OpenUserList(postId, QStringLiteral("LikesTitle"), ZupoUserListTypes::Likes);
}

// ---- re-post

QCoro::Task<> ZupoListControl::Rezupo(ZupoViewModel *target)
{
    if (!target) co_return;
    FeedServices &services = FeedServices::Current();
    WebDataProvider *api = services.Api ? services.Api() : nullptr;
    QPointer<ZupoViewModel> post(target);
    QPointer<ZupoListControl> self(this);
    ZupoModel *model = target->Model();
    const QString postId = target->PostId();

    // The present state picks the direction. The first half creates the re-post, the code after
    // this block removes it.
    if (!target->IsRezupodByMe()) {
        services.Log([&] { return new RezupoEvent(PostEventSource::From(*target), View()); });
        target->SetRezupoButtonState(ZupoToggleButtonStates::On);
        ZupoActionHelper::AddToCount(model, PostStat::Reposts, 1);
        target->NotifyCountChange();
        // Stays empty without an Api, on an error and on an answer without data. All three are
        // handled as a refusal, since a re-post without its own id could not be undone later.
        std::optional<QString> repostId;
        if (api) {
            const auto result = co_await api->Rezupo(postId);
            if (!result.HasError() && result.Model && result.Model->Data) repostId = result.Model->Data->RepostId();
        }
        if (!post) co_return;
        model = post->Model();
        if (!repostId) {
            // The text "0" stands for no re-post of one's own; the undo branch below writes the
            // same value.
            if (model) model->SetMyRepostId(QStringLiteral("0"));
            ZupoActionHelper::AddToCount(model, PostStat::Reposts, -1);
            post->NotifyCountChange();
            post->SetRezupoButtonState(ZupoToggleButtonStates::Off);
            co_return;
        }
        // Kept on the model because UnZupo asks for this id in addition to the post's own.
        if (model) model->SetMyRepostId(*repostId);
        DataConsistencyProvider::Current().ReplacePosts = true;
        ChangeStoredCount("PostCount", 1);
        if (self) RefreshMeProfileTitle();
        WriteConsistency(post, std::nullopt, ZupoToggleButtonStates::On, std::nullopt);
        co_return;
    }

    // Undo: the server needs the re-post's own id, kept while the post shows "0".
    const QString repostId = model ? model->MyRepostId() : QString();
    // The id was read before this point on purpose, as the next line overwrites it on the model.
    // The local copy serves both the request and the rollback.
    target->SetRezupoButtonState(ZupoToggleButtonStates::Off);
    if (model) model->SetMyRepostId(QStringLiteral("0"));
    ZupoActionHelper::AddToCount(model, PostStat::Reposts, -1);
    target->NotifyCountChange();
    bool ok = false;
    // Without an Api ok stays false, and the button, the id and the count are put back below.
    if (api) ok = !(co_await api->UnZupo(postId, repostId)).HasError();
    if (!post) co_return;
    model = post->Model();
    if (!ok) {
        // Restores the real id as well as the look. With "0" left in place, the next undo would
        // send the wrong id to the server.
        if (model) model->SetMyRepostId(repostId);
        ZupoActionHelper::AddToCount(model, PostStat::Reposts, 1);
        post->NotifyCountChange();
        post->SetRezupoButtonState(ZupoToggleButtonStates::On);
        co_return;
    }
    DataConsistencyProvider::Current().ReplacePosts = true;
    ChangeStoredCount("PostCount", -1);
    if (self) RefreshMeProfileTitle();
    WriteConsistency(post, std::nullopt, ZupoToggleButtonStates::Off, std::nullopt);
}

QCoro::Task<> ZupoListControl::HandleRezupoTapped(std::optional<QString> postId)
{
    if (ZupoViewModel *target = TargetOf(postId)) co_await Rezupo(target);
}

void ZupoListControl::HandleRezupoCountTapped(std::optional<QString> postId)
{
    OpenUserList(postId, QStringLiteral("RezuposTitle"), ZupoUserListTypes::Rezupos);
}

void ZupoListControl::HandleSimilarZuposTapped(std::optional<QString> postId)
{
    ZupoViewModel *target = TargetOf(postId);
    if (!target || !target->Model()) return;
    ZupoTimelinePageParams p;
    p.SetTitle(Text(QStringLiteral("PeopleAlsoWatchedTitle")));
    p.SetType(ZupoListTypes::SimilarZupos);
    p.SetPostId(target->PostId());
    p.SetIsGridMode(false);
    NavigateTo(PageTypes::ZupoTimelinePage, TypedJson(&p));
}

// ---- follow the author

QCoro::Task<> ZupoListControl::HandleFollowButtonTapped(std::optional<QString> postId)
{
    ZupoViewModel *target = TargetOf(postId);
    if (!target) co_return;
    FeedServices &services = FeedServices::Current();
    WebDataProvider *api = services.Api ? services.Api() : nullptr;
    // Unlike a like, a follow is not shown before the server answers, so leaving here needs no
    // rollback.
    if (!api) co_return;
    QPointer<ZupoListControl> self(this);
    const QString authorId = target->UserId();
    const QString targetId = target->PostId();
    // The author is read from the server first, since the post in the list may hold an old follow
    // state and the request needs to know whether the account is private.
    const auto user = co_await api->GetUser(authorId);
    if (user.HasError() || !user.Model || !user.Model->Data) co_return;
    // Taken before the request, when it still tells the old state. Following an author who is
    // already followed then leaves FollowingCount as it is.
    const bool countUp = !user.Model->Data->Following();
    // A private account gets a follow request; nothing is shown as followed then.
    const bool isPrivate = user.Model->Data->Private();
    const auto follow = co_await api->FollowUser(authorId, isPrivate);
    // The list belongs to the control, so it must not be touched once self is null.
    if (follow.HasError() || !self) co_return;
    if (isPrivate) co_return;
    DataConsistencyProvider::Current().ReplaceZupoFollowing = true;
    // The list can hold several posts by the same author. All of them get the new state and a
    // record of their own, not just the tapped one.
    for (ZupoViewModel *vm : _zupoList->Items()) {
        if (vm->UserId() != authorId) continue;
        if (vm->Model()) vm->Model()->SetFollowing(true);
        vm->SetIsFollowing(true);
        WriteConsistency(vm, std::nullopt, std::nullopt, true);
    }
    Q_UNUSED(targetId)
    if (countUp) ChangeStoredCount("FollowingCount", 1);
}

// ---- delete

QCoro::Task<> ZupoListControl::DeleteZupo(ZupoViewModel *target)
{
    if (!target) co_return;
    QPointer<ZupoViewModel> post(target);
    QPointer<ZupoListControl> self(this);
    platform::ui::DialogHost *dialogs = ViewContext::Current() ? ViewContext::Current()->Dialogs() : nullptr;
    // Without a dialog host the question cannot be asked, and the post is then not deleted.
    if (!dialogs) co_return;
    platform::ui::DialogRequest request;
    request.Title = Text(QStringLiteral("DeletePostPrompt"));
    request.Content = Text(QStringLiteral("delete_confirm"));
    request.Commands = {{Text(QStringLiteral("Yes")), 0}, {Text(QStringLiteral("Cancel")), 1}};
    // The numbers refer to positions in Commands: 0 is Yes and the default, 1 is Cancel.
    request.DefaultCommandIndex = 0;
    request.CancelCommandIndex = 1;
    const int chosen = co_await dialogs->ShowAsync(request);
    // Any answer but 0 keeps the post. The dialog can stay open for long, so the control and the
    // post are checked again before they are used.
    if (chosen != 0 || !self || !post) co_return;
    FeedServices &services = FeedServices::Current();
    WebDataProvider *api = services.Api ? services.Api() : nullptr;
    if (!api) co_return;
    const QString postId = post->PostId();
    auto deleting = api->DeletePost(postId);
    const auto result = co_await deleting;
    // The list is changed only after the server has confirmed. On an error the post stays where it
    // was.
    if (result.HasError() || !self || !post) co_return;
    DataConsistencyProvider::Current().ReplacePosts = true;
    ChangeStoredCount("PostCount", -1);
    RefreshMeProfileTitle();
    if (_isListMode) {
        // Moves on while the deleted post is still in the list, so that the next one can be found
        // from its place. This waits too, hence the new check afterwards.
        co_await NextZupo();
        if (!self || !post) co_return;
    }
    if (_activeZupo == post) {
        // The next post could not take over (the only post): nothing plays any more.
        post->MediaSource()->CleanUp(Player());
        SetActiveZupo(nullptr);
    }
    if (_lastPlayedZupo == post) _lastPlayedZupo = nullptr;
    // The position is looked up now and not before the dialog, because the list may have changed
    // during the waits.
    _zupoList->RemoveAt(_zupoList->IndexOf(post.data()));
    // The remembered index was valid for the list before the removal. It is set again below if a
    // post is still active.
    _lastZupoIndex.reset();
    if (_zupoList->Count() == 0) {
        SetHasError(true);
        SetHasNoZuposErrorGridVisible(true);
    } else {
        // The ends of the list may have moved. When the first of three posts is deleted, the
        // former second becomes item 0 and loses its previous button. With a single post left,
        // both lines apply to that post.
        _zupoList->ItemAt(0)->SetIsPreviousButtonEnabled(false);
        _zupoList->ItemAt(_zupoList->Count() - 1)->SetIsNextButtonEnabled(false);
        if (_activeZupo) _lastZupoIndex = _zupoList->IndexOf(_activeZupo.data());
    }
}

// ---- modals, share, links

void ZupoListControl::KeepLoopingWhileModalOpen()
{
    // A post that is paused or still loading is left alone. A playing one is set to loop, so that
    // it repeats behind the modal.
    if (!_activeZupo || PlayerState() != MediaElementState::Playing) return;
    SetLoopingButtonState(_activeZupo, QStringLiteral("FadeIn"), true);
    _activeZupo->SetLoopZupo(true);
}

void ZupoListControl::EndModalLooping()
{
    if (!_activeZupo || PlayerState() != MediaElementState::Playing) return;
    SetLoopingButtonState(_activeZupo, QStringLiteral("FadeOut"), true);
    _activeZupo->SetLoopZupo(false);
}

void ZupoListControl::ShowBlockDialog(int reportType)
{
    if (_activeZupo) OpenBlockModal(_activeZupo, reportType, true);
}

// With endsLooping the looping is started here and ended when the modal closes or fails to open.
// Without it the loop state of the post is left untouched.
void ZupoListControl::OpenBlockModal(ZupoViewModel *target, int reportType, bool endsLooping)
{
    PopupPageManager *popups = PopupPageManager::Current();
    if (!target || !popups) return;
    if (endsLooping) KeepLoopingWhileModalOpen();
    const auto *user = qobject_cast<const ZupoUserModel *>(_user.data());
    // The user of the page is reported only if the report type asks for it and _user really is a
    // ZupoUserModel. In the other cases the name and id of the post's author are sent.
    const bool forUser = reportType == ReportUser && user;
    QString repostUserId, repostUserName;
    // If the signed-in user made the re-post, the re-poster fields stay empty, so the modal is not
    // given one's own account there.
    if (!target->IsRezupodByMe()) {
        if (const ZupoUserModel *by = target->RepostedBy()) {
            repostUserId = by->UserId();
            repostUserName = by->Username();
        }
    }
    // The modal's parameter record belongs to the block feature; it reads it by these names.
    JsonWriter w;
    w.BeginObject()
        .Member(u"$type", QStringLiteral("Zupo.Models.BlockAndReportParam, Zupo.Windows"))
        .Member(u"UserName", forUser ? user->Username() : target->UserName())
        .Member(u"UserId", forUser ? user->UserId() : target->UserId())
        .Member(u"ReportType", reportType)
        .Member(u"ZupoId", target->PostId())
        .Member(u"RezupoUserId", repostUserId.isEmpty() ? QString() : repostUserId)
        .Member(u"RezupoUserName", repostUserName.isEmpty() ? QString() : repostUserName)
        .EndObject();
    QPointer<ZupoListControl> self(this);
    // On a failed navigation the looping is taken back at once. The closing handler is not
    // registered yet at that point, so nothing else would end it.
    if (!popups->Frame()->Navigate(QStringLiteral("Zupo.Views.FullScreenBlockAndReportModal"), w.Text())) {
        if (endsLooping) EndModalLooping();
        return;
    }
    // Registered before Show so that no closing is missed. The handler holds a QPointer because
    // the control may be destroyed while the modal is open.
    if (endsLooping)
        popups->add_OnClosing([self](PopupPageManager *) {
            if (self) self->EndModalLooping();
        });
    popups->Show();
}

QCoro::Task<> ZupoListControl::ShareZupo(ZupoViewModel *target)
{
    if (!target) co_return;
    const ZupoModel *model = target->Model();
    const QString name = target->UserName();
    const QString title = Extensions::FormatInvariant(Text(QStringLiteral("share_post_subject")), {name});
    const QString text =
        Extensions::FormatInvariant(Text(QStringLiteral("share_post_text")), {name, model ? model->PermalinkUrl() : QString()});
    platform::ui::DialogHost *dialogs = ViewContext::Current() ? ViewContext::Current()->Dialogs() : nullptr;
    co_await platform::system::Share().ShowShareSheet(dialogs, title, text);
}

QCoro::Task<> ZupoListControl::ShareProfile()
{
    const auto *user = qobject_cast<const ZupoUserModel *>(_user.data());
    // Lists that do not belong to a user have no profile to share. The cast gives null for a null
    // _user and for an object of another type.
    if (!user) co_return;
    const QString name = user->Username();
    const QString title = Extensions::FormatInvariant(Text(QStringLiteral("share_profile_subject")), {name});
    const QString text =
        Extensions::FormatInvariant(Text(QStringLiteral("share_profile_txt")), {name, user->UserId()});
    platform::ui::DialogHost *dialogs = ViewContext::Current() ? ViewContext::Current()->Dialogs() : nullptr;
    co_await platform::system::Share().ShowShareSheet(dialogs, title, text);
}

void ZupoListControl::CopyLinkToClipboard(ZupoViewModel *target)
{
    if (!target) return;
    platform::system::Share().SetClipboardText(target->Model() ? target->Model()->PermalinkUrl() : QString());
}

void ZupoListControl::NavigateToEditCaption(ZupoViewModel *target)
{
    if (!target) return;
    NavigateTo("Zupo.Views.EditCaptionPage", ZupoActionHelper::EditCaptionParameter(target));
}

void ZupoListControl::GoToProfile(const QString &userId, int navigationState, const QString &currentZupoId)
{
    // Must come before the comparison with the session user: when signed out, an empty id could
    // equal an empty session id and open the Me page.
    if (userId.isEmpty()) return;
    const FeedServices &services = FeedServices::Current();
    if (userId == services.SessionUserId()) {
        NavigateTo(PageTypes::MePage, QString());
        return;
    }
    ProfileNavigationViewModel nav;
    nav.SetNavigationState(navigationState);
    nav.SetUserId(userId);
    if (!currentZupoId.isEmpty()) nav.SetCurrentZupoID(currentZupoId);
    NavigateTo(PageTypes::ProfilePage, TypedJson(&nav));
}

void ZupoListControl::User_Clicked(QObject *post)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    QString id = vm ? vm->UserId() : QString();
    // A click whose sender is not a post, or a post without an author id, falls back to the author
    // of the active post. If that is missing too, GoToProfile ignores the empty id.
    if (id.isEmpty() && _activeZupo) id = _activeZupo->UserId();
    GoToProfile(id);
}

void ZupoListControl::RezupodBy_OnTapped()
{
    if (!_activeZupo) return;
    const ZupoUserModel *by = _activeZupo->RepostedBy();
    if (!by) return;
    GoToProfile(by->UserId());
}

void ZupoListControl::PageTitle_OnTapped()
{
    switch (Source) {
    case ZupoListTypes::Tag: {
        JsonWriter w;
        // Written by hand rather than through TypedJson, with the $type member naming the
        // parameter type along with the values.
        w.BeginObject()
            .Member(u"$type", QStringLiteral("Zupo.Views.SearchPage+Params, Zupo.Windows"))
            .Member(u"SearchText", SearchTag)
            .Member(u"IsDeepLinked", false)
            .EndObject();
        NavigateTo(PageTypes::SearchPage, w.Text());
        break;
    }
    case ZupoListTypes::Channel:
    case ZupoListTypes::PopularNow:
    case ZupoListTypes::TrendingPeople:
    case ZupoListTypes::ChannelFeatured:
    case ZupoListTypes::ChannelRecent: NavigateTo(PageTypes::SearchPage, QString()); break;
    case ZupoListTypes::PostTimeline:
    case ZupoListTypes::LikeTimeline: {
        // Both pages open on the tab of the list: one's own likes open Me on its likes.
        ProfileNavigationViewModel nav;
        nav.SetCurrentZupoID(_activeZupo ? _activeZupo->PostId() : QString());
        nav.SetNavigationState(Source == ZupoListTypes::PostTimeline ? 0 : 1);
        nav.SetUserId(UserId);
        // The second half matters when signed out: an empty UserId would otherwise match an empty
        // session id and count as one's own page.
        const bool mine = UserId == FeedServices::Current().SessionUserId() && !UserId.isEmpty();
        NavigateTo(mine ? PageTypes::MePage : PageTypes::ProfilePage, TypedJson(&nav));
        break;
    }
    default: break;
    }
}

// ---- taps of the post's buttons and the sign-in gate

void ZupoListControl::ShowLoginDialog(LoginSuccessAction action)
{
    // Without an active post, or without a ShowSignIn hook, the tap has no effect. Looping starts
    // after both checks, so it is not switched on when no modal will appear.
    ZupoViewModel *target = _activeZupo;
    if (!target) return;
    FeedServices &services = FeedServices::Current();
    if (!services.ShowSignIn) return;
    KeepLoopingWhileModalOpen();
    auto param = std::make_shared<LoggedInSuccessActionParam>();
    param->SetUseBackStack(IsChannelLike(Source));
    param->SetLoginSuccessAction(action);
    // The action is stored by post id, not by pointer, because another post may be active, or this
    // one gone, by the time sign-in completes.
    param->SetZupoId(target->PostId());
    param->SetUserId(target->UserId());
    param->SetSource(Source);
    services.ShowSignIn(param);
}

void ZupoListControl::Likes_OnTapped(QObject *button)
{
    if (!FeedServices::Current().HasSession()) {
        ShowLoginDialog(LoginSuccessActions::Like);
        return;
    }
    QPointer<QObject> sender(button);
    QPointer<ZupoListControl> self(this);
    // The lambda captures nothing and takes its values as parameters on purpose. Parameters are
    // copied into the coroutine and live as long as it does, while captures belong to the lambda
    // object, which is gone once this method returns.
    auto tap = [](QPointer<ZupoListControl> self, QPointer<QObject> sender) -> QCoro::Task<> {
        auto task = self->HandleLikeTapped();
        const bool liked = co_await task;
        if (!self) co_return;
        if (liked) {
            // The same value serves as both coordinates. With a wrapper size of 480 the heart
            // appears at 400, 400.
            const double at = self->ZupoWrapperSize() - 80;
            self->ShowHeart(at, at);
        }
        // The tap may have turned the button Off with the pointer still on it. No new enter event
        // comes in that case, so the hover look is applied by hand.
        if (sender) self->ZupoToggleButton_PointerEntered(sender);
    };
    RunDetached(tap(self, sender), "like");
}

void ZupoListControl::LikesCount_OnTapped()
{
    if (!FeedServices::Current().HasSession()) ShowLoginDialog(LoginSuccessActions::LikeCount);
    else HandleLikeCountTapped();
}

void ZupoListControl::Rezupos_OnTapped(QObject *button)
{
    if (!FeedServices::Current().HasSession()) {
        ShowLoginDialog(LoginSuccessActions::Rezupo);
        return;
    }
    QPointer<QObject> sender(button);
    QPointer<ZupoListControl> self(this);
    auto tap = [](QPointer<ZupoListControl> self, QPointer<QObject> sender) -> QCoro::Task<> {
        auto task = self->HandleRezupoTapped();
        co_await task;
        // As after a like: an undone re-post leaves the button Off under the pointer, and this
        // restores its hover look.
        if (self && sender) self->ZupoToggleButton_PointerEntered(sender);
    };
    RunDetached(tap(self, sender), "re-post");
}

void ZupoListControl::RezuposCount_OnTapped()
{
    if (!FeedServices::Current().HasSession()) ShowLoginDialog(LoginSuccessActions::RezupoCount);
    else HandleRezupoCountTapped();
}

void ZupoListControl::Caption_FollowButton_Tapped()
{
    if (!FeedServices::Current().HasSession()) ShowLoginDialog(LoginSuccessActions::Follow);
    else RunDetached(HandleFollowButtonTapped(), "follow");
}

void ZupoListControl::SimilarZupos_OnTapped()
{
    if (!FeedServices::Current().HasSession()) ShowLoginDialog(LoginSuccessActions::SimilarZupos);
    else HandleSimilarZuposTapped();
}

// Off with the pointer over it shows the hover look (only where the button has one).
void ZupoListControl::ZupoToggleButton_PointerEntered(QObject *button)
{
    if (!button || !button->property("hoverVisual").value<QObject *>()) return;
    if (button->property("state").toInt() == ZupoToggleButtonStates::Off)
        button->setProperty("state", int(ZupoToggleButtonStates::Hover));
}

void ZupoListControl::ZupoToggleButton_PointerExited(QObject *button)
{
    // Only Hover goes back to Off. A button that is On keeps its state when the pointer leaves.
    if (button && button->property("state").toInt() == ZupoToggleButtonStates::Hover)
        button->setProperty("state", int(ZupoToggleButtonStates::Off));
}

// ---- the replay after sign-in

QCoro::Task<bool> ZupoListControl::FinishLoginAction(std::shared_ptr<LoggedInSuccessActionParam> param)
{
    // The result tells ReplayLoggedIn whether the list should be reloaded. It is true for like,
    // re-post, follow, other actions and a missing parameter, and false where a page is opened, so
    // that the list stays as it is behind that page.
    if (!param) co_return true;
    QPointer<ZupoListControl> self(this);
    const QString id = param->ZupoId();
    // The post is read again: a sign-in page may have done the action already.
    switch (param->LoginSuccessAction()) {
    case LoginSuccessActions::Like: {
        std::unique_ptr<ZupoViewModel> post = co_await ZupoActionHelper::GetZupo(id);
        // HandleLikeTapped toggles, so without this check a post the user had liked before signing
        // in would lose its like here.
        if (self && post && post->Model() && !post->Model()->Liked()) {
            // The freshly read post serves just for the check. The action itself runs on the post
            // with this id in the list, so that its button and count change too.
            auto like = HandleLikeTapped(id);
            co_await like;
        }
        co_return true;
    }
    case LoginSuccessActions::LikeCount: HandleLikeCountTapped(id); co_return false;
    case LoginSuccessActions::Rezupo: {
        std::unique_ptr<ZupoViewModel> post = co_await ZupoActionHelper::GetZupo(id);
        // The same guard as for a like: a tap on a post that is already re-posted would remove the
        // re-post.
        if (self && post && !post->IsRezupodByMe()) {
            auto rezupo = HandleRezupoTapped(id);
            co_await rezupo;
        }
        co_return true;
    }
    case LoginSuccessActions::RezupoCount: HandleRezupoCountTapped(id); co_return false;
    case LoginSuccessActions::Follow: {
        std::unique_ptr<ZupoViewModel> post = co_await ZupoActionHelper::GetZupo(id);
        if (self && post && post->Model() && !post->Model()->Following()) {
            auto follow = HandleFollowButtonTapped(id);
            co_await follow;
        }
        co_return true;
    }
    case LoginSuccessActions::SimilarZupos: HandleSimilarZuposTapped(std::nullopt); co_return false;
    default: co_return true;
    }
}

void ZupoListControl::Handle(const LoggedIn &message)
{
    // This drops the whole message, so a remembered action is not replayed either.
    if (message.IgnoreListRefresh) return;
    QPointer<ZupoListControl> self(this);
    // The message is a reference owned by the publisher and may be gone when the replay runs, so
    // the coroutine works on its own copy.
    LoggedIn copy = message;
    DispatcherEx::AsyncAction run = [self, copy]() -> QCoro::Task<> {
        if (!self) co_return;
        auto task = self->ReplayLoggedIn(copy);
        co_await task;
    };
    // Published on any thread; the replay runs on the GUI thread.
    RunDetached(DispatcherEx::Invoke(std::move(run)), "replay after sign-in");
}

QCoro::Task<> ZupoListControl::ReplayLoggedIn(LoggedIn message)
{
    QPointer<ZupoListControl> self(this);
    const std::shared_ptr<LoggedInSuccessActionParam> param = message.LoginSuccessAction;
    // The action comes before the reload because its handlers look for the post in the present
    // list, which is emptied further down.
    auto finish = FinishLoginAction(param);
    const bool reload = co_await finish;
    if (!self) co_return;
    DelayFor delay(this, 250);
    co_await delay;
    if (!self) co_return;
    // Restores the list type that was remembered at the tap. Without a parameter it becomes None,
    // which the reload below turns into the home timeline.
    SetSource(param ? param->Source() : ZupoListTypes::None);
    // The list keeps its own user: the author's id would load another list.
    const bool keepsLoading = Source != ZupoListTypes::Channel && Source != ZupoListTypes::ChannelRecent
                              && Source != ZupoListTypes::TimelinePath && Source != ZupoListTypes::SingleZupo;
    if (reload && keepsLoading) {
        // FinishLoginAction does nothing for Comments and returns true. The action is carried out
        // here instead, by opening the single post with its comments shown, and the list is not
        // reloaded.
        if (param && param->LoginSuccessAction() == LoginSuccessActions::Comments) {
            ZupoTimelinePageParams p;
            p.SetType(ZupoListTypes::SingleZupo);
            p.SetPostId(param->ZupoId());
            p.SetIsGridMode(false);
            p.SetShowComments(true);
            NavigateTo(PageTypes::ZupoTimelinePage, TypedJson(&p));
        } else {
            SetIsLoading(true);
            ResetLastPlayedZupo();
            // Both types stand for a list without a signed-in user, so after sign-in the home
            // timeline takes their place. This has to happen before Refresh loads the posts.
            if (Source == ZupoListTypes::None || Source == ZupoListTypes::LoggedOut) SetSource(ZupoListTypes::HomeTimeline);
            // The playing post lets go of the player before the posts go.
            DeactivateAllZupoListViewItems();
            if (_activeZupo) _activeZupo->MediaSource()->CleanUp(Player());
            SetActiveZupo(nullptr);
            // The snap points are reset before the posts are cleared, so they do not keep
            // containers of posts that are going away.
            _snapPoints->ResetContainers();
            _zupoList->ClearAndStop();
            auto reload = Refresh(QString(), QString());
            co_await reload;
            if (!self) co_return;
            // The signed-in list has no signed-out header: its sizes follow the window again.
            if (_window) SetWindowHeight(_window->height());
            if (IsCommentsActivated()) HandleCommentDisplaySize();
            // A width of 0 means that the grid has not been measured yet; the control then keeps
            // its present width.
            if (_rootGridWidth > 0) SetControlWidth(_rootGridWidth);
            UpdateZupoSize();
            SetIsLoading(false);
        }
    }
    // Also sent when nothing was reloaded, but not when the control was destroyed during one of
    // the waits.
    emit loggedInReplayed();
}

// ---- own titles

void ZupoListControl::RefreshMeProfileTitle()
{
    const FeedServices &services = FeedServices::Current();
    const QString me = services.SessionUserId();
    // The stored user's counts belong only in the title of one's own page. An empty session id is
    // ruled out first, so that it cannot match an empty UserId.
    if (me.isEmpty() || UserId != me) return;
    if (Source != ZupoListTypes::PostTimeline && Source != ZupoListTypes::LikeTimeline) return;
    // The numbers come from the stored user, not from the server. Callers therefore run
    // ChangeStoredCount first, or the title would show the old count.
    const auto user = services.StoredUser ? services.StoredUser() : nullptr;
    if (!user) return;
    SetPageTitle(user->Username());
    // The subtitle follows the list: the post count with its word for posts, the likes text for
    // likes.
    if (Source == ZupoListTypes::PostTimeline)
        SetPageSubTitle(QStringLiteral("%1 %2").arg(StringFormatExtensions::ToZupoCount(user->PostCount()), user->RichPostText()));
    else
        SetPageSubTitle(user->LikesCountText());
}

} // namespace zupo
