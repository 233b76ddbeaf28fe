/* plugin_state.h - the plug-in's process-wide state (PluginGlobals), the per-instance
 * window binding (InstanceData) and the plug-in's constants. Every part of the plug-in
 * works on these records; the browser calls us one call at a time, so nothing locks. */
#ifndef PLUGIN_STATE_H
#define PLUGIN_STATE_H

#include <windows.h>
#include <stdio.h>
#include <stdint.h>

#include "np_interface.h"
#include "plugin_names.h"
#include "url_set.h"

static_assert(LOCAL_PATH_BYTES == MAX_PATH, "a local path is one Windows path");

/* Constants of the plug-in. */
#define PLUGIN_VERSION           "0.6b"
#define PLUGIN_VERSION_NUMBER    0.6   /* numeric value of PLUGIN_VERSION */
#define BANNER_FORMAT            "* * * Torvane Plugin - NPTORV32.dll vs %s * * *"
#define WINDOW_PROPERTY_NAME     "instance->pdata"
#define PLUGIN_MIME_TYPE         "application/tvn"

#define DEFAULT_BACKGROUND_COLOR 0x00C8D0D8   /* red 216, green 208, blue 200 */
#define WRITE_READY_SIZE         0x0FFFFFFF   /* constant answer of NPP_WriteReady */

/* What tells one state of a file at a path from another without opening or reading it:
 * its size, last write time and creation time (a file put in its place is a new file). */
typedef struct FileStamp {
    DWORD    sizeHigh;
    DWORD    sizeLow;
    FILETIME written;
    FILETIME created;
} FileStamp;

/* The process-wide state: one per loaded DLL, shared by every instance. Grouped by the
 * module that writes the fields. Four fields have more than one writer, named at each:
 * statusText, filesRequested, queueCount and bytesReceived. Every other field is written
 * only by the module of its group; the others only read it. */
