/*
 * Loads a post's caption, entities and video into an editing page, sends the changed caption to
 * the server and leaves the page on success. LoadState fills the editor from saved page state or
 * else from the navigation parameter, then starts LoadStateAsync, which puts the video on the
 * player and completes `_arrived`. The save button, the Enter key and the retry command all run
 * Save, which ends either in ShowError or in NavigateAway. SaveState writes the same keys
 * LoadState reads. Coroutines here can outlive the page, so they test a QPointer after waiting
 * before they touch it again.
 */
#include "upload/EditCaptionPage.h"

#include "app/application/App.h"
#include "app/controls/ErrorControl.h"
#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/PageTypes.h"
#include "core/RelayCommand.h"
#include "core/ResourceHelper.h"
#include "feed/ZupoActionHelper.h"
#include "feed/ZupoMediaSource.h"
#include "feed/ZupoViewModel.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "upload/UploadDetailsPage.h"
#include "upload/UploadFlowPage.h"
#include "upload/UploadServices.h"
#include "upload/ZupoTextEditBox.h"
#include "web/DataConsistencyProvider.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEditCaption, "zupo.upload.caption")

ZUPO_REGISTER_TYPE(zupo::EditCaptionNavigationParamters, "Zupo.Models.EditCaptionNavigationParamters, Zupo.Windows")

