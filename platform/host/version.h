// SPDX-License-Identifier: GPL-3.0-or-later
// The version of the programs: the project's version, with the git
// description of the commit they were built from when there is one.
#pragma once

#include <string>

namespace vpc {

const char *qvxVersion();
// "NAME (qvx) VERSION", the first line of --version.
std::string versionLine(const std::string &program);

}  // namespace vpc
