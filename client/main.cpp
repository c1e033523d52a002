// Entry point of the client program (and of the player, under the name "VexorPlayer").
#include "client/app/app_main.h"

int main(int argc, char* argv[])
{
    return runVexorClient(argc, argv);
}
