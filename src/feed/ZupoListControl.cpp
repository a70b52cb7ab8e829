/*
 * Runs a list of posts: it loads pages, shows failures and keeps the active post, the comments and
 * the snapping control in step. The collection asks GetPagedItems for each page, which turns
 * records into view models or sets up the error display with a matching _errorRetry. Refresh loads
 * the first page through the collection, lets go of the old posts, fills the list and starts
 * playback in list mode. A wait can outlast the control or the viewer's stay on the list, so the
 * loading coroutines check a QPointer and _leftCount before they go on.
 */
#include "feed/ZupoListControl.h"
#include "upload/UploadJobsViewModel.h"

#include <QLoggingCategory>

#include "core/async/Async.h"
#include "feed/QuickSnapListView.h"
#include "feed/TimelinePrefetch.h"
#include "platform/media/MediaPlayer.h"
#include "upload/ZupoTextEditBox.h"

namespace zupo {

// The one definition of this category; TimelinePrefetch.cpp declares it and logs through it.
Q_LOGGING_CATEGORY(lcFeed, "zupo.feed")

using platform::media::IMediaPlayer;

namespace {
// Lists continued by an anchor that comes with each page. GetPagedItems ends such a list when the
// anchor is blank, so a type missing here is never stopped that way.
bool IsAnchorList(ZupoListType t, bool hasSession)
{
    switch (t) {
    case ZupoListTypes::PostTimeline:
    case ZupoListTypes::TimelinePath:
    case ZupoListTypes::LikeTimeline: return true;
    case ZupoListTypes::HomeTimeline: return hasSession;
    default: return false;
    }
}

// List types that make a request at all (the home timeline only with a session).
bool MakesRequest(ZupoListType t, bool hasSession)
{
    switch (t) {
    case ZupoListTypes::None:
    case ZupoListTypes::Channel:
    case ZupoListTypes::ChannelRecent: return false;
    case ZupoListTypes::HomeTimeline: return hasSession;
    // A test on the enum's order: a type placed between PostTimeline and SingleZupo makes requests
    // unless a case above excludes it, and one placed outside does not.
    default: return t >= ZupoListTypes::PostTimeline && t <= ZupoListTypes::SingleZupo;
    }
}

bool IsPostRecord(const QObject *record)
{
    // The cast gives null for a null record or another class, so both tests are simply false for
    // these.
    const auto *post = qobject_cast<const ZupoModel *>(record);
    return post && post->RecordType() == RecordTypes::Post;
}

bool IsMosaicRecord(const QObject *record)
{
    const auto *post = qobject_cast<const ZupoModel *>(record);
    return post && post->RecordType() == RecordTypes::PostMosaic;
}
} // namespace

ZupoListControl::PlayerFactory &ZupoListControl::DefaultPlayerFactory()
{
    // One factory for all lists, returned by reference so that it can be replaced; the default
    // gives the player to the parent it is passed.
    static PlayerFactory factory = [](QObject *parent) -> IMediaPlayer * {
        return new platform::media::MediaPlayer(parent);
    };
    return factory;
}

ZupoListControl::ZupoListControl(QObject *parent)
    : NotifyControl(parent), _zupoList(new IncrementalLoadingCollection<ZupoViewModel>(this, PageSize, this)),
      _snapPoints(new ListViewSnapPointsControl(this)), _listPull(new PullToRefreshControl(this)),
      _gridPull(new PullToRefreshControl(this))
{
    _listPull->RefreshControl = this;
    _gridPull->RefreshControl = this;
    _ZupoListOpacity = 1.0;
    // Has to come before the two comment boxes, which are built with this colour.
    _SecondaryBrush = QStringLiteral("#00bf8f");
    _narrowCommentBox = new ZupoTextEditBox(QColor(_SecondaryBrush), true, CommentMaxLength, this);
    _wideCommentBox = new ZupoTextEditBox(QColor(_SecondaryBrush), true, CommentMaxLength, this);
    // The panes are built between frames: one opened before its box exists
    // gives the box the focus when it comes.
    for (ZupoTextEditBox *box : {_narrowCommentBox, _wideCommentBox})
        connect(box, &ZupoTextEditBox::RichEditBoxChanged, this, [this, box] {
            // Both boxes are wired, but only the one belonging to the pane in use may take the
            // focus.
            if (IsCommentsActivated() && box == PaneCommentBox()) FocusPaneCommentBox();
        });
    _pictureWait = new QTimer(this);
    _pictureWait->setSingleShot(true);
    connect(_pictureWait, &QTimer::timeout, this, &ZupoListControl::FirstPictureWaitOver);
    // Preparing and activating an item are coroutines, run detached so that the snapping control
    // does not wait for them.
    connect(_snapPoints, &ListViewSnapPointsControl::Initializing, this,
            [this](const ListViewSnapPointsEventArgs &e) { RunDetached(OnItemInitializing(e), "item prepared"); });
    connect(_snapPoints, &ListViewSnapPointsControl::Activated, this,
            [this](const ListViewSnapPointsEventArgs &e) { RunDetached(OnItemActivated(e), "item activated"); });
    connect(_snapPoints, &ListViewSnapPointsControl::Deactivating, this, &ZupoListControl::OnItemDeactivating);
    connect(_snapPoints, &ListViewSnapPointsControl::Deactivated, this, &ZupoListControl::OnItemDeactivated);
    connect(_snapPoints, &ListViewSnapPointsControl::Deinitializing, this, &ZupoListControl::OnItemDeinitializing);
    // From here on, signals are mostly chained to the signals of values derived from them. A
    // derived value that gains another input needs another connection here, or its bindings keep
    // showing the old value.
    connect(this, &ZupoListControl::IsLoadingChanged, this, &ZupoListControl::GridOpacityChanged);
    // The narrow bio follows the post's size, the active post and the comments pane.
    connect(this, &ZupoListControl::ZupoSizeChanged, this, &ZupoListControl::NarrowBioChanged);
    connect(this, &ZupoListControl::ActiveZupoChanged, this, &ZupoListControl::NarrowBioChanged);
    connect(this, &ZupoListControl::IsCommentsActivatedChanged, this, &ZupoListControl::NarrowBioChanged);
    // Titles follow the list type and the texts; the hints the mode, the post and the comments.
    connect(this, &ZupoListControl::SourceChanged, this, &ZupoListControl::TitlesChanged);
    // The card's variants follow the mode and the narrow layout; the background the active post.
    connect(this, &ZupoListControl::ShowTimelineInjectionChanged, this, &ZupoListControl::TimelineInjectionChanged);
    connect(this, &ZupoListControl::ShowTimelineInjectionChanged, this, [this] {
        qCDebug(lcFeed) << (ShowTimelineInjection() ? "promoted card shown" : "promoted card hidden");
    });
    connect(this, &ZupoListControl::IsListModeChanged, this, &ZupoListControl::TimelineInjectionChanged);
    connect(this, &ZupoListControl::IsNarrowStateChanged, this, &ZupoListControl::TimelineInjectionChanged);
    connect(this, &ZupoListControl::ActiveZupoChanged, this, [this] {
        // Clearing the active post emits the same signal, and then there is no picture to load.
        if (_activeZupo) RunDetached(LoadVirtualBitmap(), "blurred background");
    });
    connect(this, &ZupoListControl::PageTitleChanged, this, &ZupoListControl::TitlesChanged);
    connect(this, &ZupoListControl::PageSubTitleChanged, this, &ZupoListControl::TitlesChanged);
    connect(this, &ZupoListControl::NewUserHintsActiveChanged, this, &ZupoListControl::NewUserHintsVisibileChanged);
    connect(this, &ZupoListControl::IsListModeChanged, this, &ZupoListControl::NewUserHintsVisibileChanged);
    connect(this, &ZupoListControl::ActiveZupoChanged, this, &ZupoListControl::NewUserHintsVisibileChanged);
    connect(this, &ZupoListControl::IsCommentsActivatedChanged, this, &ZupoListControl::NewUserHintsVisibileChanged);
    // A tap toggles playback only when this timer runs out, so stopping it in time suppresses the
    // toggle.
    _singleTap.setSingleShot(true);
    connect(&_singleTap, &QTimer::timeout, this, &ZupoListControl::TogglePlayPause);
}

ZupoListControl::~ZupoListControl()
{
    // Items go before the players their sources may still point at.
    _snapPoints->SetListView(nullptr);
    // Deleted by hand to fix the order, since QObject's own cleanup of children comes later. The
    // null lets code that still runs during destruction see that the list is gone.
    delete _zupoList;
    _zupoList = nullptr;
}

void ZupoListControl::SetSource(ZupoListType s)
{
    if (Source == s) return;
    Source = s;
    emit SourceChanged();
}

bool ZupoListControl::IsUploadProgressVisible() const
{
    // The home list shows uploads even without a session. A user's timeline shows them only to
    // that user, and an empty UserId is ruled out first so that it cannot equal an empty id in the
    // session.
    if (Source == ZupoListTypes::HomeTimeline) return true;
    const auto session = FeedServices::Current().Session ? FeedServices::Current().Session() : std::nullopt;
    return IsUserTimeline() && session && !UserId.isEmpty() && UserId == session->UserId;
}

QObject *ZupoListControl::UploadJobsObject() const { return &UploadJobsViewModel::Current(); }

QString ZupoListControl::Text(const QString &key) const { return FeedServices::Tr(key); }

QString ZupoListControl::View() const
{
    switch (Source) {
    case ZupoListTypes::PostTimeline:
    case ZupoListTypes::LikeTimeline: return QStringLiteral("profile");
    case ZupoListTypes::Channel:
    case ZupoListTypes::PopularNow:
    case ZupoListTypes::TrendingPeople:
    case ZupoListTypes::ChannelFeatured:
    case ZupoListTypes::ChannelRecent:
    case ZupoListTypes::Search:
    case ZupoListTypes::SearchFeatured:
    case ZupoListTypes::SearchRecent: return QStringLiteral("search");
    // A list type not named above counts as a timeline, so a new one belongs in a case only if it
    // is a profile or search list.
    default: return QStringLiteral("timeline");
    }
}

void ZupoListControl::SetActiveZupo(ZupoViewModel *post)
{
    // Setting the same post again emits nothing, which keeps the blurred background from being
    // loaded a second time.
    if (_activeZupo.data() == post) return;
    _activeZupo = post;
    if (post) qCDebug(lcFeed).noquote() << "active post" << _zupoList->IndexOf(post) << post->PostId();
    emit ActiveZupoChanged();
    emit PropertyChanged(QStringLiteral("ActiveZupo"));
}

// ---- error state

void ZupoListControl::SetHasError(bool v)
{
    if (_hasError == v) return;
    _hasError = v;
    emit GridOpacityChanged();
    emit PropertyChanged(QStringLiteral("HasError"));
}

void ZupoListControl::SetIsConnectivityErrorGridVisible(bool v)
{
    _connectivityErrorVisible = v;
    // The error state holds while either message is up: hiding the connectivity message with the
    // general one still visible leaves HasError true.
    SetHasError(v || _generalErrorVisible);
    emit ErrorStateChanged();
}

void ZupoListControl::SetIsGeneralErrorGridVisible(bool v)
{
    _generalErrorVisible = v;
    SetHasError(v || _connectivityErrorVisible);
    emit ErrorStateChanged();
}

void ZupoListControl::SetHasNoZuposErrorGridVisible(bool v)
{
    _noZuposVisible = v;
    // Follows this flag alone. Refresh calls it after a successful page, for which GetPagedItems
    // has already taken down the other two messages.
    SetHasError(v);
    emit ErrorStateChanged();
}

void ZupoListControl::HandleError(bool isConnectivityError)
{
    // Refresh clears this flag when it starts, so it marks a failure only until the next try.
    SetErrorRefreshingList(true);
    if (isConnectivityError) SetIsConnectivityErrorGridVisible(true);
    else SetIsGeneralErrorGridVisible(true);
    SetHasError(true);
    emit ErrorStateChanged();
}

void ZupoListControl::HandlePopUpError(bool isConnectivityError)
{
    SetErrorRefreshingList(true);
    SetPopupErrorMessage(Text(isConnectivityError ? QStringLiteral("NoResponseFromServerError")
                                                  : QStringLiteral("failed_to_load_posts")));
    SetHasPopupError(true);
}

void ZupoListControl::ErrorRetry()
{
    // The fallback for a retry asked for before a page load has failed; GetPagedItems otherwise
    // installs one that suits the failure.
    if (!_errorRetry) {
        _errorRetry = [this]() -> QCoro::Task<> {
            SetHasPopupError(false);
            co_await Refresh(QString(), QString());
        };
    }
    RunDetached(_errorRetry(), "retry");
}

QCoro::Task<> ZupoListControl::RetryPage()
{
    SetHasPopupError(false);
    SetShowLoadingIndicator(true);
    // Reset first, so that the collection is willing to ask for a page again after the failed one.
    _zupoList->ResetHasMoreItems();
    co_await _zupoList->LoadMoreItemsTask(PageSize);
    SetShowLoadingIndicator(false);
}

// ---- pages

QCoro::Task<PagedItemsResult<ZupoViewModel>> ZupoListControl::GetPagedItems(int page, int count, QString anchor)
{
    // The control can be destroyed while the request is under way; this tells after the wait
    // whether the members may still be touched.
    QPointer<ZupoListControl> self(this);
    FeedServices &services = FeedServices::Current();
    PagedItemsResult<ZupoViewModel> out;
    SetIsBusy(true);
    QString nextAnchor = anchor;
    std::optional<bool> moreItems;
    const bool hasSession = services.HasSession();
    const bool anchorList = IsAnchorList(Source, hasSession);

    TimelineFetch fetch;
    if (!MakesRequest(Source, hasSession)) {
        fetch.HasError = true; // a list type without a request fails like a failed call
    } else if ((anchorList && page > 1 && anchor.trimmed().isEmpty())
               || (Source == ZupoListTypes::SingleZupo && page > 1)) {
        fetch.HasError = false; // the end of an anchor list: a successful empty page, no request
    } else if (services.FetchTimeline) {
        TimelineQuery q;
        q.Source = Source;
        q.Page = Source == ZupoListTypes::SingleZupo ? 1 : page;
        // The count argument is not used: requests ask for PageSize, the same number the launch
        // prefetch puts into its query, which lets the two compare equal.
        q.Count = PageSize;
        q.Anchor = anchor;
        q.UserId = UserId;
        q.Sort = Sort;
        q.HideRezupos = AreRezuposHidden;
        q.SearchTag = SearchTag;
        q.ChannelId = ChannelId;
        q.ZupoId = ZupoId;
        q.SearchText = SearchText;
        q.TimelinePath = TimelinePath;
        if (Source == ZupoListTypes::LoggedOut && services.GeographicCode) q.GeographicCode = services.GeographicCode();
        // the launch may have asked for this page already
        std::optional<QCoro::Task<TimelineFetch>> started = TimelinePrefetch::Take(q);
        // Take gives a fetch out once, so a later refresh of the same page sends a request of its
        // own.
        if (started) fetch = co_await std::move(*started);
        else fetch = co_await services.FetchTimeline(q);
    }
    if (!self) {
        // Nobody else has the records yet, so they are freed here, and the empty page is returned
        // without touching the control.
        qDeleteAll(fetch.Records);
        co_return out;
    }
    out.ApiResult = fetch.Result;

    if (fetch.HasError) {
        qDeleteAll(fetch.Records);
        // With posts on screen the failure is a popup and the posts stay; an empty list shows the
        // message in their place.
        if (_zupoList->Count() > 0) {
            HandlePopUpError(fetch.HasConnectivityError);
            // A failed pull is retried as a whole refresh. A failed further page is retried alone,
            // so the posts already loaded are kept.
            if (_isInPullToRefresh) {
                _errorRetry = [this]() -> QCoro::Task<> {
                    SetHasPopupError(false);
                    co_await RefreshWithLoadingIndicator();
                };
            } else {
                _errorRetry = [this]() -> QCoro::Task<> { co_await RetryPage(); };
            }
        } else {
            if (fetch.HasConnectivityError) SetIsConnectivityErrorGridVisible(true);
            else SetIsGeneralErrorGridVisible(true);
            SetHasError(true);
            _errorRetry = [this]() -> QCoro::Task<> {
                QPointer<ZupoListControl> self(this);
                SetHasPopupError(false);
                // The try shows as the ring in place of the message; a
                // failure puts the message back.
                SetIsConnectivityErrorGridVisible(false);
                SetIsGeneralErrorGridVisible(false);
                SetShowLoadingIndicator(true);
                co_await Refresh(QString(), QString());
                if (self) SetShowLoadingIndicator(false);
            };
        }
        out.HasMoreItems = std::nullopt;
        // Still the anchor that was passed in, so a retry continues from the same place.
        out.AnchorStr = nextAnchor;
        out.Failed = true;
        SetIsBusy(false);
        co_return out;
    }

    SetIsConnectivityErrorGridVisible(false);
    SetIsGeneralErrorGridVisible(false);
    SetHasPopupError(false);

    if (anchorList) {
        nextAnchor = fetch.AnchorStr;
        // Both parts are needed: a blank anchor or an absent next page ends the list. Other list
        // types leave moreItems empty and so give no answer of their own.
        moreItems = !fetch.AnchorStr.trimmed().isEmpty() && fetch.NextPage.has_value();
    }

    QObject *mosaic = nullptr;
    // Each record leaves this loop with an owner or is deleted: posts go to a view model, the
    // first mosaic is held for the card, and the rest are freed.
    for (QObject *record : std::as_const(fetch.Records)) {
        if (IsPostRecord(record)) {
            auto *vm = new ZupoViewModel(record, SecondaryBrush());
            // Stored without the session key, since the address stays with the post after the
            // request is over.
            vm->TimelineApiUrl = FeedServices::WithoutSessionKey(fetch.RequestUrl);
            out.ViewModels.append(vm);
        } else if (!mosaic && IsMosaicRecord(record)) {
            mosaic = record;
        } else {
            delete record;
        }
    }
    // The default is true, so until the setting is stored the viewer counts as new and gets no
    // card.
    const bool isNewUser = services.GetBool(QStringLiteral("IsNewUser"), true);
    if (mosaic && !isNewUser) {
        SetTimelineInjection(new ZupoViewModel(mosaic, SecondaryBrush(), this)); // one card at a time
        SetShowTimelineInjection(true);
    } else {
        delete mosaic;
    }
    // The first post of page 1 has nothing before it, and the last post of a page has no known
    // successor. The collection does not hold this page yet, so the loop that follows re-enables
    // the button on the old last post and leaves the new one disabled.
    if (!out.ViewModels.isEmpty()) {
        if (page == 1) out.ViewModels.first()->SetIsPreviousButtonEnabled(false);
        out.ViewModels.last()->SetIsNextButtonEnabled(false);
        if (Source == ZupoListTypes::SingleZupo) out.ViewModels.first()->SetLoopZupo(true);
    }
    // The previous page's last post now has a successor.
    for (ZupoViewModel *vm : _zupoList->Items())
        if (!vm->IsNextButtonEnabled()) vm->SetIsNextButtonEnabled(true);
    // Only page 1 can show that the list has a single post; one post on a later page still follows
    // others.
    if (page == 1 && out.ViewModels.size() == 1) SetIsGridEnabled(false);

    SetIsBusy(false);
    out.AnchorStr = nextAnchor;
    out.HasMoreItems = moreItems;
    out.Failed = false;
    co_return out;
}

QCoro::Task<PagedItemsResult<ZupoViewModel>> ZupoListControl::Refresh(QString initialAnchor, QString zupoToPlayId)
{
    QPointer<ZupoListControl> self(this);
    // Both values are read before the wait: the flag tells whether comments were open when the
    // refresh began, and the number is compared afterwards to notice that the list was left
    // meanwhile.
    const bool commentsOpen = IsCommentsActivated();
    const int leftCount = _leftCount;
    SetErrorRefreshingList(false);
    PagedItemsResult<ZupoViewModel> result;
    if (initialAnchor.trimmed().isEmpty()) result = co_await _zupoList->Refresh();
    else result = co_await _zupoList->RefreshWithAnchor(initialAnchor);
    // On failure the old posts stay as they are, GetPagedItems having set up the message and the
    // retry.
    if (!self || result.HasError()) co_return result;
    if (_leftCount != leftCount) {
        // The list was left while its page loaded: the page is dropped as a cancelled one.
        qDeleteAll(result.ViewModels);
        // The result still goes back to the caller, so it must not carry pointers to the view
        // models just freed.
        result.ViewModels.clear();
        result.IsCancelled = true;
        MarkPageCancelled(result.ApiResult);
        result.Failed = true;
        co_return result;
    }
    // The last played post, the active post and the containers let go of the old posts before
    // ResetItems replaces them; in the other order they would still refer to posts no longer in
    // the list.
    ResetLastPlayedZupo();
    DeactivateAllZupoListViewItems();
    SetActiveZupo(nullptr);
    _snapPoints->ResetContainers();
    _zupoList->ResetItems(result.ViewModels);
    if (_zupoList->Count() == 0) {
        SetHasNoZuposErrorGridVisible(true);
    } else {
        SetHasNoZuposErrorGridVisible(false);
        if (_isListMode) {
            // A given id starts that post; without one playback starts at index 0. Grid mode
            // starts nothing.
            if (!zupoToPlayId.isEmpty()) co_await PlayZupo(zupoToPlayId);
            else co_await PlayZupo(0);
        }
    }
    // Checked again because playing a post is another wait during which the control can go away.
    if (self && commentsOpen) {
        auto comments = RefreshComments(true);
        co_await std::move(comments);
    }
    co_return result;
}

QCoro::Task<> ZupoListControl::PullToRefresh()
{
    // GetPagedItems reads this when the load fails, to choose the retry, so it has to be set
    // before Refresh and stay set until it returns.
    _isInPullToRefresh = true;
    QPointer<ZupoListControl> self(this);
    co_await Refresh(QString(), QString());
    if (self) _isInPullToRefresh = false;
}

QCoro::Task<> ZupoListControl::RefreshWithLoadingIndicator()
{
    // A second request during a running refresh is dropped, not queued. The flag stays set across
    // the wait and is cleared only once the load is over, whether it succeeded or not.
    if (_isRefreshing) co_return;
    _isRefreshing = true;
    SetShowLoadingIndicator(true);
    QPointer<ZupoListControl> self(this);
    co_await PullToRefresh();
    if (!self) co_return;
    SetShowLoadingIndicator(false);
    _isRefreshing = false;
}

// A whole pull of the list: starts nothing while a refresh's ring still turns.
void ZupoListControl::PullToRefreshRequested() { _listPull->OnViewChanged(0); }

void ZupoListControl::ItemShown(int index)
{
    // The next page is asked for when one of the last five posts appears: with 20 posts, from
    // index 15 on.
    if (_zupoList->HasMoreItems() && index >= _zupoList->Count() - 5) _zupoList->LoadMoreItemsAsync(0);
}

QString ZupoListControl::GetKey(QObject *item)
{
    auto *vm = qobject_cast<ZupoViewModel *>(item);
    // Anything but a post gives an empty key and leaves the remembered one unchanged.
    if (!vm) return QString("");
    _persistedItemKey = KeyOf(vm);
    return _persistedItemKey;
}

// A post can stand in a list twice, itself and re-posted further on: the
// re-post's id tells the two apart.
QString ZupoListControl::KeyOf(const ZupoViewModel *post)
{
    const RepostModel *repost = post->Model() ? post->Model()->Repost() : nullptr;
    if (!repost || repost->RepostId().isEmpty()) return post->PostId();
    // A post "10" re-posted as "77" gets the key "10/77", while the post itself keeps "10".
    return post->PostId() + QLatin1Char('/') + repost->RepostId();
}

ZupoViewModel *ZupoListControl::GetItem(const QString &key) const
{
    // Compares keys built by KeyOf, as GetKey does, so the two have to keep using the same form.
    // Only loaded posts are searched; a key from a page not loaded yet gives null.
    for (ZupoViewModel *vm : _zupoList->Items())
        if (KeyOf(vm) == key) return vm;
    return nullptr;
}

void ZupoListControl::OpenLink(const QString &link)
{
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    // Captions are written by users, so only these three schemes are passed on. A link without a
    // scheme has an empty one and is refused too, and the log line leaves out the link itself.
    if (scheme != QLatin1String("zupo") && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCInfo(lcFeed) << "caption link refused";
        return;
    }
    if (FeedServices::Current().OpenLink) FeedServices::Current().OpenLink(url);
}

} // namespace zupo
