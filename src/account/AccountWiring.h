#pragma once
// Wires the account pages' seams to the application and registers the pages.

namespace zupo {

void InitializeAccount();

} // namespace zupo
