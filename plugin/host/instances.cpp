/* instances.cpp - the life of a plug-in instance: created with its record, embed
 * parameters, the once-per-load start-up texts, the download directory from
 * "\brenmar.ini" and, in page mode, the request of its listing; bound to the window the
 * browser gives it (the window procedure becomes StatusWindowProc); destroyed, stopping a
 * batch that waits on it. */
#include "instances.h"

#include <fcntl.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string.h>

#include "browser_calls.h"
#include "file_calls.h"
#include "line_reader.h"
#include "messages.h"
#include "plugin_hooks.h"
#include "queue_file.h"
#include "reports.h"

#define HINT_LINE_1   "To download to a directory other than \\download,"
#define HINT_LINE_2   "place the name of the directory in the file: \\brenmar.ini"

/* Sends an empty line, the banner (formatted into statusText, which the first bound window
 * then shows) and another empty line to the Java console. Cannot fail. */
static void SendStartupBanner(NPP instance)
{
    ConsoleMessage(instance, "", -1);
    snprintf(gPlugin.statusText, STATUS_TEXT_BYTES, BANNER_FORMAT, PLUGIN_VERSION);
    ConsoleMessage(instance, gPlugin.statusText, -1);
    ConsoleMessage(instance, "", -1);
}

/* Sends the two lines that tell how to choose another download directory, and an empty
 * line, to the Java console. Cannot fail. */
static void SendDirectoryHints(NPP instance)
{
    ConsoleMessage(instance, HINT_LINE_1, -1);
    ConsoleMessage(instance, HINT_LINE_2, -1);
    ConsoleMessage(instance, "", -1);
}

/* Appends "\" to dir (of DOWNLOAD_DIR_BYTES) when it is empty or does not end with one.
 * Returns 0, or -1 with dir unchanged when there is no room for it. */
static int EndWithBackslash(char *dir)
{
    size_t length = strlen(dir);
    if (length > 0 && dir[length - 1] == '\\')
        return 0;
    if (length + 1 >= DOWNLOAD_DIR_BYTES)
        return -1;
    dir[length] = '\\';
    dir[length + 1] = '\0';
    return 0;
}

/* Sets downloadDir from "\brenmar.ini": its first line, taken unchanged but for the line
 * break, with a final "\" added when missing. A file without any line keeps the previous
 * directory (ending it with "\"). A line that does not fit downloadDir with its final "\"
 * (more than DOWNLOAD_DIR_BYTES - 1 characters in all) is refused with a console line and
 * logged, and the default is used: a cut name would be another folder. A missing settings
 * file gives the default "\download\", with the hints on the console the first time after
 * load. The settings file is read through a stream of its own. */
static void ReadDownloadDir(NPP instance)
{
    FILE *settings = gFileCalls.openStream(SETTINGS_FILE, "r");
    if (settings == NULL) {
        if (!gPlugin.startupDone)
            SendDirectoryHints(instance);
        lstrcpynA(gPlugin.downloadDir, DEFAULT_DOWNLOAD_DIR, DOWNLOAD_DIR_BYTES);
        return;
    }
    char line[DOWNLOAD_DIR_BYTES];
    QueueLine read = ReadQueueLine(settings, line, sizeof line);
    fclose(settings);
    if (!read.gotLine) {
        EndWithBackslash(gPlugin.downloadDir);
        return;
    }
    if (read.tooLong || EndWithBackslash(line) != 0) {
        ReportStatus(instance, REPORT_SEND | REPORT_LOG, MSG_DIR_TOO_LONG,
                     DOWNLOAD_DIR_BYTES - 1);
        lstrcpynA(gPlugin.downloadDir, DEFAULT_DOWNLOAD_DIR, DOWNLOAD_DIR_BYTES);
        return;
    }
    lstrcpynA(gPlugin.downloadDir, line, DOWNLOAD_DIR_BYTES);
}

/* A plain reason for a Windows error of folder creation. */
static const char *FolderErrorText(DWORD error)
{
    switch (error) {
    case ERROR_PATH_NOT_FOUND:  return "its parent folder does not exist";
    case ERROR_ACCESS_DENIED:   return "access is denied";
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_SEM_TIMEOUT:     return "the network path does not answer";
    case ERROR_NOT_READY:       return "the drive is not ready";
    case ERROR_INVALID_NAME:    return "the name is not a valid folder name";
    case ERROR_DISK_FULL:       return "the disk is full";
    case ERROR_WRITE_PROTECT:   return "the disk is write-protected";
    default:                    return "Windows refused it";
    }
}

/* Returns 1 when a file can be created in the download folder: this process's temporary
 * download name is created and removed again. Only a file this test created is removed:
 * one there already may be a download under way in another instance, so it is left whole
 * and the folder counted as writable (its files report for themselves if it is not). */
