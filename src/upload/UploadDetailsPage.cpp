/*
 * Runs the caption step of the upload flow, between loading the zupo being edited and moving on to
 * the share page. LoadState resets the page and starts LoadStateAsync, which fetches the model,
 * fills the editor and shows the preview, then completes the source that Loaded waits on. On
 * leaving, SaveState copies the editor's caption into the model before storing it. Size changes go
 * through SetWindowSize, which acts when the layout state changes.
 */
#include "upload/UploadDetailsPage.h"

#include "core/PageTypes.h"
#include "web/ClientEvents.h"
#include "platform/media/MediaPlayer.h"
#include "platform/storage/FutureAccessList.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "models/ZupoUserModel.h"
#include "upload/UploadServices.h"
#include "upload/ZupoTextEditBox.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcDetails, "zupo.upload.details")

namespace zupo {

UploadDetailsPage::UploadDetailsPage(QObject *parent)
    : UploadFlowPage(parent), _editor(new zupo::ZupoTextEditBox(StoredUserBrush(), true, MaxCaptionCharacters, this)),
      _loaded(std::make_shared<TaskCompletionSource<>>())
{
    FollowMediaFailures();
}

QObject *UploadDetailsPage::EditorObject() const { return _editor; }
QString UploadDetailsPage::CaptionText() const { return _editor->Text(); }

QColor UploadDetailsPage::StoredUserBrush()
{
    const auto user = ApplicationSettings::Current().User();
    // Without a stored user the colour is an invalid QColor.
    return user ? user->ProfileBgBrush() : QColor();
}

double UploadDetailsPage::SuggestionsHeight(double windowHeight, double textInputBox, double topRow, double zupoRow,
                                            double topBar)
{
    // The list gets what the other rows leave, less 14, but at least 150: a height of 800 with
    // rows totalling 300 gives 486, while 400 gives 150.
    return std::max(150.0, windowHeight - textInputBox - topRow - zupoRow - topBar - 14);
}

void UploadDetailsPage::WindowSizeChanged(double windowHeight, double textInputBox, double topRow, double zupoRow,
                                          double topBar)
{
    SetAutoCompleteHeight(SuggestionsHeight(windowHeight, textInputBox, topRow, zupoRow, topBar));
}

QCoro::Task<void> UploadDetailsPage::Loaded()
{
    // The local copy keeps this load's source alive and stays with it, even if LoadState puts a
    // new one in _loaded during the wait.
    auto done = _loaded;
    co_await done->Task();
}

bool UploadDetailsPage::IsNeighbour(const QString &target) const
{
    return target == QLatin1String(PageTypes::UploadSharePage) || target == QLatin1String(PageTypes::UploadEditPage);
}

void UploadDetailsPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    UploadFlowPage::LoadState(sender, e);
    _swallowNavigateFrom = false;
    _discarded = false;
    // A new source for each load, set before LoadStateAsync starts because that copies it; the old
    // one may be completed already and would let Loaded return too early.
    _loaded = std::make_shared<TaskCompletionSource<>>();
    RunDetached(LoadStateAsync(), "details page");
}

QCoro::Task<void> UploadDetailsPage::LoadStateAsync()
{
    // The page can be destroyed during either wait, so self is checked after each before a member
    // is touched.
    QPointer<UploadDetailsPage> self(this);
    auto done = _loaded;
    if (auto &log = UploadServices::Current().Log) log(new ViewImpressionEvent(QStringLiteral("details")));
    SetIsMuted(ApplicationSettings::Current().IsMuted());
    const auto model = co_await ApplicationSettings::Current().GetEditingActiveZupo();
    if (!self) co_return;
    // With nothing to edit, the page asks for the back stack to be cleared and goes to the start
    // page. The source is completed here too, so that callers of Loaded don't wait forever.
    if (!model) {
        RequestClearBackStack();
        _swallowNavigateFrom = true;
        if (platform::ui::Frame *frame = RootFrame()) frame->Navigate(QString::fromLatin1(PageTypes::UploadStartPage));
        done->TrySetResult();
        co_return;
    }
    SetState(model);
    _editor->Refresh(model->CaptionText(), model->CaptionEntities());
    // the page stays with what it could set up
    const bool shown = co_await ShowPreview(model, true);
    if (!self) co_return;
    if (!shown) qCInfo(lcDetails) << "no preview";
    done->TrySetResult();
}

bool UploadDetailsPage::CaptionKeyReleased(int key)
{
    // Both the main and the keypad Enter key move on; false tells the caller that the key was not
    // used.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    Next();
    return true;
}

void UploadDetailsPage::Next()
{
    if (platform::ui::Frame *frame = RootFrame()) frame->Navigate(QString::fromLatin1(PageTypes::UploadSharePage));
}

void UploadDetailsPage::SetWindowSize(double width, double height)
{
    // Stored before the layout update, because HandleLayoutStateUpdate reads it for the suggestion
    // list's height.
    _windowHeight = height;
    const QString state = UploadLayoutState(width, height);
    // Resizing within one layout state changes nothing here, so it doesn't scroll the page back to
    // the top.
    if (state != LayoutState()) HandleLayoutStateUpdate(state);
}

void UploadDetailsPage::HandleLayoutStateUpdate(const QString &state)
{
    SetLayoutState(state);
    SetPreviewWindowWidth(state == QLatin1String("WideState") ? 400 : 318);
    if (state == QLatin1String("ShortNarrowState")) return; // the user's place in the scrolled content stays
    emit scrollToTopRequested();
    SetAutoCompleteHeight(_windowHeight);
}

void UploadDetailsPage::WriteIntoState()
{
    if (!_state) return;
    // A stack object as parent: whatever Entities makes its child is deleted when this method
    // returns, after SetCaption has run.
    QObject holder;
    _state->SetCaption(_editor->Text(), _editor->Entities(&holder));
}

void UploadDetailsPage::SaveState(QObject *, SaveStateEventArgs &)
{
    // The caption must reach the model before StoreState runs. Once _discarded is set the editor's
    // text is left out, though the player is still stopped and StoreState still called.
    if (_state && !_discarded) WriteIntoState();
    if (_player) _player->Stop();
    StoreState();
}

} // namespace zupo
