#include "platform/machine/profile.h"

#include <fstream>

namespace vpc {

bool loadMachineProfile(const std::string &path, MachineProfile &, std::string &error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open the machine profile";
        return false;
    }
    error = path + ": machine profiles are not read yet";
    return false;
}

}  // namespace vpc
