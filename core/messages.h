/* messages.h - every text the plug-in reports on its status line, Java console and activity
 * log, once: the MSG_ texts (printf formats), a table that names them with the kinds of
 * their arguments, and the composer that gives the status line's copy (cut to the status
 * buffer) and the log's whole text. Standard C only. */
#ifndef MESSAGES_H
#define MESSAGES_H

#include <inttypes.h>
#include <stdarg.h>
#include <stddef.h>

/* The batch. */
#define MSG_QUEUE_EMPTY      "Batch Download Queue is empty"
#define MSG_NO_FILES         "Sorry - no files to download"
#define MSG_UPGRADE          "Plugin is vs %s; server is using vs %03.1f.  Pls upgrade your plugin."
#define MSG_SELECTED         "You have selected %d files for downloading..."
#define MSG_EXISTS           "%s already exists..."
#define MSG_NAME_TAKEN       "%s is the local name of %s, listed earlier in this batch - %s not fetched..."
#define MSG_NO_FILE_NAME     "%s has no file name - skipped..."
#define MSG_EMPTY_ENTRY      "An empty line of the list - skipped..."
#define MSG_LIST_ENDS_AT_MARK "%s: the list ends at a Ctrl-Z character - %ld lines after it were not read"
#define MSG_LISTED_TWICE     "%s is listed twice in this batch - fetched once, as %s..."
/* The byte total is 64-bit: "%d files/%" PRId64 " bytes ..." reads as the text below. */
#define MSG_END_OF_QUEUE     "%d files/%" PRId64 " bytes were in queue.  No more files to download..."
#define MSG_INTO_GETIT       "Into getIt2()"
#define MSG_BATCH_STOPPED    "Batch download stopped: its window was closed"
#define MSG_BATCH_RUNNING    "Sorry - a batch download is already running.  Please wait until it is done..."
#define MSG_UNSAFE_NAME      "%s: not a safe file name - skipped..."
#define MSG_NAME_TOO_LONG    "%s: local file name too long - skipped..."
#define MSG_ENTRY_TOO_LONG   "Entry longer than %d characters - skipped: %.60s..."
#define MSG_FAILED_NETWORK   "%s: Unable to download"
#define MSG_ENTRY_NUL        "Entry holds a NUL character - skipped: %.60s..."
#define MSG_QUEUE_IS_PAGE    "%s holds a web page, not a download list - nothing was fetched.  Delete it to start a new batch."
#define MSG_QUEUE_TOO_NEW    "%s was written for plugin vs %03.1f - nothing was fetched.  Upgrade the plugin, or delete the file to start a new batch."
#define MSG_QUEUE_KEPT_CHANGED "%s changed while the batch read it - kept, not deleted"

/* ADD TO BATCH. */
#define MSG_ADDED        "%d new files added to batch.  Click [BATCH DOWNLOAD] button to actually download..."
#define MSG_NOTHING      "Nothing to add..."
#define MSG_NOT_QUEUED   "%s: not a file address the batch queue can hold - not added"
#define MSG_QUEUE_FAILED "Unable to write the Batch Download Queue - %s not added"
#define MSG_ADD_WHILE_RUNNING "Sorry - a batch download is running.  %d files not added: press [ADD TO BATCH] again when it is done..."
#define MSG_ADD_QUEUE_IS_PAGE "%s holds a web page, not a download list - %d files not added.  Delete it to start a new batch."
#define MSG_ADD_QUEUE_TOO_NEW "%s was written for plugin vs %03.1f - %d files not added.  Upgrade the plugin, or delete the file to start a new batch."
#define MSG_ADD_QUEUE_UNREADABLE "%s cannot be read - %d files not added.  Check the download folder, then press [ADD TO BATCH] again."
#define MSG_ADD_WHILE_LIST    "Sorry - %s is still arriving.  %d files not added: press [ADD TO BATCH] again when it has ended..."
#define MSG_ADD_QUEUE_HELD    "%s is held open by a batch download in another window, or by another program - %d files not added: press [ADD TO BATCH] again when it is done..."
/* The end of a press that did not add every address it was given: the counts, and why
 * (one reason, or both joined by "; "). */
#define MSG_ADD_NOT_ALL       "%d new files added to batch, %d listed already, %d not added: %s"
#define MSG_REASON_NOT_ADDRESS "not a file address the batch queue can hold"
#define MSG_REASON_NOT_WRITTEN "the Batch Download Queue could not be written"

