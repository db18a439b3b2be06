# SPDX-License-Identifier: GPL-3.0-or-later
# Assembles the installer's files of the demo disc in OUT from their sources:
# the README and the UltraSound patch list with DOS line ends, and stand-ins
# for the programs and drivers.
file(READ ${SRC}/README.md text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT}/README.txt "${text}")
file(READ ${SRC}/TORPATCH.INI text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT}/TORPATCH.INI "${text}")
foreach(name HMIDRV.DRV HMIDET.DRV HMIMDRV.DRV INSTALL.EXE QVXPLAY.EXE LOADPATS.EXE)
  file(WRITE ${OUT}/${name} "QVX demo disc: stand-in for ${name}; the virtual PC provides the program.\r\n")
endforeach()
