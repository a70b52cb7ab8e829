#include "models/ZupoRecentSearch.h"
