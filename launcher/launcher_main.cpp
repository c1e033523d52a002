// Entry point of the player launcher, VexorPlayerShortcut.
#include "launcher/player_launcher.h"

int main(int argc, char* argv[])
{
    return vexor::launcher::runLauncher(argc, argv);
}
