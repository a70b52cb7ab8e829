/*
 * Runs the search page: suggestions while the user types, full results in an embedded list, and an
 * explore panel of channels when there is no query. A text change starts a typing search that
 * refills the suggestion rows, while ExecuteSearch records the query as recent and activates the
 * list with it. The coroutines share the page's text, flags and row lists, so they hold a QPointer
 * and check it after waiting. LoadStateAsync restores or starts a search, and SaveState stores the
 * text and recent queries.
 */
#include "account/SearchPage.h"

#include "models/ZupoRecentSearch.h"
#include "app/application/App.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/Animations.h"
#include "core/PageTypes.h"
#include "core/RelayCommand.h"
#include "core/ResourceHelper.h"
#include "core/async/DispatcherEx.h"
#include "models/ZupoTimelinePageParams.h"
#include "models/ChannelMetaData.h"
#include "models/ChannelModel.h"
#include "web/ClientEvents.h"
#include "models/SearchResultModel.h"
#include "web/SkrivoService.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUnifiedSearchMetaModel.h"
#include "models/ProfileNavigationViewModel.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSearch, "zupo.search")

namespace zupo {

namespace {

// Holds the replaceable search function in a local static, built on first use, so SetSearchCall
// can fill it at any point of start-up.
SearchPage::SearchCall &SearchCallSlot()
{
    static SearchPage::SearchCall call;
    return call;
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUnifiedSearchMetaModel>>> TypingSearch(QString query,
                                                                                     CancellationToken token)
{
    // An installed call takes over completely; with an empty slot the request goes to the web API
    // in typing mode, sorted by top.
    if (SearchCallSlot()) co_return co_await SearchCallSlot()(std::move(query), token);
    co_return co_await App::Api().UnifiedSearch(std::move(query), token, std::nullopt, std::nullopt,
                                                WebDataProvider::SearchMode::typing,
                                                WebDataProvider::TimelineSort::top);
}

bool IsBlank(const QString &text) { return text.trimmed().isEmpty(); }

// Gives null when no view is current, which makes Publish a silent no-op then.
std::shared_ptr<EventAggregator> Bus()
{
    ViewContext *view = ViewContext::Current();
    return view ? view->Bus() : nullptr;
}

template <typename T>
void Publish(const T &message)
{
    if (auto bus = Bus()) bus->Publish(message);
}

// Copies pointers only. The objects stay owned by the page, so a returned list is valid just until
// the rows, recents or channels are next replaced.
template <typename T>
QList<QObject *> AsObjects(const QList<T *> &list)
{
    QList<QObject *> out;
    out.reserve(list.size());
    for (T *item : list) out.append(item);
    return out;
}

SearchResultModel *HeaderRow(const QString &textKey, QObject *parent)
{
    auto *row = new SearchResultModel(parent);
    row->SetHeaderText(ResourceHelper::GetString(textKey));
    return row;
}

// The first result group of the reply whose `member` section is set.
template <typename Member>
const ZupoUnifiedSearchResultMetaModel *FirstGroup(const ZupoUnifiedSearchMetaModel &reply, Member member)
{
    // Null groups are skipped. The result points into the reply, so it must not be used after the
    // reply is gone.
    for (const ZupoUnifiedSearchResultMetaModel *group : reply.Results())
        if (group && (group->*member)()) return group;
    return nullptr;
}

bool NavigateRoot(const QString &pageType, const QObject *parameter)
{
    return NavigationExtensions::NavigateWithObject(App::RootFrame(), pageType, parameter);
}

// Taking the unique_ptr by value keeps the parameters alive in the coroutine frame until the
// navigation call has returned.
QCoro::Task<> OpenTimeline(std::unique_ptr<ZupoTimelinePageParams> params)
{
    NavigateRoot(QString::fromLatin1(PageTypes::ZupoTimelinePage), params.get());
    co_return;
}

} // namespace

void SearchPage::SetSearchCall(SearchCall call) { SearchCallSlot() = std::move(call); }

SearchPage::SearchPage(QObject *parent) : BasePage(parent), _zupoList(new ZupoListControl(this))
{
    _zupoList->SetSource(ZupoListTypes::SearchFeatured);
    _zupoList->SetIsGridEnabled(true);
    _zupoList->SetIsListMode(false);
    _zupoList->NavigationHelper = NavigationHelper();
    // Back from a search's results returns to the explore panel before it
    // leaves the page; with nothing to clear and nothing behind, the list
    // falls back to the page's own back.
    _zupoList->ParentGoBackCommand = new RelayCommand<void>([this] { GoBack(); }, [this] { return CanGoBackFromPage(); }, this);
    // The destructor undoes this subscription, which delivers events such as SigningOut to Handle.
    if (auto bus = Bus()) bus->Subscribe(this);
}

SearchPage::~SearchPage()
{
    // Tells a request still under way to stop; its coroutine then finds a null QPointer and leaves
    // without touching the page.
    if (_typingSearch) _typingSearch->Cancel();
    if (auto bus = Bus()) bus->Unsubscribe(this);
}

// ---- properties

void SearchPage::SetSearchText(const QString &text)
{
    // Qt treats a null and an empty string as equal, so nullness is compared too. Going from the
    // initial null text to "" therefore still counts as a change and runs the steps below.
    if (text == _searchText && text.isNull() == _searchText.isNull()) return;
    _searchText = text;
    emit SearchTextValueChanged();
    emit PropertyChanged(QStringLiteral("SearchText"));
    SetSearchTextBoxState(text.isEmpty() ? QStringLiteral("DeleteButtonCollapsed")
                                         : QStringLiteral("DeleteButtonVisible"));
    // Code that sets the text itself raises DisableTypeaheadRefresh first, so that only typed
    // changes ask for suggestions.
    if (!DisableTypeaheadRefresh()) RunDetached(SearchTextChanged(), "typing search");
    // Without a query there is nothing to pin, so the pin is hidden.
    if (IsBlank(text)) PublishPinState(false, false);
}

QList<QObject *> SearchPage::AutoCompleteList() const { return AsObjects(_rows); }
QList<QObject *> SearchPage::RecentSearchObjects() const { return AsObjects(_recentSearches); }
QList<QObject *> SearchPage::ChannelObjects() const { return AsObjects(_channels); }

QStringList SearchPage::RecentQueries() const
{
    QStringList out;
    for (const ZupoRecentSearch *r : _recentSearches) out << r->Query();
    return out;
}

void SearchPage::SetIsShowingExplore(bool v)
{
    // The early return keeps the bus quiet when the value stays the same; listeners hear real
    // changes only.
    if (v == _isShowingExplore) return;
    _isShowingExplore = v;
    emit IsShowingExploreChanged();
    emit PropertyChanged(QStringLiteral("IsShowingExplore"));
    Publish(SearchExploreUpdated{v});
}

void SearchPage::SetIsLoading(bool v)
{
    // The combined loading-or-busy signal follows a change of either flag, so SetIsBusy emits it
    // as well.
    if (SetProperty(_isLoading, v, &SearchPage::IsLoadingChanged, "IsLoading")) emit IsLoadingOrBusyChanged();
}

void SearchPage::SetIsBusy(bool v)
{
    if (SetProperty(_isBusy, v, &SearchPage::IsBusyChanged, "IsBusy")) emit IsLoadingOrBusyChanged();
}

void SearchPage::SetHasError(bool v)
{
    // Whether channels show depends on the error flag as well as on the loaded flag, so both
    // setters emit this signal.
    if (SetProperty(_hasError, v, &SearchPage::HasErrorChanged, "HasError")) emit ShowChannelsChanged();
}

void SearchPage::SetIsChannelsLoaded(bool v)
{
    if (SetProperty(_isChannelsLoaded, v, &SearchPage::IsChannelsLoadedChanged, "IsChannelsLoaded"))
        emit ShowChannelsChanged();
}

void SearchPage::ClearRows()
{
    // The view may still hold a delegate of a row for this turn of the loop.
    for (SearchResultModel *row : std::as_const(_rows)) row->deleteLater();
    _rows.clear();
}

void SearchPage::AddRow(SearchResultModel *row) { _rows.append(row); }

void SearchPage::ShowPageError(const ApiResult<void> &result)
{
    // A connection failure gets its own template; the flag is set last, so the right template is
    // in place when the error appears.
    SetPageErrorTemplate(result.HasConnectivityError() ? QStringLiteral("ConnectivityErrorTemplate")
                                                       : QStringLiteral("GeneralErrorTemplate"));
    SetHasError(true);
}

void SearchPage::PublishPinState(bool visible, bool pressed) { Publish(PinStateChanged{visible, pressed}); }

void SearchPage::SetNavigationParams(std::unique_ptr<SearchPageParams> params)
{
    // Serialize first: the next line gives the parameters away, and the pointer would be null
    // afterwards.
    const QString text = Serialization::SerializeType(params.get());
    SetNavigationObject(text, std::move(params));
}

// ---- the typing search

// One section of the reply (people or tags): a header that offers "view all",
// then a row for each of the first DisplayCount records (none without a count).
template <typename Section, typename Record>
void SearchPage::AddSection(const ZupoUnifiedSearchResultMetaModel *group,
                            Section *const &(ZupoUnifiedSearchResultMetaModel::*section)() const,
                            const QString &headerKey, SearchTypes::SearchType type,
                            void (SearchResultModel::*setRecord)(Record *const &))
{
    // A missing group counts as zero, so it adds neither rows nor a header.
    const int shown = group ? group->DisplayCount().value_or(0) : 0;
    if (shown <= 0) return;
    SearchResultModel *header = HeaderRow(headerKey, this);
    header->SetHeaderViewAllVisible(true);
    header->SetSearchType(type);
    AddRow(header);
    const auto records = (group->*section)()->Records();
    // Both limits apply: a count of 3 with 5 records gives three rows, and with 2 records gives
    // two.
    for (int i = 0; i < shown && i < records.size(); ++i) {
        auto *row = new SearchResultModel(this);
        Record *copy = Serialization::DeepCopy(records[i]).release();
        // The row owns its copy, which outlives the reply and is deleted together with the row.
        copy->setParent(row);
        (row->*setRecord)(copy);
        AddRow(row);
    }
}

QCoro::Task<> SearchPage::SearchTextChanged()
{
    // Every change starts a request at once and cancels the one before.
    if (_typingSearch) _typingSearch->Cancel();
    if (IsBlank(_searchText)) SetIsShowingExplore(true);
    // The local shared pointer keeps this search's source alive after a later search has replaced
    // _typingSearch, so its cancellation can still be read below.
    auto source = std::make_shared<CancellationTokenSource>();
    _typingSearch = source;
    SetIsBusy(true);
    // The query is fixed here because the text may change during the wait, and the rows must fit
    // what was asked.
    const QString query = _searchText;
    QPointer<SearchPage> self(this);
    auto search = TypingSearch(query, source->Token());
    auto result = co_await std::move(search);
    if (!self) co_return;
    // Being cancelled means a newer search has taken over, so the older one leaves rows, error and
    // busy flag to it.
    const bool cancelled = source->Token().IsCancellationRequested();
    // A reply that finished before its cancellation must not refill the list
    // the running search owns.
    if (!cancelled) {
        if (!result.HasError() && result.Model && result.Model->Data) {
            const ZupoUnifiedSearchMetaModel &reply = *result.Model->Data;
            ClearRows();
            // Recent queries lead the list only while the trimmed text is shorter than two
            // characters: "a" shows them, "ab" does not.
            if (query.trimmed().size() < 2 && !_recentSearches.isEmpty()) {
                AddRow(HeaderRow(QStringLiteral("tab_title_recent"), this));
                for (const ZupoRecentSearch *recent : std::as_const(_recentSearches)) {
                    auto *row = new SearchResultModel(this);
                    // The row gets its own copy, so trimming or clearing the recent list cannot
                    // leave it with a dangling record.
                    auto *copy = new ZupoRecentSearch(row);
                    copy->SetQuery(recent->Query());
                    row->SetRecent(copy);
                    AddRow(row);
                }
            }
            if (!reply.Suggestions().isEmpty()) {
                AddRow(HeaderRow(QStringLiteral("ExploreSearchSuggestions"), this));
                for (const ZupoSearchSuggestion *suggestion : reply.Suggestions()) {
                    if (!suggestion) continue;
                    auto *row = new SearchResultModel(this);
                    row->SetSuggestion(Serialization::DeepCopy(suggestion).release());
                    // The reply's suggestion dies with the reply; the copy is tied to the row
                    // instead.
                    row->Suggestion()->setParent(row);
                    AddRow(row);
                }
            }
            AddSection(FirstGroup(reply, &ZupoUnifiedSearchResultMetaModel::Users), &ZupoUnifiedSearchResultMetaModel::Users,
                       QStringLiteral("ExploreSearchPeople"), SearchTypes::People, &SearchResultModel::SetUser);
            AddSection(FirstGroup(reply, &ZupoUnifiedSearchResultMetaModel::Tags), &ZupoUnifiedSearchResultMetaModel::Tags,
                       QStringLiteral("ExploreSearchTags"), SearchTypes::Tags, &SearchResultModel::SetTag);
            emit AutoCompleteListChanged();
            SetHasError(false);
        } else {
            // A failed request leaves the earlier rows in place, so the suggestion list can stay
            // open beside the error.
            ShowPageError(result);
        }
        // A reply may arrive after the focus has moved on; the list must not pop open then.
        if (SearchTextBoxFocused()) SetIsShowingAutocomplete(!_rows.isEmpty());
        SetIsBusy(false);
        // Clears the member only if it still holds this search's source, never that of another
        // search.
        if (_typingSearch == source) _typingSearch.reset();
    }
}

// ---- running a search

QCoro::Task<bool> SearchPage::ExecuteSearch()
{
    if (IsBlank(_searchText)) co_return false;
    const QString query = _searchText;
    bool known = false;
    for (const ZupoRecentSearch *recent : std::as_const(_recentSearches))
        if (recent->Query().compare(query, Qt::CaseInsensitive) == 0) known = true;
    if (!known) {
        // New entries go in front, so the last one is the oldest and makes room when the list is
        // full.
        if (_recentSearches.size() >= MaxRecentSearches) delete _recentSearches.takeLast();
        auto *entry = new ZupoRecentSearch(this);
        entry->SetQuery(query);
        _recentSearches.prepend(entry);
        emit RecentSearchesChanged();
    }
    SetIsLoading(false);
    SetHasError(false);
    SetIsShowingExplore(false);
    SetIsShowingAutocomplete(false);

    auto params = std::make_unique<SearchPageParams>();
    params->SetSearchText(query);
    const SearchPageParams *current = NavigationParams();
    // The deep-link flag is read from the current parameters before they are replaced, or it would
    // be lost with them.
    params->SetIsDeepLinked(current && current->IsDeepLinked());
    SetNavigationParams(std::move(params));

    // Stays false when there is no tile helper, so the pin is shown unpressed.
    bool pinned = false;
    if (ITileHelper *tiles = App::TileHelperInstance())
        pinned = tiles->SecondaryTileExists(tiles->GetSearchTileId(query));
    PublishPinState(true, pinned);
    Publish(MuteStateChanged{true});
    Publish(ActiveTabChange{NavTab::Search});

    // The list is shut down and emptied before it gets the new query, so old results do not stand
    // under the new search; activation comes last because it needs the query and source.
    _zupoList->OnDeactivate(nullptr);
    _zupoList->Clear();
    _zupoList->SearchText = query;
    _zupoList->SetSource(ZupoListTypes::SearchFeatured);
    _zupoList->SetIsListMode(false);
    QPointer<SearchPage> self(this);
    co_await _zupoList->OnActivate(nullptr);
    if (!self) co_return true;
    co_return true;
}

// Returns the page to the explore panel. GoBack, the delete button and a start without a query all
// come through here.
void SearchPage::ClearSearchResults()
{
    _zupoList->Clear();
    // Emptying the text would otherwise start a typing search; the flag is lowered again at the
    // end, so later typing works as usual.
    SetDisableTypeaheadRefresh(true);
    SetSearchText(QString(""));
    SetIsShowingExplore(true);
    SetIsShowingAutocomplete(false);
    emit FocusHiddenButton();
    SetDisableTypeaheadRefresh(false);
    Publish(MuteStateChanged{false});
}

QCoro::Task<> SearchPage::RefreshChannels()
{
    QPointer<SearchPage> self(this);
    auto load = App::Api().GetChannelList(true);
    auto result = co_await std::move(load);
    if (!self) co_return;
    if (!result.HasError() && result.Model && result.Model->Data) {
        // Old channels are dropped only once a good reply is here; after a failure they stay in
        // the list, though the loaded flag goes off.
        for (ChannelModel *c : std::as_const(_channels)) c->deleteLater();
        _channels.clear();
        for (const ChannelModel *channel : result.Model->Data->Records()) {
            if (!channel) continue;
            ChannelModel *copy = Serialization::DeepCopy(channel).release();
            // The copies belong to the page, since the originals go away with the reply.
            copy->setParent(this);
            _channels.append(copy);
        }
        emit ChannelsChanged();
        SetIsChannelsLoaded(true);
        SetRootGridVisible(true);
    } else {
        ShowPageError(result);
        SetIsChannelsLoaded(false);
    }
}

// Returns whether the query is pinned afterwards: false after removing a tile, otherwise what
// creating one reported.
QCoro::Task<bool> SearchPage::TogglePin()
{
    ITileHelper *tiles = App::TileHelperInstance();
    if (!tiles) co_return false; // no tiles on this desktop: the pin stays up
    // Copied before waiting, so the tile work keeps to one query even if the text is edited
    // meanwhile.
    const QString query = _searchText;
    if (tiles->SecondaryTileExists(tiles->GetSearchTileId(query))) {
        co_await tiles->DeleteSearchTile(query);
        co_return false;
    }
    co_return co_await tiles->CreateSearchTile(query);
}

bool SearchPage::CanGoBackFromPage() const
{
    const platform::ui::Frame *frame = Frame();
    // Back is also possible without page history, as long as there are results to close or text to
    // clear.
    return (frame && frame->CanGoBack()) || !IsShowingExplore() || !_searchText.isEmpty();
}

void SearchPage::GoBack()
{
    platform::ui::Frame *frame = Frame();
    // With results open, the first back normally clears them and the next one leaves. A
    // deep-linked page leaves at once, because the user did not come through its explore panel.
    if (frame && frame->CanGoBack() && (IsShowingExplore() || IsDeeplinked())) frame->GoBack();
    else ClearSearchResults();
}

void SearchPage::UpdateChannelGridSize(const QString &visualState)
{
    // Cells are 150 in the narrow state and 160 in any other, including an empty state name.
    SetChannelGridSize(visualState == QLatin1String("NarrowState") ? 150 : 160);
}

void SearchPage::LayoutStates_OnCurrentStateChanging(const QString &state)
{
    SetLayoutState(state);
    UpdateChannelGridSize(state);
}

void SearchPage::BackToChannels_OnSizeChanged(double contentWidth, double rightPadding, double buttonWidth)
{
    // The label hides once the content no longer fits: 100 plus 20 padding hides it on a 110
    // button, while on a 120 button it just fits and stays.
    SetBackToChannelsLabelOpacity(contentWidth + rightPadding > buttonWidth ? 0.0 : 1.0);
}

void SearchPage::ChannelIcon_ImageOpened(QObject *image)
{
    // Fades in only from zero opacity, so an image that is already visible does not flash when it
    // opens again.
    if (image && image->property("opacity").toDouble() == 0.0) Animations::FadeIn(image, 200);
}

// Wipes the recent queries both in memory and in the settings, so the next user does not see them.
void SearchPage::Handle(const SigningOut &)
{
    SetSearchText(QString(""));
    qDeleteAll(_recentSearches);
    _recentSearches.clear();
    emit RecentSearchesChanged();
    RunDetached(ApplicationSettings::Current().SetRecentSearches({}), "recent searches cleared");
}

// ---- view events

void SearchPage::SearchTextBox_OnKeyDown(int key)
{
    // Both the main and the keypad Enter run the search; focus leaves the box first, so a late
    // reply does not reopen the suggestions.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit FocusHiddenButton();
        RunDetached(RunExecuteSearch(), "search");
    } else if (key == Qt::Key_Escape) {
        emit FocusHiddenButton();
        SetIsShowingAutocomplete(false);
    }
}

// Drops the result of ExecuteSearch, which the key and button handlers have no use for.
QCoro::Task<> SearchPage::RunExecuteSearch()
{
    auto run = ExecuteSearch();
    co_await std::move(run);
}

void SearchPage::SearchTextBox_OnGotFocus()
{
    // Asks again even for unchanged text, because the suggestions may have been closed when the
    // box lost focus.
    RunDetached(SearchTextChanged(), "typing search");
}

void SearchPage::QueryButton_OnClick()
{
    emit FocusHiddenButton();
    RunDetached(RunExecuteSearch(), "search");
}

void SearchPage::DeleteButton_OnClick()
{
    ClearSearchResults();
    emit FocusSearchTextBox();
    // Must follow ClearSearchResults, which closes the suggestions.
    SetIsShowingAutocomplete(true);
}

// The query comes by value because the tapped row can be deleted while the search runs. The flag
// stays raised through the search, so filling the box does not bring up suggestions over the
// results.
QCoro::Task<> SearchPage::ExecuteFromRow(QString query)
{
    SetDisableTypeaheadRefresh(true);
    SetSearchText(query);
    QPointer<SearchPage> self(this);
    auto run = ExecuteSearch();
    co_await std::move(run);
    if (self) self->SetDisableTypeaheadRefresh(false);
}

void SearchPage::Suggestion_OnTapped(QObject *object)
{
    auto *row = qobject_cast<SearchResultModel *>(object);
    if (row && row->Suggestion()) RunDetached(ExecuteFromRow(row->Suggestion()->Query()), "suggested search");
}

void SearchPage::Recent_OnTapped(QObject *object)
{
    auto *row = qobject_cast<SearchResultModel *>(object);
    if (row && row->Recent()) RunDetached(ExecuteFromRow(row->Recent()->Query()), "recent search");
}

void SearchPage::RemoveSuggestion_OnTapped(QObject *object)
{
    auto *row = qobject_cast<SearchResultModel *>(object);
    // A row already removed can still be tapped until its deferred deletion happens, so it must be
    // in the current list.
    if (!row || !row->Recent() || !_rows.contains(row)) return;
    const QString query = row->Recent()->Query();
    for (int i = 0; i < _recentSearches.size(); ++i) {
        // Matching is exact here, unlike in ExecuteSearch, because the row carries a copy of the
        // stored text.
        if (_recentSearches[i]->Query() == query) {
            delete _recentSearches.takeAt(i);
            break;
        }
    }
    _rows.removeAll(row);
    row->deleteLater();
    // Once the last recent row is gone its header would stand over nothing, so it goes too. Header
    // rows carry no kind, so it is found by its localized text.
    bool anyRecent = false;
    for (const SearchResultModel *r : std::as_const(_rows)) anyRecent = anyRecent || r->Recent();
    if (!anyRecent) {
        const QString header = ResourceHelper::GetString(QStringLiteral("tab_title_recent"));
        for (int i = 0; i < _rows.size(); ++i) {
            if (_rows[i]->IsHeader() && _rows[i]->HeaderText() == header) {
                _rows.takeAt(i)->deleteLater();
                break;
            }
        }
    }
    emit RecentSearchesChanged();
    emit AutoCompleteListChanged();
}

void SearchPage::User_OnTapped(QObject *object)
{
    auto *row = qobject_cast<SearchResultModel *>(object);
    if (!row || !row->User()) return;
    const auto session = ApplicationSettings::Current().ZupoSession();
    // Profiles need a session; signed out, the tap opens the sign-in dialog instead. The user's
    // own row leads to MePage, not ProfilePage.
    if (!session) {
        App::ShowLoginDialog();
        return;
    }
    const QString userId = row->User()->UserId();
    if (userId == session->UserId()) {
        App::RootFrame()->Navigate(QString::fromLatin1(PageTypes::MePage));
        return;
    }
    ProfileNavigationViewModel parameter;
    parameter.SetUserId(userId);
    NavigateRoot(QString::fromLatin1(PageTypes::ProfilePage), &parameter);
}

void SearchPage::TagItem_OnTapped(QObject *object)
{
    auto *row = qobject_cast<SearchResultModel *>(object);
    if (!row || !row->Tag()) return;
    auto params = std::make_unique<ZupoTimelinePageParams>();
    // Only the title gets the hash sign: tag "cats" is titled "#cats" but searched as "cats".
    params->SetTitle(QLatin1Char('#') + row->Tag()->Tag());
    params->SetSearchTag(row->Tag()->Tag());
    params->SetType(ZupoListTypes::Tag);
    RunDetached(OpenTimeline(std::move(params)), "tag timeline");
}

void SearchPage::Channel_Tapped(QObject *object)
{
    auto *channel = qobject_cast<ChannelModel *>(object);
    if (!channel) return;
    auto params = std::make_unique<ZupoTimelinePageParams>();
    // The title is for display; the channel id is what selects the timeline's channel.
    params->SetTitle(channel->ExploreName());
    params->SetType(ZupoListTypes::ChannelFeatured);
    params->SetChannelId(channel->ChannelId());
    RunDetached(OpenTimeline(std::move(params)), "channel timeline");
}

void SearchPage::PopularNow_Tapped()
{
    auto params = std::make_unique<ZupoTimelinePageParams>();
    params->SetTitle(ResourceHelper::GetString(QStringLiteral("PopularNow")));
    params->SetType(ZupoListTypes::PopularNow);
    RunDetached(OpenTimeline(std::move(params)), "popular timeline");
}

void SearchPage::OnTheRise_Tapped()
{
    auto params = std::make_unique<ZupoTimelinePageParams>();
    params->SetTitle(ResourceHelper::GetString(QStringLiteral("OnTheRise")));
    params->SetType(ZupoListTypes::TrendingPeople);
    RunDetached(OpenTimeline(std::move(params)), "trending timeline");
}

void SearchPage::UIElement_OnGotFocus()
{
    QPointer<SearchPage> self(this);
    // After the focus has settled (the box may be taking it back).
    QTimer::singleShot(1, this, [self] {
        // The explore panel comes back only for an empty box, so running results stay visible when
        // focus moves.
        if (!self) return;
        self->SetIsShowingAutocomplete(false);
        if (self->SearchText().isEmpty()) self->SetIsShowingExplore(true);
    });
}

// ---- state

void SearchPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    RunDetached(LoadStateAsync(e), "search page");
}

