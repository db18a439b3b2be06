# SPDX-License-Identifier: GPL-3.0-or-later
# Makes one man page and its docs page from its scdoc source:
#   cmake -DSRC=page.N.scd -DPARTS=dir -DVERSION=v -DSCDOC=scdoc -DOUT=dir -P man_page.cmake
# %HOST_OPTIONS% and %WINDOW% in the source are replaced by the shared parts
# in PARTS, %VERSION% by VERSION. Writes OUT/NAME.N.gz (the man page) and
# OUT/NAME.N.md (the same text as Markdown, for the docs).
get_filename_component(page ${SRC} NAME_WLE)
file(READ ${SRC} text)
file(READ ${PARTS}/host-options.scd.part host)
file(READ ${PARTS}/window.scd.part window)
# %HOST_OPTIONS_BUT name...% : the host options without those named (the
# ones a program sets itself), each entry running to the next blank line.
if(text MATCHES "%HOST_OPTIONS_BUT ([a-z -]+)%")
  set(but "${CMAKE_MATCH_1}")
  set(some "${host}")
  string(REPLACE " " ";" names "${but}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "\\*--${name}[=*][^\n]*\n(\t[^\n]*\n)*\n" "" some "${some}")
  endforeach()
  string(REPLACE "%HOST_OPTIONS_BUT ${but}%\n" "${some}" text "${text}")
endif()
string(REPLACE "%HOST_OPTIONS%\n" "${host}" text "${text}")
string(REPLACE "%WINDOW%\n" "${window}" text "${text}")
string(REPLACE "%VERSION%" "${VERSION}" text "${text}")
file(WRITE ${OUT}/${page}.scd "${text}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUT}/${page}.scd OUTPUT_FILE ${OUT}/${page}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scdoc could not read ${SRC}")
endif()
execute_process(COMMAND gzip -9nf ${OUT}/${page} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${OUT}/${page}")
endif()

# The docs page: scdoc's headings, bold and underline as Markdown.
string(REGEX REPLACE "\n# " "\n## " md "\n${text}")
string(REGEX REPLACE "^\n([^\n]*)\n" "# \\1\n" md "${md}")
string(REGEX REPLACE "\n\t([^\n]*)" "\n: \\1" md "${md}")
string(REGEX REPLACE "\\*([^*\n]+)\\*" "**\\1**" md "${md}")
file(WRITE ${OUT}/${page}.md "${md}")
