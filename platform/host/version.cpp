// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/version.h"

#include "qvx_version.h"

namespace vpc {

const char *qvxVersion() {
    return QVX_VERSION;
}

std::string versionLine(const std::string &program) {
    return program + " (qvx) " + QVX_VERSION;
}

}  // namespace vpc
