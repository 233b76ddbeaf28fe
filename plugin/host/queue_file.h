/* queue_file.h - the one owner of the queue file "brenmar.txt" and of this process's
 * temporary files beside it (a list arriving, a download arriving): every open, write,
 * append, cut, rename and delete of them is made here, and this module knows who holds
 * the queue now. Its states and their rules are noted at the top of queue_file.cpp. */
#ifndef QUEUE_FILE_H
#define QUEUE_FILE_H

#include <stddef.h>
#include <stdio.h>

/* Who holds the queue file (QueueFileState). */
#define QUEUE_IDLE            0   /* nobody: ADD TO BATCH may append */
#define QUEUE_LIST_ARRIVING   1   /* a list's stream writes its own file beside the queue */
#define QUEUE_BATCH_STARTING  2   /* a batch is checking and counting the queue */
#define QUEUE_BATCH_READING   3   /* a batch reads the queue, held open deny-write */

/* Why an append may not be made now (QueueFileRefusesAppend). */
#define APPEND_ALLOWED         0
#define APPEND_LIST_ARRIVING   1  /* a list will replace the queue when it has arrived */
#define APPEND_BATCH_RUNNING   2  /* a batch of this process starts or reads the queue */
#define APPEND_HELD_ELSEWHERE  3  /* another process's batch holds the queue deny-write */

int QueueFileState(void);

/* Returns the APPEND_* reason why ADD TO BATCH may not append now (the one rule for list
 * arriving, batch starting and batch reading), APPEND_ALLOWED when it may. Cannot fail. */
int QueueFileRefusesAppend(void);

/* The queue file's path in the download folder into path (bytes bytes). Returns 0, or -1
 * with path empty when it does not fit. */
int ComposeQueuePath(char *path, size_t bytes);

/* This process's temporary file with suffix (DOWNLOAD_TEMP_SUFFIX, LIST_TEMP_SUFFIX) in
 * the download folder into path: "brenmar.<process number in hex><suffix>". Returns 0,
 * or -1 with path empty when it does not fit. */
int ComposeOwnTempPath(const char *suffix, char *path, size_t bytes);

/* A list arriving. QueueFileBeginList opens this process's list file emptied and moves
 * to QUEUE_LIST_ARRIVING (also when the open fails: the list still arrives). Returns its
 * handle, or -1. */
int QueueFileBeginList(void);
/* The list arrived whole and its file is closed: renames it over the queue file in one
 * step. Returns 1 with *replaced the entries of the queue it replaced (0: none waited),
 * or 0 when it could not replace it (the queue then left as it was, the list's file
 * removed). Back to QUEUE_IDLE either way. */
int QueueFilePlaceList(long *replaced);
/* The list did not arrive whole (or could not be stored): its file, closed, is removed;
 * the queue is left as it was. Returns 1 when a queue file is there. Back to QUEUE_IDLE. */
int QueueFileDropList(void);

/* The batch. QueueFileOpenForBatch moves to QUEUE_BATCH_STARTING (before anything is
 * read or reported, so an append that comes back into the plug-in meanwhile is refused)
 * and opens the queue file for reading, binary, denying writes to every other opener,
 * this process's and others', until the batch lets it go; its stamp is kept. Returns the
 * reader, or null (back to QUEUE_IDLE) when it cannot be opened. */
FILE *QueueFileOpenForBatch(const char *path);
/* The batch was counted and reads on: QUEUE_BATCH_READING. */
void QueueFileBatchReads(void);
/* Closes the batch's reader (null: none) and keeps the file: a batch that did not start
 * or that stopped early. Back to QUEUE_IDLE. */
void QueueFileReleaseBatch(FILE *reader);
/* The batch read the queue to its end: closes reader and deletes the queue file, but
 * only when it is still the file the batch opened (same size, creation and last write
 * time). Returns 1 when deleted, 0 when kept (changed, or not deletable). Back to
 * QUEUE_IDLE. */
int QueueFileEndBatch(FILE *reader);

/* ADD TO BATCH. Opens the queue file for reading, binary, shared. Null with errno. */
FILE *QueueFileOpenToRead(const char *path);
/* Opens the queue file for appending, binary, shared with readers and writers; create is
 * _O_CREAT or 0. Returns the handle, or -1; *heldElsewhere set to 1 when another
 * opener's sharing refused it (another process's batch reads the queue), else 0. */
int QueueFileOpenForAppend(const char *path, int create, int *heldElsewhere);
/* Writes length bytes of entry at the end of the list through file (open for appending)
 * and closes it. markAt -1: the list runs to the end of the file, entry is appended.
 * Otherwise a Ctrl-Z at markAt ends the list: entry goes in its place, and whatever
 * followed the mark stays after entry, mark and all, when it holds more than line
 * breaks (lines no batch reads, kept as they were); when it holds nothing else the
 * mark goes. *newMarkAt gets where the mark stands afterwards (-1: none). Returns 1 when
 * all of it was written and the file closed, else 0. */
int QueueFileAppend(const char *path, int file, const char *entry, size_t length,
                    long markAt, long *newMarkAt);

/* Downloads, each under this process's own temporary name until it ended whole. */
int  QueueFileOpenDownload(void);                 /* emptied; handle or -1 */
int  QueueFilePlaceDownload(const char *path);    /* renamed to path: 1, else 0 */
void QueueFileDropDownload(void);                 /* removed */

/* The one write and close of the handles opened here (the stream's bytes). */
int QueueFileWrite(int handle, const void *bytes, unsigned int count);
int QueueFileClose(int handle);

/* Back to the state at load (a reader still held is closed). Cannot fail. */
void QueueFileReset(void);

#endif /* QUEUE_FILE_H */
