/* local_name.h - the local path of a downloaded file or of one of the plug-in's own files
 * inside a download directory. Pure: the directory and the buffers come from the caller;
 * standard C only, callable alone on any platform. */
#ifndef LOCAL_NAME_H
#define LOCAL_NAME_H

#include <stddef.h>

/* Verdicts on the local name of a URL (ComposeLocalPath). */
#define LOCAL_NAME_OK        0
#define LOCAL_NAME_EMPTY     1   /* the path is the download directory itself */
#define LOCAL_NAME_UNSAFE    2   /* ".", "..", ":", control or reserved character, device */
#define LOCAL_NAME_TOO_LONG  3   /* the path does not fit its buffer */

int  ComposeLocalPath(const char *dir, const char *name, char *output, size_t outputBytes);
int  ComposeStoredPath(const char *dir, const char *name, char *output, size_t outputBytes);
void MakeLocalPath(const char *dir, const char *name, char *output, size_t outputBytes);
int  ComposeDirFilePath(const char *dir, const char *fileName, char *output,
                        size_t outputBytes);

#endif /* LOCAL_NAME_H */
