; Simple.j - the Java class the browser loads beside NPTORV32.dll for each instance of the
; plug-in: its peer class. It declares the five native methods that NPTORV32.dll registers
; (the Batch Download Window calls saveString and getIt through the embed named "Simple"),
; and doit, through which the plug-in writes its status lines to the Java console.
; Assembled with jasmin; build_class.sh then marks the file as class-file version 45.3, the
; version the Java 1.1 runtimes of the browsers load (it uses nothing newer).
.source Simple.j
.class public Simple
.super netscape/plugin/Plugin

; How many lines doit has written to the console.
.field public count I

.method public <init>()V
  .limit stack 1
  .limit locals 1
  aload_0
  invokespecial netscape/plugin/Plugin/<init>()V
  return
.end method

; Implemented by NPTORV32.dll.
.method public native printToStdout(Ljava/lang/String;)V
.end method
.method public native saveString(Ljava/lang/String;I)V
.end method
.method public native getIt()I
.end method
.method public native tricky(Lnetscape/javascript/JSObject;I)V
.end method
.method public native getString(Ljava/lang/String;)Z
.end method

; One status line of the plug-in to the Java console (System.out).
.method public doit(Ljava/lang/String;)V
  .limit stack 3
  .limit locals 2
  getstatic java/lang/System/out Ljava/io/PrintStream;
  aload_1
  invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
  aload_0
  dup
  getfield Simple/count I
  iconst_1
  iadd
  putfield Simple/count I
  return
.end method

; The instance goes away: what it wrote reaches the console.
.method public close()V
  .limit stack 1
  .limit locals 1
  getstatic java/lang/System/out Ljava/io/PrintStream;
  invokevirtual java/io/PrintStream/flush()V
  return
.end method

; n! in 32-bit arithmetic (wrapping as Java's int does); 1 for n < 2.
.method public static fact(I)I
  .limit stack 2
  .limit locals 2
  iconst_1
  istore_1
Loop:
  iload_0
  iconst_1
  if_icmple Done
  iload_1
  iload_0
  imul
  istore_1
  iinc 0 -1
  goto Loop
Done:
  iload_1
  ireturn
.end method
