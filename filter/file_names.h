/* file_names.h - which paths can name a file, and the filter's existence test: the
 * candidates of the list, the not-found page and the log are looked up through it. */
#ifndef FILE_NAMES_H
#define FILE_NAMES_H

#include <string>
#include <string_view>

/* False when the last component of path (after its last "\" or "/") cannot name a file:
 * it holds a pattern character ("*" or "?"), or it names one of the system's devices
 * (IsDeviceName of device_names.h, after a drive "c:" if any: con, prn, aux, nul, conin$,
 * conout$, clock$, com1 to com9, lpt1 to lpt9, in any case, with any extension, trailing
 * dots, blanks or colon: "aux.htm", "NUL ..", "com1.txt"), which the system opens in
 * every folder instead of a file. True otherwise. Earlier components are not looked at,
 * so the long-path prefix \\?\ is no pattern. Looks at the text only; cannot fail. */
bool CanNameFile(std::string_view path);

/* True when path can name a file (CanNameFile) and the file system finds an entry under
 * it that is not a folder. Cannot fail. */
bool NamesExistingFile(const std::string &path);

#endif /* FILE_NAMES_H */
