#pragma once
// A disk whose syncs wait until the test lets them go: the file writer holds
// each write just before syncing it while the disk is closed. It stands for a
// disk so busy that a sync takes minutes. A hold gives up after a long
// while (the disk opens for good, and Expired() says so), so a build that
// syncs on the waiting thread fails its test instead of hanging.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/storage/Files.h"
#include "support/TimeoutScale.h"

namespace zupo::test {

class SlowDisk
{
public:
    SlowDisk()
    {
        platform::storage::SetBeforeSyncHook([this](const QString &path, const QByteArray &content) { Hold(path, content); });
    }
    ~SlowDisk()
    {
        Open();
        platform::storage::SetBeforeSyncHook({});
        platform::storage::FlushFileWrites(); // no write is still inside Hold
    }
    SlowDisk(const SlowDisk &) = delete;
    SlowDisk &operator=(const SlowDisk &) = delete;

    void Open()
    {
        {
            std::lock_guard locker(_lock);
            _open = true;
        }
        _opened.notify_all();
    }
    // A write is being held now.
    bool Holding() const
    {
        std::lock_guard locker(_lock);
        return _holding > 0;
    }
    bool Expired() const
    {
        std::lock_guard locker(_lock);
        return _expired;
    }
    // Each write that reached its sync, in order, with its content.
    QList<QPair<QString, QByteArray>> Synced() const
    {
        std::lock_guard locker(_lock);
        return _synced;
    }

private:
    void Hold(const QString &path, const QByteArray &content)
    {
        std::unique_lock locker(_lock);
        _synced.append({path, content});
        ++_holding;
        if (!_opened.wait_for(locker, std::chrono::seconds(120 * TimeoutScale()), [this] { return _open; })) {
            _expired = true;
            _open = true;
        }
        --_holding;
    }

    mutable std::mutex _lock;
    std::condition_variable _opened;
    bool _open = false;
    bool _expired = false;
    int _holding = 0;
    QList<QPair<QString, QByteArray>> _synced;
};

} // namespace zupo::test
