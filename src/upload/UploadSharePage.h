#pragma once
// The last step: the post's preview and caption, a channel to post into,
// sharing to Kwazo and Facebook, and Share, which turns the post into an
// upload job of the queue and shows the home timeline.

#include "upload/UploadFlowPage.h"
#include "upload/UploadServices.h"

#include <QList>

namespace zupo {

class ChannelModel;
class ChannelMetaData;

template <typename T>
class ApiResult;
template <typename T>
class BaseZupoResponseModel;

// Copies of the channels of a reply, owned by owner; none when the reply failed.
QList<ChannelModel *> CopyChannels(const ApiResult<BaseZupoResponseModel<ChannelMetaData>> &reply, QObject *owner);
// The account connection a Kwazo (or Facebook) tick needs: success at once
// when it is connected, else the account pages' connection (none: not connected).
QCoro::Task<AuthenticationResult> ConnectForSharing(bool kwazo);

class UploadSharePage : public UploadFlowPage
{
    Q_OBJECT
    Q_PROPERTY(QList<QObject *> Channels READ Channels NOTIFY ChannelsChanged)
    Q_PROPERTY(QObject *SelectedChannel READ SelectedChannelObject NOTIFY SelectedChannelChanged)
    Q_PROPERTY(QString SelectedChannelId READ SelectedChannelId NOTIFY SelectedChannelChanged)
    Q_PROPERTY(bool ShareToZupo READ ShareToZupo WRITE SetShareToZupo NOTIFY ShareToZupoChanged)
    Q_PROPERTY(bool IsShareEnabled READ IsShareEnabled NOTIFY ShareToZupoChanged)
    ZUPO_PROPERTY(bool, ShareToKwazo)
    ZUPO_PROPERTY(bool, ShareToFacebook)
    ZUPO_PROPERTY(QString, ShareToErrorMessage)
    ZUPO_PROPERTY(QString, ErrorMsg)
    ZUPO_PROPERTY(QString, CaptionRichText)
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY(bool, LoadingChannels)
public:
    explicit UploadSharePage(QObject *parent = nullptr);

    QList<QObject *> Channels() const;
    ChannelModel *SelectedChannel() const { return _selected; }
    QObject *SelectedChannelObject() const;
    QString SelectedChannelId() const;
    bool ShareToZupo() const { return _shareToZupo; }
    void SetShareToZupo(bool v);
    bool IsShareEnabled() const { return _shareToZupo; }

    QCoro::Task<void> Loaded();
    QCoro::Task<void> PostVideo();
    QCoro::Task<void> Share();
    QCoro::Task<void> ShareToKwazoChecked();
    QCoro::Task<void> ShareToFacebookChecked();

    // A channel of the grid clicked: selects it; the selected one clicked again is deselected.
    Q_INVOKABLE void ChannelGridView_OnItemClick(int index);
    Q_INVOKABLE void Share_OnClick();
    Q_INVOKABLE void ShareToKwazo_OnChecked();
    Q_INVOKABLE void ShareToFacebook_OnChecked();
    Q_INVOKABLE void SetWindowSize(double width, double height);

signals:
    void ChannelsChanged();
    void SelectedChannelChanged();
    void ShareToZupoChanged();
    // Share finished (ok: the job is queued).
    void Shared(bool ok);

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;
    bool IsNeighbour(const QString &target) const override;

private:
    void HandleLayoutStateUpdate(const QString &state);
    QCoro::Task<void> LoadStateAsync(QString selectedChannelId, bool kwazo, bool facebook);
    void SelectChannel(ChannelModel *channel);

    QList<ChannelModel *> _channels;
    ChannelModel *_selected = nullptr;
    bool _shareToZupo = true;
    bool _isSharing = false;
    std::shared_ptr<TaskCompletionSource<>> _loaded;
};

} // namespace zupo
