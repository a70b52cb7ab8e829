/*
 * Lets one row type stand for several kinds of search result. Each flag is computed from its own
 * field and announced by that field's change signal, so it needs no storage or signal of its own.
 * The flags depend neither on each other nor on SearchType: a row with both User and Tag set
 * answers true to IsUser and IsTag, so fill only the field of the wanted kind.
 */
#pragma once
// One row of the search list: a suggestion, a user, a tag, a recent search,
// a header or a post.

#include "models/ZupoRecentSearch.h"
#include "models/ModelEnums.h"
#include "models/ZupoModel.h"
#include "models/ZupoSearchSuggestion.h"
#include "models/ZupoTagModel.h"
#include "models/ZupoUserModel.h"

namespace zupo {

class SearchResultModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(zupo::ZupoSearchSuggestion *, Suggestion)
    ZUPO_PROPERTY(zupo::ZupoUserModel *, User)
    ZUPO_PROPERTY(zupo::ZupoTagModel *, Tag)
    ZUPO_PROPERTY(zupo::ZupoRecentSearch *, Recent)
    ZUPO_PROPERTY(bool, HeaderViewAllVisible)
    ZUPO_PROPERTY(QString, HeaderText)
    ZUPO_PROPERTY(zupo::SearchTypes::SearchType, SearchType)
    ZUPO_PROPERTY(zupo::ZupoModel *, Zupo)
    Q_PROPERTY(bool IsSearchSuggestion READ IsSearchSuggestion NOTIFY SuggestionChanged)
    Q_PROPERTY(bool IsHeader READ IsHeader NOTIFY HeaderTextChanged)
    Q_PROPERTY(bool IsUser READ IsUser NOTIFY UserChanged)
    Q_PROPERTY(bool IsTag READ IsTag NOTIFY TagChanged)
    Q_PROPERTY(bool IsZupo READ IsZupo NOTIFY ZupoChanged)
    Q_PROPERTY(bool IsRecent READ IsRecent NOTIFY RecentChanged)
public:
    Q_INVOKABLE explicit SearchResultModel(QObject *parent = nullptr) : NotifyObject(parent) {}
    bool IsSearchSuggestion() const { return Suggestion() != nullptr; }
    // Tests for null, not for empty: a HeaderText of "" still makes a header, a
    // default-constructed QString does not.
    bool IsHeader() const { return !HeaderText().isNull(); }
    bool IsUser() const { return User() != nullptr; }
    bool IsTag() const { return Tag() != nullptr; }
    bool IsZupo() const { return Zupo() != nullptr; }
    bool IsRecent() const { return Recent() != nullptr; }
};

} // namespace zupo
