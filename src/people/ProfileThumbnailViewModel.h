#pragma once
// One tile of a profile's post or like grid: a post, or an upload job of the
// signed-in user that has not posted yet. Exactly one of the two is set.

#include <QObject>
#include <QPointer>
#include <memory>

namespace zupo {

class ZupoViewModel;
class UploadJob;

class ProfileThumbnailViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *Zupo READ ZupoObject CONSTANT)
    Q_PROPERTY(QObject *UploadJob READ UploadJobObject CONSTANT)
    Q_PROPERTY(bool IsUploadJob READ IsUploadJob CONSTANT)
public:
    // Takes the post over (it becomes a child of the tile).
    explicit ProfileThumbnailViewModel(ZupoViewModel *zupo, QObject *parent = nullptr);
    // Shares the job with the upload queue, which may drop it first.
    explicit ProfileThumbnailViewModel(std::shared_ptr<zupo::UploadJob> job, QObject *parent = nullptr);
    ~ProfileThumbnailViewModel() override;

    ZupoViewModel *Zupo() const { return _zupo; }
    zupo::UploadJob *UploadJob() const { return _job.get(); }
    QObject *ZupoObject() const;
    QObject *UploadJobObject() const;
    bool IsUploadJob() const { return _job != nullptr; }

    // The post's id; empty for an upload tile.
    QString PostId() const;
    // The job's id; empty for a post tile.
    QString JobId() const;
    // Same post id and same job id.
    bool Equals(const ProfileThumbnailViewModel *other) const;

private:
    ZupoViewModel *_zupo = nullptr;
    std::shared_ptr<zupo::UploadJob> _job;
};

} // namespace zupo
