#pragma once
// The page of one timeline other than the home feed: a channel, the popular
// and trending lists, a tag, a user's posts or likes, similar posts, a single
// post or a timeline by path. It hosts one post list configured from its
// ZupoTimelinePageParams. Channel, popular and trending lists get the explore
// header: a strip of tabs (popular, on the rise, one per featured channel)
// that switches the list in place, by tap, by Left and Right, or by the
// arrows that scroll the strip while the mouse rests on them. The page keeps
// the navigation pane's pin button in step with the timeline shown.

#include <QCoroTask>
#include <QPointer>
#include <QQmlListProperty>
#include <memory>
#include <optional>

#include "app/application/NeighbourServices.h"
#include "app/navigation/BasePage.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/NotifyObject.h"
#include "feed/ZupoListControl.h"
#include "models/ZupoTimelinePageParams.h"

class QWindow;

namespace platform::ui {
struct AcceleratorKeyEventArgs;
} // namespace platform::ui

namespace zupo {

class ChannelModel;
class Command;

// One tab of the explore header.
class ExploreTabViewModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Title)
    ZUPO_PROPERTY(bool, IsSelected)
    // The tab's highlight colour ("#rrggbb").
    ZUPO_PROPERTY(QString, HighlightBrush)
    ZUPO_PROPERTY_INIT(int, ListType, ZupoListTypes::None)
    Q_PROPERTY(QObject *ChannelModel READ ChannelModelObject CONSTANT)
    Q_PROPERTY(QObject *NavigateToTabCommand READ NavigateToTabCommand CONSTANT)
public:
    explicit ExploreTabViewModel(QObject *parent = nullptr) : NotifyObject(parent) {}
    // The channel of a channel tab (a copy the tab owns); none for the fixed tabs.
    zupo::ChannelModel *Channel() const { return _channel; }
    void SetChannel(zupo::ChannelModel *channel);
    QObject *ChannelModelObject() const;
    QString ChannelId() const;
    // Publishes the tab's NavigateToChannelTabEvent on the view's bus.
    QObject *NavigateToTabCommand();
    Q_INVOKABLE void NavigateToTab();

private:
    zupo::ChannelModel *_channel = nullptr;
    Command *_command = nullptr;
};

class ZupoTimelinePage : public BasePage, public IPinnable, public IEventHandler<NavigateToChannelTabEvent>
{
    Q_OBJECT
    Q_PROPERTY(QObject *ZupoList READ ZupoListObject CONSTANT)
    Q_PROPERTY(QQmlListProperty<QObject> ExploreTabs READ ExploreTabsProperty NOTIFY ExploreTabsChanged)
    Q_PROPERTY(int SelectedTabIndex READ SelectedTabIndex NOTIFY ExploreTabsChanged)
    ZUPO_PROPERTY(bool, ShowExploreHeader)
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY_INIT(QString, SecondaryBrush, QStringLiteral("#00bf8f"))
    ZUPO_PROPERTY(bool, ChannelLeftButtonVisibility)
    ZUPO_PROPERTY(bool, ChannelRightButtonVisibility)
public:
    static constexpr const char *TypeName = "Zupo.Views.ZupoTimelinePage";

    explicit ZupoTimelinePage(QObject *parent = nullptr);
    ~ZupoTimelinePage() override;

    ZupoListControl *ZupoList() const { return _zupoList; }
    QObject *ZupoListObject() const { return _zupoList; }

    // The page's parameter: the restored one, else the navigation object.
    ZupoTimelinePageParams *NavigationParameters();
    const QList<ExploreTabViewModel *> &ExploreTabs() const { return _exploreTabs; }
    int SelectedTabIndex() const;
    bool ExploreTabsLoaded = false;
    const QList<ChannelModel *> &ChannelModels() const { return _channelModels; }
    bool IsChannelsLoaded = false;
    bool SwitchingChannels = false;
    // The last activation has finished (loaded or failed).
    bool HasLoaded = false;

    // The last activation and tab switch (each runs unawaited), for tests.
    QCoro::Task<> LoadStateAsync(LoadStateEventArgs e);
    QCoro::Task<> GetChannels();
    void RefreshExploreTabs(int type, const QString &channelId);
    void Handle(const NavigateToChannelTabEvent &e) override;
    QCoro::Task<> SwitchChannel(NavigateToChannelTabEvent e);
    Q_INVOKABLE void NextChannel();
    Q_INVOKABLE void PrevChannel();
    QCoro::Task<bool> TogglePin() override;

    // ---- the view
    // The window whose keys switch the tabs (Left and Right) while the page is shown.
    Q_INVOKABLE void SetWindow(QObject *window);
    void Dispatcher_AcceleratorKeyActivated(platform::ui::AcceleratorKeyEventArgs *e);
    // The strip's scroll state as the view reports it: offset, scrollable
    // width (content minus view) and the view's width.
    Q_INVOKABLE void ChannelListView_OnViewChanged(double offset, double scrollableWidth, double viewWidth);
    Q_INVOKABLE void ScrollViewerOnPointerEntered(bool isTouch);
    Q_INVOKABLE void ScrollViewerOnPointerExited();
    // Hover over an arrow scrolls the strip while the pointer stays (-1 left, +1 right).
    Q_INVOKABLE void ArrowPointerEntered(int direction);
    Q_INVOKABLE void ArrowPointerExited();
    // The page's size changed: the selected tab (its left and right edge in
    // the strip's content) is brought into view.
    Q_INVOKABLE void ZupoTimeline_SizeChanged(double tabLeft, double tabRight);
    void UpdateArrows();
    double StripOffset() const { return _stripOffset; }

signals:
    void ExploreTabsChanged();
    // Asks the view to scroll the strip to an offset (animated) or to bring a tab into view.
    void stripScrollRequested(double offset, bool animated);
    void tabIntoViewRequested(int index);
    // A tab switch has finished (it runs unawaited), and the first load of an activation.
    void channelSwitched();
    void loaded();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    QQmlListProperty<QObject> ExploreTabsProperty();
    void ClearExploreTabs();
    void SetChannelModels(QList<ChannelModel *> channels);
    // The pin state of a timeline, published for the navigation pane.
    QCoro::Task<> PublishPinState(int type, QString channelId, QString searchTag);
    void PublishPin(bool visible, bool pressed);
    void Publish(const auto &message);
    void StepChannel(int direction);
    QCoro::Task<> HoverScroll(int direction, int run);

    ZupoListControl *_zupoList;
    std::unique_ptr<ZupoTimelinePageParams> _restoredParameters;
    QList<ExploreTabViewModel *> _exploreTabs;
    QList<ChannelModel *> _channelModels;
    QPointer<QObject> _savedHolder; // owns the records of the last save
    QPointer<QWindow> _window;
    QMetaObject::Connection _windowKeys;
    bool _keysAttached = false;
    int _hoverRun = 0; // the hover scroll that may go on
    bool _exiting = false;
    bool _isTouch = false;
    bool _sizeChanging = false;
    double _stripOffset = 0;
    double _stripScrollable = 0;
    double _stripWidth = 0;
};

// Registers the timeline page with the page registry.
void RegisterTimelinePage();

} // namespace zupo
