#include "models/ZupoAuthToken.h"
