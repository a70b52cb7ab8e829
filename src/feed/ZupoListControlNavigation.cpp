// Nested timelines: the list's own back stack of list, grid and tab moves and
// the back command that undoes them before the page goes back; the page
// title and subtitle with their visibility rules; the new-user hints.
#include "feed/ZupoListControl.h"

#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/async/Async.h"
#include "core/RelayCommand.h"

namespace zupo {

namespace {
// Saving and restoring share these keys. Renaming kType would make entries saved earlier read as
// type -1, and they would be dropped.
const QString kType = QStringLiteral("Type");
const QString kIndex = QStringLiteral("Index");
const QString kChannelTabEvent = QStringLiteral("ChannelTabEvent");

// Keeps null apart from empty: a null string is saved as an invalid QVariant and reads back null,
// while an empty one stays empty.
QVariant TextOrNull(const QString &s) { return s.isNull() ? QVariant() : QVariant(s); }

PopupPageManager *Popups()
{
    ViewContext *view = ViewContext::Current();
    return view ? view->Popups() : nullptr;
}

QString Escaped(const QString &s) { return s.toHtmlEscaped(); }
} // namespace

// ---- the back stack

void ZupoListControl::InstallBackCommand()
{
    if (!NavigationHelper) return;
    // The command is made once and is a child of the list, so later calls install the same object
    // again and it goes with the list.
    if (!_backCommand)
        _backCommand = new RelayCommand<void>([this] { RunDetached(GoBack(), "list back"); }, [this] { return CanGoBack(); },
                                              this);
    NavigationHelper->SetGoBackCommand(_backCommand);
    UpdateBackButtonVisual();
}

void ZupoListControl::UpdateBackButtonVisual() const
{
    // The title bar is the shell's; it is reached through its invokable.
    const ViewContext *view = ViewContext::Current();
    // The method is looked up by name at run time, so renaming it in the title bar breaks this
    // call without a compile error.
    if (QObject *bar = view ? view->TitleBar() : nullptr) QMetaObject::invokeMethod(bar, "UpdateBackButtonVisual");
}

// The entry says where going back leads, not which move was made: a ZupoList entry makes GoBack()
// hide the grid and play the post at index.
void ZupoListControl::PushNavigation(ZupoListNavigationTypes type, int index)
{
    ZupoListBackButtonArgs entry;
    entry.Type = type;
    // An unknown position, such as -1 from a failed lookup, is stored as the first item.
    entry.Index = index < 0 ? 0 : index;
    NavigationStack.append(entry);
    emit NavigationStackChanged();
    UpdateBackButtonVisual();
}

void ZupoListControl::AddChannelToBackStack()
{
    ZupoListBackButtonArgs entry;
    entry.Type = ZupoListNavigationTypes::Channel;
    // A reference into entry: the fields must be filled before the append below, which stores a
    // copy.
    NavigateToChannelTabEvent &e = entry.ChannelTabEvent;
    e.Type = Source;
    e.ChannelId = ChannelId;
    e.Title = PageTitle();
    e.ZupoToPlayId = _activeZupo ? _activeZupo->PostId() : QString();
    // The offset is set only when leaving a grid, 0 if none is recorded. In list mode it is left
    // untouched.
    if (!_isListMode) e.GridScrollPosition = _gridScrollOffset.value_or(0);
    // Going back to it must not push again.
    e.DontAddToBackstack = true;
    NavigationStack.append(entry);
    emit NavigationStackChanged();
    UpdateBackButtonVisual();
}

// Tests the same four targets as GoBack(), in the same order: popup, own stack, parent command,
// page. A change to one needs the same change in the other, or the button's state and its effect
// part ways.
bool ZupoListControl::CanGoBack() const
{
    if (PopupPageManager *popups = Popups(); popups && popups->IsOpen()) return true;
    if (NavigationHelper && !NavigationStack.isEmpty()) return true;
    if (ParentGoBackCommand && ParentGoBackCommand->CanExecute()) return true;
    // Then the page's own back (the frame, or home when nothing is behind).
    return NavigationHelper && NavigationHelper->DefaultGoBackCommand()->CanExecute();
}

QCoro::Task<> ZupoListControl::GoBack()
{
    if (PopupPageManager *popups = Popups(); popups && popups->IsOpen()) {
        // An open popup uses up this back step, and the navigation stack stays as it is.
        popups->CloseAndForget(true);
        co_return;
    }
    if (NavigationHelper && !NavigationStack.isEmpty()) {
        // The entry is copied and taken off before any await, so a second back during the move
        // undoes the next entry and not this one again.
        const ZupoListBackButtonArgs entry = NavigationStack.takeLast();
        emit NavigationStackChanged();
        QPointer<ZupoListControl> self(this);
        switch (entry.Type) {
        case ZupoListNavigationTypes::ZupoList: co_await HideGridAndPlayZupo(entry.Index); break;
        case ZupoListNavigationTypes::Grid: co_await ShowGridView(entry.Index, false); break;
        case ZupoListNavigationTypes::Channel:
            // Without a view or a bus nothing is published, but the entry is used up all the same.
            if (ViewContext *view = ViewContext::Current())
                if (auto bus = view->Bus()) bus->Publish(entry.ChannelTabEvent);
            break;
        }
        // The list may have been destroyed while the move was awaited, so no member is touched
        // before this test.
        if (!self) co_return;
        UpdateBackButtonVisual();
        co_return;
    }
    if (ParentGoBackCommand && ParentGoBackCommand->CanExecute()) {
        ParentGoBackCommand->Execute();
        co_return;
    }
    if (NavigationHelper) NavigationHelper->DefaultGoBackCommand()->Execute();
}

QVariantList ZupoListControl::SaveNavigationStack() const
{
    QVariantList saved;
    // Written from the top down: a stack of A, B, C with C on top is saved as C, B, A.
    for (auto it = NavigationStack.crbegin(); it != NavigationStack.crend(); ++it) {
        StateDictionary entry;
        entry.insert(kType, static_cast<int>(it->Type));
        entry.insert(kIndex, it->Index);
        if (it->Type == ZupoListNavigationTypes::Channel) {
            const NavigateToChannelTabEvent &e = it->ChannelTabEvent;
            StateDictionary tab;
            tab.insert(QStringLiteral("Type"), e.Type);
            tab.insert(QStringLiteral("ChannelId"), TextOrNull(e.ChannelId));
            tab.insert(QStringLiteral("Title"), TextOrNull(e.Title));
            tab.insert(QStringLiteral("ZupoToPlayId"), TextOrNull(e.ZupoToPlayId));
            // An unset offset is saved as an invalid value and not as 0, so restoring can tell no
            // offset from the top of the grid.
            tab.insert(QStringLiteral("GridScrollPosition"), e.GridScrollPosition ? QVariant(*e.GridScrollPosition) : QVariant());
            tab.insert(QStringLiteral("DontAddToBackstack"), e.DontAddToBackstack);
            entry.insert(kChannelTabEvent, tab);
        }
        saved.append(entry);
    }
    return saved;
}

void ZupoListControl::RestoreNavigationStack(const QVariantList &saved)
{
    // The saved entries replace the present stack; they are not added to it.
    NavigationStack.clear();
    // Saved top first: read back in reverse, so the same entry is on top again.
    for (auto it = saved.crbegin(); it != saved.crend(); ++it) {
        // The type must match exactly: an entry held as another kind of map is skipped, and the
        // rest are still restored.
        if (it->metaType() != QMetaType::fromType<StateDictionary>()) continue;
        const StateDictionary entry = it->value<StateDictionary>();
        const int type = entry.value(kType, -1).toInt();
        // A missing type reads as -1 and is dropped here. The upper bound relies on Channel being
        // the last enum value, so a type added after it would be rejected until this test changes.
        if (type < 0 || type > static_cast<int>(ZupoListNavigationTypes::Channel)) continue; // not ours
        ZupoListBackButtonArgs args;
        args.Type = static_cast<ZupoListNavigationTypes>(type);
        args.Index = entry.value(kIndex).toInt();
        if (args.Type == ZupoListNavigationTypes::Channel) {
            const StateDictionary tab = entry.value(kChannelTabEvent).value<StateDictionary>();
            NavigateToChannelTabEvent &e = args.ChannelTabEvent;
            e.Type = tab.value(QStringLiteral("Type")).toInt();
            e.ChannelId = tab.value(QStringLiteral("ChannelId")).toString();
            e.Title = tab.value(QStringLiteral("Title")).toString();
            e.ZupoToPlayId = tab.value(QStringLiteral("ZupoToPlayId")).toString();
            const QVariant offset = tab.value(QStringLiteral("GridScrollPosition"));
            if (offset.isValid() && !offset.isNull()) e.GridScrollPosition = offset.toDouble();
            // When the flag is absent it counts as true, the value AddChannelToBackStack() sets,
            // so going back to the tab adds no new entry.
            e.DontAddToBackstack = tab.value(QStringLiteral("DontAddToBackstack"), true).toBool();
        }
        NavigationStack.append(args);
    }
    emit NavigationStackChanged();
    UpdateBackButtonVisual();
}

// ---- titles

QString ZupoListControl::GridTitle() const
{
    // The home timeline shows the translated "Home" whatever its page title is.
    return Source == ZupoListTypes::HomeTimeline ? FeedServices::Tr(QStringLiteral("Home")) : PageTitle();
}

bool ZupoListControl::IsPageTitleVisible() const
{
    switch (Source) {
    case ZupoListTypes::Channel:
    case ZupoListTypes::ChannelFeatured:
    case ZupoListTypes::ChannelRecent:
    case ZupoListTypes::PopularNow:
    case ZupoListTypes::TrendingPeople: return false;
    // A list type not named above shows its title, so a new type that should hide it must be added
    // to the cases.
    default: return true;
    }
}

bool ZupoListControl::IsPageTitleVisibleNarrow() const
{
    // The narrow rule can only hide more: both timelines named here show a title in the wide rule
    // and none in this one.
    return IsPageTitleVisible() && Source != ZupoListTypes::PostTimeline && Source != ZupoListTypes::LikeTimeline;
}

bool ZupoListControl::IsPageTitleClickable() const
{
    // Independent of visibility: for Channel this is true although IsPageTitleVisible() is false.
    return Source != ZupoListTypes::HomeTimeline && Source != ZupoListTypes::SimilarZupos;
}

QString ZupoListControl::CreateFullPageTitle() const
{
    // Built from the current title each time: a title set after the first
    // read (a tab switch) shows too.
    if (PageTitle().isNull()) return QString();
    // Titles are escaped so that characters such as < show as text. The space inside the span
    // parts title and subtitle: "Pets" and "New" read as "Pets New".
    QString text = QStringLiteral("<span style=\"font-weight:600\">%1 </span>").arg(Escaped(PageTitle()));
    // The subtitle gets its own arg() call, so a "%1" in the title is not taken for its place.
    if (!PageSubTitle().isNull()) text += QStringLiteral("<span style=\"font-weight:300\">%1</span>").arg(Escaped(PageSubTitle()));
    return text;
}

// ---- new-user hints

QStringList ZupoListControl::CreateFollowHint() const
{
    const QString text = FeedServices::Tr(QStringLiteral("ClickPlusToFollow"));
    const QStringList parts = text.split(QStringLiteral("{0}"));
    // "Tap {0} to follow" gives "Tap " and " to follow", the texts around the placeholder. A
    // translation with no placeholder, or with several, comes back whole as one item.
    return parts.size() == 2 ? parts : QStringList{text};
}

bool ZupoListControl::NewUserHintsVisibile() const
{
    // Open comments hide the hints only while a post is active; without one, the comments state is
    // ignored.
    return NewUserHintsActive() && _isListMode && !(_activeZupo && IsCommentsActivated());
}

void ZupoListControl::Next_TutorialButton_Tapped()
{
    // Moves from the first hint to the second; the hints stay active until
    // Done_TutorialButton_Tapped().
    SetHint1Visibility(false);
    SetHint2Visibility(true);
}

void ZupoListControl::Done_TutorialButton_Tapped()
{
    SetHint1Visibility(false);
    SetHint2Visibility(false);
    // Hiding the two hints is not enough: NewUserHintsVisibile() reads this flag.
    SetNewUserHintsActive(false);
    // Once per installation.
    FeedServices::Current().SetBool(QStringLiteral("IsNewUser"), false);
}

} // namespace zupo