// Takes the event by value because the coroutine goes on after LoadState has returned and its
// reference may have ended. The order is text first, then recent queries, the search, and the
// channels.
QCoro::Task<> SearchPage::LoadStateAsync(LoadStateEventArgs e)
{
    App::SkrivoService().Log(new ViewImpressionEvent(Views::Search));
    UpdateChannelGridSize(LayoutState());
    SetIsLoading(true);
    SetZupoListOpacity(0.0);
    // Raised while the code fills in the text, so that restoring does not start a typing search.
    SetDisableTypeaheadRefresh(true);
    QPointer<SearchPage> self(this);
    const bool restoring = e.PageState && !e.PageState->isEmpty();
    if (restoring) {
        SetSearchText(e.PageState->value(QStringLiteral("SearchText")).toString());
        NavigationHelper()->ClearPageState();
        if (!_searchText.isEmpty()) {
            SetIsShowingExplore(false);
            // The list keeps no query of its own: its later pages need it.
            _zupoList->SearchText = _searchText;
            _zupoList->SetSource(ZupoListTypes::SearchFeatured);
            _zupoList->SetIsListMode(false);
            auto activate = _zupoList->OnActivate(&e);
            co_await std::move(activate);
            if (!self) co_return;
        }
    } else if (auto *params = NavigationObjectAs<SearchPageParams>()) {
        SetSearchText(params->SearchText());
        // Marks both the parameters and the page: ExecuteSearch copies the first mark into its new
        // parameters, and GoBack reads the second.
        params->SetIsDeepLinked(true);
        SetIsDeeplinked(true);
    }
    SetDisableTypeaheadRefresh(false);

    auto stored = ApplicationSettings::Current().GetRecentSearches();
    RecordList<ZupoRecentSearch> recent = co_await std::move(stored);
    if (!self) co_return;
    // Stored queries must be in place before ExecuteSearch below; loaded later, they would wipe
    // the entry it adds, and it could not spot duplicates.
    qDeleteAll(_recentSearches);
    _recentSearches.clear();
    for (const auto &entry : recent) {
        if (!entry) continue;
        auto *copy = new ZupoRecentSearch(this);
        copy->SetQuery(entry->Query());
        _recentSearches.append(copy);
    }
    emit RecentSearchesChanged();

    // A restored page has already activated its list above, so searching again would reload it.
    if (!restoring) {
        auto run = ExecuteSearch();
        const bool ran = co_await std::move(run);
        if (!self) co_return;
        if (!ran) ClearSearchResults();
    }
    // Channels already held by this page are kept, so coming back to it does not fetch them again.
    if (_channels.isEmpty()) {
        auto refresh = RefreshChannels();
        co_await std::move(refresh);
        if (!self) co_return;
    }
    SetIsLoading(false);
    SetZupoListOpacity(1.0);
    emit Loaded();
}

void SearchPage::SaveState(QObject *, SaveStateEventArgs &e)
{
    // Written even when the text is empty, so the saved map has an entry and LoadStateAsync takes
    // it for a restore.
    e.PageState.insert(QStringLiteral("SearchText"), _searchText);
    RecordList<ZupoRecentSearch> copy;
    for (const ZupoRecentSearch *recent : std::as_const(_recentSearches)) {
        // The save runs detached and may outlast the page, so it gets its own copies, not the
        // page's objects.
        auto entry = std::make_shared<ZupoRecentSearch>();
        entry->SetQuery(recent->Query());
        copy.append(entry);
    }
    RunDetached(ApplicationSettings::Current().SetRecentSearches(std::move(copy)), "recent searches saved");
    PublishPinState(false, false);
    _zupoList->OnDeactivate(&e.PageState);
    SetHasError(false);
}

// Must run before anything navigates to this page by its type name, since it ties that name to the
// class and its QML file.
void RegisterSearchPage()
{
    platform::ui::PageRegistry::Register<SearchPage>(QString::fromLatin1(SearchPage::TypeName),
                                                    QUrl(QStringLiteral("qrc:/Zupo/Account/SearchPage.qml")));
}

} // namespace zupo
