// SPDX-License-Identifier: GPL-3.0-or-later
// A small C run-time over the virtual PC's DOS, for the game code of both
// programs: buffered streams (fopen and friends, text or binary) and
// unbuffered handles (open, read, lseek, close).
//
// Streams are ordinary std::FILE objects whose bytes go through DOS calls, so
// the game code can use fgets, fscanf and fprintf on them. Call the dos*
// wrappers below rather than the std functions directly: a critical error
// whose handler aborts the program while a stream is being read is carried
// out when the wrapper returns.
//
// Text mode (the default, as with the DOS compilers): CR LF reads as LF, a
// Ctrl-Z ends the text, LF is written as CR LF. "b" in the mode turns both off.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace vpc {

// fopen modes: "r", "w", "a", with "+" and "t" or "b". Null when DOS refused
// the file; dosLastError() gives the DOS error code.
std::FILE *dosFopen(const char *name, const char *mode);
// A stream that replaces `name` only when it is closed after every write went
// through: the bytes go to a temporary file next to it, which dosFclose puts
// in place. A failed write or a failed close leaves the old file as it was.
std::FILE *dosFopenReplacing(const char *name, const char *mode);
// EOF when a write was lost (disk full, write fault) or the file could not be
// put in place; 0 otherwise.
int dosFclose(std::FILE *f);

char *dosFgets(char *buffer, int size, std::FILE *f);
int dosFgetc(std::FILE *f);
int dosFputs(const char *text, std::FILE *f);
int dosFprintf(std::FILE *f, const char *format, ...) __attribute__((format(printf, 2, 3)));
int dosVfprintf(std::FILE *f, const char *format, va_list ap);
int dosFscanf(std::FILE *f, const char *format, ...) __attribute__((format(scanf, 2, 3)));
std::size_t dosFread(void *buffer, std::size_t size, std::size_t count, std::FILE *f);
std::size_t dosFwrite(const void *buffer, std::size_t size, std::size_t count, std::FILE *f);
int dosFseek(std::FILE *f, long offset, int origin);
long dosFtell(std::FILE *f);
int dosFflush(std::FILE *f);

// Handle level, always untranslated. Flags are the host's O_RDONLY,
// O_WRONLY, O_RDWR with O_CREAT, O_TRUNC, O_EXCL, O_APPEND. -1 on failure.
int dosOpen(const char *name, int flags);
int dosRead(int handle, void *buffer, unsigned count);
int dosWrite(int handle, const void *buffer, unsigned count);
long dosLseek(int handle, long offset, int origin);
long dosFileLength(int handle);
int dosClose(int handle);
int dosUnlink(const char *name);
int dosRename(const char *from, const char *to);

// The DOS error code of the last call above that failed.
std::uint16_t dosLastError();

// Closes every stream the program left open (the program ended). Streams that
// replace a file are dropped without touching the file they would replace.
void dosCloseAllStreams();
// How many streams are open now (for leak checks).
int dosOpenStreams();

class Dos;
// Closes the streams of a DOS that is going away (a program that ended
// without closing them); their unwritten bytes are lost.
void detachStreams(Dos *d);

}  // namespace vpc
