/* page_actions.cpp - what the Batch Download Window's script does when a user clicks:
 * checkboxes kept in the script's array (setFile), "ADD TO BATCH" (numChecked on hover,
 * then saveArray) and "BATCH DOWNLOAD" (document.Simple.getIt()), with the natives
 * reached through the embed named "Simple" the way the Java runtime reaches them, or, in
 * a browser of today, through the embed's scriptable object as a script calls it.
 *
 * The script's data are held as an engine holds them, since what the plug-in receives
 * depends on it: adata = new MakeArray(1000) sets slots 1..1000 to the number 0 and never
 * slot 0, which stays undefined; setFile puts a ticked name (a string) into
 * adata[++acnt], and an untick moves the later slots down one and sets the freed slot
 * adata[acnt--] to the number 0. saveArray() passes adata[0..acnt] as they are, so every
 * press starts with saveString(undefined, 0). LiveConnect turned undefined and null into a
 * null String and a number into its text; a browser of today passes undefined as
 * undefined (script_runtime.cpp). */
#include "browser_host.h"

#include <math.h>

#include "java_runtime.h"
#include "script_runtime.h"

#define ADD_BUTTON       "ADD TO BATCH"
#define DOWNLOAD_BUTTON  "BATCH DOWNLOAD"
#define PEER_NAME        "Simple"
#define MAKE_ARRAY_SLOTS 1000     /* adata = new MakeArray(1000): slots 1..1000 */

/* The page's script as it ran when the window opened: adata made by MakeArray (slot 0
 * never set), acnt = 0. Runs once per window. */
static void RunPageScript(PageWindow *page)
{
    if (!page->adata.empty())
        return;
    page->adata.assign(MAKE_ARRAY_SLOTS + 1, ScriptNumber(0));
    page->adata[0] = ScriptUndefined();
    page->acnt = 0;
}

/* adata[slot]: undefined for a slot never set (past the end as well). */
static ScriptValue Slot(const PageWindow *page, long slot)
{
    return slot >= 0 && (size_t)slot < page->adata.size() ? page->adata[(size_t)slot] : ScriptUndefined();
}

/* adata[slot] = value; the array grows as a script's object does (slots between stay
 * undefined). */
static void SetSlot(PageWindow *page, long slot, const ScriptValue &value)
{
    if (slot < 0)
        return;
    if ((size_t)slot >= page->adata.size())
        page->adata.resize((size_t)slot + 1, ScriptUndefined());
    page->adata[(size_t)slot] = value;
}

/* One click on checkbox index (0-based): the box flips, then setFile(this) runs. */
static void ClickBox(PageWindow *page, size_t index)
{
    page->checked[index] = !page->checked[index];
    ShowCheckbox(page, index);
    const std::string &name = page->model.checkboxes[index].name;
    if (page->checked[index]) {
        SetSlot(page, ++page->acnt, ScriptText(name));
        page->status = name;
        Report("ticked box %lu: %s", (unsigned long)index + 1, name.c_str());
        return;
    }
    /* adata[1..acnt] hold ticked names only (strings), so the script's == compares text. */
    for (long i = 1; i <= page->acnt; i++) {
        ScriptValue slot = Slot(page, i);
        if (slot.kind == ScriptValue::TEXT && slot.text == name) {
            for (long k = i; k < page->acnt; k++)
                SetSlot(page, k, Slot(page, k + 1));
            SetSlot(page, page->acnt--, ScriptNumber(0));
            break;
        }
    }
    Report("unticked box %lu: %s", (unsigned long)index + 1, name.c_str());
}

static const HtmlButton *FindButton(PageWindow *page, const char *caption)
{
    for (const HtmlButton &b : page->model.buttons)
        if (b.value == caption)
            return &b;
    return nullptr;
}

/* document.Simple as the page's script reaches it: the embed's Java peer in the
 * plug-in's era, its scriptable object in a browser of today (one of the two is set). */
struct PageTarget {
    jref peer;
    NPObject *object;
};

/* The page's embed named "Simple", or null. */
static HostInstance *PageEmbed(PageWindow *page)
{
    for (auto &hi : gHost.instances)
        if (hi->alive && hi->page == page && hi->name == PEER_NAME)
            return hi.get();
    return nullptr;
}

/* Calls a native of the peer; false after reporting when it cannot be reached. */
static bool CallNative(jref peer, const char *name, const char *sig, const JRISlot *args, int argc, JRISlot *result)
{
    std::string error;
    if (!JavaCallNative(peer, name, sig, args, argc, gHost.opts.natives, result, &error)) {
        Report("document.%s.%s: %s", PEER_NAME, name, error.c_str());
        gHost.failures++;
        return false;
    }
    return true;
}

/* A call of the scriptable object; false after reporting the exception or why it could
 * not be made. */
static bool CallScript(NPObject *object, const char *name, const std::vector<ScriptValue> &args, double *result)
{
    std::string error;
    if (!ScriptCall(object, name, args, result, &error)) {
        Report("document.%s.%s: %s", PEER_NAME, name, error.c_str());
        gHost.failures++;
        return false;
    }
    return true;
}