namespace zupo {

namespace {
// Keys shared by SaveState and LoadState. State stored under a key that has since changed reads
// back as the default value.
const QString kDescription = QStringLiteral("Description");
const QString kZupoId = QStringLiteral("ZupoId");
const QString kEntities = QStringLiteral("Entities");
const QString kZupoUri = QStringLiteral("ZupoUri");
const QString kFallbackUri = QStringLiteral("FallbackUri");
const QString kErrorIsActive = QStringLiteral("Error.IsActive");
const QString kErrorMessage = QStringLiteral("Error.ErrorMessage");
const QString kNotEditable = QStringLiteral("_zupoNotEditable");

// Deep copies the entities and skips null entries. With a null parent nobody owns the copies, so
// the caller has to delete them.
QList<Entity *> Copies(const QList<Entity *> &entities, QObject *parent)
{
    QList<Entity *> out;
    for (const Entity *e : entities) {
        if (!e) continue;
        Entity *copy = Serialization::DeepCopy(e).release();
        copy->setParent(parent);
        out.append(copy);
    }
    return out;
}
} // namespace

// `_arrived` exists from construction on because Arrived() dereferences it without a null check
// and may be called before LoadState.
EditCaptionPage::EditCaptionPage(QObject *parent)
    : BasePage(parent), _errorControl(new zupo::ErrorControl(this)),
      _editor(new zupo::ZupoTextEditBox(SecondaryBrush(), true, UploadDetailsPage::MaxCaptionCharacters, this)),
      _arrived(std::make_shared<TaskCompletionSource<>>())
{
    auto &services = UploadServices::Current();
    // The player is optional: with no factory set it stays null, and the page still edits and
    // saves captions. Code that uses `_player` has to test it first.
    _player = services.CreatePlayer ? services.CreatePlayer(this) : nullptr;
    if (_player) {
        _player->SetIsLooping(true);
        _player->SetAutoPlay(true);
    }
    // Mute changes reach Handle through this subscription; the destructor takes it back, so the
    // bus does not call a destroyed page.
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

EditCaptionPage::~EditCaptionPage()
{
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
}

void EditCaptionPage::Register()
{
    platform::ui::PageRegistry::Register<EditCaptionPage>(QString::fromLatin1(TypeName),
                                                         QUrl(QStringLiteral("qrc:/Zupo/Upload/EditCaptionPage.qml")));
}

QObject *EditCaptionPage::ErrorControlObject() const { return _errorControl; }
QObject *EditCaptionPage::PlayerObject() const { return _player; }
QString EditCaptionPage::Text(const QString &key) const { return ResourceHelper::GetString(key); }

// The constructor calls this while its members are still being initialized, so it must not depend
// on any of them.
QColor EditCaptionPage::SecondaryBrush() const { return UploadDetailsPage::StoredUserBrush(); }
QObject *EditCaptionPage::EditorObject() const { return _editor; }
QString EditCaptionPage::CaptionText() const { return _editor->Text(); }

Command *EditCaptionPage::NavigateAwayCommand()
{
    // Made on first use and then reused, with the page as parent. The error control can hold this
    // one command as both its retry and its dismiss action.
    if (!_navigateAwayCommand) _navigateAwayCommand = new RelayCommand<void>([this] { NavigateAway(); }, {}, this);
    return _navigateAwayCommand;
}

Command *EditCaptionPage::RetrySaveCommand()
{
    if (!_retrySaveCommand)
        _retrySaveCommand = new RelayCommand<void>(
            [this] {
                // The old error is hidden before Save starts, since Save may show a new one that
                // must stay visible.
                _errorControl->SetIsActive(false);
                _lastAction = RunTracked(Save(), QStringLiteral("caption: retry"));
            },
            {}, this);
    return _retrySaveCommand;
}

QObject *EditCaptionPage::NavigateAwayCommandObject() { return NavigateAwayCommand(); }
QObject *EditCaptionPage::RetrySaveCommandObject() { return RetrySaveCommand(); }

QList<Entity *> EditCaptionPage::CurrentEntities(QObject *parent) const { return _editor->Entities(parent); }

void EditCaptionPage::Handle(const MuteSettingChanged &message)
{
    // The property is set even without a player; LoadStateAsync applies it to the player again on
    // each arrival.
    SetIsMuted(message.IsMuted);
    if (_player) _player->SetIsMuted(message.IsMuted);
}

QCoro::Task<> EditCaptionPage::LastAction()
{
    // The local copy keeps the awaited source alive when a later save replaces `_lastAction`
    // during the wait.
    auto done = _lastAction;
    if (done) co_await done->Task();
}

QCoro::Task<> EditCaptionPage::Arrived()
{
    auto done = _arrived;
    co_await done->Task();
}

// ---- arrival

void EditCaptionPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    HandleLayoutStateUpdate(LayoutState().isEmpty() ? QStringLiteral("WideState") : LayoutState());
    SetIsMuted(ApplicationSettings::Current().IsMuted());
    // Each arrival gets a fresh source; otherwise Arrived() would return at once on a page that
    // had already loaded before.
    _arrived = std::make_shared<TaskCompletionSource<>>();

    QString description, videoUri, fallbackUri;
    QList<Entity *> entities;
    // Saved state wins over the navigation parameter, so a caption edited before the page was left
    // is not overwritten by the original one.
    if (e.PageState && !e.PageState->isEmpty()) {
        description = PageStateExtensions::LoadValueOrDefault<QString>(e, kDescription, QString());
        SetZupoId(PageStateExtensions::LoadValueOrDefault<QString>(e, kZupoId, QString()));
        const QString stored = PageStateExtensions::LoadValueOrDefault<QString>(e, kEntities, QString());
        if (!stored.isEmpty()) {
            try {
                for (auto &entity : Serialization::DeserializeTypeList<Entity>(stored))
                    if (entity) entities.append(entity.release());
            } catch (const std::exception &ex) {
                // Unreadable entities do not stop the arrival: the caption text still loads, just
                // without its mentions and tags.
                qCInfo(lcEditCaption) << "saved entities not read:" << ex.what();
            }
        }
        videoUri = PageStateExtensions::LoadValueOrDefault<QString>(e, kZupoUri, QString()).trimmed();
        fallbackUri = PageStateExtensions::LoadValueOrDefault<QString>(e, kFallbackUri, QString()).trimmed();
        if (PageStateExtensions::LoadValueOrDefault<bool>(e, kErrorIsActive, false)) {
            const bool notEditable = PageStateExtensions::LoadValueOrDefault<bool>(e, kNotEditable, false);
            // Commands cannot be stored, so the saved flag decides which ones the restored error
            // gets. The pairing has to match the one in ShowError.
            SetZupoNotEditableError(notEditable);
            _errorControl->SetErrorMessage(PageStateExtensions::LoadValueOrDefault<QString>(e, kErrorMessage, QString()));
            if (notEditable) {
                _errorControl->SetRetryCommand(NavigateAwayCommand());
                _errorControl->SetDismissCommand(NavigateAwayCommand());
            } else {
                _errorControl->SetRetryCommand(RetrySaveCommand());
                _errorControl->SetDismissCommand(nullptr);
            }
            _errorControl->SetIsActive(true);
        }
    } else if (const auto *params = NavigationObjectAs<EditCaptionNavigationParamters>()) {
        description = params->Description();
        SetZupoId(params->ZupoId());
        // Copies are needed because the texts are changed and the objects deleted below; the
        // parameter's own entities must survive both.
        entities = Copies(params->Entities(), nullptr);
        videoUri = params->VideoUri();
        fallbackUri = params->FallbackVideoUri();
    }
    if (description.isNull()) description = QStringLiteral("");

    // Mentions show the plain user name, tags their "#" form. A mention picked
    // here before the page was left has no title: its text is already the name.
    int lastTagEnd = -1;
    for (Entity *entity : entities) {
        if (!entity) continue;
        const bool tag = entity->EntityType() == EntityTypes::tag;
        if (!entity->Title().isEmpty()) entity->SetText(tag ? QStringLiteral("#") + entity->Title() : entity->Title());
        // Entity ranges count code points, so the end is compared with the UCS-4 length, not
        // QString's size. In "hi #cat" the tag ends at 7 and the length is 7, so a space is added.
        // An emoji in place of "hi" gives 6 and 6, although the QString holds 7 units. Without
        // tags the value stays -1 and never matches.
        if (tag && entity->Indices().size() > 1) lastTagEnd = std::max(lastTagEnd, entity->Indices().at(1));
    }
    // A caption that ends with a tag gets a space, so typing on does not extend the tag.
    if (lastTagEnd == int(description.toUcs4().size())) description += u' ';
    _editor->Refresh(description, entities);
    // Both branches fill the list with objects this method owns. They are freed only after Refresh
    // has read them.
    qDeleteAll(entities);
    RunDetached(LoadStateAsync(videoUri, fallbackUri), "caption page");
}

QCoro::Task<> EditCaptionPage::LoadStateAsync(QString videoUri, QString fallbackUri)
{
    QPointer<EditCaptionPage> self(this);
    // Keeps hold of the arrival this call belongs to, even if LoadState runs again and replaces
    // `_arrived` during the wait.
    auto done = _arrived;
    if (_mediaSource) {
        // The old source is detached from the player before it is deleted and before the new one
        // takes the player over.
        if (_player) _mediaSource->CleanUp(_player);
        _mediaSource->deleteLater();
    }
    _mediaSource = new ZupoMediaSource(videoUri.isEmpty() ? QUrl() : QUrl(videoUri), false,
                                       fallbackUri.isEmpty() ? QUrl() : QUrl(fallbackUri), this);
    if (_player) {
        _player->SetIsMuted(IsMuted());
        auto refresh = _mediaSource->Refresh(_player);
        co_await refresh;
    }
    // Without a player nothing is awaited, and the arrival completes at once.
    if (self) done->TrySetResult();
}

void EditCaptionPage::SaveState(QObject *, SaveStateEventArgs &e)
{
    e.PageState.insert(kDescription, _editor->Text());
    e.PageState.insert(kZupoId, ZupoId());
    // The page keeps no copy of the addresses, so they are read back from the media source.
    e.PageState.insert(kZupoUri, _mediaSource ? QVariant(_mediaSource->UrlSource.toString()) : QVariant());
    e.PageState.insert(kFallbackUri, _mediaSource ? QVariant(_mediaSource->FallbackUrlSource.toString()) : QVariant());
    e.PageState.insert(kErrorIsActive, _errorControl->IsActive());
    e.PageState.insert(kErrorMessage, _errorControl->ErrorMessage());
    e.PageState.insert(kNotEditable, ZupoNotEditableError());
    // The source is detached but kept, so LoadStateAsync cleans it up once more if this page
    // instance is loaded again.
    if (_mediaSource && _player) _mediaSource->CleanUp(_player);
    // Parent of the entities made for serializing: they are freed with it on return, so it has to
    // outlive SerializeType.
    QObject holder;
    const QList<Entity *> entities = CurrentEntities(&holder);
    e.PageState.insert(kEntities, Serialization::SerializeType(entities));
}

// ---- layout

void EditCaptionPage::SetWindowSize(double width, double height) { HandleLayoutStateUpdate(UploadLayoutState(width, height)); }

void EditCaptionPage::HandleLayoutStateUpdate(const QString &state)
{
    SetLayoutState(state);
    SetPreviewWindowWidth(state == QLatin1String("WideState") ? 400 : 318);
    // Before the preview has a size the scale stays as it is; it follows at the next change.
    if (_previewContainer.width() > 0 && _previewContainer.height() > 0) {
        // Both axes aim at the same length, which makes the scaled preview square. In the wide
        // state a 500 by 800 container gets 0.8 and 0.5, so both sides come out at 400.
        SetWindowScaleX(PreviewWindowWidth() / _previewContainer.width());
        SetWindowScaleY(PreviewWindowWidth() / _previewContainer.height());
    }
}

void EditCaptionPage::SetPreviewContainerSize(double width, double height)
{
    _previewContainer = QSizeF(width, height);
    // Runs the layout again with the unchanged state, only so that the scale follows the new
    // container size.
    HandleLayoutStateUpdate(LayoutState().isEmpty() ? QStringLiteral("WideState") : LayoutState());
}

double EditCaptionPage::SuggestionsHeight(double windowHeight, double textInputBox, double topRow, double zupoRow,
                                          double topBar)
{
    return UploadDetailsPage::SuggestionsHeight(windowHeight, textInputBox, topRow, zupoRow, topBar);
}

void EditCaptionPage::WindowSizeChanged(double windowHeight, double textInputBox, double topRow, double zupoRow,
                                        double topBar)
{
    SetAutoCompleteHeight(SuggestionsHeight(windowHeight, textInputBox, topRow, zupoRow, topBar));
}

// ---- input

void EditCaptionPage::SaveButton_OnTapped() { _lastAction = RunTracked(Save(), QStringLiteral("caption: save")); }

void EditCaptionPage::BackButton_OnTapped() { NavigateAway(); }

void EditCaptionPage::Viewport_OnTapped()
{
    // The flag flips even without a player, so it records what the user chose rather than what is
    // playing.
    SetIsAutoPlay(!IsAutoPlay());
    if (!_player) return;
    if (IsAutoPlay()) _player->Play();
    else _player->Pause();
}

bool EditCaptionPage::CaptionKeyReleased(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    SaveButton_OnTapped();
    // Enter counts as handled even when a running save makes Save return at once.
    return true;
}

// ---- saving

void EditCaptionPage::ShowError(const QString &message, const QString &retryText, bool notEditable)
{
    _errorControl->SetRetryButtonText(retryText);
    _errorControl->SetErrorMessage(message);
    // A caption the server refused cannot be retried, so both buttons leave the page. Other errors
    // offer another save and no dismiss command.
    if (notEditable) {
        _errorControl->SetRetryCommand(NavigateAwayCommand());
        _errorControl->SetDismissCommand(NavigateAwayCommand());
    } else {
        _errorControl->SetRetryCommand(RetrySaveCommand());
        _errorControl->SetDismissCommand(nullptr);
    }
    SetZupoNotEditableError(notEditable);
    // Activated last, so the control appears with its texts and commands already in place.
    _errorControl->SetIsActive(true);
}

// Sends the caption, fetches the post again, records its current data for lists and leaves. Once
// IsBusy is set, each return clears it while the page still exists; a path that forgot to would
// block all later saves.
QCoro::Task<> EditCaptionPage::Save()
{
    // One save at a time: two would each leave the page on success.
    if (IsBusy()) co_return;
    QPointer<EditCaptionPage> self(this);
    SetIsBusy(true);
    SetZupoNotEditableError(false);
    WebDataProvider *api = UploadServices::Current().Api ? UploadServices::Current().Api() : nullptr;
    if (!api) {
        SetIsBusy(false);
        co_return;
    }
    // The model lives in the coroutine's frame, so the pointer given to the request stays valid
    // while it is awaited. It is also the parent of the entities and frees them.
    EditCaptionModel model;
    model.SetZupoId(ZupoId());
    model.SetDescription(_editor->Text());
    model.SetEntities(CurrentEntities(&model));
    auto edit = api->EditZupoCaption(&model);
    const auto result = co_await edit;
    if (!self) co_return;
    if (result.HasError()) {
        // Status 400 means the server rejected this caption, so sending it again is not offered.
        // Lost connections and other statuses take the branch with "TryAgain".
        if (result.HttpResponse && result.HttpResponse->StatusCode == 400) {
            // The server's own words, shown as plain text; a refusal without them is unknown.
            const QString text = result.Model && !result.Model->Error().isEmpty()
                                     ? result.Model->Error()
                                     : ResourceHelper::GetString(QStringLiteral("error_unknown"));
            ShowError(text, ResourceHelper::GetString(QStringLiteral("UniversalOkay")), true);
        } else {
            ShowError(ResourceHelper::GetString(result.HasConnectivityError() ? QStringLiteral("NoResponseFromServerError")
                                                                                : QStringLiteral("error_unknown")),
                      ResourceHelper::GetString(QStringLiteral("TryAgain")), false);
        }
        SetIsBusy(false);
        co_return;
    }
    // Copied now because the record below is written even if the page is destroyed during the
    // fetch, when ZupoId() could no longer be read.
    const QString id = ZupoId();
    auto fetch = ZupoActionHelper::GetZupo(id);
    std::unique_ptr<ZupoViewModel> post = co_await fetch;
    // When the fetch brings nothing, the caption is saved all the same: no record is written, and
    // the page still closes.
    if (post && post->Model()) {
        ReplaceZupoDataConsistency r;
        r.LikeButtonState = post->LikeButtonState();
        r.RezupoButtonState = post->RezupoButtonState();
        r.LikeCount = ZupoActionHelper::Count(post->Model(), PostStat::Likes);
        r.RezupoCount = ZupoActionHelper::Count(post->Model(), PostStat::Reposts);
        r.Following = post->IsFollowing();
        // Taken from the fetched post, not from the editor, so lists show the caption as the
        // server returns it.
        r.Description = post->Model()->Description();
        // The record owns its copies of the entities (lists restored later apply it).
        r.Entities = std::shared_ptr<QList<Entity *>>(
            new QList<Entity *>(Copies(post->Model()->property("Entities").value<QList<Entity *>>(), nullptr)),
            [](QList<Entity *> *list) {
                // QList does not delete what its pointers refer to, and these copies have no
                // parent. The last holder of the shared pointer frees them here.
                qDeleteAll(*list);
                delete list;
            });
        DataConsistencyProvider::Current().ReplaceZupo[id] = r;
    }
    if (!self) co_return;
    NavigateAway();
    // Leaving may destroy the page, hence another test. IsBusy stays set through the fetch, so
    // pressing Enter meanwhile cannot start a second save.
    if (self) SetIsBusy(false);
}

void EditCaptionPage::NavigateAway()
{
    platform::ui::Frame *frame = Frame();
    // Going back is preferred. With no frame or nothing to go back to, the back stack is cleared
    // and the root frame opens the home timeline.
    if (frame && frame->CanGoBack()) {
        frame->GoBack();
        return;
    }
    RequestClearBackStack();
    if (platform::ui::Frame *root = ViewContext::Current()->RootFrame())
        root->Navigate(QString::fromLatin1(PageTypes::HomeTimelinePage));
}

} // namespace zupo
