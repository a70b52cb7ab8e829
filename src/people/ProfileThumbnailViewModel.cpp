/*
 * Wraps either a post or an upload job as one grid tile and answers null or an empty id for the
 * one it lacks.
 */
#include "people/ProfileThumbnailViewModel.h"

#include "feed/ZupoViewModel.h"
#include "upload/UploadJob.h"

namespace zupo {

ProfileThumbnailViewModel::ProfileThumbnailViewModel(ZupoViewModel *zupo, QObject *parent) : QObject(parent), _zupo(zupo)
{
    // As a child, the post is deleted together with the tile; a null post is tolerated.
    if (_zupo) _zupo->setParent(this);
}

ProfileThumbnailViewModel::ProfileThumbnailViewModel(std::shared_ptr<zupo::UploadJob> job, QObject *parent)
    : QObject(parent), _job(std::move(job))
{
}

ProfileThumbnailViewModel::~ProfileThumbnailViewModel() = default;

QObject *ProfileThumbnailViewModel::ZupoObject() const { return _zupo; }
QObject *ProfileThumbnailViewModel::UploadJobObject() const { return _job.get(); }

QString ProfileThumbnailViewModel::PostId() const { return _zupo ? _zupo->PostId() : QString(); }
QString ProfileThumbnailViewModel::JobId() const { return _job ? _job->Id() : QString(); }

bool ProfileThumbnailViewModel::Equals(const ProfileThumbnailViewModel *other) const
{
    // Compares ids, not pointers, so two tiles built separately for one post are equal.
    return other && PostId() == other->PostId() && JobId() == other->JobId();
}

} // namespace zupo
