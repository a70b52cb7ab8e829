/*
 * Models a search reply as a tree. The outer record holds suggestions and a list of results, a
 * result points to one section each of users, tags and posts, and a section holds its typed
 * records beside the shared paging values. Page numbers are optional, so the lack of a next page
 * is not confused with a number.
 */
#pragma once
// The sectioned search: suggestions and result sections of users, tags and posts.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/ZupoModel.h"
#include "models/ZupoSearchSuggestion.h"
#include "models/ZupoTagModel.h"
#include "models/ZupoUserModel.h"

#include <optional>

namespace zupo {

// One section of the search, one record per element type (records are not
// templates in the meta-object system); ZupoUnifiedSearchResult<T> names them.
// The paging members are shared; each section adds its typed Records last.
class ZupoUnifiedSearchSectionBase : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(int, Count)
    ZUPO_PROPERTY(std::optional<int>, NextPage)
    ZUPO_PROPERTY(QString, Anchor)
    ZUPO_PROPERTY(std::optional<int>, PreviousPage)
    ZUPO_PROPERTY(int, Size)
public:
    // Not invokable, unlike the constructors of the derived sections, so the meta-object system
    // cannot create a bare section without records.
    explicit ZupoUnifiedSearchSectionBase(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class ZupoUnifiedSearchUserResult : public ZupoUnifiedSearchSectionBase
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::ZupoUserModel *>, Records)
public:
    Q_INVOKABLE explicit ZupoUnifiedSearchUserResult(QObject *parent = nullptr) : ZupoUnifiedSearchSectionBase(parent) {}
};

class ZupoUnifiedSearchTagResult : public ZupoUnifiedSearchSectionBase
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::ZupoTagModel *>, Records)
public:
    Q_INVOKABLE explicit ZupoUnifiedSearchTagResult(QObject *parent = nullptr) : ZupoUnifiedSearchSectionBase(parent) {}
};

class ZupoUnifiedSearchPostResult : public ZupoUnifiedSearchSectionBase
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::ZupoModel *>, Records)
public:
    Q_INVOKABLE explicit ZupoUnifiedSearchPostResult(QObject *parent = nullptr) : ZupoUnifiedSearchSectionBase(parent) {}
};

namespace detail {
// Declared without a definition, so asking for the section of an element type that has no
// specialization below fails to compile.
template <typename T>
struct UnifiedSearchResultOf;
template <>
struct UnifiedSearchResultOf<ZupoUserModel> { using type = ZupoUnifiedSearchUserResult; };
template <>
struct UnifiedSearchResultOf<ZupoTagModel> { using type = ZupoUnifiedSearchTagResult; };
template <>
struct UnifiedSearchResultOf<ZupoModel> { using type = ZupoUnifiedSearchPostResult; };
} // namespace detail

// ZupoUnifiedSearchResult<ZupoTagModel>, for example, is ZupoUnifiedSearchTagResult. A further
// section needs its own class and its own specialization above.
template <typename T>
using ZupoUnifiedSearchResult = typename detail::UnifiedSearchResultOf<T>::type;

// One entry of the results. The sections are pointers, so a reader has to allow for a null one,
// and an unset DisplayCount differs from zero.
class ZupoUnifiedSearchResultMetaModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(std::optional<int>, DisplayCount)
    ZUPO_PROPERTY(zupo::ZupoUnifiedSearchUserResult *, Users)
    ZUPO_PROPERTY(zupo::ZupoUnifiedSearchTagResult *, Tags)
    ZUPO_PROPERTY(zupo::ZupoUnifiedSearchPostResult *, Posts)
public:
    Q_INVOKABLE explicit ZupoUnifiedSearchResultMetaModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoUnifiedSearchResultMetaModel)

namespace zupo {

class ZupoUnifiedSearchMetaModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::ZupoSearchSuggestion *>, Suggestions)
    ZUPO_PROPERTY(QList<zupo::ZupoUnifiedSearchResultMetaModel *>, Results)
public:
    Q_INVOKABLE explicit ZupoUnifiedSearchMetaModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
