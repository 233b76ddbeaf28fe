; metabase.nsh - the filter's registration on IIS 4.0 to 6.0, which load global filters from
; the metabase, not from "Filter DLLs": a key W3SVC/Filters/Velmorin of type IIsFilter whose
; FilterPath is the DLL's full path, and the name Velmorin in the comma-separated
; FilterLoadOrder of W3SVC/Filters. Setup writes them through IIS's own admin script
; adsutil.vbs (Inetpub\AdminScripts on the system drive), run by cscript.exe, and takes the
; script's exit code as its verdict. Where the script is missing, setup logs the manual step.
;
; Recorded for the uninstaller under UNINST_KEY: "MetabaseFilter" (the key's name, once its
; FilterPath was written) and "MetabaseLoadOrderAdded" (1 when setup put the name into
; FilterLoadOrder), so that uninstall removes exactly what setup added. The load order is
; written back only when it was read whole: the other filters in it are the server's.

!define METABASE_FILTERS "W3SVC/Filters"

Var AdsutilPath   ; IIS 4-6's admin script, where it would be
Var CscriptExe    ; the console script host that runs it
Var AdsutilExit   ; the last run's exit code ("error": it could not be started)
Var AdsutilOutput ; and what it printed
Var LoadOrder     ; FilterLoadOrder as read, then as to be written
Var LoadOrderDropped ; how many items DropFromLoadOrder took out
Var RecMetabase
Var RecLoadOrderAdded

!macro METABASE_FUNCTIONS UN
; $AdsutilPath and $CscriptExe of this system: the native script host, as for appcmd.exe.
Function ${UN}FindAdsutil
  StrCpy $AdsutilPath $WINDIR 2
  StrCpy $AdsutilPath "$AdsutilPath\Inetpub\AdminScripts\adsutil.vbs"
  ${If} ${RunningX64}
    StrCpy $CscriptExe "$WINDIR\Sysnative\cscript.exe"
  ${Else}
    StrCpy $CscriptExe "$SYSDIR\cscript.exe"
  ${EndIf}
FunctionEnd

; Runs adsutil.vbs with the arguments on the stack (taken off): $AdsutilExit, $AdsutilOutput.
; The command and its answer go to the log.
Function ${UN}RunAdsutil
  Exch $0
  Push `Running: "$CscriptExe" //nologo "$AdsutilPath" $0`
  Call ${UN}LogLine
  nsExec::ExecToStack `"$CscriptExe" //nologo "$AdsutilPath" $0`
  Pop $AdsutilExit
  Pop $AdsutilOutput
  Push "Exit code $AdsutilExit: $AdsutilOutput"
  Call ${UN}LogLine
  Pop $0
FunctionEnd

; $LoadOrder := FilterLoadOrder as adsutil.vbs shows it: the text between the first and the
; last double quote of its answer. Sets the error flag when the value cannot be read whole
; (the script failed, its answer holds no quoted text, or it is as long as a string of this
; installer and may have been cut): then the list must not be written back.
Function ${UN}ReadLoadOrder
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push `GET ${METABASE_FILTERS}/FilterLoadOrder`
  Call ${UN}RunAdsutil
  StrCpy $LoadOrder ""
  StrLen $0 $AdsutilOutput
  StrCpy $1 -1    ; the first quote
  StrCpy $2 -1    ; the last quote
  StrCpy $3 0
  ${DoWhile} $3 < $0
    StrCpy $4 $AdsutilOutput 1 $3
    ${If} $4 == '"'
      ${IfThen} $1 = -1 ${|} StrCpy $1 $3 ${|}
      StrCpy $2 $3
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  ClearErrors
  ${If} $AdsutilExit != 0
  ${OrIf} $1 = $2
  ${OrIf} $0 >= ${LIST_MAX_CHARS}
    SetErrors
  ${Else}
    IntOp $1 $1 + 1
    IntOp $3 $2 - $1
    StrCpy $LoadOrder $AdsutilOutput $3 $1
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Rebuilds $LoadOrder without the items that name ${FILTER_NAME} (blanks around an item and
; letter case aside); $LoadOrderDropped := how many went. The other items keep their text
; and their places (TrimBlanks: filter_dlls.nsh).
Function ${UN}DropFromLoadOrder
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $LoadOrderDropped 0
  StrCpy $0 $LoadOrder   ; what is left to split
  StrCpy $1 ""           ; the list rebuilt
  StrCpy $5 0            ; items kept
  ${Do}
    StrLen $2 $0
    StrCpy $3 0
    ${DoWhile} $3 < $2
      StrCpy $4 $0 1 $3
      ${IfThen} $4 == "," ${|} ${ExitDo} ${|}
      IntOp $3 $3 + 1
    ${Loop}
    StrCpy $4 $0 $3        ; the item
    IntOp $3 $3 + 1
    StrCpy $0 $0 "" $3
    Push $4
    Call ${UN}TrimBlanks
    Pop $2
    ${If} $2 == "${FILTER_NAME}"
      IntOp $LoadOrderDropped $LoadOrderDropped + 1
    ${ElseIf} $5 = 0
      StrCpy $1 $4
      StrCpy $5 1
    ${Else}
      StrCpy $1 "$1,$4"
    ${EndIf}
    StrLen $2 $0
  ${LoopUntil} $2 = 0
  ${If} $5 = 1
  ${AndIf} $LoadOrderDropped = 0
    StrCpy $1 $LoadOrder   ; nothing dropped: exactly as it was, a trailing comma too
  ${EndIf}
  StrCpy $LoadOrder $1
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