static int DownloadDirWritable(void)
{
    char probe[LOCAL_PATH_BYTES];
    if (ComposeOwnTempPath(DOWNLOAD_TEMP_SUFFIX, probe, sizeof probe) != 0)
        return 1;                      /* not testable here; the files report for themselves */
    int handle = gFileCalls.openHandle(probe, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY,
                                       _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (handle < 0)
        return gFileCalls.getFileAttributes(probe) != INVALID_FILE_ATTRIBUTES;
    gFileCalls.close(handle);
    gFileCalls.deleteFile(probe);
    return 1;
}

/* Creates the download directory (that one level) when nothing exists under its name,
 * saying so on the console. A folder that is a file, cannot be created or cannot be
 * written is named with the reason on the console and in the activity log (it would only
 * show up later as "Sorry - no files to download"). */
static void CreateDownloadDir(NPP instance)
{
    const int channels = REPORT_SEND | REPORT_LOG;
    /* Asked without the final "\\" (but for a root): a file named so is then seen too. */
    char folder[DOWNLOAD_DIR_BYTES];
    lstrcpynA(folder, gPlugin.downloadDir, sizeof folder);
    size_t length = strlen(folder);
    if (length > 1 && folder[length - 1] == '\\' && folder[length - 2] != ':')
        folder[length - 1] = '\0';
    DWORD attributes = gFileCalls.getFileAttributes(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        ReportStatus(instance, REPORT_SEND, MSG_CREATING_DIR, gPlugin.downloadDir);
        if (!gFileCalls.createDirectory(gPlugin.downloadDir, NULL)) {
            ReportStatus(instance, channels, MSG_DIR_NOT_CREATED, gPlugin.downloadDir,
                         FolderErrorText(GetLastError()));
            return;
        }
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ReportStatus(instance, channels, MSG_DIR_OCCUPIED, gPlugin.downloadDir);
        return;
    }
    if (!DownloadDirWritable())
        ReportStatus(instance, channels, MSG_DIR_NOT_WRITABLE, gPlugin.downloadDir);
}

/* Applies one embed parameter; names match only exactly, in capitals. */
static void ApplyParameter(const char *name, const char *value)
{
    if (name == NULL)
        return;
    if (value == NULL)
        value = "";
    if (strcmp(name, "URL") == 0) {
        gPlugin.pageMode = 1;
        free(gPlugin.listUrl);
        gPlugin.listUrl = _strdup(value);     /* null when out of memory: nothing requested */
    } else if (strcmp(name, "INWINDOW") == 0) {
        gPlugin.inWindow = 1;
    } else if (strcmp(name, "BGCOLOR") == 0) {
        unsigned long color = 0;
        if (sscanf(value, "%lx", &color) == 1)
            gPlugin.backgroundColor = (COLORREF)color;
    }
}

/* Returns NPERR_INVALID_INSTANCE_ERROR for a null instance, NPERR_OUT_OF_MEMORY_ERROR when
 * the browser gives no InstanceData (pdata then null, nothing else changed), else
 * NPERR_NO_ERROR. Without a Java environment, and without the browser's scripting
 * interface in its place (gPlugin.scripting), the instance stays inert. Otherwise the
 * batch counters and mode flags are reset and the parameters applied, the start-up runs
 * once per load, the download directory is read and created, and a page-mode instance
 * (URL without INWINDOW) requests its listing. An instance given URL keeps its own copy
 * of the address (InstanceData.listUrl): its listing builds its window from it, whatever
 * instances are created before that listing arrives. While a batch is fetching its state,
 * files and directory are left as they are, and a listing is not requested (a status line
 * says so): the new document must not mix with the batch's files. */
NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc,
                char *argn[], char *argv[], NPSavedData *saved)
{
    (void)pluginType;
    (void)saved;
    if (instance == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    InstanceData *data = (InstanceData *)NPN_MemAlloc(sizeof(InstanceData));
    instance->pdata = data;
    if (data == NULL)
        return NPERR_OUT_OF_MEMORY_ERROR;
    *data = InstanceData{};
    data->mode = mode;
    if (gPlugin.javaEnv == NULL && !gPlugin.scripting)
        return NPERR_NO_ERROR;

    int batchFetching = BatchIsFetching();
    if (!batchFetching) {
        gPlugin.filesRequested = 0;   /* a stream arriving keeps its output open */
        gPlugin.queueCount = 0;              /* both meanings: nothing counted, nothing added */
        gPlugin.bytesReceived = 0;
    }
    gPlugin.pageMode = 0;
    gPlugin.inWindow = 0;
    free(gPlugin.listUrl);
    gPlugin.listUrl = NULL;
    for (int i = 0; argn != NULL && argv != NULL && i < argc; i++)
        ApplyParameter(argn[i], argv[i]);
    data->createdWithUrl = gPlugin.pageMode;
    if (gPlugin.pageMode && gPlugin.listUrl != NULL)
        data->listUrl = _strdup(gPlugin.listUrl);   /* null when out of memory: the
                                                       latest instance's address serves */

    if (!gPlugin.startupDone && !gPlugin.inWindow)
        SendStartupBanner(instance);
    if (!batchFetching)
        ReadDownloadDir(instance);
    gPlugin.startupDone = 1;
    if (!batchFetching)
        CreateDownloadDir(instance);

    if (gPlugin.pageMode && !gPlugin.inWindow && gPlugin.listUrl != NULL) {
        if (batchFetching)
            ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_LISTING_NOT_REQUESTED,
                         gPlugin.listUrl);
        else
            NPN_GetURL(instance, gPlugin.listUrl, NULL);
    }
    return NPERR_NO_ERROR;
}

