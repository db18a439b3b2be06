#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the installer's reference screens (the pictures the installer tests
# compare with) into OUT, by default tests/installer/screens:
#   tests/installer/make_screens.sh BUILD_DIR [OUT]
# Each picture is drawn by the test that compares it, on the test's fixed
# machine with its scripted keys in virtual time, so a reference is exactly
# what the test will draw. Look at every changed picture before committing it.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
out=${2:-$here/screens}
mkdir -p "$out"
out=$(cd "$out" && pwd)
QVX_UPDATE_SCREENS=$out "$build/bin/test_installer" --gtest_brief=1 >/dev/null
echo "screens in $out"
