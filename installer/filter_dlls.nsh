; filter_dlls.nsh - IIS's classic list of filter DLLs, the value "Filter DLLs" whose entries
; are separated by ",": read whole or not at all, searched the way the settings dialog
; searches it, extended by one entry or with one stale entry replaced, and pruned of exactly
; one entry. Every other entry
; keeps its text, case, spacing and place. Setup and uninstall both read and write the list,
; so FILTER_LIST_IO defines those functions once for each ("" and "un."); setup decides
; whether to add, replace or leave (PlanFilterList), the uninstaller prunes the list
; (un.RemoveListEntry).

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
Var ListFound  ; 1 or 0: the answer of RemoveListEntry
Var ListEntry  ; the entry setup adds: the full path of the installed filter DLL
Var ListPlan   ; listed | other | replace | unsure | append: what setup does (PlanFilterList)
Var ListOther  ; the entry IIS loads instead of ours (other), the one replaced (replace), or
               ; the one the dialog takes for the filter (unsure)
Var ListNew    ; the list setup writes
Var ListNewLength ; its length, counted (a string longer than this installer holds is cut)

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

; The text on the stack without the blanks and tabs at its ends.
Function ${UN}TrimBlanks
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

!macroend

; Pushes 1 when the text on the stack, lowercased in A to Z only, contains "velmorin.dll"
; anywhere, else 0: the settings dialog's test, under which any entry of that name, in any
; folder and case, counts as the filter being registered.
Function NamesFilter
  Exch $R0
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $6 0
  StrLen $0 $R0
  StrLen $5 "${FILTER_FILE}"
  IntOp $0 $0 - $5
  StrCpy $1 0
  ${While} $1 <= $0
    ; compare the characters at $1 one by one, each with its lowercase and uppercase form
    StrCpy $2 0
    ${Do}
      ${If} $2 >= $5
        StrCpy $6 1
        ${ExitDo}
      ${EndIf}
      IntOp $3 $1 + $2
      StrCpy $3 $R0 1 $3
      StrCpy $4 "velmorin.dll" 1 $2
      ${If} $3 S!= $4
        StrCpy $4 "VELMORIN.DLL" 1 $2
        ${IfThen} $3 S!= $4 ${|} ${ExitDo} ${|}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    ${IfThen} $6 = 1 ${|} ${Break} ${|}
    IntOp $1 $1 + 1
  ${EndWhile}
  StrCpy $R0 $6
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Exch $R0
FunctionEnd

; Judges the entry on the stack (without the blanks around it), one that names velmorin.dll,
; and pushes "live" when it is a full path to a Velmorin.dll that exists, "stale" when that
; file does not exist, and "unsure" for any other entry: one that names velmorin.dll within
; a longer file name is another file, and a name without a full path is found by IIS's own
; search, which setup cannot repeat. The path is looked up as IIS, a native
; process, sees it: a list of type REG_EXPAND_SZ has its %variables% expanded with the native
; program folders, and on 64-bit Windows the native system32 is looked at, not SysWOW64.
Function EntryState
  Exch $R0
  Push $0
  Push $1
  ${If} $ListState == expand
    ${If} ${RunningX64}
      ${WordReplace} $R0 "%ProgramFiles%" $PROGRAMFILES64 "+" $R0
      ${WordReplace} $R0 "%CommonProgramFiles%" $COMMONFILES64 "+" $R0
    ${EndIf}
    ExpandEnvStrings $R0 $R0
  ${EndIf}
  StrCpy $1 live
  ; the file name: what follows the last "\" or "/"
  StrLen $0 $R0
  ${Do}
    ${IfThen} $0 <= 0 ${|} ${ExitDo} ${|}
    IntOp $0 $0 - 1
    StrCpy $1 $R0 1 $0
    ${If} $1 == "\"
    ${OrIf} $1 == "/"
      IntOp $0 $0 + 1
      ${ExitDo}
    ${EndIf}
  ${Loop}
  StrCpy $0 $R0 "" $0
  StrCpy $1 unsure
  ${If} $0 == "${FILTER_FILE}"
    StrCpy $0 $R0 1 1
    ${If} $0 == ":"
      StrCpy $0 $R0 1 2
    ${ElseIf} $0 == "\"
      StrCpy $0 $R0 1 0
    ${EndIf}
    ${If} $0 == "\"
      ${If} ${RunningX64}
        ${DisableX64FSRedirection}
      ${EndIf}
      ${If} ${FileExists} $R0
        StrCpy $1 live
      ${Else}
        StrCpy $1 stale
      ${EndIf}
      ${If} ${RunningX64}
        ${EnableX64FSRedirection}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy $R0 $1
  Pop $1
  Pop $0
  Exch $R0
