#pragma once
// Where posting begins: pick a video, drop one on the page, or open the
// drafts. An imported file becomes the active editing model
// ("EditingActiveZupo"); once the media layer can open it, the trim page follows.

#include "app/navigation/BasePage.h"
#include "core/async/Async.h"
#include "platform/storage/FilePicker.h"
#include "upload/EditingZupoModel.h"

#include <QCoroTask>
#include <QUrl>
#include <QVariantList>
#include <memory>

namespace zupo {

class UploadStartPage : public BasePage
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY(double, LoadingProgress)
    ZUPO_PROPERTY(bool, HasDrafts)
    ZUPO_PROPERTY(QString, ErrorMsg)
    ZUPO_PROPERTY(bool, IsDragOver)
    ZUPO_PROPERTY(QString, LayoutState)
    Q_PROPERTY(QObject *ActiveZupo READ ActiveZupoObject NOTIFY ActiveZupoChanged)
    Q_PROPERTY(QObject *Picker READ Picker CONSTANT)
    // The drafts entry shows only once the drafts page exists.
    Q_PROPERTY(bool IsDraftsEntryVisible READ IsDraftsEntryVisible NOTIFY HasDraftsChanged)
public:
    static inline const QStringList AcceptedFileTypes = {QStringLiteral(".mp4"), QStringLiteral(".avi"),
                                                         QStringLiteral(".mov")};
    static constexpr const char *DraftsPage = "Zupo.Views.DraftsPage";

    explicit UploadStartPage(QObject *parent = nullptr);

    QObject *ActiveZupoObject() const { return _activeZupo.get(); }
    std::shared_ptr<EditingZupoModel> ActiveZupo() const { return _activeZupo; }
    platform::storage::FilePicker *Picker() const { return _picker; }
    bool IsDraftsEntryVisible() const;

    // A file that may be imported: a file (not a folder) of an accepted type
    // (any case) whose content type is a video type.
    static bool IsAcceptableFile(const QString &path, bool isFile, const QString &contentType);
    // The same for a dragged or dropped address, the type read from the file.
    static bool IsAcceptableUrl(const QUrl &url);

    QCoro::Task<bool> ImportVideoFile(QString path);
    QCoro::Task<bool> CheckVideoValidity();
    QCoro::Task<void> ChooseFile();
    QCoro::Task<void> Drop(QList<QUrl> urls);

    Q_INVOKABLE void ChooseFile_OnTapped();
    Q_INVOKABLE void ChooseDrafts_OnTapped();
    // Drag over: true when the drag holds an acceptable file (the drop is then allowed).
    Q_INVOKABLE bool DropTarget_OnDragEnter(const QVariantList &urls);
    Q_INVOKABLE void DropTarget_OnDragLeave();
    Q_INVOKABLE void DropTarget_OnDrop(const QVariantList &urls);
    Q_INVOKABLE void Close_OnClick();
    Q_INVOKABLE void SetWindowSize(double width, double height);

    // The last started pick, drop or close (tests await it).
    QCoro::Task<void> LastAction();

signals:
    void ActiveZupoChanged();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;

private:
    QCoro::Task<void> LoadStateAsync();
    QCoro::Task<void> Close();
    // An unsaved import that the trim page (or a caption) has already changed.
    static bool IsEditedImport(const EditingZupoModel &model);
    void Fail();
    void Track(QCoro::Task<void> task, const char *what);
    void NavigateToEditPage();

    std::shared_ptr<EditingZupoModel> _activeZupo;
    platform::storage::FilePicker *_picker;
    std::shared_ptr<TaskCompletionSource<>> _lastAction;
};

} // namespace zupo
