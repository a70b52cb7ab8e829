#pragma once
// Registers the pages the shell itself provides with the page registry.

namespace zupo {

class ShellPages
{
public:
    // The splash and debug pages, and a stand-in home timeline when no page
    // of that name is registered yet.
    static void Register();
};

} // namespace zupo
