#include "upload/UploadJob.h"
