// The client program from process start to exit code: start-up in its fixed order, the event loop, and
// the teardown in the reverse order. The same program runs as the player when started under the name
// "VexorPlayer" or with an argument holding "vexormode=player".
#pragma once

// Every way the program ends normally returns 0.
int runVexorClient(int argc, char** argv);
