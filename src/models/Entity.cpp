/*
 * Maps an entity's Type string to its enum value, ignoring case.
 */
#include "models/Entity.h"

namespace zupo {

zupo::EntityType Entity::EntityType() const
{
    if (Type().isEmpty()) return EntityTypes::Unknown;
    return ParseEnumIgnoringCase<zupo::EntityType>(Type(), EntityTypes::Unknown);
}

} // namespace zupo
