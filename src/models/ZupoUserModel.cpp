#include "models/ZupoUserModel.h"
