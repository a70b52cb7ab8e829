/*
 * Moves the saved contact users between ApplicationSettings and the find-friends code,
 * deep-copying both ways so that neither side shares user objects with the other.
 */
#include "people/ContactCache.h"

#include "core/json/Serialization.h"
#include "settings/ApplicationSettings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcContactCache, "zupo.people.contacts")

namespace zupo::ContactCache {

QCoro::Task<QList<ZupoUserModel *>> Read()
{
    QList<ZupoUserModel *> out;
    std::optional<RecordList<ZupoUserModel>> cached;
    try {
        cached = co_await ApplicationSettings::GetContactCacheList();
    } catch (const std::exception &e) {
        qCInfo(lcContactCache) << "no contact cache:" << e.what();
        co_return out;
    }
    // Each copy is released to the caller, who has to delete it; null entries are dropped.
    if (cached)
        for (const auto &u : *cached)
            if (u) out.append(Serialization::DeepCopy(u.get()).release());
    co_return out;
}

QCoro::Task<> Save(QList<const ZupoUserModel *> users)
{
    RecordList<ZupoUserModel> list;
    // The copies are made before the first wait, so the caller may delete its users while the
    // write is still running.
    for (const ZupoUserModel *u : users)
        if (u) list.append(std::shared_ptr<ZupoUserModel>(Serialization::DeepCopy(u).release()));
    try {
        co_await ApplicationSettings::SaveContactCacheList(std::move(list));
    } catch (const std::exception &e) {
        qCWarning(lcContactCache) << "contact cache not saved:" << e.what();
    }
}

} // namespace zupo::ContactCache
