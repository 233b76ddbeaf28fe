; filter_dlls.nsh - IIS's classic list of filter DLLs, the value "Filter DLLs" whose entries
; are separated by ",": read whole or not at all, searched the way the settings dialog
; searches it, extended by one entry and pruned of exactly one entry. Every other entry
; keeps its text, case, spacing and place. Setup and uninstall both read and write the list,
; so FILTER_LIST_IO defines those two functions once for each ("" and "un."); setup searches
; the list (ListNamesFilter), the uninstaller prunes it (un.RemoveListEntry).

!define IIS_KEY      "SYSTEM\CurrentControlSet\Services\W3SVC\Parameters"
!define IIS_VALUE    "Filter DLLs"
!define LIST_SEP     ","
!define FILTER_FILE  "Velmorin.dll"
; A string of this installer holds NSIS_MAX_STRLEN - 1 characters. A longer list would be cut
; when read, and writing it back would destroy the entries past the cut, so it is not edited.
!define /math LIST_MAX_CHARS ${NSIS_MAX_STRLEN} - 1
!define /math LIST_MAX_BYTES ${NSIS_MAX_STRLEN} * 2

Var ListText   ; the list as read, or as it is to be written
Var ListState  ; nokey | missing | sz | expand | badtype | toolong | unreadable
Var ListFound  ; 1 or 0: the answer of ListNamesFilter and RemoveListEntry
Var ListEntry  ; the entry setup adds: the full path of the installed filter DLL

!macro FILTER_LIST_IO UN

; Reads the list into $ListText and tells in $ListState what was found. Only a string value
; that fits whole is read; any other state leaves $ListText empty.
Function ${UN}ReadFilterList
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $ListText ""
  System::Call 'advapi32::RegOpenKeyExW(p 0x80000002, w "${IIS_KEY}", i 0, i 0x20019, *p .r0) i .r1'
  ${If} $1 = 2
    StrCpy $ListState nokey
  ${ElseIf} $1 <> 0
    StrCpy $ListState unreadable
  ${Else}
    System::Call 'advapi32::RegQueryValueExW(p r0, w "${IIS_VALUE}", p 0, *i .r2, p 0, *i .r3) i .r1'
    System::Call 'advapi32::RegCloseKey(p r0)'
    ${If} $1 = 2
      StrCpy $ListState missing
    ${ElseIf} $1 <> 0
      StrCpy $ListState unreadable
    ${ElseIf} $2 <> 1
    ${AndIf} $2 <> 2
      StrCpy $ListState badtype
    ${ElseIf} $3 > ${LIST_MAX_BYTES}
      StrCpy $ListState toolong
    ${Else}
      ClearErrors
      ReadRegStr $ListText HKLM "${IIS_KEY}" "${IIS_VALUE}"
      ${If} ${Errors}
        StrCpy $ListState unreadable
      ${ElseIf} $2 = 2
        StrCpy $ListState expand
      ${Else}
        StrCpy $ListState sz
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Writes $ListText back with the value type it was read with (a new value is a REG_SZ).
; The error flag tells a failed write.
Function ${UN}WriteFilterList
  ClearErrors
  ${If} $ListState == expand
    WriteRegExpandStr HKLM "${IIS_KEY}" "${IIS_VALUE}" $ListText
  ${Else}
    WriteRegStr HKLM "${IIS_KEY}" "${IIS_VALUE}" $ListText
  ${EndIf}
FunctionEnd

!macroend

; $ListFound := 1 when $ListText, lowercased in A to Z only, contains "velmorin.dll" anywhere:
; the settings dialog's test, under which any entry of that name, in any folder and case,
; counts as the filter being registered.
Function ListNamesFilter
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $ListFound 0
  StrLen $0 $ListText
  StrLen $5 "${FILTER_FILE}"
  IntOp $0 $0 - $5
  StrCpy $1 0
  ${While} $1 <= $0
    ; compare the characters at $1 one by one, each with its lowercase and uppercase form
    StrCpy $2 0
    ${Do}
      ${If} $2 >= $5
        StrCpy $ListFound 1
        ${ExitDo}
      ${EndIf}
      IntOp $3 $1 + $2
      StrCpy $3 $ListText 1 $3
      StrCpy $4 "velmorin.dll" 1 $2
      ${If} $3 S!= $4
        StrCpy $4 "VELMORIN.DLL" 1 $2
        ${IfThen} $3 S!= $4 ${|} ${ExitDo} ${|}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    ${IfThen} $ListFound = 1 ${|} ${Break} ${|}
    IntOp $1 $1 + 1
  ${EndWhile}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Removes from $ListText the first entry that names $ListEntry (compared without the
; blanks around it and without regard to case), together with the separator before it,
; or the one after it when it is the first entry. $ListFound := 1 when one was removed.
Function un.RemoveListEntry
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $ListFound 0
  StrLen $0 $ListText
  StrCpy $1 0 ; where the current entry starts
  ${Do}
    StrCpy $2 $1 ; where it ends: the next separator or the end of the list
    ${Do}
      ${IfThen} $2 >= $0 ${|} ${ExitDo} ${|}
      StrCpy $3 $ListText 1 $2
      ${IfThen} $3 == "${LIST_SEP}" ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    IntOp $4 $2 - $1
    StrCpy $3 ""
    ${IfThen} $4 > 0 ${|} StrCpy $3 $ListText $4 $1 ${|}
    Push $3
    Call un.TrimBlanks
    Pop $3
    ${If} $3 == $ListEntry
      StrCpy $5 "" ; what stays before the entry
      StrCpy $6 "" ; what stays after it
      ${If} $1 > 0
        IntOp $4 $1 - 1
        ${IfThen} $4 > 0 ${|} StrCpy $5 $ListText $4 ${|}
        ${IfThen} $2 < $0 ${|} StrCpy $6 $ListText "" $2 ${|}
      ${ElseIf} $2 < $0
        IntOp $4 $2 + 1
        ${IfThen} $4 < $0 ${|} StrCpy $6 $ListText "" $4 ${|}
      ${EndIf}
      StrCpy $ListText "$5$6"
      StrCpy $ListFound 1
      ${ExitDo}
    ${EndIf}
    ${IfThen} $2 >= $0 ${|} ${ExitDo} ${|}
    IntOp $1 $2 + 1
  ${Loop}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The text on the stack without the blanks and tabs at its ends.
Function un.TrimBlanks
  Exch $0
  Push $1
  ${Do}
    StrCpy $1 $0 1
    ${If} $1 == " "
    ${OrIf} $1 == "$\t"
      StrCpy $0 $0 "" 1
    ${Else}
      ${ExitDo}
    ${EndIf}
  ${Loop}
  ${Do}
    StrCpy $1 $0 "" -1
    ${If} $1 == " "
    ${OrIf} $1 == "$\t"
      StrCpy $0 $0 -1
    ${Else}
      ${ExitDo}
    ${EndIf}
  ${Loop}
  Pop $1
  Exch $0
FunctionEnd
