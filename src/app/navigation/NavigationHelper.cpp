/*
 * Ties a page to its frame's saved state and to back and forward navigation. Arrival fixes the
 * page's key from the back stack depth; saving, reading and clearing then use that key in the
 * dictionary obtained from SuspensionManager, so OnNavigatedTo has to run before them. GoBack and
 * CanGoBack walk the same cases in the same order, and the commands wrap these operations. Without
 * a page or frame there is no state to read or write and nowhere to go.
 */
#include "app/navigation/NavigationHelper.h"

#include "app/application/App.h"
#include "app/navigation/PopupPageManager.h"
#include "core/RelayCommand.h"
#include "app/application/SuspensionManager.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"

namespace zupo {

NavigationHelper::NavigationHelper(platform::ui::Page *page) : QObject(page), _page(page) {}

platform::ui::Frame *NavigationHelper::Frame() const { return _page ? _page->Frame() : nullptr; }

StateDictionaryPtr NavigationHelper::FrameState() const
{
    auto *f = Frame();
    return f ? SuspensionManager::SessionStateForFrame(f) : nullptr;
}

void NavigationHelper::OnNavigatedTo(const platform::ui::NavigationEventArgs &e)
{
    auto *frame = Frame();
    StateDictionaryPtr frameState = FrameState();
    const int depth = frame ? frame->BackStackDepth() : 0;
    // Kept for the later save, read and clear, because the depth may have changed by the time they
    // run.
    _pageKey = QStringLiteral("Page-%1").arg(depth);

    // Every page starts with the pin button hidden; pinnable pages say otherwise.
    App::PublishPinState(_page, false, false);

    if (e.NavigationMode == platform::ui::NavigationMode::New) {
        // A new visit to this depth: what was saved here and above is stale.
        if (frameState) {
            int index = depth;
            QString key = _pageKey;
            // The walk ends at the first missing key: arriving at depth 2 with Page-2 and Page-3
            // stored removes both and stops at Page-4.
            while (frameState->remove(key) > 0) {
                ++index;
                key = QStringLiteral("Page-%1").arg(index);
            }
        }
        if (LoadState) {
            LoadStateEventArgs args(e.Parameter.isNull() ? QVariant() : QVariant(e.Parameter), std::nullopt, e);
            LoadState(this, args);
        }
    } else if (LoadState) {
        LoadStateEventArgs args(e.Parameter.isNull() ? QVariant() : QVariant(e.Parameter), PageState(), e);
        LoadState(this, args);
    }
    emit CanGoBackChanged();
}

void NavigationHelper::SavePageState(const platform::ui::NavigationEventArgs &e)
{
    StateDictionaryPtr frameState = FrameState();
    StateDictionary pageState;
    if (SaveState) {
        SaveStateEventArgs args(pageState, e);
        SaveState(this, args);
    }
    // An empty dictionary is stored too, so PageState then returns an empty one and not nullopt.
    if (frameState && !_pageKey.isNull()) frameState->insert(_pageKey, QVariant::fromValue(pageState));
}

std::optional<StateDictionary> NavigationHelper::PageState() const
{
    if (_pageKey.isNull()) return std::nullopt;
    StateDictionaryPtr frameState = FrameState();
    if (!frameState) return std::nullopt;
    const QVariant v = frameState->value(_pageKey);
    // A null value is what ClearPageState leaves behind, and it counts as no saved state.
    if (v.isNull() || v.metaType() != QMetaType::fromType<StateDictionary>()) return std::nullopt;
    return v.value<StateDictionary>();
}

void NavigationHelper::ClearPageState()
{
    if (_pageKey.isNull()) return;
    // Overwriting with null keeps the key in place, so the removal walk in OnNavigatedTo doesn't
    // stop short at this depth.
    if (StateDictionaryPtr frameState = FrameState()) frameState->insert(_pageKey, QVariant());
}

namespace {
bool IsHome(const platform::ui::Frame *f)
{
    return f->Content() && f->Content()->TypeName() == QLatin1String(App::HomeTimelinePageType);
}
PopupPageManager *PopupsOf(const platform::ui::Frame *f)
{
    // A frame that carries no view context falls back to the popups of the view being served.
    auto *ctx = qobject_cast<ViewContext *>(f->Context());
    return ctx ? ctx->Popups() : PopupPageManager::Current();
}
} // namespace

void NavigationHelper::GoBack()
{
    auto *f = Frame();
    if (!f) return;
    PopupPageManager *popups = PopupsOf(f);
    if (popups->IsOpen()) {
        popups->CloseAndForget(true);
        return;
    }
    if (f->Content() && !IsHome(f) && f->BackStackDepth() == 0) {
        // Set before Navigate so that the navigation already runs with the flag on.
        App::SetClearBackStack(true);
        f->Navigate(QString::fromLatin1(App::HomeTimelinePageType));
        return;
    }
    if (f->CanGoBack()) f->GoBack();
}

bool NavigationHelper::CanGoBack() const
{
    auto *f = Frame();
    if (!f) return false;
    PopupPageManager *popups = PopupsOf(f);
    // These cases must match GoBack, or the command would be disabled while a popup could still be
    // closed.
    if (popups->IsOpen()) return true;
    if (f->Content() && !IsHome(f) && f->BackStackDepth() == 0) return true;
    return f->CanGoBack();
}

Command *NavigationHelper::GoBackCommand()
{
    // The replacement is held weakly, so once it is destroyed the default command is returned
    // again.
    if (_replacedGoBackCommand) return _replacedGoBackCommand;
    return DefaultGoBackCommand();
}

void NavigationHelper::SetGoBackCommand(Command *command)
{
    if (_replacedGoBackCommand == command) return;
    _replacedGoBackCommand = command;
    emit GoBackCommandChanged();
}

Command *NavigationHelper::DefaultGoBackCommand()
{
    if (!_goBackCommand)
        _goBackCommand = new RelayCommand<void>([this] { GoBack(); }, [this] { return CanGoBack(); }, this);
    return _goBackCommand;
}

Command *NavigationHelper::GoForwardCommand()
{
    if (!_goForwardCommand)
        _goForwardCommand = new RelayCommand<void>([this] { GoForward(); }, [this] { return CanGoForward(); }, this);
    return _goForwardCommand;
}

void NavigationHelper::GoForward()
{
    auto *f = Frame();
    if (f && f->CanGoForward()) f->GoForward();
}

bool NavigationHelper::CanGoForward() const
{
    auto *f = Frame();
    return f && f->CanGoForward();
}

} // namespace zupo
