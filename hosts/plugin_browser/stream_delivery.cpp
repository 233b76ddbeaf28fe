/* stream_delivery.cpp - answers of the plug-in's requests, delivered as streams the way
 * the browser delivers an NP_ASFILE stream, one request at a time from the message loop.
 *
 * Order of calls for one request:
 *   HttpOpen -> NPP_NewStream (the plug-in chooses the stream type)
 *            -> per piece read: the piece goes to the cache file, then
 *               NPP_WriteReady / NPP_Write until the plug-in took all of it
 *            -> at the end of the body: NPP_StreamAsFile (cache file path) and
 *               NPP_DestroyStream (NPRES_DONE)
 * A request the server answers with an error status, or that cannot be sent, still gets
 * NPP_NewStream, then NPP_DestroyStream (NPRES_NETWORK_ERR), without the error body. A
 * transfer cut short ends with NPP_DestroyStream (NPRES_NETWORK_ERR) and no
 * NPP_StreamAsFile. A notifying request (NPN_GetURLNotify) gets NPP_URLNotify last.
 * The cache file of a stream is removed once the stream has ended, on this thread: a
 * deletion costs Wine's server about a millisecond, and made by a thread of its own it
 * delays the server's answer to the next request by as much. Emptying and reusing one
 * file instead costs more (the file system writes the old contents out first). */
#include "browser_host.h"

#include <stdio.h>

#include "browser_url.h"
#include "byte_count.h"
#include "http_fetch.h"

#define WRITE_READY_RETRIES 1000   /* NPP_WriteReady answers of 0 before giving up */
#define CACHE_NAME_BYTES    64

struct Delivery {
    bool active;
    HostInstance *instance;
    NPStream stream;
    std::string url;
    std::string mimeType;
    uint16_t stype;
    HANDLE cacheFile;
    std::string cachePath;
    ByteCount delivered;   /* bytes of the body handed to the plug-in so far */
    bool notify;
    void *notifyData;
    bool madeCache;
};

static Delivery gDelivery;

static long long Ticks(void)
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

bool PrepareCache(void)
{
    std::string root = gHost.opts.cacheDir;
    if (root.empty()) {
        char temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof temp, temp);
        if (n == 0 || n >= sizeof temp) {
            Report("GetTempPath failed (error %lu)", GetLastError());
            return false;
        }
        char name[CACHE_NAME_BYTES];
        snprintf(name, sizeof name, "plugin_browser.%lu", GetCurrentProcessId());
        root = std::string(temp) + name;
        gDelivery.madeCache = true;
    }
    if (root.back() != '\\')
        root += '\\';
    CreateDirectoryA(root.c_str(), nullptr);
    gHost.cacheFolder = root + "CACHE\\";
    if (!CreateDirectoryA(gHost.cacheFolder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        Report("cannot create the cache folder %s (error %lu)", gHost.cacheFolder.c_str(), GetLastError());
        return false;
    }
    return true;
}

void RemoveCache(void)
{
    if (!gDelivery.madeCache)
        return;
    RemoveDirectoryA(gHost.cacheFolder.c_str());
    std::string root = gHost.cacheFolder.substr(0, gHost.cacheFolder.size() - strlen("CACHE\\"));
    RemoveDirectoryA(root.c_str());
}

bool DeliveryActive(void)
{
    return gDelivery.active;
}

static void Notify(HostInstance *hi, const std::string &url, bool notify, void *data, NPReason reason)
{
    if (notify && hi->alive && hi->module->funcs.urlnotify != nullptr)
        hi->module->funcs.urlnotify(&hi->npp, url.c_str(), reason, data);
}

/* Creates the cache file for a stream of url. Returns the handle with *path set, or
 * INVALID_HANDLE_VALUE after reporting. */
static HANDLE OpenCacheFile(const std::string &url, std::string *path)
{
    char name[CACHE_NAME_BYTES];
    std::string ext = UrlExtension(url).substr(0, 3);
    snprintf(name, sizeof name, "M%07u.%s", ++gHost.cacheSerial, ext.empty() ? "TMP" : ext.c_str());
    *path = gHost.cacheFolder + name;
    HANDLE h = CreateFileA(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        Report("cannot create the cache file %s (error %lu)", path->c_str(), GetLastError());
        path->clear();
    }
    return h;
}