!macroend
!insertmacro METABASE_FUNCTIONS ""
!insertmacro METABASE_FUNCTIONS "un."

; IIS 4.0 to 6.0 (adsutil.vbs there, no appcmd.exe): the filter's key with its path, and its
; name in the load order. Fails setup when the key or its path cannot be written; a load
; order that cannot be read whole is left as it is, and setup says what to add by hand.
Function RegisterInMetabase
  Call FindAdsutil
  ${IfNot} ${FileExists} $AdsutilPath
    !insertmacro LOG "IIS 4-6 admin script not found ($AdsutilPath); on IIS 4.0 to 6.0 add the filter by hand: IIS Manager, the server's properties, ISAPI Filters, Add: ${FILTER_NAME}, $ListEntry"
    Return
  ${EndIf}
  ${If} $RecMetabase != "${FILTER_NAME}"
    ; written down first, so that uninstall removes a key a failing setup left half made
    WriteRegStr HKLM "${UNINST_KEY}" "MetabaseFilter" "${FILTER_NAME}"
    StrCpy $RecMetabase ${FILTER_NAME}
    ; a key left from an earlier install makes CREATE fail; writing its path below tells
    Push `CREATE ${METABASE_FILTERS}/${FILTER_NAME} IIsFilter`
    Call RunAdsutil
  ${EndIf}
  Push `SET ${METABASE_FILTERS}/${FILTER_NAME}/FilterPath "$ListEntry"`
  Call RunAdsutil
  ${If} $AdsutilExit != 0
    !insertmacro FAIL "IIS's admin script did not write the filter's path into the metabase (exit code $AdsutilExit); see $LogPath."
  ${EndIf}

  Call ReadLoadOrder
  ${If} ${Errors}
    !insertmacro LOG "Cannot read the metabase's filter load order; left as it is"
    StrCpy $EndNote `Setup could not read IIS's filter load order, so IIS does not load the filter yet: in IIS Manager, the server's properties, ISAPI Filters, make sure "${FILTER_NAME}" is listed, then restart IIS.`
    Return
  ${EndIf}
  StrCpy $0 $LoadOrder
  Call DropFromLoadOrder
  ${If} $LoadOrderDropped > 0
    StrCpy $LoadOrder $0
    !insertmacro LOG "The metabase's filter load order already names ${FILTER_NAME}: $LoadOrder"
    Return
  ${EndIf}
  ${If} $LoadOrder == ""
    StrCpy $LoadOrder "${FILTER_NAME}"
  ${Else}
    StrCpy $LoadOrder "$LoadOrder,${FILTER_NAME}"
  ${EndIf}
  ; written down before the list changes, so an interrupted setup can still be undone
  WriteRegStr HKLM "${UNINST_KEY}" "MetabaseLoadOrderAdded" 1
  StrCpy $RecLoadOrderAdded 1
  Push `SET ${METABASE_FILTERS}/FilterLoadOrder "$LoadOrder"`
  Call RunAdsutil
  ${If} $AdsutilExit != 0
    !insertmacro FAIL "IIS's admin script did not add ${FILTER_NAME} to the filter load order (exit code $AdsutilExit); see $LogPath."
  ${EndIf}
  !insertmacro LOG "Added to the metabase's filter load order: ${FILTER_NAME}"
  !insertmacro LOG "You must restart IIS in order for changes to take place."
FunctionEnd

; Uninstall: the name out of the load order (when setup put it there), then the key. A
; failing step is a warning, as with appcmd.exe: the files and keys still go. Inserted where
; the uninstaller's log lines are the LOG macro's.
!macro METABASE_UNINSTALL
Function un.RemoveFromMetabase
  Call un.FindAdsutil
  ${IfNot} ${FileExists} $AdsutilPath
    !insertmacro LOG "IIS 4-6 admin script not found ($AdsutilPath); remove the filter ${FILTER_NAME} by hand: IIS Manager, the server's properties, ISAPI Filters"
    Return
  ${EndIf}
  ${If} $RecLoadOrderAdded = 1
    Call un.ReadLoadOrder
    ${If} ${Errors}
      !insertmacro LOG "Warning: cannot read the metabase's filter load order; remove ${FILTER_NAME} from it by hand"
    ${Else}
      Call un.DropFromLoadOrder
      ${If} $LoadOrderDropped > 0
        Push `SET ${METABASE_FILTERS}/FilterLoadOrder "$LoadOrder"`
        Call un.RunAdsutil
        ${If} $AdsutilExit != 0
          !insertmacro LOG "Warning: IIS's admin script did not take ${FILTER_NAME} out of the filter load order (exit code $AdsutilExit)"
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Push `DELETE ${METABASE_FILTERS}/$RecMetabase`
  Call un.RunAdsutil
  ${If} $AdsutilExit != 0
    !insertmacro LOG "Warning: IIS's admin script did not delete the metabase key ${METABASE_FILTERS}/$RecMetabase (exit code $AdsutilExit)"
  ${EndIf}
FunctionEnd
!macroend
