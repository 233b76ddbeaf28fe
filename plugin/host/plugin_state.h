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

static_assert(LOCAL_PATH_BYTES == MAX_PATH, "a local path is one Windows path");

/* Constants of the plug-in. */
/* The plug-in's files at the root of the current drive. */
#define SETTINGS_FILE            "\\brenmar.ini"
#define ACTIVITY_LOG_FILE        "\\status.txt"

#define BANNER_FORMAT            "* * * Torvane Plugin - NPTORV32.dll vs %s * * *"
#define WINDOW_PROPERTY_NAME     "instance->pdata"
#define PLUGIN_MIME_TYPE         "application/tvn"

#define DEFAULT_BACKGROUND_COLOR 0x00C8D0D8   /* red 216, green 208, blue 200 */
#define WRITE_READY_SIZE         0x0FFFFFFF   /* constant answer of NPP_WriteReady */

/* The process-wide state: one per loaded DLL, shared by every instance. It holds what
 * the plug-in's parts share and nothing else: what one stream is lives in that stream's
 * record (batch/streams.cpp), the queue index in batch/queue_append.cpp, the rest of the
 * running batch in batch/queue.cpp.
 *
 * Grouped by the module that owns the fields. Fields written by more than one module:
 *   filesRequested  host/instances.cpp (NPP_New: 0 unless a batch is fetching),
 *                   batch/queue.cpp (the batch's count)
 *   queueCount      host/instances.cpp (NPP_New: 0 unless a batch is fetching),
 *                   batch/queue.cpp (BeginBatch: entries counted),
 *                   java/page_natives.cpp (saveString: files one ADD TO BATCH press added)
 *   bytesReceived   host/instances.cpp (NPP_New: 0 unless a batch is fetching),
 *                   batch/streams.cpp (NPP_Write), batch/queue.cpp (StartBatch: 0 again)
 *   statusText      host/reports.cpp (ShowStatus, ReportStatus), host/instances.cpp (the
 *                   start-up banner), batch/streams.cpp (NPP_URLNotify's notify text)
 * Every other field has one writer: the module its group below names. */
typedef struct PluginGlobals {
    /* Browser and Java binding: the two tables and scripting set by the entry points
     * (np_entry_points.cpp), javaEnv by NPP_GetJavaClass (java/java_bindings.cpp); read
     * by every browser or Java call. NP_Initialize clears javaEnv and scripting before
     * it chooses the bridge, NP_Shutdown clears scripting. */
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
    char    *listUrl;                 /* heap copy of the latest URL parameter, or null;
                                         the listing address of an instance that has no
                                         copy of its own (InstanceData.listUrl) */
    COLORREF backgroundColor;         /* fill and text background of every plug-in window */
    int32_t  writeReadySize;          /* answer of NPP_WriteReady */
    char     downloadDir[DOWNLOAD_DIR_BYTES];   /* always ends in "\" once set */

    /* Status line (host/reports.cpp): the one text every bound window paints. */
    char     statusText[STATUS_TEXT_BYTES];

    /* Batch (batch/queue.cpp): the state of the one batch, see the notes in queue.cpp. */
    int32_t  filesRequested;          /* 0: no batch fetching; else entries handled so far */
    int32_t  queueCount;              /* two meanings, never needed at once: the entries
                                         BeginBatch counted in the queue file, or the files
                                         one ADD TO BATCH press added */
    double   serverVersion;           /* version read from the queue's latest header line */
    FILE    *queueReader;             /* the queue file, open from the start of a batch
                                         (BeginBatch) to its end or abandonment; the page
                                         writer reads the listing through its own reader */
    char     queuePath[QUEUE_PATH_BYTES];    /* the queue file's path, kept for its deletion */
    char     lineBuffer[LINE_BUFFER_BYTES];  /* the queue line read last; while a request
                                                is out, the URL being fetched (passed on
                                                only by TakeRequestedUrl) */

    /* Output (batch/streams.cpp): the one output file, owned by one stream at a time. */
    int32_t  outputOpen;              /* an output file is open for the current stream */
    int      outputHandle;            /* its low-level handle, -1 when the open failed */
    int64_t  bytesReceived;           /* bytes passed to NPP_Write since the last reset */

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
    char     *listUrl;          /* heap copy of this instance's own URL parameter (plug-in
                                   memory, freed by NPP_Destroy), or null: the address of
                                   its listing, whatever instances were created after it */
    int32_t   createdWithUrl;   /* it was created with URL: a stream of it that is no
                                   download is its listing; else (list mode) a list,
                                   whatever instances were created after it */
} InstanceData;

#endif /* PLUGIN_STATE_H */
