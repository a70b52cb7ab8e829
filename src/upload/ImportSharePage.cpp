/*
 * Turns a video shared by another program into an editing model, checks it, loads it into the
 * inherited trim editor and posts it. LoadState starts LoadStateAsync, which runs GetFile first
 * because CheckVideoValidity reads the model set there, then loads the video and fetches the user
 * and the channels. Share_OnClick starts SubmitZupo, which guards against a second post and leaves
 * the work to PostVideo; the outcome goes out through Report. The coroutines hold a QPointer to
 * the page, because it can be destroyed while they wait.
 */
#include "upload/ImportSharePage.h"

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/async/RunTracked.h"
#include "core/ResourceHelper.h"
#include "models/ChannelMetaData.h"
#include "models/ChannelModel.h"
#include "models/ZupoUserModel.h"
#include "platform/appmodel/ShareTarget.h"
#include "platform/media/Media.h"
#include "platform/media/MediaPlayer.h"
#include "platform/storage/FutureAccessList.h"
#include "platform/ui/PageRegistry.h"
#include "platform/ui/WindowService.h"
#include "upload/UploadDetailsPage.h"
#include "upload/UploadJob.h"
#include "upload/UploadServices.h"
#include "upload/UploadSharePage.h"
#include "upload/ZupoTextEditBox.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcImport, "zupo.upload.import")

namespace zupo {

ImportSharePage::ImportSharePage(QObject *parent)
    : UploadEditPage(parent),
      _editor(new zupo::ZupoTextEditBox(UploadDetailsPage::StoredUserBrush(), true, UploadDetailsPage::MaxCaptionCharacters, this)),
      _arrived(std::make_shared<TaskCompletionSource<>>())
{
    // A strip pass that fails empties the strip, JPEG bytes included, instead of leaving it half
    // filled.
    StripLoader()->SetClearOnFailure(true);
}

ImportSharePage::~ImportSharePage() { Unsubscribe(); }

void ImportSharePage::Register()
{
    platform::ui::PageRegistry::Register<ImportSharePage>(QString::fromLatin1(TypeName),
                                                         QUrl(QStringLiteral("qrc:/Zupo/Upload/ImportSharePage.qml")));
}

QObject *ImportSharePage::UserObject() const { return _user; }

QList<QObject *> ImportSharePage::Channels() const
{
    QList<QObject *> list;
    for (ChannelModel *c : _channels) list.append(c);
    return list;
}

QObject *ImportSharePage::SelectedChannelObject() const { return _selected; }
QString ImportSharePage::SelectedChannelId() const { return _selected ? _selected->ChannelId() : QString(); }

void ImportSharePage::SetShareToZupo(bool v)
{
    if (v == _shareToZupo) return;
    _shareToZupo = v;
    emit ShareToZupoChanged();
    emit PropertyChanged(QStringLiteral("ShareToZupo"));
    // IsShareEnabled reads the same flag, so its change is announced along with ShareToZupo's.
    emit PropertyChanged(QStringLiteral("IsShareEnabled"));
}

QObject *ImportSharePage::EditorObject() const { return _editor; }
QString ImportSharePage::CaptionText() const { return _editor->Text(); }

QColor ImportSharePage::SecondaryBrush() const { return _user ? _user->ProfileBgBrush() : QColor(); }

QString ImportSharePage::Text(const QString &key) const { return ResourceHelper::GetString(key); }

QCoro::Task<> ImportSharePage::Arrived()
{
    // The local copy keeps this arrival's source alive for the waiting caller even if a new
    // LoadState replaces _arrived.
    auto done = _arrived;
    co_await done->Task();
}

QCoro::Task<> ImportSharePage::LastPost()
{
    auto done = _lastPost;
    if (done) co_await done->Task();
}

// The selection is a plain pointer into _channels and owns nothing. Null means no channel, which
// PostVideo passes on as an empty id.
void ImportSharePage::SelectChannel(ChannelModel *channel)
{
    if (channel == _selected) return;
    _selected = channel;
    emit SelectedChannelChanged();
}

// ---- arrival

void ImportSharePage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    // The trim page's own arrival reads the stored post; this page's post is the share.
    UploadFlowPage::LoadState(sender, e);
    SetIsLoading(true);
    // Must be replaced before LoadStateAsync starts, which copies it and completes that copy.
    // Unsubscribe then drops an earlier arrival's connection, so one visibility change is not
    // handled twice.
    _arrived = std::make_shared<TaskCompletionSource<>>();
    Unsubscribe();
    if (platform::ui::WindowService *window = ViewContext::Current()->Window())
        _visibility = connect(window, &platform::ui::WindowService::VisibilityChanged, this,
                              &ImportSharePage::Current_VisibilityChanged);
    RunDetached(LoadStateAsync(), "share import");
}

// Qt ignores a connection that is empty or already gone, so this can run after a post, on hiding
// and again in the destructor.
void ImportSharePage::Unsubscribe() { disconnect(_visibility); }