/* The Batch Download Window. */
#define MSG_NO_WINDOW        "Unable to open the Batch Download Window"

/* Streams and downloads. */
#define MSG_DOWNLOADING      "Downloading file #%d of %d: %s..."
#define MSG_DOC_REFUSED      "Sorry - a batch download is running.  Not taken: %s"
#define MSG_FAILED_USER      "%s: User Abort"
#define MSG_FAILED_OTHER     "%s: Unknown error"
/* A notifying request's end (NPP_URLNotify): the notify data's text with its outcome; any
 * other reason replaces it. */
#define MSG_NOTIFY_DONE      "%s: Download Successful"
#define MSG_NOTIFY_UNKNOWN   "Unknown error"
#define MSG_NOT_STORED       "%s: could not be stored"
#define MSG_LIST_CUT         "%s: the %s did not arrive whole - nothing was fetched.  Try again later."
#define MSG_LIST_NOT_STORED  "%s: the %s could not be stored as %s - nothing was fetched.  Check that the download folder can be written and has room."
#define MSG_LIST_CUT_QUEUE_KEPT "%s: the list did not arrive whole - nothing was fetched, and %s was left as it was.  Try again later."
#define MSG_LIST_NOT_PLACED  "%s: the list could not replace %s (a batch download in another window is reading it, or it cannot be written) - nothing was fetched, and the queue was left as it was."
#define MSG_QUEUE_REPLACED   "%s replaced a queue of %d entries"
#define MSG_STREAM_BUSY      "Sorry - %s is still arriving.  Not taken: %s.  Stop that transfer or close its window, then open this one again."
#define MSG_BATCH_WAITS      "Sorry - %s is still arriving.  BATCH DOWNLOAD was not started.  Press it again once that transfer has ended."

/* Instances and the download folder. */
#define MSG_CREATING_DIR   "Creating download directory: %s"
#define MSG_DIR_TOO_LONG   "The download directory in \\brenmar.ini is longer than %d characters - using \\download\\"
#define MSG_DIR_NOT_CREATED "The download folder %s could not be created: %s.  Nothing can be downloaded - create it, or name another folder in \\brenmar.ini."
#define MSG_DIR_OCCUPIED     "The download folder %s is a file, not a folder.  Nothing can be downloaded - remove the file, or name another folder in \\brenmar.ini."
#define MSG_DIR_NOT_WRITABLE "The download folder %s cannot be written.  Nothing can be downloaded - check its permissions and free space, or name another folder in \\brenmar.ini."
#define MSG_LISTING_NOT_REQUESTED "Sorry - a batch download is running.  Not requested: %s"

/* The activity log. */
#define MSG_LOG_UNWRITABLE "cannot write \\status.txt: %s"

/* The extension edition: an entry a browser must not be handed as a file. */
#define MSG_NOT_FETCHABLE    "%s: not a file address - skipped..."

/* One message of the table: its name (the MSG_ name without MSG_), its format, and the
 * kinds of its arguments in order, one letter each: s a text, d an int, l a long,
 * f a double, L a 64-bit integer. */
typedef struct MessageEntry {
    const char *name;
    const char *format;
    const char *arguments;
} MessageEntry;

/* The table, in the order above; count entries in *count. Cannot fail. */
const MessageEntry *MessageTable(size_t *count);

/* The entry named name, or null when none is. Cannot fail. */
const MessageEntry *FindMessage(const char *name);

/* One argument of a named message: text for s, number for the others. */
typedef struct MessageArgument {
    const char *text;
    double      number;
} MessageArgument;

/* Composes format with args in status (statusBytes bytes, at least 1: the text cut to
 * statusBytes - 1 characters when longer, as the status line holds it) and, when it did
 * not fit, the whole text in a block of its own size in *whole (the caller frees it; null
 * when it fit, or when no memory was left: then status is all there is). Returns the
 * length of the whole text; 0 with status empty when the format cannot be composed, and
 * 0 with nothing written for a null status or statusBytes 0. */
size_t ComposeReportV(char *status, size_t statusBytes, char **whole, const char *format,
                      va_list args);

/* Composes the message named name with count arguments args, as ComposeReportV does.
 * Returns 1, or 0 with status empty and *whole null when no message has that name or the
 * arguments do not match its kinds (a number where a text is wanted, a null text, an int
 * out of range, a fraction where an integer is wanted, too many or too few). */
int ComposeNamedMessage(const char *name, const MessageArgument *args, size_t count,
                        char *status, size_t statusBytes, char **whole);

#endif /* MESSAGES_H */
