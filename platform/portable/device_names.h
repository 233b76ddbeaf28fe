/* device_names.h - the names that open one of the system's devices instead of a file, in
 * every folder. The filter (list entries, not-found page, log), the plug-in (local names of
 * downloads) and the isapi_server host (URL segments) each compile this module in, so they
 * refuse the same names. */
#ifndef DEVICE_NAMES_H
#define DEVICE_NAMES_H

#include <stddef.h>

/* True when the length bytes at name, one path component without any folder or drive in
 * front, name a device: its base (up to its first "." or ":", trailing blanks dropped) is
 * CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1 to COM9 or LPT1 to LPT9, in any letter
 * case. The ports also take the superscript digits one, two and three of the ANSI code
 * page ("\xB9", "\xB2", "\xB3"), as the system does. So "aux.htm", "NUL ..", "com1.txt",
 * "con:" and "conin$.txt" name devices; "com0", "lpt10", "console.htm" and " con" do not.
 * Cannot fail. */
bool IsDeviceName(const char *name, size_t length);

#endif /* DEVICE_NAMES_H */
