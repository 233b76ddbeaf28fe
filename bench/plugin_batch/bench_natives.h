/* bench_natives.h - the page natives as the plug-in registers them, for the batch benches:
 * what the Java runtime calls for Simple.saveString. */
#ifndef BENCH_NATIVES_H
#define BENCH_NATIVES_H

#include "fake_jri.h"
#include "java_bindings.h"

typedef void (*SaveStringProc)(JRIEnv *env, jref self, jref url, jint index);

#define JRI_OP_REGISTER_NATIVES 128   /* the runtime's RegisterNatives slot */

/* The procedure the plug-in registers for saveString when the Java runtime loads Simple
 * (register_Simple, as the runtime calls it), or null. */
static inline SaveStringProc RegisteredSaveString(FakeJri &jri)
{
    register_Simple(jri.env());
    for (const FakeJriCall &call : jri.CallsAt(JRI_OP_REGISTER_NATIVES))
        for (size_t i = 0; i < call.nativeNames.size() && i < call.nativeProcs.size(); i++)
            if (call.nativeNames[i].rfind("saveString", 0) == 0)
                return (SaveStringProc)call.nativeProcs[i];
    return nullptr;
}

#endif /* BENCH_NATIVES_H */
