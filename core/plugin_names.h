/* plugin_names.h - the plug-in's version, its buffer sizes and the names of its own files.
 * No system header: the core's rules that use them (entry reader, local names, page text,
 * messages) compile on any platform, WebAssembly included. */
#ifndef PLUGIN_NAMES_H
#define PLUGIN_NAMES_H

/* The plug-in's version: a list whose header names a higher one is not run. */
#define PLUGIN_VERSION           "0.6b"
#define PLUGIN_VERSION_NUMBER    0.6   /* numeric value of PLUGIN_VERSION */

/* Buffer sizes in bytes, terminating NUL included. */
#define LINE_BUFFER_BYTES    200   /* lineBuffer: a line read from a text file, a URL */
#define DOWNLOAD_DIR_BYTES   100   /* downloadDir */
#define QUEUE_PATH_BYTES     200   /* queuePath */
#define PAGE_LINE_BYTES      500   /* pageLine: a line of the Batch Download Window */
#define HREF_BUFFER_BYTES    500   /* hrefBuffer: a link target copied from the listing */
#define STATUS_TEXT_BYTES    300   /* statusText: the one status line */
#define LOG_LINE_BYTES       200   /* one line of the activity log, line break included */
#define LOCAL_PATH_BYTES     260   /* a downloaded file's local path: MAX_PATH */
#define NATIVE_LINE_BYTES    1000  /* a queue line compared by ADD TO BATCH, a listing line
                                      read by the page natives */

/* The plug-in's own files in the download folder, and the folder it downloads to unless
 * its settings name another (the settings and the log are the shell's, plugin_state.h). */
#define DEFAULT_DOWNLOAD_DIR "\\download\\"
#define QUEUE_FILE_NAME      "brenmar.txt"
#define LISTING_FILE_NAME    "brenmar.tmp"
#define DOWNLOAD_TEMP_NAME   "brenmar.part"   /* a download until its stream ends complete */
/* The temporary files of one browser process are named OWN_TEMP_PREFIX, the process's
 * number, then DOWNLOAD_TEMP_SUFFIX (a download) or LIST_TEMP_SUFFIX (a list arriving
 * beside the queue), so that two processes never write one file: "brenmar.1f4.part".
 * No download is stored under such a name. */
#define OWN_TEMP_PREFIX      "brenmar."
#define DOWNLOAD_TEMP_SUFFIX ".part"
#define LIST_TEMP_SUFFIX     ".new"

#endif /* PLUGIN_NAMES_H */