/* Closes the cache file of the current delivery, if any, and removes it. */
static void DropCacheFile(void)
{
    long long t0 = Ticks();
    if (gDelivery.cacheFile != INVALID_HANDLE_VALUE && gDelivery.cacheFile != nullptr)
        CloseHandle(gDelivery.cacheFile);
    gDelivery.cacheFile = INVALID_HANDLE_VALUE;
    if (!gDelivery.cachePath.empty())
        DeleteFileA(gDelivery.cachePath.c_str());
    gDelivery.cachePath.clear();
    gHost.split.cache += Ticks() - t0;
}

/* Ends the current delivery: NPP_StreamAsFile when complete, NPP_DestroyStream, notify. */
static void EndDelivery(NPReason reason)
{
    Delivery &d = gDelivery;
    d.active = false;
    HostInstance *hi = d.instance;
    long long t0 = Ticks();
    if (d.cacheFile != INVALID_HANDLE_VALUE) {
        CloseHandle(d.cacheFile);
        d.cacheFile = INVALID_HANDLE_VALUE;
    }
    long long t1 = Ticks();
    gHost.split.cache += t1 - t0;
    if (hi->alive && reason == NPRES_DONE && (d.stype == NP_ASFILE || d.stype == NP_ASFILEONLY) &&
        !d.cachePath.empty())
        hi->module->funcs.asfile(&hi->npp, &d.stream, d.cachePath.c_str());
    if (hi->alive)
        hi->module->funcs.destroystream(&hi->npp, &d.stream, reason);
    gHost.split.plugin += Ticks() - t1;
    DropCacheFile();
    Notify(hi, d.url, d.notify, d.notifyData, reason);
}

/* NPP_NewStream for the current delivery; false when the plug-in refused the stream. */
static bool BeginStream(HostInstance *hi, const std::string &url, const std::string &mimeType, long long length,
                        bool notify, void *notifyData)
{
    Delivery &d = gDelivery;
    d.instance = hi;
    d.url = url;
    d.mimeType = mimeType.empty() ? "application/octet-stream" : mimeType;
    d.stream = {};
    d.stream.url = d.url.c_str();
    d.stream.end = length > 0 && length <= 0xFFFFFFFFLL ? (uint32_t)length : 0;
    d.stream.notifyData = notifyData;
    d.stype = NP_NORMAL;
    d.delivered = {};
    d.notify = notify;
    d.notifyData = notifyData;
    d.cacheFile = INVALID_HANDLE_VALUE;
    d.cachePath.clear();
    std::vector<char> type(d.mimeType.begin(), d.mimeType.end());
    type.push_back('\0');
    long long t0 = Ticks();
    NPError err = hi->module->funcs.newstream(&hi->npp, type.data(), &d.stream, 0, &d.stype);
    long long t1 = Ticks();
    gHost.split.plugin += t1 - t0;
    if (err != NPERR_NO_ERROR) {
        Report("NPP_NewStream for %s: error %d", url.c_str(), (int)err);
        Notify(hi, url, notify, notifyData, NPRES_NETWORK_ERR);
        return false;
    }
    if (d.stype == NP_ASFILE || d.stype == NP_ASFILEONLY) {
        d.cacheFile = OpenCacheFile(url, &d.cachePath);
        gHost.split.cache += Ticks() - t1;
    }
    return true;
}

/* A request that got no body to deliver: NPP_NewStream, then NPP_DestroyStream. */
static void DeliverFailure(HostInstance *hi, const std::string &url, const std::string &why, bool notify,
                           void *notifyData)
{
    Report("GET %s failed: %s", url.c_str(), why.c_str());
    gHost.failures++;
    if (BeginStream(hi, url, "", 0, notify, notifyData))
        EndDelivery(NPRES_NETWORK_ERR);
}

void StartFetch(HostInstance *hi, const std::string &url, bool notify, void *notifyData)
{
    if (!hi->alive)
        return;
    gHost.requests++;
    HttpHead head;
    std::string error;
    long long t0 = Ticks();
    bool opened = HttpOpen(url, BROWSER_USER_AGENT, &head, &error);
    gHost.split.heads += Ticks() - t0;
    if (!opened && HttpDeadlinePassed()) {
        Report("GET %s stopped: %s", url.c_str(), error.c_str());
        Notify(hi, url, notify, notifyData, NPRES_USER_BREAK);
        return;
    }
    if (!opened) {
        DeliverFailure(hi, url, error, notify, notifyData);
        return;
    }
    if (head.status < 200 || head.status > 299) {
        HttpAbandon();
        DeliverFailure(hi, url, std::to_string(head.status) + " " + head.reason, notify, notifyData);
        return;
    }
    if (!BeginStream(hi, head.finalUrl, head.contentType, head.contentLength, notify, notifyData)) {
        HttpAbandon();
        return;
    }
    gDelivery.active = true;
}

