/* file_names.h - which paths can name a file, and the filter's existence test: the
 * candidates of the list, the not-found page and the log are looked up through it; and
 * which list entries stay in the requested folder. */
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

/* True when entry, put after the prefix of a folder, can only name something in that
 * folder or in a folder below it ("index.htm", "sub\\index.htm"). False when it could
 * leave the folder or name no plain file there: it starts with "\\" or "/" (a path from
 * the root), holds a ":" (a drive "c:", a stream "index.htm:name"), or one of its
 * components is made of dots and blanks only ("..", ".", "...", ".. "), which the system
 * reads as the parent or the folder itself, or trims to one of them; the empty entry
 * names the folder itself. Looks at the text only; cannot fail. */
bool StaysInFolder(std::string_view entry);

/* True when path can name a file (CanNameFile) and the file system finds an entry under
 * it that is not a folder. Cannot fail. */
bool NamesExistingFile(const std::string &path);

#endif /* FILE_NAMES_H */
