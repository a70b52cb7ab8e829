/*
 * Moves a frame between pages while keeping its back stack, current entry and forward stack in
 * step. Navigate, GoBack, GoForward and Refresh pick a target entry and a mode and hand both to
 * NavigateCore, which asks for consent, obtains a page, shifts the stacks, swaps the content and
 * then tells the handlers. TakePage and Retire are the two ends of the page cache: a page leaves
 * it to be shown and may come back once it is left. The history can also be saved as JSON, and
 * restoring it ends in a navigation to the saved current entry.
 */
#include "platform/ui/Frame.h"

#include "platform/ui/PageRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace platform::ui {

namespace {
// One function shared by all frames, not one per frame. It stays empty until SetNavigationScope
// runs, so NavigateCore tests it before calling.
Frame::NavigationScope &Scope()
{
    static Frame::NavigationScope scope;
    return scope;
}
} // namespace

Frame::Frame(QObject *parent) : QObject(parent) {}

void Frame::SetNavigationScope(NavigationScope scope) { Scope() = std::move(scope); }

// Defined here because Page.h only forward-declares the frame class, and the downcast from QObject
// needs its full definition.
Frame *Page::Frame() const { return static_cast<ui::Frame *>(_frame.data()); }

Frame::~Frame()
{
    // Pages are also QObject children of the frame. Deleting one here takes it off the child list,
    // so the QObject destructor does not delete it a second time.
    for (auto &p : _cache)
        if (p) delete p.data();
    if (_content) delete _content.data();
}

QUrl Frame::ContentView() const
{
    return _content ? PageRegistry::View(_content->TypeName()) : QUrl();
}

bool Frame::Navigate(const QString &sourcePageType, const QString &parameter)
{
    return NavigateCore(PageStackEntry{sourcePageType, parameter}, NavigationMode::New);
}

void Frame::GoBack()
{
    if (_back.isEmpty()) return;
    NavigateCore(_back.last(), NavigationMode::Back);
}

void Frame::GoForward()
{
    if (_forward.isEmpty()) return;
    NavigateCore(_forward.first(), NavigationMode::Forward);
}

void Frame::Refresh()
{
    if (_current.SourcePageType.isEmpty()) return;
    NavigateCore(_current, NavigationMode::Refresh);
}

void Frame::RemoveBackStackEntry(int index)
{
    // Index 0 is the oldest entry and size - 1 the one GoBack would open. An index outside that
    // range changes nothing and emits nothing.
    if (index < 0 || index >= _back.size()) return;
    _back.removeAt(index);
    emit HistoryChanged();
}

void Frame::ClearBackStack()
{
    if (_back.isEmpty()) return;
    _back.clear();
    emit HistoryChanged();
}

void Frame::ClearForwardStack()
{
    if (_forward.isEmpty()) return;
    _forward.clear();
    emit HistoryChanged();
}

void Frame::Clear()
{
    // The page is deleted even if its cache mode would keep it, and it gets no navigating-from or
    // navigated-from call. Pages already in the cache stay there.
    Page *old = _content;
    _content = nullptr;
    _current = {};
    _back.clear();
    _forward.clear();
    emit ContentChanged();
    emit HistoryChanged();
    if (old) {
        old->_frame = nullptr;
        old->deleteLater();
    }
}

void Frame::SetCacheSize(int n)
{
    // A negative size counts as 0. Trimming takes from the tail, so with 4 cached pages and a new
    // size of 2 the two left longest ago go.
    _cacheSize = qMax(0, n);
    while (_cache.size() > _cacheSize) {
        QPointer<Page> p = _cache.takeLast();
        if (p) p->deleteLater();
    }
}

QList<Page *> Frame::CachedPages() const
{
    QList<Page *> out;
    for (const auto &p : _cache)
        if (p) out << p.data();
    return out;
}

Page *Frame::TakePage(const QString &type)
{
    for (int i = 0; i < _cache.size(); ++i) {
        Page *p = _cache[i];
        // The match is on type alone, so a reused page may last have shown another parameter and
        // must take the new one in OnNavigatedTo. Several pages of one type can be cached; the
        // most recently left wins.
        if (p && p->TypeName() == type) {
            _cache.removeAt(i);
            return p;
        }
    }
    Page *p = PageRegistry::Create(type);
    if (p) p->setParent(this);
    return p;
}

// Takes a page that is no longer shown. Required and Enabled are treated alike: both are cached
// and both can be evicted. Since the page goes in at the front and the size is at least 1 here,
// the trimming loop cannot evict the page just added.
void Frame::Retire(Page *page)
{
    if (!page) return;
    if (page->CacheMode() != NavigationCacheMode::Disabled && _cacheSize > 0) {
        _cache.prepend(page);
        while (_cache.size() > _cacheSize) {
            QPointer<Page> p = _cache.takeLast();
            if (p) {
                p->_frame = nullptr;
                p->deleteLater();
            }
        }
        return;
    }
    page->_frame = nullptr;
    page->deleteLater();
}

