#include "models/FbUserModel.h"