/* Gives the bound window back its own procedure and removes the record property from it;
 * hwnd and previousWndProc become null. npWindow and the brush stay. Nothing when no
 * window is bound. */
static void UnbindWindow(InstanceData *data)
{
    if (data->hwnd == NULL)
        return;
    if (data->previousWndProc != NULL)
        SetWindowLongPtrA(data->hwnd, GWLP_WNDPROC, (LONG_PTR)data->previousWndProc);
    RemovePropA(data->hwnd, WINDOW_PROPERTY_NAME);
    data->hwnd = NULL;
    data->previousWndProc = NULL;
}

/* Binds, rebinds or unbinds the instance's window. Returns NPERR_INVALID_INSTANCE_ERROR for
 * a null instance or one without its record, else NPERR_NO_ERROR. A null record or handle
 * unbinds; the window already bound is left as it is (a move or resize); any other window
 * is subclassed, gets a new brush of the current backgroundColor (the earlier brush is
 * deleted), the record as its property, and is painted at once. */
NPError NPP_SetWindow(NPP instance, NPWindow *window)
{
    if (instance == NULL || instance->pdata == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    InstanceData *data = (InstanceData *)instance->pdata;
    HWND newWindow = window != NULL ? (HWND)window->window : NULL;
    if (newWindow == NULL) {
        UnbindWindow(data);
        return NPERR_NO_ERROR;
    }
    if (newWindow == data->hwnd)
        return NPERR_NO_ERROR;
    UnbindWindow(data);

    data->previousWndProc = (WNDPROC)SetWindowLongPtrA(newWindow, GWLP_WNDPROC,
                                                       (LONG_PTR)StatusWindowProc);
    data->hwnd = newWindow;
    if (data->backgroundBrush != NULL)
        DeleteObject(data->backgroundBrush);
    data->backgroundBrush = CreateSolidBrush(gPlugin.backgroundColor);
    SetPropA(newWindow, WINDOW_PROPERTY_NAME, data);
    InvalidateRect(newWindow, NULL, TRUE);
    UpdateWindow(newWindow);
    data->npWindow = window;
    return NPERR_NO_ERROR;
}

/* In full-page mode clears pluginPrinted, so the browser prints; otherwise nothing. */
void NPP_Print(NPP instance, NPPrint *platformPrint)
{
    if (instance == NULL || platformPrint == NULL || platformPrint->mode != NP_FULL)
        return;
    platformPrint->print.fullPrint.pluginPrinted = 0;
}

/* Returns writeReadySize (268435455) for every stream: NPP_Write takes any piece whole. */
int32_t NPP_WriteReady(NPP instance, NPStream *stream)
{
    (void)instance;
    (void)stream;
    return gPlugin.writeReadySize;
}

/* Returns NPERR_INVALID_INSTANCE_ERROR for a null instance, else NPERR_NO_ERROR. A list
 * or listing still arriving for this instance is dropped and logged (DropStreamOf); a batch
 * fetching for this instance is stopped (AbandonBatch, through gPluginHooks): no stream
 * can come for it any more. Its scriptable object, if a script asked for one, is cut from
 * it and the plug-in's reference given up (DropScriptObject). The bound window is
 * unbound, the brush deleted, its own listing address and the record freed; pdata
 * becomes null. No data is saved for the browser. */
NPError NPP_Destroy(NPP instance, NPSavedData **save)
{
    (void)save;
    if (instance == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    gPluginHooks.dropStreamOf(instance);
    gPluginHooks.abandonBatch(instance);
    gPluginHooks.dropScriptObject(instance);
    InstanceData *data = (InstanceData *)instance->pdata;
    if (data != NULL) {
        UnbindWindow(data);
        if (data->backgroundBrush != NULL)
            DeleteObject(data->backgroundBrush);
        data->backgroundBrush = NULL;
        free(data->listUrl);
        data->listUrl = NULL;
        NPN_MemFree(data);
        instance->pdata = NULL;
    }
    return NPERR_NO_ERROR;
}
