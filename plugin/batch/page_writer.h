/* page_writer.h - writes the Batch Download Window into a new browser window. */
#ifndef PAGE_WRITER_H
#define PAGE_WRITER_H

#include "plugin_state.h"
#include "messages.h"

void    BuildBatchPage(NPP instance, const char *listUrl);
int32_t WriteText(NPP instance, NPStream *stream, const char *text);

#endif /* PAGE_WRITER_H */
