// qvxtool commands for the installer's data files: the background picture
// ("dcb"), the proportional font ("font") and the small files of the demo
// disc ("instdata": test sample, speed-test stream).
#pragma once

namespace qvxtool {

int DcbCommand(int argc, char **argv);
int FontCommand(int argc, char **argv);
int InstDataCommand(int argc, char **argv);

}  // namespace qvxtool