bool ImportSharePage::GetFile()
{
    platform::appmodel::ShareOperation *share = App::ShareTargetActivatedArgs();
    auto model = std::make_shared<EditingZupoModel>();
    // The first file among the shared items; a folder, another type or a deleted file is no file.
    QString file;
    if (share) {
        for (const QString &item : share->Files()) {
            const QFileInfo info(item);
            if (!info.isFile()) continue;
            file = info.absoluteFilePath();
            break;
        }
    }
    // suffix() leaves out the dot, so it is put back before the lookup: CLIP.MP4 becomes .mp4 and
    // passes, while a name without a dot gives a lone dot and fails.
    if (file.isEmpty() || !AcceptedFileTypes.contains(u'.' + QFileInfo(file).suffix().toLower())) {
        SetIsLoading(false);
        return false;
    }
    // The model carries an access token in place of the path; CheckVideoValidity turns it back
    // into a path.
    model->SetVideoAccessToken(platform::storage::FutureAccessList::Add(file));
    SetState(model);
    return true;
}

// Needs the model from GetFile, as it dereferences _state. An exception and a probe that returns
// an error end the same way: the error state is set and the result is false.
QCoro::Task<bool> ImportSharePage::CheckVideoValidity()
{
    QPointer<ImportSharePage> self(this);
    bool ok = false;
    try {
        const QString path = platform::storage::FutureAccessList::GetFile(_state->VideoAccessToken());
        auto probe = platform::media::ProbeAsync(path);
        const auto info = co_await probe;
        // Value() is read once Ok() has held. A duration or a width of 0 counts as unusable even
        // though the probe itself succeeded.
        ok = info.Ok() && info.Value().DurationUs > 0 && info.Value().Width > 0;
    } catch (const std::exception &e) {
        qCInfo(lcImport) << "the shared video cannot be opened:" << e.what();
    }
    if (!self) co_return false;
    if (!ok) {
        SetHasError(true);
        SetIsLoading(false);
    }
    co_return ok;
}

// LoadStateAsync looks at HasError again after LoadVideo, so a video refused through this hook
// also skips the user and channel requests.
void ImportSharePage::OnVideoUnusable() { SetHasError(true); }

QCoro::Task<> ImportSharePage::LoadStateAsync()
{
    QPointer<ImportSharePage> self(this);
    // Held locally so that this run completes its own arrival, not one started later.
    auto done = _arrived;
    // A share without a usable file shows the error state rather than an editor
    // that could only post nothing.
    bool usable = GetFile();
    if (usable) {
        auto check = CheckVideoValidity();
        usable = co_await check;
        if (!self) co_return;
    }
    if (usable) {
        auto load = LoadVideo();
        co_await load;
        if (!self) co_return;
    } else {
        SetHasError(true);
    }
    if (!HasError()) {
        WebDataProvider *api = UploadServices::Current().Api ? UploadServices::Current().Api() : nullptr;
        if (api) {
            SetLoadingChannels(true);
            // Side by side: both requests are under way before either is awaited.
            auto me = api->GetUserMe();
            auto channels = api->GetChannelList(false);
            auto user = co_await me;
            if (!self) co_return;
            if (!user.HasError() && user.Model && user.Model->Data) {
                // The page keeps its own copy, parented to itself. The old user goes through
                // deleteLater, so it outlives the UserChanged signal below and bindings can move
                // to the new one first.
                auto copy = Serialization::DeepCopy(user.Model->Data);
                if (_user) _user->deleteLater();
                _user = copy.release();
                _user->setParent(this);
                // The suggestions take the user's accent.
                _editor->SetSecondaryBrush(SecondaryBrush());
                emit UserChanged();
            }
            auto list = co_await channels;
            if (!self) co_return;
            qDeleteAll(_channels);
            SelectChannel(nullptr);
            _channels = CopyChannels(list, this);
            emit ChannelsChanged();
            SetLoadingChannels(false);
        }
    }
    SetIsLoading(false);
    // Reached in the error state too, so an arrival without a usable video still completes.
    done->TrySetResult();
}

// ---- channel and shares

void ImportSharePage::ChannelGridView_OnItemClick(int index)
{
    if (index < 0 || index >= _channels.size()) return;
    ChannelModel *clicked = _channels[index];
    if (clicked != _selected) {
        SelectChannel(clicked);
        return;
    }
    // A click on the selected channel unselects it after 100 ms, and only if it is still selected
    // by then: clicking A again and then B within that time leaves B selected. The lambda compares
    // the pointer without dereferencing it.
    QPointer<ImportSharePage> self(this);
    QTimer::singleShot(100, this, [self, clicked] {
        if (self && self->_selected == clicked) self->SelectChannel(nullptr);
    });
}

void ImportSharePage::ShareToKwazo_OnChecked()
{
    SetShareToKwazo(true);
    RunDetached(ConnectShare(true), "Kwazo connection");
}

void ImportSharePage::ShareToFacebook_OnChecked()
{
    SetShareToFacebook(true);
    RunDetached(ConnectShare(false), "Facebook connection");
}

