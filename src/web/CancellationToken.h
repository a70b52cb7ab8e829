#pragma once
// Web calls take the app's one cancellation token (app/Async.h): the owner
// keeps the source and cancels it; a running request is aborted soon after.

#include "core/async/Async.h"