typedef struct PluginGlobals {
    /* Browser and Java binding: set by the entry points (np_entry_points.cpp) and by
     * NPP_GetJavaClass (java/java_bindings.cpp), read by every browser or Java call. */
    NPNetscapeFuncs *navigatorFuncs;  /* browser table, saved by NP_Initialize */
    NPPluginFuncs   *pluginFuncs;     /* plug-in table, saved by NP_GetEntryPoints */
    JRIEnv          *javaEnv;         /* null: no Java bridge; instances stay inert
                                         unless scripting is set */
    int32_t          scripting;       /* no Java bridge, but the browser's scripting
                                         interface: the page reaches the natives through
                                         each instance's scriptable object (script/) */

    /* Instances and settings (host/instances.cpp): the latest instance's embed parameters
     * and the download directory from "\brenmar.ini". */
    int32_t  startupDone;             /* the once-per-load start-up of NPP_New has run */
    int32_t  pageMode;                /* latest instance was created with URL */
    int32_t  inWindow;                /* latest instance was created with INWINDOW */
    char    *listUrl;                 /* heap copy of the URL parameter, or null */
    COLORREF backgroundColor;         /* fill and text background of every plug-in window */
    int32_t  writeReadySize;          /* answer of NPP_WriteReady */
    char     downloadDir[DOWNLOAD_DIR_BYTES];   /* always ends in "\" once set */

    /* Status line (host/reports.cpp): the one text every bound window paints. */
    char     statusText[STATUS_TEXT_BYTES];  /* writers: ShowStatus (host/reports.cpp);
                                                the start-up banner of NPP_New
                                                (host/instances.cpp); NPP_URLNotify's
                                                notify text (batch/streams.cpp) */

    /* Queue and batch (batch/queue.cpp): the batch's state, see the notes in queue.h. */
    int32_t  filesRequested;          /* 0: no batch fetching; else entries handled so far.
                                         writers: the batch's steps (batch/queue.cpp);
                                         NPP_New, which sets 0 while no batch is fetching
                                         (host/instances.cpp) */
    int32_t  queueCount;              /* two meanings, never needed at once: the entries
                                         BeginBatch counted in the queue file, or the files
                                         one ADD TO BATCH press added. writers: BeginBatch
                                         (batch/queue.cpp); the saveString native
                                         (java/page_natives.cpp); NPP_New, which sets 0
                                         while no batch is fetching (host/instances.cpp) */
    double   serverVersion;           /* version read from the queue's latest header line */
    FILE    *queueReader;             /* the queue file, open from the start of a batch
                                         (BeginBatch) to its end or abandonment */
    char     queuePath[QUEUE_PATH_BYTES];
    char     lineBuffer[LINE_BUFFER_BYTES];  /* the queue line read last; while
                                                awaitingStream, the URL being fetched (passed
                                                on only by TakeRequestedUrl) */
    NPP      batchInstance;           /* instance whose requests the fetching batch awaits */
    int32_t  awaitingStream;          /* a batch request is out; its stream has not begun */
    int32_t  batchTotal;              /* the number N announced for the running batch */
    UrlSet   batchStored;             /* the local paths (upper-cased) of the files the
                                         running batch stored, each with its entry's URL:
                                         such a file is no file that "already exists" */

    /* Queue index (batch/queue.cpp): the lines of the queue file for the duplicate test of
     * ADD TO BATCH, valid only while the file at its path still shows queueStamp. */
    int32_t  queueIndexValid;         /* queuedUrls and queueEndsLine describe the file */
    FileStamp queueStamp;             /* the queue file when last read or written */
    int32_t  queueEndsLine;           /* its list is empty or ends with a line break */
    long     queueEndMarkAt;          /* offset of the Ctrl-Z that ends its list, -1: none */
    UrlSet   queuedUrls;              /* its lines, as the duplicate test compares them */

    /* Streams (batch/streams.cpp): the output file of the current stream and the download
     * being received. */
    int32_t  outputOpen;              /* an output file is open for the current stream */
    NPP      outputInstance;          /* the instance whose stream that output belongs to */
    int64_t  bytesReceived;           /* bytes passed to NPP_Write since the last reset.
                                         writers: NPP_Write adds (batch/streams.cpp);
                                         StartBatch sets 0 (batch/queue.cpp); NPP_New sets
                                         0 while no batch is fetching (host/instances.cpp) */
    int      outputHandle;            /* low-level handle of the current output file */
    int32_t  outputKind;              /* what the open output file is (OUTPUT_* in streams.h) */
    int32_t  outputFailed;            /* a write to the current output file failed */
    char     streamUrl[LINE_BUFFER_BYTES];    /* URL of the stream whose output is open,
                                                 for reports (cut to fit) */
    char     downloadUrl[LINE_BUFFER_BYTES];  /* URL of the download being received */
    char     downloadPath[LOCAL_PATH_BYTES];  /* its final path; written under a temporary
                                                 name until its stream ends complete */
    int32_t  streamEndDeferred;       /* a stream ended while startingBatch was set */
    NPP      deferredInstance;        /* ... for this instance */
    NPReason deferredReason;          /* ... with this reason */

    /* Page writer (batch/page_writer.cpp): scratch of the Batch Download Window. */
    int32_t  pageBuilt;               /* the Batch Download Window is being written */
    char     pageLine[PAGE_LINE_BYTES];     /* a page line, handed to TransformListingLine */
    char     hrefBuffer[HREF_BUFFER_BYTES]; /* a link target, handed to TransformListingLine */

    /* Page natives (java/page_natives.cpp). */
    int32_t  startingBatch;           /* the page's getIt native is starting a batch */
    FILE    *listingReader;           /* listing copy open for the getString native */

    /* Never read or written by the code: kept from the record's first layout. */
    char    *linkTagPos;              /* unused */
    char    *scanPtr;                 /* unused */
} PluginGlobals;

extern PluginGlobals gPlugin;

/* The record as it stands right after the DLL is loaded. Cannot fail. */
PluginGlobals PluginGlobalsAtLoad(void);

/* Returns 1 while a batch is fetching (entries handled and the queue file still open),
 * else 0. Cannot fail. */
int BatchIsFetching(void);

/* One per instance, from the browser's allocator; attached to its bound window as the
 * property WINDOW_PROPERTY_NAME. */
typedef struct InstanceData {
    NPWindow *npWindow;         /* record of the current binding; kept when unbound */
    uint16_t  mode;             /* NP_EMBED or NP_FULL, for reference only */
    HWND      hwnd;             /* the subclassed window, or null */
    WNDPROC   previousWndProc;  /* the procedure the subclassing replaced, or null */
    HBRUSH    backgroundBrush;  /* solid brush of backgroundColor made at binding */
    NPObject *scriptObject;     /* the instance's scriptable object once a script asked for
                                   it (the plug-in's own reference), or null */
} InstanceData;

#endif /* PLUGIN_STATE_H */
