/* page_writer.cpp - writes the Batch Download Window into a new browser window from the
 * listing copy: opens the copy and the window's stream, and has the core's page generator
 * write the page into it; the copy is deleted once read. */
#include "page_writer.h"

#include <stdlib.h>
#include <string.h>

#include "browser_calls.h"
#include "file_calls.h"
#include "line_reader.h"
#include "local_name.h"
#include "page_generator.h"
#include "page_text.h"
#include "reports.h"

/* The page stream of the window being written, as the generator's sink. */
typedef struct PageStream {
    NPP       instance;
    NPStream *stream;
} PageStream;

static void WriteToPage(void *context, const char *text)
{
    const PageStream *page = (const PageStream *)context;
    WriteText(page->instance, page->stream, text);
}

/* Writes the Batch Download Window for the listing copy into a new window ("_blank") and
 * deletes the listing copy. listUrl is the address the listing came from (null: ""): the
 * page's base address and the start of every checkbox name. Returns at once, writing and
 * showing nothing, when the listing copy cannot be opened. When the browser gives no page
 * stream, the listing copy is kept, nothing is written and "Unable to open the Batch
 * Download Window" is shown. pageBuilt is set while the page is written. The listing is read through a reader and a line
 * buffer of its own, and listUrl is copied first, so that whatever the browser does inside
 * its calls (a stream end, a new instance) cannot change them under the generator. */
void BuildBatchPage(NPP instance, const char *listUrl)
{
    char listingPath[QUEUE_PATH_BYTES];
    if (ComposeDirFilePath(gPlugin.downloadDir, LISTING_FILE_NAME, listingPath,
                           sizeof listingPath) != 0)
        return;
    FILE *listing = gFileCalls.openStream(listingPath, "r");
    if (listing == NULL)
        return;
    gPlugin.pageBuilt = 1;
    char *base = _strdup(listUrl != NULL ? listUrl : "");
    NPStream *page = NULL;
    NPError result = NPN_NewStream(instance, (NPMIMEType)PAGE_MIME_TYPE, PAGE_TARGET, &page);
    if (result != NPERR_NO_ERROR || page == NULL || base == NULL) {
        if (result == NPERR_NO_ERROR && page != NULL)
            NPN_DestroyStream(instance, page, NPRES_DONE);
        fclose(listing);
        free(base);
        ShowStatus(instance, MSG_NO_WINDOW);
        gPlugin.pageBuilt = 0;
        return;
    }
    PageStream target = { instance, page };
    const PageSink sink = { WriteToPage, &target };
    WritePageHead(&sink, base);
    const PageScratch scratch = { gPlugin.pageLine, PAGE_LINE_BYTES,
                                  gPlugin.hrefBuffer, HREF_BUFFER_BYTES };
    ByteSource source = FileByteSource(listing);
    WritePageListing(&sink, &source, base, &scratch);
    fclose(listing);
    gFileCalls.deleteFile(listingPath);
    WritePageTail(&sink);
    NPN_DestroyStream(instance, page, NPRES_DONE);
    free(base);
    gPlugin.pageBuilt = 0;
}

/* Passes text to NPN_Write with its length and no terminating NUL; when the browser takes
 * only part of it, the rest is passed again until all is taken or the browser takes
 * nothing (0 or a negative count). Returns the count taken in all, or the browser's
 * negative answer when it took nothing; 0 without a call for a null or empty text. */
int32_t WriteText(NPP instance, NPStream *stream, const char *text)
{
    if (text == NULL || text[0] == '\0')
        return 0;
    int32_t left = (int32_t)strlen(text);
    int32_t taken = 0;
    while (left > 0) {
        int32_t count = NPN_Write(instance, stream, left, (void *)(text + taken));
        if (count <= 0)
            return taken > 0 ? taken : count;
        if (count > left)
            count = left;
        taken += count;
        left -= count;
    }
    return taken;
}
