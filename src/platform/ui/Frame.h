#pragma once
// A navigation frame: back and forward stacks of (page type name, parameter
// text), the page shown, a small cache of page objects, and a history that
// can be written out as text and read back.

#include "platform/ui/Page.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace platform::ui {

struct PageStackEntry
{
    QString SourcePageType;
    QString Parameter; // null: no parameter
    bool operator==(const PageStackEntry &o) const
    {
        return SourcePageType == o.SourcePageType && Parameter.isNull() == o.Parameter.isNull()
            && Parameter == o.Parameter;
    }
};

class Frame : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *Content READ ContentObject NOTIFY ContentChanged)
    Q_PROPERTY(QUrl ContentView READ ContentView NOTIFY ContentChanged)
    Q_PROPERTY(bool CanGoBack READ CanGoBack NOTIFY HistoryChanged)
    Q_PROPERTY(bool CanGoForward READ CanGoForward NOTIFY HistoryChanged)
    Q_PROPERTY(int BackStackDepth READ BackStackDepth NOTIFY HistoryChanged)
public:
    explicit Frame(QObject *parent = nullptr);
    ~Frame() override;

    // Navigates to a registered page type. False when the name is unknown or
    // a handler cancelled the navigation.
    Q_INVOKABLE bool Navigate(const QString &sourcePageType, const QString &parameter = QString());
    Q_INVOKABLE void GoBack();
    Q_INVOKABLE void GoForward();
    // Shows the current entry again (a new page object unless it is cached).
    Q_INVOKABLE void Refresh();

    bool CanGoBack() const { return !_back.isEmpty(); }
    bool CanGoForward() const { return !_forward.isEmpty(); }
    int BackStackDepth() const { return int(_back.size()); }

    const QList<PageStackEntry> &BackStack() const { return _back; }
    const QList<PageStackEntry> &ForwardStack() const { return _forward; }
    void RemoveBackStackEntry(int index);
    void ClearBackStack();
    void ClearForwardStack();

    Page *Content() const { return _content; }
    QObject *ContentObject() const { return _content; }
    QUrl ContentView() const;
    // The entry of the page shown (empty type when nothing is shown).
    PageStackEntry CurrentEntry() const { return _current; }
    // Drops the page shown and the whole history.
    void Clear();

    int CacheSize() const { return _cacheSize; }
    void SetCacheSize(int n);
    // Pages kept for reuse (not shown).
    QList<Page *> CachedPages() const;

    // The history as deterministic text (same history, same text).
    QString GetNavigationState() const;
    // Rebuilds the history from such text and shows its current page with
    // mode Refresh. Entries whose type is not registered are dropped. Throws
    // std::runtime_error on text that is not a navigation state.
    void SetNavigationState(const QString &state);

    // The view context this frame belongs to (main or share window); opaque here.
    // Made at the start of every navigation and dropped at its end: the app
    // serves the frame's own view meanwhile (page construction, arrival).
    using NavigationScope = std::function<std::shared_ptr<void>(Frame *frame)>;
    static void SetNavigationScope(NavigationScope scope);
    QObject *Context() const { return _context; }
    void SetContext(QObject *c) { _context = c; }

signals:
    void Navigating(platform::ui::NavigatingCancelEventArgs *e);
    void Navigated(const platform::ui::NavigationEventArgs &e);
    void NavigationFailed(const QString &sourcePageType);
    void ContentChanged();
    void HistoryChanged();

private:
    bool NavigateCore(const PageStackEntry &target, NavigationMode mode);
    Page *TakePage(const QString &type);
    void Retire(Page *page);

    QList<PageStackEntry> _back;
    QList<PageStackEntry> _forward;
    PageStackEntry _current;
    QPointer<Page> _content;
    QList<QPointer<Page>> _cache; // most recently left first
    int _cacheSize = 10;
    QPointer<QObject> _context;
    bool _navigating = false;
};

} // namespace platform::ui
