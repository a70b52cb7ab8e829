/*
 * Runs the page that shows one timeline list under a strip of explore tabs. LoadStateAsync takes
 * the navigation parameters, restored or fresh, copies them into the list control, fetches the
 * channels for the strip and then activates the list. Tab commands reach the page as a bus event,
 * while arrow keys step to the neighbouring tab; both end in SwitchChannel, which reuses the same
 * list control instead of navigating. SaveState copies parameters and channels into the page state
 * for the next load. Pin state and channel navigation are announced on the view's bus.
 */
#include "feed/ZupoTimelinePage.h"

#include <QColor>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWindow>

#include "app/navigation/PageStateExtensions.h"
#include "background/app/TilePins.h"
#include "app/navigation/ViewContext.h"
#include "core/RelayCommand.h"
#include "core/ResourceHelper.h"
#include "core/ThemeResources.h"
#include "core/Utils.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "core/json/TypeTable.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ChannelMetaData.h"
#include "models/ChannelModel.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/AcceleratorKeys.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "web/WebDataProvider.h"

// The page state keeps the featured channels as records.
ZUPO_REGISTER_TYPE(zupo::ChannelModel, "Zupo.Models.ChannelModel, Zupo.Windows")

namespace zupo {

Q_LOGGING_CATEGORY(lcTimelinePage, "zupo.feed.timeline")

namespace {
// The first three are keys in the page state, so SaveState and LoadStateAsync must agree on them.
// The fourth names an application setting kept through FeedServices, which outlasts any single
// page. The last is only an object name.
const QString kNavigationParms = QStringLiteral("NavigationParms");
const QString kChannelModels = QStringLiteral("ChannelModels");
const QString kIsChannelsLoaded = QStringLiteral("IsChannelsLoaded");
const QString kIsLastZupoTimelineInGrid = QStringLiteral("IsLastZupoTimelineInGrid");
const QString kHolderName = QStringLiteral("ZupoTimelinePage.SavedRecords");

// Looks the key up in the application's "Dark" dictionary and returns the colour as a name string.
// A missing key, or a value that is not a valid colour, gives the fallback, so callers always get
// something to paint with as long as their fallback is good.
QString ResourceColor(const char *key, const QString &fallback)
{
    const QVariant v = ThemeResources::Application().ThemeDictionaries.value(QStringLiteral("Dark")).value(
        QString::fromLatin1(key));
    return v.canConvert<QColor>() && v.value<QColor>().isValid() ? v.value<QColor>().name() : fallback;
}
QString GreenBrush() { return ResourceColor("ZupoGreenBrush", QStringLiteral("#00bf8f")); }

bool IsChannelType(int type)
{
    return type == ZupoListTypes::Channel || type == ZupoListTypes::ChannelFeatured || type == ZupoListTypes::ChannelRecent;
}

// The tile helper's pins; none until the background subsystem installs them.
ITilePins *Tiles() { return TilePins::Current(); }

// The bus of the view the page is shown in (the main view before it has a frame).
std::shared_ptr<EventAggregator> BusOf(const platform::ui::Page *page)
{
    // The frame's own context comes first, so that a page shown in a second view talks to that
    // view and not to the current one. The result is null when there is no context, and callers
    // must test it.
    auto *frame = page ? page->Frame() : nullptr;
    auto *ctx = frame ? qobject_cast<ViewContext *>(frame->Context()) : nullptr;
    if (!ctx) ctx = ViewContext::Current();
    return ctx ? ctx->Bus() : nullptr;
}
} // namespace

// ---- ExploreTabViewModel

void ExploreTabViewModel::SetChannel(zupo::ChannelModel *channel)
{
    if (_channel) _channel->deleteLater();
    _channel = channel;
    if (channel) channel->setParent(this);
}

QObject *ExploreTabViewModel::ChannelModelObject() const { return _channel; }

QString ExploreTabViewModel::ChannelId() const { return _channel ? _channel->ChannelId() : QString(); }

// Creates the command on first use and returns the same object afterwards. It is parented to the
// tab, so it dies with the tab and the captured pointer stays valid for as long as the command can
// run.
QObject *ExploreTabViewModel::NavigateToTabCommand()
{
    if (!_command) _command = new RelayCommand<void>([this] { NavigateToTab(); }, {}, this);
    return _command;
}

// The tab does not know its page. It publishes an event, and the subscribed page picks it up in
// Handle and starts SwitchChannel. For a tab without a channel the ChannelId is empty and the type
// alone names the list.
void ExploreTabViewModel::NavigateToTab()
{
    NavigateToChannelTabEvent e;
    e.Type = ListType();
    e.ChannelId = ChannelId();
    e.Title = Title();
    if (auto bus = ViewContext::Current()->Bus()) bus->Publish(e);
}

// ---- ZupoTimelinePage

ZupoTimelinePage::ZupoTimelinePage(QObject *parent) : BasePage(parent), _zupoList(new ZupoListControl(this))
{
    // The list shares the page's navigation helper.
    _zupoList->NavigationHelper = NavigationHelper();
    // The explore header stands above the list: the list's height leaves it out.
    connect(this, &ZupoTimelinePage::ShowExploreHeaderChanged, this,
            [this] { _zupoList->SetHeaderVisible(ShowExploreHeader()); });
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

ZupoTimelinePage::~ZupoTimelinePage()
{
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
    if (_windowKeys) disconnect(_windowKeys);
}

// A template by way of its auto parameter, defined here and not in the header, so only code in
// this source can call it. A message is dropped when no bus is found.
void ZupoTimelinePage::Publish(const auto &message)
{
    if (auto bus = BusOf(this)) bus->Publish(message);
}

void ZupoTimelinePage::PublishPin(bool visible, bool pressed)
{
    // Without a tile helper nothing can be pinned: the button stays hidden.
    if (!Tiles()) visible = pressed = false;
    Publish(PinStateChanged{visible, pressed});
}

// Restored parameters win over the navigation object, which is why SwitchChannel has to replace
// both. The page keeps ownership. A channel switch can free the object returned, so ask again
// after every co_await instead of keeping the pointer.
ZupoTimelinePageParams *ZupoTimelinePage::NavigationParameters()
{
    if (_restoredParameters) return _restoredParameters.get();
    return NavigationObjectAs<ZupoTimelinePageParams>();
}

QQmlListProperty<QObject> ZupoTimelinePage::ExploreTabsProperty()
{
    // Only the count and at callbacks are given, which makes the list read-only for QML: it cannot
    // append or clear. The data pointer is the address of _exploreTabs itself, so the views read
    // the live list and need ExploreTabsChanged whenever it is altered.
    return QQmlListProperty<QObject>(
        this, &_exploreTabs, [](QQmlListProperty<QObject> *p) -> qsizetype {
            return static_cast<QList<ExploreTabViewModel *> *>(p->data)->size();
        },
        [](QQmlListProperty<QObject> *p, qsizetype i) -> QObject * {
            return static_cast<QList<ExploreTabViewModel *> *>(p->data)->at(i);
        });
}

// Gives the first selected tab, or -1 when none is. Callers treat -1 as nothing to scroll to or
// step from.
int ZupoTimelinePage::SelectedTabIndex() const
{
    for (int i = 0; i < _exploreTabs.size(); ++i)
        if (_exploreTabs[i]->IsSelected()) return i;
    return -1;
}

void ZupoTimelinePage::ClearExploreTabs()
{
    // Deferred deletion lets a tab whose command is still running return before it goes.
    for (ExploreTabViewModel *tab : std::as_const(_exploreTabs)) tab->deleteLater();
    _exploreTabs.clear();
}

// Replaces the whole set and adopts the new one. The old models are scheduled for deletion first,
// so the incoming list must not contain any of them; callers pass fresh copies or records just
// received.
void ZupoTimelinePage::SetChannelModels(QList<ChannelModel *> channels)
{
    for (ChannelModel *c : std::as_const(_channelModels)) c->deleteLater();
    _channelModels = std::move(channels);
    for (ChannelModel *c : std::as_const(_channelModels)) c->setParent(this);
}

void ZupoTimelinePage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    // The argument is copied into the coroutine, because the caller's reference need not outlive
    // the first suspension. What follows that point runs after LoadState has returned; the loaded
    // signal marks the end.
    RunDetached(LoadStateAsync(e), "timeline page");
}

QCoro::Task<> ZupoTimelinePage::LoadStateAsync(LoadStateEventArgs e)
{
    // The page can be destroyed during any co_await below. Each one is followed by a test of this
    // pointer before a member is touched.
    QPointer<ZupoTimelinePage> self(this);
    FeedServices &services = FeedServices::Current();
    HasLoaded = false;
    SetIsLoading(true);
    services.Log([] { return new ViewImpressionEvent(Views::Timeline); });
    if (_window) SetWindow(_window); // keys once, whatever came before
    // Forces RefreshExploreTabs to rebuild the strip, since the channels may be replaced just
    // below.
    ExploreTabsLoaded = false;
    // With no page state the restored fields are left as they are. Otherwise everything is
    // deep-copied, because the saved records belong to the holder SaveState made and are deleted
    // when that holder is replaced.
    if (e.PageState) {
        auto *saved = PageStateExtensions::LoadValueOrDefault<ZupoTimelinePageParams *>(&e, kNavigationParms, nullptr);
        _restoredParameters = saved ? Serialization::DeepCopy(saved) : nullptr;
        QList<ChannelModel *> channels;
        for (const QVariant &v : e.PageState->value(kChannelModels).toList())
            if (auto *c = qobject_cast<ChannelModel *>(v.value<QObject *>())) channels.append(Serialization::DeepCopy(c).release());
        SetChannelModels(channels);
        IsChannelsLoaded = PageStateExtensions::LoadValueOrDefault<bool>(&e, kIsChannelsLoaded, false);
    }

    ZupoTimelinePageParams *p = NavigationParameters();
    if (!p) {
        // Nothing to show: the list's error state, no request.
        _zupoList->SetIsGeneralErrorGridVisible(true);
        SetIsLoading(false);
        HasLoaded = true;
        emit loaded();
        co_return;
    }

    QString brush = GreenBrush();
    // The stored user's profile colour replaces the default green only when there is a session, a
    // user and a valid colour. StoredUser is itself tested before the call, as it may be unset.
    if (services.HasSession() && services.StoredUser) {
        if (auto user = services.StoredUser(); user && user->ProfileBgBrush().isValid()) brush = user->ProfileBgBrush().name();
    }
    SetSecondaryBrush(brush);
    _zupoList->SetSecondaryBrush(brush);

    ZupoListControl &list = *_zupoList;
    list.SetSource(p->Type());
    // A channel's title is passed on only when it was set as a custom one. Any other channel gets
    // an empty title, while lists without a channel id show the title they were given.
    list.SetPageTitle(p->ChannelId().isEmpty() || p->HasCustomTitle() ? p->Title() : QString(QLatin1String("")));
    list.SetPageSubTitle(p->SubTitle());
    list.ZupoId = p->PostId();
    list.SearchTag = p->SearchTag();
    list.UserId = p->UserId();
    list.TimelinePath = p->TimelinePath();
    list.ChannelId = p->ChannelId();
    list.InitialAnchor = p->InitialAnchor();
    // Comments already activated on the list stay so; the parameter can switch them on here but
    // not off.
    list.SetIsCommentsActivated(list.IsCommentsActivated() || p->ShowComments());
    list.AreRezuposHidden = p->AreRezuposHidden();
    list.Sort = p->Sort();
    const int type = p->Type();
    list.SetIsGridEnabled(type != ZupoListTypes::PostTimeline && type != ZupoListTypes::LikeTimeline
                          && type != ZupoListTypes::SingleZupo);

    Publish(MuteStateChanged{true});

    // Only channels and the two built-in explore lists need the strip, so other lists skip the
    // channel request and build no tabs here.
    if (!p->ChannelId().isEmpty() || type == ZupoListTypes::PopularNow || type == ZupoListTypes::TrendingPeople) {
        Publish(ChannelTimelineNavigation{true});
        SetShowExploreHeader(!p->HideExploreHeader());
        co_await GetChannels();
        if (!self) co_return;
        // Read again after the wait: a channel switch in the meantime may have replaced the
        // parameters and freed the old object.
        p = NavigationParameters();
        if (!p) co_return;
        RefreshExploreTabs(p->Type(), p->ChannelId());
    }
    {
        const QString channelId = p->ChannelId(), tag = p->SearchTag();
        co_await PublishPinState(type, channelId, tag);
        if (!self) co_return;
    }

    p = NavigationParameters();
    if (!p) co_return;
    // An explicit mode in the parameters wins. Without one the mode last stored by SaveState is
    // used; if nothing was ever stored, the default false means not in grid, so list mode is set
    // to true.
    if (p->IsGridMode().has_value()) list.SetIsListMode(!*p->IsGridMode());
    else list.SetIsListMode(!services.GetBool(kIsLastZupoTimelineInGrid, false));

    // The page's own loading flag ends before the list is activated, while HasLoaded and the
    // loaded signal wait until the activation is over.
    SetIsLoading(false);
    co_await list.OnActivate(&e);
    if (!self) co_return;
    HasLoaded = true;
    emit loaded();
}

// Announces whether the pin button shows and whether it is pressed, meaning a tile for this list
// exists. The channel id is tested first and outranks the type. For the user's own post and like
// lists, and for types not named here, nothing is published and the last announced state stands.
// The strings are taken by value so that they survive the fetch below.
QCoro::Task<> ZupoTimelinePage::PublishPinState(int type, QString channelId, QString searchTag)
{
    ITilePins *tiles = Tiles();
    if (!channelId.trimmed().isEmpty()) {
        PublishPin(true, tiles && tiles->ChannelTileExists(channelId));
    } else if (type == ZupoListTypes::PopularNow) {
        PublishPin(true, tiles && tiles->PopularNowTileExists());
    } else if (type == ZupoListTypes::TrendingPeople) {
        PublishPin(true, tiles && tiles->OnTheRiseTileExists());
    } else if (type == ZupoListTypes::Tag) {
        PublishPin(true, tiles && tiles->TagTileExists(searchTag));
    } else if ((type == ZupoListTypes::PostTimeline || type == ZupoListTypes::LikeTimeline)
               && _zupoList->UserId != FeedServices::Current().SessionUserId()) {
        auto *user = qobject_cast<ZupoUserModel *>(_zupoList->User());
        std::unique_ptr<ZupoUserModel> fetched;
        // The list may not have its user yet, for instance before it has been activated, so the
        // user is fetched just for the tile lookup.
        if (!user) {
            WebDataProvider *api = FeedServices::Current().Api ? FeedServices::Current().Api() : nullptr;
            if (!api) co_return;
            QPointer<ZupoTimelinePage> self(this);
            const QString userId = _zupoList->UserId;
            auto result = co_await api->GetUser(userId);
            if (!self) co_return;
            // A failed fetch publishes nothing.
            if (result.HasError() || !result.Model || !result.Model->Data) co_return;
            // The fetched user is detached from any parent, leaving the unique_ptr as its one
            // owner until the tile check is done.
            fetched.reset(result.Model->Data);
            fetched->setParent(nullptr);
            user = fetched.get();
        }
        PublishPin(true, tiles && tiles->ProfileTileExists(user));
    }
}

void ZupoTimelinePage::SaveState(QObject *, SaveStateEventArgs &e)
{
    // No keys are handled once the page is left. LoadStateAsync connects them again through
    // SetWindow.
    if (_windowKeys) disconnect(_windowKeys);
    _windowKeys = {};
    if (!_zupoList->ChannelId.isEmpty()) Publish(ChannelTimelineNavigation{false});

    // The records of the state outlive this page: a holder of their own,
    // replaced at the next save.
    if (_savedHolder) _savedHolder->deleteLater();
    _savedHolder = new QObject(QCoreApplication::instance());
    _savedHolder->setObjectName(kHolderName);
    QObject *params = nullptr;
    if (ZupoTimelinePageParams *p = NavigationParameters()) {
        params = Serialization::DeepCopy(p).release();
        params->setParent(_savedHolder);
    }
    QVariantList channels;
    for (ChannelModel *c : std::as_const(_channelModels)) {
        ChannelModel *copy = Serialization::DeepCopy(c).release();
        copy->setParent(_savedHolder);
        channels.append(QVariant::fromValue<QObject *>(copy));
    }
    e.PageState.insert(kNavigationParms, params ? QVariant::fromValue(params) : QVariant());
    // A null value stands for channels that were never loaded. An empty list that did load is
    // stored as a list, so the two cases stay apart.
    e.PageState.insert(kChannelModels, _channelModels.isEmpty() && !IsChannelsLoaded ? QVariant() : QVariant(channels));
    e.PageState.insert(kIsChannelsLoaded, IsChannelsLoaded);
    // The list writes its own state before Clear below can empty it.
    _zupoList->OnDeactivate(&e.PageState);
    const auto mode = e.NavigationEventArgs.NavigationMode;
    // Only New and Back drop the list's content; other navigation modes keep it.
    if (mode == platform::ui::NavigationMode::New || mode == platform::ui::NavigationMode::Back) _zupoList->Clear();
    FeedServices::Current().SetBool(kIsLastZupoTimelineInGrid, !_zupoList->IsListMode());
    PublishPin(false, false);
}

// Asks once: after a success the flag, which is also saved in the page state, turns later calls
// into no-ops. Without a provider, or after a failure, the flag stays false and the models held
// are untouched.
QCoro::Task<> ZupoTimelinePage::GetChannels()
{
    if (IsChannelsLoaded) co_return;
    WebDataProvider *api = FeedServices::Current().Api ? FeedServices::Current().Api() : nullptr;
    if (!api) co_return;
    QPointer<ZupoTimelinePage> self(this);
    auto result = co_await api->GetChannelList(true);
    if (!self) co_return;
    if (result.HasError() || !result.Model || !result.Model->Data) {
        IsChannelsLoaded = false; // the old channels stay; the next activation asks again
        co_return;
    }
    QList<ChannelModel *> channels = result.Model->Data->Records();
    // The records are taken out of the response before the page adopts them, so that they do not
    // stay listed in two places.
    result.Model->Data->SetRecords({});
    QList<ChannelModel *> kept;
    for (ChannelModel *c : channels)
        if (c) kept.append(c);
    SetChannelModels(kept);
    IsChannelsLoaded = true;
}

// Builds the strip only when it is not yet built: the two fixed tabs first, then one per channel
// in the order received. On later calls it changes neither tabs nor selection and merely asks the
// view to bring the selected tab into sight, so a caller that changes the selection must do so
// beforehand.
void ZupoTimelinePage::RefreshExploreTabs(int type, const QString &channelId)
{
    if (!ExploreTabsLoaded) {
        ClearExploreTabs();
        auto add = [this](const QString &title, int listType, bool selected, const QString &brush) {
            auto *tab = new ExploreTabViewModel(this);
            tab->SetTitle(title);
            tab->SetListType(listType);
            tab->SetIsSelected(selected);
            tab->SetHighlightBrush(brush);
            _exploreTabs.append(tab);
            return tab;
        };
        add(ResourceHelper::GetString(QStringLiteral("PopularNow")), ZupoListTypes::PopularNow,
            type == ZupoListTypes::PopularNow, ResourceColor("PopularNowBrush", GreenBrush()));
        add(ResourceHelper::GetString(QStringLiteral("OnTheRise")), ZupoListTypes::TrendingPeople,
            type == ZupoListTypes::TrendingPeople, ResourceColor("OnTheRiseBrush", GreenBrush()));
        for (ChannelModel *channel : std::as_const(_channelModels)) {
            // A colour that does not read gives the default brush.
            const QColor colour = Utils::ColorFromHex(channel->BackgroundColor());
            ExploreTabViewModel *tab = add(channel->ExploreName(), ZupoListTypes::ChannelFeatured,
                                           channel->ChannelId() == channelId,
                                           colour.alpha() == 0 ? GreenBrush() : colour.name());
            // The tab gets its own copy, because SetChannel takes ownership while the page keeps
            // the original for SaveState.
            tab->SetChannel(Serialization::DeepCopy(channel).release());
        }
        ExploreTabsLoaded = true;
        emit ExploreTabsChanged();
    }
    if (const int selected = SelectedTabIndex(); selected >= 0) emit tabIntoViewRequested(selected);
}

void ZupoTimelinePage::Handle(const NavigateToChannelTabEvent &e)
{
    RunDetached(SwitchChannel(e), "channel tab");
}

// Moves the same list control to another tab: leave the old list, point the control at the new
// one, update pin and selection, activate. On success the parameters are rewritten to match; on an
// error the previous tab is selected again. The event is taken by value because the coroutine
// outlives the caller's copy.
QCoro::Task<> ZupoTimelinePage::SwitchChannel(NavigateToChannelTabEvent e)
{
    if (SwitchingChannels) co_return; // one switch at a time; a second is dropped
    SwitchingChannels = true;
    QPointer<ZupoTimelinePage> self(this);
    // Remembered before the list is overwritten, for restoring the selection if the refresh fails.
    const int previousTab = SelectedTabIndex();
    const QString previousChannel = _zupoList->ChannelId;
    const int previousSource = _zupoList->Source;

    if (!e.DontAddToBackstack) _zupoList->AddChannelToBackStack();
    // OnDeactivate needs somewhere to write its state. The page is not being left, so what it
    // writes is thrown away.
    StateDictionary discarded;
    _zupoList->OnDeactivate(&discarded);
    // The comments of the tab left do not open over the new tab's first post.
    _zupoList->ClearCommentData();

    _zupoList->SetPageTitle(e.Title);
    _zupoList->SetSource(static_cast<ZupoListType>(e.Type));
    _zupoList->ChannelId = e.ChannelId;
    _zupoList->IsFinishedLoading = false;
    _zupoList->ZupoId = e.ZupoToPlayId;
    _zupoList->GridInitialScrollOffset = e.GridScrollPosition;

    co_await PublishPinState(e.Type, e.ChannelId, _zupoList->SearchTag);
    if (!self) co_return;

    // Everything is deselected first so that at most the matching tab is lit. The channel tabs all
    // share one list type and must match on the id as well; the fixed tabs have no channel and
    // match on type alone.
    for (ExploreTabViewModel *tab : std::as_const(_exploreTabs)) tab->SetIsSelected(false);
    for (ExploreTabViewModel *tab : std::as_const(_exploreTabs))
        if (tab->ListType() == e.Type) tab->SetIsSelected(!tab->Channel() || tab->ChannelId() == e.ChannelId);
    emit ExploreTabsChanged();
    // Normally this only scrolls the strip to the selected tab. If the page was opened on a list
    // without a strip, the tabs are built here.
    RefreshExploreTabs(e.Type, e.ChannelId);

    co_await _zupoList->OnActivate(nullptr);
    if (!self) co_return;

    if (_zupoList->ErrorRefreshingList()) {
        // The previous tab stays the page's; its parameter is left as it was.
        for (ExploreTabViewModel *tab : std::as_const(_exploreTabs)) tab->SetIsSelected(false);
        if (previousTab >= 0 && previousTab < _exploreTabs.size()) _exploreTabs[previousTab]->SetIsSelected(true);
        emit ExploreTabsChanged();
        RefreshExploreTabs(previousSource, previousChannel);
    } else {
        // The parameters are read back from the list after its activation, so they describe what
        // it shows now, including the current list or grid mode.
        auto params = std::make_unique<ZupoTimelinePageParams>();
        const ZupoListControl &list = *_zupoList;
        params->SetTitle(list.PageTitle());
        params->SetSubTitle(list.PageSubTitle());
        params->SetPostId(list.ZupoId);
        params->SetSearchTag(list.SearchTag);
        params->SetUserId(list.UserId);
        params->SetTimelinePath(list.TimelinePath);
        params->SetChannelId(list.ChannelId);
        params->SetInitialAnchor(list.InitialAnchor);
        params->SetShowComments(list.IsCommentsActivated());
        params->SetIsGridMode(!list.IsListMode());
        params->SetType(list.Source);
        params->SetSort(list.Sort);
        params->SetAreRezuposHidden(list.AreRezuposHidden);
        // The copy goes into the restored parameters, since NavigationParameters prefers them and
        // would otherwise go on returning the previous tab's.
        _restoredParameters = Serialization::DeepCopy(params.get());
        // Serialized in a statement of its own, because the next line moves the object away.
        const QString text = Serialization::SerializeType(params.get());
        SetNavigationObject(text, std::move(params));
    }
    // The early returns above skip this reset only when the page no longer exists.
    SwitchingChannels = false;
    emit channelSwitched();
}

void ZupoTimelinePage::NextChannel() { StepChannel(+1); }
void ZupoTimelinePage::PrevChannel() { StepChannel(-1); }

// Works by position in the strip. With five tabs and the last one, index 4, selected, +1 gives 5
// and nothing happens. The same holds when no tab is selected or a switch is already running.
void ZupoTimelinePage::StepChannel(int direction)
{
    if (SwitchingChannels) return;
    const int selected = SelectedTabIndex();
    const int target = selected + direction;
    // No wrap-around: nothing past the first or the last tab.
    if (selected < 0 || target < 0 || target >= _exploreTabs.size()) return;
    const ExploreTabViewModel *tab = _exploreTabs[target];
    NavigateToChannelTabEvent e;
    e.ChannelId = tab->ChannelId();
    e.Type = tab->ListType();
    e.Title = tab->Title();
    RunDetached(SwitchChannel(e), "channel step");
    if (!_zupoList->ErrorRefreshingList()) emit stripScrollRequested(_stripOffset + 50 * direction, true);
}

// Removes the tile if it exists and creates it otherwise. The result is false after a removal,
// what the create call reports after a creation, and false when there is no tile helper, no
// parameters or nothing that can be pinned. It publishes no pin state itself.
QCoro::Task<bool> ZupoTimelinePage::TogglePin()
{
    ITilePins *tiles = Tiles();
    ZupoTimelinePageParams *p = NavigationParameters();
    if (!tiles || !p) co_return false;
    const int type = p->Type();
    // Copied before the first wait, as a channel switch during it can replace the object p points
    // to.
    const QString channelId = p->ChannelId(), title = p->Title(), tag = p->SearchTag();
    if (IsChannelType(type)) {
        if (tiles->ChannelTileExists(channelId)) {
            co_await tiles->DeleteChannelTile(channelId);
            co_return false;
        }
        co_return co_await tiles->CreateChannelTile(channelId, title, type);
    }
    if (type == ZupoListTypes::PopularNow) {
        if (tiles->PopularNowTileExists()) {
            co_await tiles->DeletePopularNowTile();
            co_return false;
        }
        co_return co_await tiles->CreatePopularNowTile();
    }
    if (type == ZupoListTypes::TrendingPeople) {
        if (tiles->OnTheRiseTileExists()) {
            co_await tiles->DeleteOnTheRiseTile();
            co_return false;
        }
        co_return co_await tiles->CreateOnTheRiseTile();
    }
    if (type == ZupoListTypes::Tag) {
        if (tiles->TagTileExists(tag)) {
            co_await tiles->DeleteTagTile(tag);
            co_return false;
        }
        co_return co_await tiles->CreateTagTile(tag, title);
    }
    if (type == ZupoListTypes::PostTimeline || type == ZupoListTypes::LikeTimeline) {
        // Only another user's lists show the pin.
        auto *user = qobject_cast<ZupoUserModel *>(_zupoList->User());
        if (!user || _zupoList->UserId == FeedServices::Current().SessionUserId()) co_return false;
        if (tiles->ProfileTileExists(user)) {
            co_await tiles->DeleteProfileTile(user);
            co_return false;
        }
        co_return co_await tiles->CreateProfileTile(user);
    }
    co_return false;
}

// ---- strip, arrows and keys

void ZupoTimelinePage::SetWindow(QObject *window)
{
    // Safe to call repeatedly: the old connection is dropped before a new one is made, so one key
    // press never steps twice. With no accelerator source for the window, the page simply has no
    // arrow keys.
    _window = qobject_cast<QWindow *>(window);
    if (_windowKeys) disconnect(_windowKeys);
    _windowKeys = {};
    if (auto *keys = platform::ui::AcceleratorKeys::For(_window))
        _windowKeys = connect(keys, &platform::ui::AcceleratorKeys::AcceleratorKeyActivated, this,
                              &ZupoTimelinePage::Dispatcher_AcceleratorKeyActivated);
}

void ZupoTimelinePage::Dispatcher_AcceleratorKeyActivated(platform::ui::AcceleratorKeyEventArgs *e)
{
    // Releases only; a text field with the focus keeps its arrows.
    if (!e || !e->IsKeyUp || e->FocusIsTextInput || e->Handled) return;
    // The key counts as handled even when there is no tab to step to, so that it does not go on to
    // other handlers.
    if (e->VirtualKey == Qt::Key_Left) {
        e->Handled = true;
        PrevChannel();
    } else if (e->VirtualKey == Qt::Key_Right) {
        e->Handled = true;
        NextChannel();
    }
}

// An end of the strip counts as reached within 5 units, which absorbs small scroll remainders.
// With a scrollable width of 200, offset 4 shows only the right arrow, 100 shows both and 196 only
// the left. Touch input, or a strip that fits, shows neither.
void ZupoTimelinePage::UpdateArrows()
{
    if (_stripScrollable <= 0 || _isTouch) {
        SetChannelLeftButtonVisibility(false);
        SetChannelRightButtonVisibility(false);
    } else if (_stripOffset < 5) {
        SetChannelLeftButtonVisibility(false);
        SetChannelRightButtonVisibility(true);
    } else if (_stripOffset > _stripScrollable - 5) {
        SetChannelLeftButtonVisibility(true);
        SetChannelRightButtonVisibility(false);
    } else {
        SetChannelLeftButtonVisibility(true);
        SetChannelRightButtonVisibility(true);
    }
}

void ZupoTimelinePage::ChannelListView_OnViewChanged(double offset, double scrollableWidth, double viewWidth)
{
    // The numbers are stored even while the pointer is outside, because hover scrolling and the
    // size handler compute from them. Only the arrows wait for the pointer.
    _stripOffset = offset;
    _stripScrollable = scrollableWidth;
    _stripWidth = viewWidth;
    if (!_exiting) UpdateArrows();
}

void ZupoTimelinePage::ScrollViewerOnPointerEntered(bool isTouch)
{
    _isTouch = isTouch;
    _exiting = false;
    UpdateArrows();
}

void ZupoTimelinePage::ScrollViewerOnPointerExited()
{
    // The arrows are hidden and the flag set, so that a scroll still running out cannot show them
    // again before the pointer returns.
    SetChannelLeftButtonVisibility(false);
    SetChannelRightButtonVisibility(false);
    _exiting = true;
}

void ZupoTimelinePage::ArrowPointerEntered(int direction)
{
    // The increment gives this hover a number of its own and at the same time ends any earlier
    // loop, whose number no longer matches.
    RunDetached(HoverScroll(direction < 0 ? -1 : 1, ++_hoverRun), "strip hover");
}

void ZupoTimelinePage::ArrowPointerExited() { ++_hoverRun; }

QCoro::Task<> ZupoTimelinePage::HoverScroll(int direction, int run)
{
    // Each hover has its own run: leaving the arrow (or entering one again)
    // ends it, so a loop still asleep when the pointer moves on to the
    // other arrow never wakes to scroll the old way.
    QPointer<ZupoTimelinePage> self(this);
    // The pointer is tested first, since reading _hoverRun needs a living page. Each round asks
    // for 30 units from the latest reported offset and then sleeps 100 ms. Reaching the end of the
    // strip does not stop the loop; leaving the arrow does.
    while (self && run == _hoverRun) {
        emit stripScrollRequested(_stripOffset + 30 * direction, true);
        DelayFor pause(this, 100);
        co_await pause;
    }
}

// Keeps the selected tab visible after a resize. The tab's edges are in strip coordinates, the
// same as the scroll offset, so they compare directly with the visible range from left to right.
void ZupoTimelinePage::ZupoTimeline_SizeChanged(double tabLeft, double tabRight)
{
    if (_sizeChanging) return;
    _sizeChanging = true;
    const double left = _stripOffset, right = left + _stripWidth;
    if (_exploreTabs.isEmpty() || SelectedTabIndex() < 0) {
        _sizeChanging = false;
        return;
    }
    if (tabLeft > left && tabRight < right) { // in view already
        _sizeChanging = false;
        return;
    }
    if (tabRight > tabLeft) { // the tab's container exists
        // A tab cut off at either edge, or lying wholly to the left, is scrolled to the strip's
        // left edge. One beyond the right edge is moved in with 20 to spare: with offset 100 and
        // width 300 the view ends at 400, a tab from 450 to 550 asks for 100 + 150 + 20 = 270, and
        // the new view ends at 570.
        if (tabLeft < right) emit stripScrollRequested(tabLeft, false);
        else emit stripScrollRequested(left + (tabRight - right) + 20, false);
    }
    // Further size changes are ignored for 200 ms, giving the requested scroll time to settle
    // before the next measurement. The paths that request no scroll release the flag at once.
    QPointer<ZupoTimelinePage> self(this);
    QTimer::singleShot(200, this, [self] {
        if (self) self->_sizeChanging = false;
    });
}

// Ties the page's type name to its class and QML document. It must run before the registry is
// asked for this page.
void RegisterTimelinePage()
{
    platform::ui::PageRegistry::Register<ZupoTimelinePage>(QString::fromLatin1(ZupoTimelinePage::TypeName),
                                                          QUrl(QStringLiteral("qrc:/Zupo/Feed/ZupoTimelinePage.qml")));
}

} // namespace zupo
