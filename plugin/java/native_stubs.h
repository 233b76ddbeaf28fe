/* native_stubs.h - the entries through which the browser's Java runtime calls the native
 * methods of Simple (exported under their C names). */
#ifndef NATIVE_STUBS_H
#define NATIVE_STUBS_H

#include "jri_interface.h"

/* The Java runtime passes the argument slots (slot 0 the receiving object) and its
 * environment; a result goes into slot 0. */
extern "C" {
JRISlot *Java_Simple_printToStdout_stub(JRISlot *args, JRIEnv *env);
JRISlot *Java_Simple_saveString_stub(JRISlot *args, JRIEnv *env);
JRISlot *Java_Simple_getIt_stub(JRISlot *args, JRIEnv *env);
JRISlot *Java_Simple_tricky_stub(JRISlot *args, JRIEnv *env);
JRISlot *Java_Simple_getString_stub(JRISlot *args, JRIEnv *env);
}

#endif /* NATIVE_STUBS_H */
