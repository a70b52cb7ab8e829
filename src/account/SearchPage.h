#pragma once
// The search and explore tab. While the user types, an autocomplete list of
// recent searches, suggestions, people and tags comes from the sectioned
// search; a search run fills the shared post list as a grid; an empty query
// shows the explore panel (featured channels, Popular Now, On The Rise). The
// last three searches are kept; the page can be pinned as a search tile.

#include "account/SearchPageParams.h"
#include "app/application/NeighbourServices.h"
#include "app/navigation/BasePage.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/async/Async.h"
#include "feed/ZupoListControl.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ModelEnums.h"
#include "web/ApiResult.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

namespace zupo {

class ChannelModel;
class SearchResultModel;
class ZupoRecentSearch;
class ZupoUnifiedSearchMetaModel;
class ZupoUnifiedSearchResultMetaModel;
class WebDataProvider;

class SearchPage : public BasePage, public IPinnable, public IEventHandler<SigningOut>
{
    Q_OBJECT
    Q_PROPERTY(QObject *ZupoList READ ZupoListObject CONSTANT)
    Q_PROPERTY(QString SearchText READ SearchText WRITE SetSearchText NOTIFY SearchTextValueChanged)
    Q_PROPERTY(QList<QObject *> AutoCompleteList READ AutoCompleteList NOTIFY AutoCompleteListChanged)
    Q_PROPERTY(QList<QObject *> RecentSearches READ RecentSearchObjects NOTIFY RecentSearchesChanged)
    Q_PROPERTY(QList<QObject *> Channels READ ChannelObjects NOTIFY ChannelsChanged)
    ZUPO_PROPERTY_INIT(double, ChannelGridSize, 160)
    Q_PROPERTY(bool IsShowingExplore READ IsShowingExplore WRITE SetIsShowingExplore NOTIFY IsShowingExploreChanged)
    ZUPO_PROPERTY(bool, IsShowingAutocomplete)
    Q_PROPERTY(bool IsLoading READ IsLoading WRITE SetIsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE SetIsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(bool IsLoadingOrBusy READ IsLoadingOrBusy NOTIFY IsLoadingOrBusyChanged)
    Q_PROPERTY(bool HasError READ HasError WRITE SetHasError NOTIFY HasErrorChanged)
    Q_PROPERTY(bool IsChannelsLoaded READ IsChannelsLoaded WRITE SetIsChannelsLoaded NOTIFY IsChannelsLoadedChanged)
    Q_PROPERTY(bool ShowChannels READ ShowChannels NOTIFY ShowChannelsChanged)
    ZUPO_PROPERTY(bool, DisableTypeaheadRefresh)
    ZUPO_PROPERTY(bool, IsDeeplinked)
    // "ConnectivityErrorTemplate" or "GeneralErrorTemplate": what PageError shows.
    ZUPO_PROPERTY(QString, PageErrorTemplate)
    // The text box's visual state: "DeleteButtonVisible" or "DeleteButtonCollapsed".
    ZUPO_PROPERTY_INIT(QString, SearchTextBoxState, QStringLiteral("DeleteButtonCollapsed"))
    ZUPO_PROPERTY_INIT(double, ZupoListOpacity, 1.0)
    ZUPO_PROPERTY(bool, RootGridVisible)
    ZUPO_PROPERTY(QString, LayoutState)
    // Whether the text box has the focus (the view reports it).
    ZUPO_PROPERTY(bool, SearchTextBoxFocused)
    // The opacity of BackToChannelsLabel: the label goes where the button is
    // too narrow for it.
    ZUPO_PROPERTY_INIT(double, BackToChannelsLabelOpacity, 1.0)
public:
    static constexpr const char *TypeName = "Zupo.Views.SearchPage";
    static constexpr int MaxRecentSearches = 3;

    explicit SearchPage(QObject *parent = nullptr);
    using BasePage::LoadState; // the reload; the event override is below
    ~SearchPage() override;

    ZupoListControl *ZupoList() const { return _zupoList; }
    QObject *ZupoListObject() const { return _zupoList; }

    const QString &SearchText() const { return _searchText; }
    void SetSearchText(const QString &text);
    QList<QObject *> AutoCompleteList() const;
    QList<SearchResultModel *> AutoCompleteRows() const { return _rows; }
    QList<QObject *> RecentSearchObjects() const;
    QStringList RecentQueries() const;
    QList<QObject *> ChannelObjects() const;
    bool IsShowingExplore() const { return _isShowingExplore; }
    void SetIsShowingExplore(bool v);
    bool IsLoading() const { return _isLoading; }
    void SetIsLoading(bool v);
    bool IsBusy() const { return _isBusy; }
    void SetIsBusy(bool v);
    bool IsLoadingOrBusy() const { return _isLoading || _isBusy; }
    bool HasError() const { return _hasError; }
    void SetHasError(bool v);
    bool IsChannelsLoaded() const { return _isChannelsLoaded; }
    void SetIsChannelsLoaded(bool v);
    bool ShowChannels() const { return _isChannelsLoaded && !_hasError; }
    const SearchPageParams *NavigationParams() const { return NavigationObjectAs<SearchPageParams>(); }

    QCoro::Task<> SearchTextChanged();
    QCoro::Task<bool> ExecuteSearch();
    void ClearSearchResults();
    QCoro::Task<> RefreshChannels();
    QCoro::Task<bool> TogglePin() override;
    Q_INVOKABLE void GoBack();
    // Whether GoBack has anything to do: a page behind, or results or a
    // query to clear.
    bool CanGoBackFromPage() const;
    void UpdateChannelGridSize(const QString &visualState);
    void Handle(const SigningOut &message) override;

    // The activation; LoadState runs it unawaited and raises Loaded after it.
    QCoro::Task<> LoadStateAsync(LoadStateEventArgs e);

    // The typing search's web call, replaceable for tests.
    using SearchCall = std::function<QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUnifiedSearchMetaModel>>>(
        QString query, CancellationToken token)>;
    static void SetSearchCall(SearchCall call);

    // ---- view events
    Q_INVOKABLE void SearchTextBox_OnKeyDown(int key);
    Q_INVOKABLE void SearchTextBox_OnGotFocus();
    Q_INVOKABLE void QueryButton_OnClick();
    Q_INVOKABLE void DeleteButton_OnClick();
    Q_INVOKABLE void Suggestion_OnTapped(QObject *row);
    Q_INVOKABLE void Recent_OnTapped(QObject *row);
    Q_INVOKABLE void RemoveSuggestion_OnTapped(QObject *row);
    Q_INVOKABLE void User_OnTapped(QObject *row);
    Q_INVOKABLE void TagItem_OnTapped(QObject *row);
    Q_INVOKABLE void Channel_Tapped(QObject *channel);
    Q_INVOKABLE void PopularNow_Tapped();
    Q_INVOKABLE void OnTheRise_Tapped();
    Q_INVOKABLE void BackToChannels_OnClick() { ClearSearchResults(); }
    Q_INVOKABLE void UIElement_OnGotFocus();
    Q_INVOKABLE void AutoCompleteScrollViewerOnViewChanged() { emit FocusHiddenButton(); }
    Q_INVOKABLE void LayoutStates_OnCurrentStateChanging(const QString &state);
    // The button's size changed: the width its content wants, the button's
    // right padding and its width.
    Q_INVOKABLE void BackToChannels_OnSizeChanged(double contentWidth, double rightPadding, double buttonWidth);
    // A channel tile's icon opened: a transparent one fades in.
    Q_INVOKABLE void ChannelIcon_ImageOpened(QObject *image);

signals:
    void SearchTextValueChanged();
    // A load (LoadState) has finished.
    void Loaded();
    void AutoCompleteListChanged();
    void RecentSearchesChanged();
    void ChannelsChanged();
    void IsShowingExploreChanged();
    void IsLoadingChanged();
    void IsBusyChanged();
    void IsLoadingOrBusyChanged();
    void HasErrorChanged();
    void IsChannelsLoadedChanged();
    void ShowChannelsChanged();
    // The view moves the focus: to the invisible button (away from the text
    // box), or into the text box.
    void FocusHiddenButton();
    void FocusSearchTextBox();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    void ClearRows();
    void AddRow(SearchResultModel *row);
    template <typename Section, typename Record>
    void AddSection(const ZupoUnifiedSearchResultMetaModel *group,
                    Section *const &(ZupoUnifiedSearchResultMetaModel::*section)() const, const QString &headerKey,
                    SearchTypes::SearchType type, void (SearchResultModel::*setRecord)(Record *const &));
    void ShowPageError(const ApiResult<void> &result);
    void PublishPinState(bool visible, bool pressed);
    QCoro::Task<> ExecuteFromRow(QString query);
    QCoro::Task<> RunExecuteSearch();
    void SetNavigationParams(std::unique_ptr<SearchPageParams> params);

    ZupoListControl *_zupoList;
    QString _searchText;
    QList<SearchResultModel *> _rows;
    QList<ZupoRecentSearch *> _recentSearches;
    QList<ChannelModel *> _channels;
    bool _isShowingExplore = false;
    bool _isLoading = false;
    bool _isBusy = false;
    bool _hasError = false;
    bool _isChannelsLoaded = false;
    std::shared_ptr<CancellationTokenSource> _typingSearch;
};

// Registers the search page with the page registry.
void RegisterSearchPage();

} // namespace zupo