/* A script value as LiveConnect handed it to a String parameter: undefined and null as a
 * null String, a string as itself, a number as its text ("0"). */
static jref JavaStringOf(const ScriptValue &value)
{
    switch (value.kind) {
    case ScriptValue::TEXT:
        return JavaNewString(value.text.c_str());
    case ScriptValue::NUMBER: {
        char text[32];
        if (floor(value.number) == value.number && fabs(value.number) < 1e15)
            snprintf(text, sizeof text, "%.0f", value.number);
        else
            snprintf(text, sizeof text, "%.17g", value.number);
        return JavaNewString(text);
    }
    case ScriptValue::UNDEFINED:
    case ScriptValue::NUL:
    default:
        return nullptr;
    }
}

/* document.Simple.saveString(value, index). */
static bool SaveString(const PageTarget &target, const ScriptValue &value, long index)
{
    if (target.object != nullptr) {
        double ignored = 0;
        return CallScript(target.object, "saveString", {value, ScriptNumber((double)index)}, &ignored);
    }
    JRISlot args[2] = {(JRISlot)JavaStringOf(value), (JRISlot)index};
    JRISlot result = 0;
    return CallNative(target.peer, "saveString", "(Ljava/lang/String;I)V", args, 2, &result);
}

/* "ADD TO BATCH": hover (numChecked), then saveArray(): saveString(adata[i], i) for
 * i = 0 .. acnt (slot 0 was never set: undefined), then saveString(null, -1). A call that
 * fails (an exception of the plug-in) ends saveArray() there, as in an engine: the later
 * calls, the closing one too, are not made. */
static bool PressAdd(PageWindow *page, const PageTarget &target)
{
    const HtmlButton *b = FindButton(page, ADD_BUTTON);
    if (b == nullptr || b->onclick.find("saveArray()") == std::string::npos) {
        Report("the window has no \"%s\" button calling saveArray()", ADD_BUTTON);
        return false;
    }
    char status[128];
    snprintf(status, sizeof status, "Add the %ld checked files to the Batch Download Queue", page->acnt);
    page->status = status;
    Report("window.status: %s", status);
    Report("pressed \"%s\"", ADD_BUTTON);
    for (long i = 0; i <= page->acnt; i++)
        if (!SaveString(target, Slot(page, i), i))
            return false;
    return SaveString(target, ScriptNull(), -1);
}

/* "BATCH DOWNLOAD": document.Simple.getIt(). */
static bool PressDownload(PageWindow *page, const PageTarget &target)
{
    const HtmlButton *b = FindButton(page, DOWNLOAD_BUTTON);
    if (b == nullptr || b->onclick.find("getIt()") == std::string::npos) {
        Report("the window has no \"%s\" button calling getIt()", DOWNLOAD_BUTTON);
        return false;
    }
    Report("pressed \"%s\"", DOWNLOAD_BUTTON);
    if (target.object != nullptr) {
        double result = 0;
        if (!CallScript(target.object, "getIt", {}, &result))
            return false;
        Report("getIt() returned %ld", (long)result);
        return true;
    }
    JRISlot result = 0;
    if (!CallNative(target.peer, "getIt", "()I", nullptr, 0, &result))
        return false;
    Report("getIt() returned %ld", (long)result);
    return true;
}

bool RunPageActions(PageWindow *page)
{
    const BrowserOptions &o = gHost.opts;
    size_t boxes = page->model.checkboxes.size();
    RunPageScript(page);
    if (o.tickAll) {
        for (size_t i = 0; i < boxes; i++)
            ClickBox(page, i);
    }
    for (int n : o.ticks) {
        if (n < 1 || (size_t)n > boxes) {
            Report("--tick %d: the window has %lu checkboxes", n, (unsigned long)boxes);
            gHost.failures++;
            return false;
        }
        ClickBox(page, (size_t)n - 1);
    }
    if (!o.add && !o.download)
        return true;
    HostInstance *embed = PageEmbed(page);
    PageTarget target = {nullptr, nullptr};
    if (o.personality == BROWSER_TODAY) {
        std::string error = "the window has no embed of that name";
        target.object = embed != nullptr ? ScriptObjectOf(embed, &error) : nullptr;
        if (target.object == nullptr) {
            Report("document.%s has no scriptable object: %s", PEER_NAME, error.c_str());
            gHost.failures++;
            return false;
        }
    } else {
        target.peer = embed != nullptr ? gHost.navigatorFuncs.getJavaPeer(&embed->npp) : nullptr;
        if (target.peer == nullptr) {
            Report("document.%s has no Java peer: the window's embed is missing or has no Java class", PEER_NAME);
            gHost.failures++;
            return false;
        }
    }
    if (o.add && !PressAdd(page, target)) {
        gHost.failures++;
        return false;
    }
    if (o.download && !PressDownload(page, target)) {
        gHost.failures++;
        return false;
    }
    return true;
}
