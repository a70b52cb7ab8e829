// The zupo executable: the desktop client's window.
#include "app/application/AppHost.h"

int main(int argc, char *argv[]) { return zupo::AppHost::Run(argc, argv); }