void StartDeliveryOfOpened(HostInstance *hi, const std::string &url, const std::string &mimeType,
                           long long contentLength)
{
    if (!BeginStream(hi, url, mimeType, contentLength, false, nullptr)) {
        HttpAbandon();
        return;
    }
    gDelivery.active = true;
}

/* Hands bytes to the plug-in as NPP_WriteReady allows, at most --piece bytes per
 * NPP_Write; false when it broke off. */
static bool PushToPlugin(const char *bytes, int32_t count)
{
    Delivery &d = gDelivery;
    HostInstance *hi = d.instance;
    const int32_t most = (int32_t)gHost.opts.pieceBytes;
    int32_t done = 0;
    int idle = 0;
    while (done < count) {
        if (!hi->alive || !d.active)
            return false;
        int32_t ready = hi->module->funcs.writeready(&hi->npp, &d.stream);
        if (ready <= 0) {
            if (++idle > WRITE_READY_RETRIES)
                return false;
            Sleep(1);
            continue;
        }
        int32_t chunk = count - done < ready ? count - done : ready;
        if (chunk > most)
            chunk = most;
        int32_t took = hi->module->funcs.write(&hi->npp, &d.stream, StreamWriteOffset(d.delivered.total), chunk,
                                               (void *)(bytes + done));
        if (took < 0)
            return false;
        if (took > chunk) {
            Fault("NPP_Write took %ld of %ld bytes", (long)took, (long)chunk);
            took = chunk;
        }
        done += took;
        CountBytes(&d.delivered, took);
        CountBytes(&gHost.bytesDelivered, took);
    }
    return true;
}

void DeliveryStep(void)
{
    Delivery &d = gDelivery;
    if (!d.active)
        return;
    std::string error;
    const char *bytes = nullptr;
    long long t0 = Ticks();
    long n = HttpRead(&bytes, &error);
    long long t1 = Ticks();
    gHost.split.reads += t1 - t0;
    if (n > 0) {
        if (d.cacheFile != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            if (!WriteFile(d.cacheFile, bytes, (DWORD)n, &written, nullptr) || written != (DWORD)n) {
                Report("cannot write the cache file %s (error %lu)", d.cachePath.c_str(), GetLastError());
                CloseHandle(d.cacheFile);
                d.cacheFile = INVALID_HANDLE_VALUE;
                DeleteFileA(d.cachePath.c_str());
                d.cachePath.clear();
            }
        }
        long long t2 = Ticks();
        gHost.split.cache += t2 - t1;
        bool pushed = d.stype == NP_ASFILEONLY || PushToPlugin(bytes, (int32_t)n);
        gHost.split.plugin += Ticks() - t2;
        if (!pushed) {
            HttpAbandon();
            if (d.active)
                EndDelivery(NPRES_USER_BREAK);
        }
        return;
    }
    std::string count = ByteCountText(d.delivered.total);
    if (n == 0) {
        Report("GET %s: %s", d.url.c_str(), count.c_str());
        EndDelivery(NPRES_DONE);
        return;
    }
    if (HttpDeadlinePassed()) {
        /* The browser gives up as a user stops a transfer; the loop ends next. */
        Report("GET %s stopped after %s: %s", d.url.c_str(), count.c_str(), error.c_str());
        EndDelivery(NPRES_USER_BREAK);
        return;
    }
    Report("GET %s failed after %s: %s", d.url.c_str(), count.c_str(), error.c_str());
    gHost.failures++;
    EndDelivery(NPRES_NETWORK_ERR);
}

void StopDelivery(NPReason reason)
{
    if (!gDelivery.active)
        return;
    HttpAbandon();
    Report("GET %s stopped after %s", gDelivery.url.c_str(), ByteCountText(gDelivery.delivered.total).c_str());
    EndDelivery(reason);
}

bool CancelDelivery(NPStream *stream, NPReason reason)
{
    if (!gDelivery.active || stream != &gDelivery.stream)
        return false;
    HttpAbandon();
    EndDelivery(reason);
    return true;
}