bool Frame::NavigateCore(const PageStackEntry &target, NavigationMode mode)
{
    if (_navigating) return false; // a page's own navigation handler may not re-enter
    const std::shared_ptr<void> scope = Scope() ? Scope()(this) : nullptr;
    if (!PageRegistry::Has(target.SourcePageType)) {
        emit NavigationFailed(target.SourcePageType);
        return false;
    }
    NavigatingCancelEventArgs cancel{target.SourcePageType, target.Parameter, mode, false};
    if (_content) _content->OnNavigatingFrom(cancel);
    if (cancel.Cancel) return false;
    // The event lives on this call's stack, so a handler has to set Cancel during the emit; a
    // queued one would come too late. This signal is skipped if the page itself has already
    // cancelled.
    emit Navigating(&cancel);
    if (cancel.Cancel) return false;

    _navigating = true;
    Page *next = nullptr;
    Page *old = _content;
    // Refreshing a cacheable page keeps the same object, which then gets both OnNavigatedFrom and
    // OnNavigatedTo. With caching disabled it is replaced.
    if (mode == NavigationMode::Refresh && old && old->CacheMode() != NavigationCacheMode::Disabled)
        next = old;
    else
        next = TakePage(target.SourcePageType);
    // A registered type can still yield no page if its factory is empty or returns null. Failing
    // before the stacks are touched leaves history and content as they were.
    if (!next) {
        _navigating = false;
        emit NavigationFailed(target.SourcePageType);
        return false;
    }

    switch (mode) {
    case NavigationMode::New:
        // With back [A] and current B, a new navigation to C gives back [A, B] and an empty
        // forward stack. The first navigation has no current entry, so nothing is pushed.
        if (!_current.SourcePageType.isEmpty()) _back.append(_current);
        _forward.clear();
        break;
    case NavigationMode::Back:
        if (!_current.SourcePageType.isEmpty()) _forward.prepend(_current);
        _back.removeLast();
        break;
    case NavigationMode::Forward:
        if (!_current.SourcePageType.isEmpty()) _back.append(_current);
        _forward.removeFirst();
        break;
    case NavigationMode::Refresh:
        break;
    }
    _current = target;

    NavigationEventArgs args{target.SourcePageType, target.Parameter, mode, next};
    // At this point CurrentEntry already names the target while Content still returns the page
    // being left.
    if (old) old->OnNavigatedFrom(args);

    next->_frame = this;
    _content = next;
    // Released before the signals and OnNavigatedTo, so a page may navigate onward on arrival.
    // That inner navigation finishes before this one emits Navigated.
    _navigating = false;
    emit HistoryChanged();
    emit ContentChanged();
    // After the views let go of the old page: a view still bound to a page
    // being deleted would evaluate its bindings against nothing.
    if (old && old != next) Retire(old);
    next->OnNavigatedTo(args);
    emit Navigated(args);
    return true;
}

namespace {
QJsonValue EntryJson(const PageStackEntry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("Type"), e.SourcePageType);
    // A missing parameter is written as JSON null, which keeps it distinct from an empty one,
    // written as "".
    o.insert(QStringLiteral("Parameter"), e.Parameter.isNull() ? QJsonValue() : QJsonValue(e.Parameter));
    return o;
}
QJsonArray StackJson(const QList<PageStackEntry> &s)
{
    QJsonArray a;
    for (const auto &e : s) a.append(EntryJson(e));
    return a;
}
PageStackEntry EntryFrom(const QJsonValue &v)
{
    if (!v.isObject()) throw std::runtime_error("navigation state: entry is not an object");
    const QJsonObject o = v.toObject();
    const QJsonValue t = o.value(QStringLiteral("Type"));
    const QJsonValue p = o.value(QStringLiteral("Parameter"));
    if (!t.isString() || !(p.isString() || p.isNull() || p.isUndefined()))
        throw std::runtime_error("navigation state: malformed entry");
    return PageStackEntry{t.toString(), p.isString() ? p.toString() : QString()};
}
QList<PageStackEntry> StackFrom(const QJsonValue &v)
{
    if (!v.isArray()) throw std::runtime_error("navigation state: stack is not a list");
    QList<PageStackEntry> out;
    for (const auto &e : v.toArray()) {
        PageStackEntry entry = EntryFrom(e);
        // A malformed entry throws, but a well-formed one of an unregistered type is just left
        // out: [A, unknown, B] loads as [A, B].
        if (PageRegistry::Has(entry.SourcePageType)) out << entry;
    }
    return out;
}
} // namespace

QString Frame::GetNavigationState() const
{
    // QJsonObject orders its members by name, so equal histories give equal text.
    QJsonObject o;
    o.insert(QStringLiteral("Version"), 1);
    o.insert(QStringLiteral("Back"), StackJson(_back));
    o.insert(QStringLiteral("Current"),
             _current.SourcePageType.isEmpty() ? QJsonValue() : EntryJson(_current));
    o.insert(QStringLiteral("Forward"), StackJson(_forward));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void Frame::SetNavigationState(const QString &state)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(state.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error("navigation state: not a JSON object");
    const QJsonObject o = doc.object();
    // A missing or non-numeric version reads as 0 and is refused too.
    if (o.value(QStringLiteral("Version")).toInt() != 1)
        throw std::runtime_error("navigation state: unknown version");
    QList<PageStackEntry> back = StackFrom(o.value(QStringLiteral("Back")));
    QList<PageStackEntry> forward = StackFrom(o.value(QStringLiteral("Forward")));
    const QJsonValue cur = o.value(QStringLiteral("Current"));
    PageStackEntry current;
    if (!cur.isNull() && !cur.isUndefined()) current = EntryFrom(cur);

    // Parsed whole before anything changes, so bad text leaves the frame as it was.
    for (auto &p : _cache)
        if (p) p->deleteLater();
    _cache.clear();
    Page *old = _content;
    _content = nullptr;
    if (old) {
        old->_frame = nullptr;
        old->deleteLater();
    }
    _back = back;
    _forward = forward;
    _current = {};
    emit ContentChanged();
    emit HistoryChanged();
    // Refresh mode leaves the restored stacks alone, whereas New would empty the forward one. If a
    // handler cancels, the history stays restored with no page shown.
    if (PageRegistry::Has(current.SourcePageType)) NavigateCore(current, NavigationMode::Refresh);
}

} // namespace platform::ui