FunctionEnd

; Decides what setup does with the list $ListText for the entry $ListEntry, judging each
; entry that names velmorin.dll by the dialog's test:
;   listed  - $ListEntry itself is listed: nothing to do.
;   other   - another entry is a Velmorin.dll that exists (see EntryState): IIS loads that
;             filter, so the list stays as it is. $ListOther := that entry.
;   replace - else, an entry is a Velmorin.dll that no longer exists (the kit was moved or
;             deleted by hand): the first such entry gives way to $ListEntry, the blanks
;             around it, every other entry and the order staying as they are.
;             $ListOther := the entry replaced.
;   unsure  - else, an entry names velmorin.dll in a way setup cannot judge: the dialog
;             takes it for the filter, so the list stays as it is. $ListOther := that entry.
;   append  - no entry names velmorin.dll: $ListEntry goes after a "," at the end.
; $ListPlan := the decision, $ListNew := the list to write (replace, append) and
; $ListNewLength := its length, counted, since a string too long for this installer is cut.
Function PlanFilterList
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  Push $9
  StrCpy $ListPlan append
  StrCpy $ListOther ""
  StrCpy $5 "" ; the first stale entry, its start and the count of blanks before it ($6, $7)
  StrCpy $8 "" ; the first live entry
  StrCpy $9 "" ; the first entry setup cannot judge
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
    Call TrimBlanks
    Pop $4
    ${If} $4 == $ListEntry
      StrCpy $ListPlan listed
      ${ExitDo}
    ${EndIf}
    Push $4
    Call NamesFilter
    Pop $3
    ${If} $3 = 1
      Push $4
      Call EntryState
      Pop $3
      ${If} $3 == stale
        ${If} $5 == ""
          StrCpy $5 $4
          StrCpy $6 $1
          StrCpy $7 0
          ${Do}
            IntOp $3 $1 + $7
            StrCpy $3 $ListText 1 $3
            ${If} $3 != " "
            ${AndIf} $3 != "$\t"
              ${ExitDo}
            ${EndIf}
            IntOp $7 $7 + 1
          ${Loop}
        ${EndIf}
      ${ElseIf} $3 == live
        ${IfThen} $8 == "" ${|} StrCpy $8 $4 ${|}
      ${Else}
        ${IfThen} $9 == "" ${|} StrCpy $9 $4 ${|}
      ${EndIf}
    ${EndIf}
    ${IfThen} $2 >= $0 ${|} ${ExitDo} ${|}
    IntOp $1 $2 + 1
  ${Loop}

  StrLen $1 $ListEntry
  ${If} $ListPlan == listed
    StrCpy $ListNew $ListText
    StrCpy $ListNewLength $0
  ${ElseIf} $8 != ""
    StrCpy $ListPlan other
    StrCpy $ListOther $8
    StrCpy $ListNew $ListText
    StrCpy $ListNewLength $0
  ${ElseIf} $5 != ""
    StrCpy $ListPlan replace
    StrCpy $ListOther $5
    IntOp $6 $6 + $7 ; where the stale path starts, and where it ends
    StrLen $2 $5
    IntOp $2 $6 + $2
    StrCpy $3 $ListText $6
    StrCpy $4 $ListText "" $2
    StrCpy $ListNew "$3$ListEntry$4"
    IntOp $ListNewLength $0 - $2
    IntOp $ListNewLength $ListNewLength + $6
    IntOp $ListNewLength $ListNewLength + $1
  ${ElseIf} $9 != ""
    StrCpy $ListPlan unsure
    StrCpy $ListOther $9
    StrCpy $ListNew $ListText
    StrCpy $ListNewLength $0
  ${Else}
    StrCpy $ListNew "$ListText${LIST_SEP}$ListEntry"
    IntOp $ListNewLength $0 + 1
    IntOp $ListNewLength $ListNewLength + $1
  ${EndIf}
  Pop $9
  Pop $8
  Pop $7
  Pop $6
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
