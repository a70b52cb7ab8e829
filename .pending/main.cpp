// The zupo executable: the desktop client's window.
#include "app/AppHost.h"

int main(int argc, char *argv[]) { return zupo::AppHost::Run(argc, argv); }
