// The data folder is found beside the program, in an installed tree and in a
// build folder, and nowhere else.
#include "platform/host/data_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

namespace fs = std::filesystem;

TEST(DataDir, InstalledTreeThenBuildFolderAndNothingElse) {
    const fs::path root = fs::temp_directory_path() / ("qvx-data-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char *dir : {"usr/bin", "usr/share/qvx/banks", "usr/share/qvx/demo", "build/bin",
                            "build/banks", "build/demo", "bare/bin"})
        fs::create_directories(root / dir);
    EXPECT_EQ(vpc::dataDirFor(root / "usr/bin/qvxplay"), root / "usr/share/qvx");
    EXPECT_EQ(vpc::dataDirFor(root / "build/bin/qvxplay"), root / "build");
    EXPECT_EQ(vpc::dataDirFor(root / "bare/bin/qvxplay"), fs::path());
    fs::remove_all(root);
    // The test program itself runs from the build folder's bin/.
    EXPECT_EQ(vpc::dataDir(), fs::path(QVX_BINARY_DIR));
}

}  // namespace
