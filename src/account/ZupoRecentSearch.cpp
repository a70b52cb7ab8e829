#include "account/ZupoRecentSearch.h"
