#pragma once
// Per-page navigation helper: keys the page's saved state by its depth in
// the frame ("Page-N"), raises LoadState/SaveState, and runs back/forward
// with the app's rules (popup first, home timeline when nothing is behind).

#include "app/navigation/PageState.h"
#include "core/RelayCommand.h"
#include "platform/ui/Page.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

namespace platform::ui {
class Frame;
}

namespace zupo {

struct LoadStateEventArgs
{
    LoadStateEventArgs(QVariant navigationParameter, std::optional<StateDictionary> pageState,
                       std::optional<platform::ui::NavigationEventArgs> navigationEvent)
        : NavigationParameter(std::move(navigationParameter)), PageState(std::move(pageState)),
          NavigationEvent(std::move(navigationEvent))
    {
    }
    QVariant NavigationParameter;                 // a QString, or invalid for none
    std::optional<StateDictionary> PageState;     // nullopt: no saved state
    std::optional<platform::ui::NavigationEventArgs> NavigationEvent; // nullopt: a reload
};

struct SaveStateEventArgs
{
    SaveStateEventArgs(StateDictionary &pageState, platform::ui::NavigationEventArgs e)
        : PageState(pageState), NavigationEventArgs(std::move(e))
    {
    }
    StateDictionary &PageState;
    platform::ui::NavigationEventArgs NavigationEventArgs;
};

class NavigationHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool CanGoBack READ CanGoBack NOTIFY CanGoBackChanged)
    Q_PROPERTY(bool CanGoForward READ CanGoForward NOTIFY CanGoBackChanged)
    Q_PROPERTY(QObject *GoBackCommand READ GoBackCommand NOTIFY GoBackCommandChanged)
    Q_PROPERTY(QObject *GoForwardCommand READ GoForwardCommand CONSTANT)
public:
    explicit NavigationHelper(platform::ui::Page *page);

    platform::ui::Page *Page() const { return _page; }
    platform::ui::Frame *Frame() const;
    QString PageKey() const { return _pageKey; }

    void OnNavigatedTo(const platform::ui::NavigationEventArgs &e);
    void OnNavigatedFrom(const platform::ui::NavigationEventArgs &e) { SavePageState(e); }
    void SavePageState(const platform::ui::NavigationEventArgs &e);

    // The saved state of this page's position; nullopt when there is none.
    std::optional<StateDictionary> PageState() const;
    void ClearPageState();

    Q_INVOKABLE void GoBack();
    Q_INVOKABLE bool CanGoBack() const;
    Q_INVOKABLE void GoForward();
    Q_INVOKABLE bool CanGoForward() const;
    // Commands over the four operations, made on first read.
    Command *GoBackCommand();
    Command *GoForwardCommand();
    // The helper's own back command (the four operations above), whatever
    // replaced it.
    Command *DefaultGoBackCommand();
    // A hosted control that keeps a back stack of its own takes over the
    // back command; none puts the helper's own back.
    void SetGoBackCommand(Command *command);

    // Subscribers (the page base subscribes its own virtuals).
    std::function<void(QObject *sender, LoadStateEventArgs &)> LoadState;
    std::function<void(QObject *sender, SaveStateEventArgs &)> SaveState;

signals:
    void CanGoBackChanged();
    void GoBackCommandChanged();

private:
    StateDictionaryPtr FrameState() const;
    QPointer<platform::ui::Page> _page;
    Command *_goBackCommand = nullptr;
    QPointer<Command> _replacedGoBackCommand;
    Command *_goForwardCommand = nullptr;
    QString _pageKey;
};

} // namespace zupo