// The handlers switch the share on at once, before the connection is known; the result then
// confirms it or switches it back off.
QCoro::Task<> ImportSharePage::ConnectShare(bool kwazo)
{
    SetShareToErrorMessage(QString());
    QPointer<ImportSharePage> self(this);
    auto connection = ConnectForSharing(kwazo);
    const AuthenticationResult result = co_await connection;
    if (!self) co_return;
    SetShareToErrorMessage(result.ErrorMessage);
    if (kwazo) SetShareToKwazo(result.Success);
    else SetShareToFacebook(result.Success);
}

// ---- caption and keys

bool ImportSharePage::CaptionKeyReleased(int key)
{
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter. True means the key was
    // taken, even when Share_OnClick declines to post.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    Share_OnClick();
    return true;
}

void ImportSharePage::CalculateSuggestionsHeight(double pageRootHeight, double cropGridHeight)
{
    // The list gets what the crop area leaves, less 75, but at least 150: heights 800 and 400 give
    // 325, while 600 and 450 would give 75 and so give 150.
    SetAutoCompleteHeight(std::max(pageRootHeight - cropGridHeight - 75, 150.0));
}

// ---- posting

void ImportSharePage::Share_OnClick()
{
    // SubmitZupo tests this as well, but without the test here a second click would replace
    // _lastPost with a task that ends at once, and LastPost would no longer wait for the running
    // post.
    if (!ShareToZupo() || IsSharing()) return;
    _lastPost = RunTracked(SubmitZupo(), QStringLiteral("share import: post"));
}

QCoro::Task<> ImportSharePage::SubmitZupo()
{
    if (!ShareToZupo() || IsSharing() || HasError() || _hidden) co_return;
    // Set before the first await, so a second call made while this one waits sees it and returns.
    SetIsSharing(true);
    QPointer<ImportSharePage> self(this);
    bool failed = false;
    try {
        auto post = PostVideo();
        co_await post;
    } catch (const std::exception &e) {
        qCWarning(lcImport) << "the shared video was not posted:" << e.what();
        failed = true;
    }
    if (failed) Report(false);
    // After a failure the share is over (reported): IsSharing stays set, so it is not posted again.
    if (self && !_reportedFailure) SetIsSharing(false);
}

QCoro::Task<> ImportSharePage::PostVideo()
{
    if (!_state) throw EditingError(QStringLiteral("no video to post"));
    QPointer<ImportSharePage> self(this);
    const bool postToKwazo = ShareToKwazo();
    const bool postToFacebook = ShareToFacebook();
    WriteIntoState();
    {
        // The block destroys the holder, with whatever was parented to it, right after SetCaption
        // and before the first await.
        QObject holder;
        _state->SetCaption(_editor->Text(), _editor->Entities(&holder));
    }
    // Keeps the model alive while the job is created, even if the page goes away.
    std::shared_ptr<EditingZupoModel> state = _state;
    auto create = state->CreateUploadJobAsync(SelectedChannelId(), postToKwazo, postToFacebook, false);
    std::shared_ptr<UploadJob> job = co_await create;
    // Published so that hiding the window can cancel the run.
    if (self) _job = job;
    std::shared_ptr<ApiResult<>> result;
    std::exception_ptr error;
    try {
        auto run = job->Execute(false);
        result = co_await run;
    } catch (...) {
        // C++ allows no co_await inside a catch handler, so the exception is stored, the job is
        // deleted below, and the exception is then rethrown for SubmitZupo to log and report.
        error = std::current_exception();
    }
    // A failed (or, the window gone, abandoned) run leaves no job folder behind.
    if (error || !result || result->HasError()) {
        auto remove = job->DeleteAsync();
        co_await remove;
    }
    if (error) std::rethrow_exception(error);
    if (self) {
        _job.reset();
        // The share is over: the window's handlers go.
        Unsubscribe();
    }
    Report(result && !result->HasError());
}

// PostVideo calls this when the run returned a result, SubmitZupo when something threw. The flag
// tells SubmitZupo whether IsSharing may be cleared.
void ImportSharePage::Report(bool ok)
{
    _reportedFailure = !ok;
    // At most one report: the share is forgotten after it.
    if (platform::appmodel::ShareOperation *share = App::ShareTargetActivatedArgs()) {
        if (ok) share->ReportCompleted();
        else share->ReportError(ResourceHelper::GetString(QStringLiteral("error_unknown")));
    }
    App::SetShareTargetActivatedArgs(nullptr);
}

// ---- the window hides

void ImportSharePage::Current_VisibilityChanged(bool visible)
{
    if (visible) return;
    // Not cleared again, so SubmitZupo refuses to post even if the window is shown once more.
    _hidden = true;
    Unsubscribe();
    // A strip pass that ends now touches nothing of the page; a running post is abandoned.
    StripLoader()->Stop();
    if (_job) _job->Cancel();
    if (_player) {
        _player->Stop();
        _player->SetSource(QUrl());
    }
}

void ImportSharePage::SaveState(QObject *, SaveStateEventArgs &)
{
    // Nothing is kept: the page lives for one share.
    StripLoader()->Cancel();
    if (_player) _player->Stop();
}

} // namespace zupo
