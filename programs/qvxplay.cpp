// qvxplay: the player on the virtual PC.
#include "platform/host/runner.h"
#include "player/startup/main.h"

int main(int argc, char **argv) { return vpc::runProgram(argc, argv, "qvxplay", QvxMain); }
