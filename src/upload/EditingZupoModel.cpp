#include "upload/EditingZupoModel.h"
