// SPDX-License-Identifier: GPL-3.0-or-later
// A save whose folder cannot be made names the folder and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/menu/save_file.h"
#include "support/scratch.h"

namespace {

TEST(SaveFolder, AFolderThatCannotBeMadeIsNamedWithItsReason) {
    const auto dir = testsupport::FreshTestFolder("qvx-save-folder");
    std::ofstream(dir / "qvx") << "a file where the data folder would be";
    const auto saves = dir / "qvx" / "saves";
    std::string error;
    EXPECT_FALSE(vpc::writeSaveFile(saves / "slot1.qvs", vpc::SaveFile{}, error));
    EXPECT_NE(error.find("cannot make the folder " + saves.string()), std::string::npos) << error;
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
