#pragma once
// The share window's one page: the whole posting road for a file another
// program shared (`zupo --share FILE`): trim and crop as on the trim page, a
// caption, a channel and the Kwazo and Facebook shares, and Share, which
// renders and uploads here (no queue, no drafts, no saved state) and reports
// the outcome to the share operation once. The window then closes.

#include "upload/UploadEditPage.h"

#include <QColor>
#include <QList>

namespace platform::appmodel {
class ShareOperation;
}

namespace zupo {

class ChannelModel;
class ZupoUserModel;
class UploadJob;
class ZupoTextEditBox;

class ImportSharePage : public UploadEditPage
{
    Q_OBJECT
    // The shared file cannot be used: the error state instead of the editor.
    ZUPO_PROPERTY(bool, HasError)
    ZUPO_PROPERTY(bool, IsSharing)
    Q_PROPERTY(QObject *User READ UserObject NOTIFY UserChanged)
    Q_PROPERTY(QList<QObject *> Channels READ Channels NOTIFY ChannelsChanged)
    Q_PROPERTY(QObject *SelectedChannel READ SelectedChannelObject NOTIFY SelectedChannelChanged)
    Q_PROPERTY(bool ShareToZupo READ ShareToZupo WRITE SetShareToZupo NOTIFY ShareToZupoChanged)
    Q_PROPERTY(bool IsShareEnabled READ IsShareEnabled NOTIFY ShareToZupoChanged)
    ZUPO_PROPERTY(bool, ShareToKwazo)
    ZUPO_PROPERTY(bool, ShareToFacebook)
    ZUPO_PROPERTY(QString, ShareToErrorMessage)
    ZUPO_PROPERTY(bool, LoadingChannels)
    ZUPO_PROPERTY(double, AutoCompleteHeight)
    // The caption editor (mention and tag suggestions, 140 characters).
    Q_PROPERTY(QObject *ZupoTextEditBox READ EditorObject CONSTANT)
    Q_PROPERTY(QColor SecondaryBrush READ SecondaryBrush NOTIFY UserChanged)

public:
    static constexpr const char *TypeName = "Zupo.Views.ImportSharePage";
    static inline const QStringList AcceptedFileTypes = {QStringLiteral(".mp4"), QStringLiteral(".avi"),
                                                         QStringLiteral(".mov")};

    explicit ImportSharePage(QObject *parent = nullptr);
    ~ImportSharePage() override;
    static void Register();

    ZupoUserModel *User() const { return _user; }
    QObject *UserObject() const;
    QList<QObject *> Channels() const;
    QObject *SelectedChannelObject() const;
    QString SelectedChannelId() const;
    bool ShareToZupo() const { return _shareToZupo; }
    void SetShareToZupo(bool v);
    bool IsShareEnabled() const { return _shareToZupo; }
    zupo::ZupoTextEditBox *Editor() const { return _editor; }
    QObject *EditorObject() const;
    // The caption as the editor holds it.
    QString CaptionText() const;
    QColor SecondaryBrush() const;

    // The share's first usable file, made the page's editing model; false
    // when the share holds none (the page then shows its error state).
    bool GetFile();
    QCoro::Task<bool> CheckVideoValidity();
    QCoro::Task<> SubmitZupo();
    QCoro::Task<> PostVideo();
    // The arrival's work, and the last started post (tests await them).
    QCoro::Task<> Arrived();
    QCoro::Task<> LastPost();

    Q_INVOKABLE void Share_OnClick();
    Q_INVOKABLE void ChannelGridView_OnItemClick(int index);
    Q_INVOKABLE void ShareToKwazo_OnChecked();
    Q_INVOKABLE void ShareToFacebook_OnChecked();
    // A key released in the caption box: Enter posts.
    Q_INVOKABLE bool CaptionKeyReleased(int key);
    // The suggestion list's height from the page's and the crop area's heights.
    Q_INVOKABLE void CalculateSuggestionsHeight(double pageRootHeight, double cropGridHeight);
    Q_INVOKABLE QString Text(const QString &key) const;

    // The share window hid: everything running for the page stops.
    void Current_VisibilityChanged(bool visible);

signals:
    void UserChanged();
    void ChannelsChanged();
    void SelectedChannelChanged();
    void ShareToZupoChanged();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;
    bool IsNeighbour(const QString &) const override { return true; } // no leave prompt here
    void OnVideoUnusable() override;
    bool HasLayoutStates() const override { return false; }

private:
    QCoro::Task<> LoadStateAsync();
    QCoro::Task<> ConnectShare(bool kwazo);
    void SelectChannel(ChannelModel *channel);
    void Report(bool ok);
    void Unsubscribe();

    ZupoUserModel *_user = nullptr;
    QList<ChannelModel *> _channels;
    ChannelModel *_selected = nullptr;
    bool _shareToZupo = true;
    bool _hidden = false;
    bool _reportedFailure = false;
    zupo::ZupoTextEditBox *_editor;
    std::shared_ptr<UploadJob> _job;
    QMetaObject::Connection _visibility;
    std::shared_ptr<TaskCompletionSource<>> _arrived;
    std::shared_ptr<TaskCompletionSource<>> _lastPost;
};

} // namespace zupo
