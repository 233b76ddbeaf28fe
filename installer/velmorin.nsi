; velmorin.nsi - setup and uninstall of the Velmorin kit (an i686 installer).
; Built by scripts/make_installer.sh:
;   makensis -DKIT_DIR=<kit folder> -DVERSION=<a.b.c.d> -DOUT_FILE=<setup.exe> velmorin.nsi
;
; Components: the default-page filter for IIS (32-bit or 64-bit build, into the chosen
; folder, registered in "Filter DLLs" and, where appcmd.exe exists, in IIS's isapiFilters
; list) and the batch download plug-in (NPTORV32.dll and Simple.class into the browser's
; plug-ins folder). Unattended use and exit codes are described in docs/INSTALL.txt.
;
; Everything setup adds is written down in its Add/Remove Programs key at the moment it is
; added, so an interrupted setup can still be undone by the uninstaller, and the
; uninstaller removes exactly that and nothing else.

Unicode true

!ifndef KIT_DIR | VERSION | OUT_FILE
  !error "define KIT_DIR, VERSION and OUT_FILE (see scripts/make_installer.sh)"
!endif
; sizes in KB shown on the components page (the files are copied by functions, which the
; page does not count)
!ifndef SIZE_FILTER32_KB | SIZE_FILTER64_KB | SIZE_PLUGIN_KB
  !error "define SIZE_FILTER32_KB, SIZE_FILTER64_KB and SIZE_PLUGIN_KB"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include x64.nsh
!include WinMessages.nsh
!include "filter_dlls.nsh"

!define PRODUCT      "Velmorin kit"
!define PUBLISHER    "Felmo"
!define UNINST_KEY   "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmorin"
!define SETTINGS_KEY "SOFTWARE\Felmo\Velmorin\Parameters"
!define FILTER_NAME  "Velmorin"        ; the key of the filter's entry in IIS's isapiFilters
!define CFG_FILE     "VelmorinCfg.exe"
!define PLUGIN_FILE  "NPTORV32.dll"
!define CLASS_FILE   "Simple.class"
!define UNINSTALLER  "Uninstall.exe"
!define SETUP_LOG    "velmorin-setup.log"
!define UNINST_LOG   "velmorin-uninstall.log"
!define EXIT_FAILED  2

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; The setup program holds no file times: the same kit files make the same setup program
; whenever and wherever it is built (installed files get the time they are installed).
SetDateSave off
ShowInstDetails show
ShowUninstDetails show
; Left empty here: /D= fills it before .onInit, which otherwise picks the default.
InstallDir ""

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 1998 ${PUBLISHER}. All rights reserved."
VIAddVersionKey /LANG=1033 "OriginalFilename" "velmorin-setup.exe"

Var Switches      ; the command line after the program name
Var FilterBits    ; 32 or 64 while the filter section runs
Var PluginDir     ; the browser's plug-ins folder
Var LogPath       ; the log file: /LOG= or the default of setup or uninstall
Var LogHandle
Var Failed        ; 1 once a step failed
Var AppcmdExe     ; where IIS 7+'s configuration tool would be
Var PrevDir       ; the folder of an earlier install, from its Add/Remove Programs key
Var SetPages      ; filter settings given on the command line, with a flag each
Var SetPagesGiven
Var SetNotFound
Var SetNotFoundGiven
Var SetLogFile
Var SetLogFileGiven
; what an earlier or this setup added (the uninstaller reads them back)
Var RecBits
Var RecEntry
Var RecValueCreated
Var RecKeyCreated
Var RecAppcmd
Var RecPluginDir

!insertmacro FILTER_LIST_IO ""
!insertmacro FILTER_LIST_IO "un."

;--------------------------------------------------------------------------------------------
; Pages

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE InstDirLeave
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup puts the filter (Velmorin.dll and VelmorinCfg.exe), INSTALL.txt and the uninstaller into this folder. IIS registers the filter by its full path, so the folder name may contain neither a comma nor an apostrophe."
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_PRE PluginDirPre
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE PluginDirLeave
!define MUI_PAGE_HEADER_TEXT "Browser plug-ins folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the folder the browser loads its plug-ins from."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup copies NPTORV32.dll and its Java class Simple.class into the browser's plug-ins folder. Choose that folder; it must exist. Restart the browser afterwards."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Browser plug-ins folder"
!define MUI_DIRECTORYPAGE_VARIABLE $PluginDir
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start VelmorinCfg.exe to set the filter's three settings"
!define MUI_FINISHPAGE_RUN_FUNCTION StartSettingsDialog
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

;--------------------------------------------------------------------------------------------
; Log and failure, for setup and uninstall alike

!macro LOG TEXT
  Push `${TEXT}`
  Call ${__LOG_PREFIX}LogLine
!macroend
!macro FAIL TEXT
  Push `${TEXT}`
  Call ${__LOG_PREFIX}FailStep
!macroend

!macro LOG_FUNCTIONS UN
; Shows one line in the details list and appends it to the log file.
Function ${UN}LogLine
  Exch $0
  DetailPrint $0
  ${If} $LogHandle != ""
    FileWrite $LogHandle "$0$\r$\n"
  ${EndIf}
  Pop $0
FunctionEnd

Function ${UN}OpenLog
  ClearErrors
  FileOpen $LogHandle $LogPath a
  ${If} ${Errors}
    StrCpy $LogHandle ""
    DetailPrint "Cannot write the log file $LogPath"
  ${Else}
    FileSeek $LogHandle 0 END
  ${EndIf}
FunctionEnd

Function ${UN}CloseLog
  ${If} $LogHandle != ""
    FileClose $LogHandle
    StrCpy $LogHandle ""
  ${EndIf}
FunctionEnd

; Logs and shows the reason, sets the failure exit code and stops the installation.
Function ${UN}FailStep
  Exch $0
  StrCpy $Failed 1
  Push "Failed: $0"
  Call ${UN}LogLine
  Call ${UN}CloseLog
  SetErrorLevel ${EXIT_FAILED}
  MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
  Pop $0
  Abort
FunctionEnd

; $AppcmdExe := IIS 7+'s configuration tool of this system: the native system folder also
; when this 32-bit program runs on 64-bit Windows (Sysnative escapes the redirection).
Function ${UN}FindAppcmd
  ${If} ${RunningX64}
    StrCpy $AppcmdExe "$WINDIR\Sysnative\inetsrv\appcmd.exe"
  ${Else}
    StrCpy $AppcmdExe "$SYSDIR\inetsrv\appcmd.exe"
  ${EndIf}
FunctionEnd

; Runs the command line on the stack (appcmd.exe) and leaves its exit code on the stack
; ("error" when it could not be started); the command and its answer go to the log.
Function ${UN}RunLogged
  Exch $0
  Push $1
  Push "Running: $0"
  Call ${UN}LogLine
  nsExec::ExecToStack $0
  Pop $0
  Pop $1
  Push "Exit code $0: $1"
  Call ${UN}LogLine
  Pop $1
  Exch $0
FunctionEnd
!macroend
!define __LOG_PREFIX ""
!insertmacro LOG_FUNCTIONS ""
!insertmacro LOG_FUNCTIONS "un."

;--------------------------------------------------------------------------------------------
; Setup

Section "-Checks and kit folder" SecCore
  StrCpy $Failed 0
  ${If} $LogPath == ""
    StrCpy $LogPath "$INSTDIR\${SETUP_LOG}"
  ${EndIf}
  CreateDirectory $INSTDIR
  Call OpenLog
  !insertmacro LOG "${PRODUCT} ${VERSION} setup into $INSTDIR"
  !insertmacro LOG "Command line: $Switches"
  Call CheckBeforeChanges

  SetOutPath $INSTDIR
  ClearErrors
  File "/oname=INSTALL.txt" "${KIT_DIR}/INSTALL.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    !insertmacro FAIL "Cannot write into $INSTDIR."
  ${EndIf}
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${If} ${Errors}
    !insertmacro FAIL "Cannot write the Add/Remove Programs entry (setup needs administrator rights)."
  ${EndIf}
  !insertmacro LOG "Installed INSTALL.txt and ${UNINSTALLER}"
SectionEnd

SectionGroup /e "Default-page filter for IIS" SecFilter
  Section "32-bit build (32-bit IIS worker processes)" SecFilter32
    AddSize ${SIZE_FILTER32_KB}
    StrCpy $FilterBits 32
    Call InstallFilter
  SectionEnd
  Section /o "64-bit build (64-bit IIS worker processes)" SecFilter64
    AddSize ${SIZE_FILTER64_KB}
    StrCpy $FilterBits 64
    Call InstallFilter
  SectionEnd
SectionGroupEnd

Section "Batch download plug-in" SecPlugin
  AddSize ${SIZE_PLUGIN_KB}
  Call InstallPlugin
SectionEnd

Section "-Done"
  !insertmacro LOG "Setup completed."
  Call CloseLog
  SetErrorLevel 0
SectionEnd

Function .onInstFailed
  Call CloseLog
  SetErrorLevel ${EXIT_FAILED}
FunctionEnd

; Stops setup with a message and the failure exit code before any page is shown.
!macro QUIT_SETUP TEXT
  MessageBox MB_OK|MB_ICONSTOP `${TEXT}` /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
  Abort
!macroend

Function .onInit
  SetRegView 32
  ${GetParameters} $Switches
  ReadRegStr $PrevDir HKLM "${UNINST_KEY}" "InstallLocation"
  ReadRegStr $RecBits HKLM "${UNINST_KEY}" "FilterBits"
  ReadRegStr $RecEntry HKLM "${UNINST_KEY}" "FilterDllsEntry"
  ReadRegStr $RecValueCreated HKLM "${UNINST_KEY}" "FilterDllsValueCreated"
  ReadRegStr $RecKeyCreated HKLM "${UNINST_KEY}" "FilterDllsKeyCreated"
  ReadRegStr $RecAppcmd HKLM "${UNINST_KEY}" "IsapiFiltersEntry"
  ReadRegStr $RecPluginDir HKLM "${UNINST_KEY}" "PluginDir"
  ${If} $INSTDIR == ""
    ${If} $PrevDir != ""
      StrCpy $INSTDIR $PrevDir
    ${ElseIf} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\Velmorin"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\Velmorin"
    ${EndIf}
  ${EndIf}

  ClearErrors
  ${GetOptions} $Switches "/LOG=" $LogPath
  ${IfThen} ${Errors} ${|} StrCpy $LogPath "" ${|}

  ; the filter: /FILTER=32, /FILTER=64 or /FILTER=NONE; without it the build of the system
  ${IfNot} ${RunningX64}
    !insertmacro SetSectionFlag ${SecFilter64} ${SF_RO}
  ${EndIf}
  ClearErrors
  ${GetOptions} $Switches "/FILTER=" $0
  ${If} ${Errors}
    ${If} ${RunningX64}
      StrCpy $0 64
    ${Else}
      StrCpy $0 32
    ${EndIf}
  ${EndIf}
  ${If} $0 == 32
    !insertmacro SelectSection ${SecFilter32}
    !insertmacro UnselectSection ${SecFilter64}
  ${ElseIf} $0 == 64
    ${IfNot} ${RunningX64}
      !insertmacro QUIT_SETUP "The 64-bit filter needs 64-bit Windows (/FILTER=64)."
    ${EndIf}
    !insertmacro UnselectSection ${SecFilter32}
    !insertmacro SelectSection ${SecFilter64}
  ${ElseIf} $0 == none
    !insertmacro UnselectSection ${SecFilter32}
    !insertmacro UnselectSection ${SecFilter64}
  ${Else}
    !insertmacro QUIT_SETUP "Unknown filter choice /FILTER=$0 (use 32, 64 or NONE)."
  ${EndIf}

  ; the plug-in: /PLUGINDIR=folder installs it there, /NOPLUGIN leaves it out. A silent
  ; setup cannot ask for the folder, so there it is installed only with /PLUGINDIR=.
  ClearErrors
  ${GetOptions} $Switches "/PLUGINDIR=" $PluginDir
  ${If} ${Errors}
    StrCpy $PluginDir $RecPluginDir
    ${If} ${Silent}
      !insertmacro UnselectSection ${SecPlugin}
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $Switches "/NOPLUGIN" $0
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecPlugin}
  ${EndIf}

  ; the filter's three settings, written only when given
  ClearErrors
  ${GetOptions} $Switches "/PAGES=" $SetPages
  ${If} ${Errors}
    StrCpy $SetPagesGiven 0
  ${Else}
    StrCpy $SetPagesGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $Switches "/NOTFOUND=" $SetNotFound
  ${If} ${Errors}
    StrCpy $SetNotFoundGiven 0
  ${Else}
    StrCpy $SetNotFoundGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $Switches "/LOGFILE=" $SetLogFile
  ${If} ${Errors}
    StrCpy $SetLogFileGiven 0
  ${Else}
    StrCpy $SetLogFileGiven 1
  ${EndIf}
FunctionEnd

; One build of the filter at a time: choosing one build drops the other.
Function .onSelChange
  ${If} $0 = ${SecFilter64}
  ${AndIf} ${SectionIsSelected} ${SecFilter64}
    !insertmacro UnselectSection ${SecFilter32}
  ${ElseIf} $0 = ${SecFilter32}
  ${AndIf} ${SectionIsSelected} ${SecFilter32}
    !insertmacro UnselectSection ${SecFilter64}
  ${ElseIf} ${SectionIsSelected} ${SecFilter32}
  ${AndIf} ${SectionIsSelected} ${SecFilter64}
    ${If} ${RunningX64}
      !insertmacro UnselectSection ${SecFilter32}
    ${Else}
      !insertmacro UnselectSection ${SecFilter64}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function FilterChosen ; pushes 1 when a build of the filter is to be installed, else 0
  ${If} ${SectionIsSelected} ${SecFilter32}
  ${OrIf} ${SectionIsSelected} ${SecFilter64}
    Push 1
  ${Else}
    Push 0
  ${EndIf}
FunctionEnd

; Pushes the reason why $INSTDIR cannot hold the filter, or "" when it can. "Filter DLLs"
; separates its entries with commas, and appcmd.exe quotes the path with apostrophes.
Function InstDirProblem
  Push $0
  Push $1
  Push $2
  StrCpy $0 ""
  StrLen $1 $INSTDIR
  ${DoWhile} $1 > 0
    IntOp $1 $1 - 1
    StrCpy $2 $INSTDIR 1 $1
    ${If} $2 == ","
    ${OrIf} $2 == "'"
      StrCpy $0 `The folder "$INSTDIR" contains the character $2, which IIS's list of filters cannot hold.`
      ${ExitDo}
    ${EndIf}
  ${Loop}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function InstDirLeave
  Call FilterChosen
  Pop $0
  ${If} $0 = 1
    Call InstDirProblem
    Pop $0
    ${If} $0 != ""
      MessageBox MB_OK|MB_ICONEXCLAMATION $0
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Function PluginDirPre
  ${IfNot} ${SectionIsSelected} ${SecPlugin}
    Abort
  ${EndIf}
FunctionEnd

Function PluginDirLeave
  ${If} $PluginDir == ""
  ${OrIfNot} ${FileExists} "$PluginDir\*.*"
    MessageBox MB_OK|MB_ICONEXCLAMATION "Choose the browser's plug-ins folder; it must exist."
    Abort
  ${EndIf}
FunctionEnd

; Everything that can be known to fail is tested before setup changes anything.
Function CheckBeforeChanges
  ${If} $PrevDir != ""
  ${AndIf} $PrevDir != $INSTDIR
  ${AndIf} ${FileExists} "$PrevDir\${UNINSTALLER}"
    !insertmacro FAIL "${PRODUCT} is already installed in $PrevDir. Uninstall it first, or install into that folder."
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecPlugin}
    ${If} $PluginDir == ""
    ${OrIfNot} ${FileExists} "$PluginDir\*.*"
      !insertmacro FAIL "The browser's plug-ins folder '$PluginDir' does not exist (/PLUGINDIR=)."
    ${EndIf}
  ${EndIf}
  Call FilterChosen
  Pop $0
  ${If} $0 = 1
    Call InstDirProblem
    Pop $0
    ${If} $0 != ""
      !insertmacro FAIL $0
    ${EndIf}
    Call FilterEntryPath
    Call ReadFilterList
    ${If} $ListState == badtype
      !insertmacro FAIL `IIS's "${IIS_VALUE}" is not a text value; setup leaves it alone. Add $ListEntry by hand.`
    ${ElseIf} $ListState == toolong
      !insertmacro FAIL `IIS's "${IIS_VALUE}" is longer than setup can edit safely. Add $ListEntry by hand.`
    ${ElseIf} $ListState == unreadable
      !insertmacro FAIL `IIS's "${IIS_VALUE}" cannot be read (setup needs administrator rights).`
    ${EndIf}
    Call ListNamesFilter
    StrLen $0 $ListText
    StrLen $1 $ListEntry
    IntOp $0 $0 + $1
    ${If} $ListFound = 0
    ${AndIf} $0 >= ${LIST_MAX_CHARS}
      !insertmacro FAIL `IIS's "${IIS_VALUE}" would grow longer than setup can edit safely. Add $ListEntry by hand.`
    ${EndIf}
  ${EndIf}
FunctionEnd

; $ListEntry := the full path of the filter DLL in $INSTDIR, as the dialog forms it.
Function FilterEntryPath
  StrCpy $ListEntry $INSTDIR "" -1
  ${If} $ListEntry == "\"
    StrCpy $ListEntry "$INSTDIR${FILTER_FILE}"
  ${Else}
    StrCpy $ListEntry "$INSTDIR\${FILTER_FILE}"
  ${EndIf}
FunctionEnd

Function InstallFilter
  !insertmacro LOG "Filter: the $FilterBits-bit build into $INSTDIR"
  SetOutPath $INSTDIR
  ClearErrors
  ${If} $FilterBits = 64
    File "/oname=${FILTER_FILE}" "${KIT_DIR}/x64/${FILTER_FILE}"
    File "/oname=${CFG_FILE}" "${KIT_DIR}/x64/${CFG_FILE}"
  ${Else}
    File "/oname=${FILTER_FILE}" "${KIT_DIR}/${FILTER_FILE}"
    File "/oname=${CFG_FILE}" "${KIT_DIR}/${CFG_FILE}"
  ${EndIf}
  ${If} ${Errors}
    !insertmacro FAIL "Cannot write the filter into $INSTDIR (is IIS running with it loaded? Stop IIS and run setup again)."
  ${EndIf}
  WriteRegStr HKLM "${UNINST_KEY}" "FilterBits" $FilterBits
  StrCpy $RecBits $FilterBits

  Call RegisterInFilterDlls
  Call RegisterWithAppcmd
  Call WriteGivenSettings
FunctionEnd

; The classic registration: the entry is appended after a "," unless the list already names
; velmorin.dll (the dialog's test). The entries already there stay exactly as they are.
Function RegisterInFilterDlls
  Call FilterEntryPath
  Call ReadFilterList
  Call ListNamesFilter
  ${If} $ListFound = 1
    ${If} $RecEntry == $ListEntry
      !insertmacro LOG `"${IIS_VALUE}" already lists $ListEntry (added by an earlier setup)`
    ${Else}
      !insertmacro LOG `"${IIS_VALUE}" already names ${FILTER_FILE}; nothing added: $ListText`
    ${EndIf}
    Return
  ${EndIf}
  ${If} $ListState == nokey
    ClearErrors
    EnumRegKey $0 HKLM "SYSTEM\CurrentControlSet\Services\W3SVC" 0
    ${If} ${Errors}
      StrCpy $RecKeyCreated W3SVC
    ${Else}
      StrCpy $RecKeyCreated Parameters
    ${EndIf}
    WriteRegStr HKLM "${UNINST_KEY}" "FilterDllsKeyCreated" $RecKeyCreated
  ${EndIf}
  ${If} $ListState == nokey
  ${OrIf} $ListState == missing
    WriteRegStr HKLM "${UNINST_KEY}" "FilterDllsValueCreated" 1
  ${EndIf}
  ; written down before the list changes, so an interrupted setup can still be undone
  WriteRegStr HKLM "${UNINST_KEY}" "FilterDllsEntry" $ListEntry
  StrCpy $RecEntry $ListEntry
  StrCpy $ListText "$ListText${LIST_SEP}$ListEntry"
  Call WriteFilterList
  ${If} ${Errors}
    !insertmacro FAIL `Cannot write IIS's "${IIS_VALUE}".`
  ${EndIf}
  !insertmacro LOG `Added to "${IIS_VALUE}": $ListEntry`
  !insertmacro LOG "You must restart IIS in order for changes to take place."
FunctionEnd

; IIS 7 and later load filters from their isapiFilters list, written with appcmd.exe. An entry
; an earlier setup added is replaced, so that a change of build changes its bitness.
Function RegisterWithAppcmd
  Call FindAppcmd
  StrCpy $1 `"$AppcmdExe" set config /section:isapiFilters "/+[name='${FILTER_NAME}',path='$ListEntry',enabled='true',enableCache='false',preCondition='bitness$FilterBits']"`
  ${IfNot} ${FileExists} $AppcmdExe
    !insertmacro LOG "IIS 7+ configuration tool not found ($AppcmdExe); not run: $1"
    Return
  ${EndIf}
  ${If} $RecAppcmd == ${FILTER_NAME}
    Push `"$AppcmdExe" set config /section:isapiFilters "/-[name='${FILTER_NAME}']"`
    Call RunLogged
    Pop $0
  ${EndIf}
  Push $1
  Call RunLogged
  Pop $0
  ${If} $0 != 0
    !insertmacro FAIL "IIS's configuration tool did not add the filter (exit code $0); see $LogPath."
  ${EndIf}
  WriteRegStr HKLM "${UNINST_KEY}" "IsapiFiltersEntry" "${FILTER_NAME}"
  StrCpy $RecAppcmd ${FILTER_NAME}
FunctionEnd

; The settings the command line gave, written where the chosen build reads them: a 32-bit
; filter on 64-bit Windows reads the 32-bit view (WOW6432Node), a 64-bit one the native view.
Function WriteGivenSettings
  ${If} $FilterBits = 64
    SetRegView 64
  ${Else}
    SetRegView 32
  ${EndIf}
  ClearErrors
  ${If} $SetPagesGiven = 1
    WriteRegStr HKLM "${SETTINGS_KEY}" "DefaultLoadFiles" $SetPages
    !insertmacro LOG "Setting DefaultLoadFiles ($FilterBits-bit view): $SetPages"
  ${EndIf}
  ${If} $SetNotFoundGiven = 1
    WriteRegStr HKLM "${SETTINGS_KEY}" "NotFoundPage" $SetNotFound
    !insertmacro LOG "Setting NotFoundPage ($FilterBits-bit view): $SetNotFound"
  ${EndIf}
  ${If} $SetLogFileGiven = 1
    WriteRegStr HKLM "${SETTINGS_KEY}" "LogFile" $SetLogFile
    !insertmacro LOG "Setting LogFile ($FilterBits-bit view): $SetLogFile"
  ${EndIf}
  SetRegView 32
  ${If} ${Errors}
    !insertmacro FAIL "Cannot write the filter's settings."
  ${EndIf}
FunctionEnd

Function InstallPlugin
  !insertmacro LOG "Plug-in: into $PluginDir"
  ; an earlier setup's plug-in in another folder moves here
  ${If} $RecPluginDir != ""
  ${AndIf} $RecPluginDir != $PluginDir
    Delete "$RecPluginDir\${PLUGIN_FILE}"
    Delete "$RecPluginDir\${CLASS_FILE}"
    !insertmacro LOG "Removed the plug-in of an earlier setup from $RecPluginDir"
  ${EndIf}
  WriteRegStr HKLM "${UNINST_KEY}" "PluginDir" $PluginDir
  StrCpy $RecPluginDir $PluginDir
  SetOutPath $PluginDir
  ClearErrors
  File "/oname=${PLUGIN_FILE}" "${KIT_DIR}/${PLUGIN_FILE}"
  File "/oname=${CLASS_FILE}" "${KIT_DIR}/${CLASS_FILE}"
  ${If} ${Errors}
    !insertmacro FAIL "Cannot write the plug-in into $PluginDir (close the browser and run setup again)."
  ${EndIf}
  SetOutPath $INSTDIR
FunctionEnd

Function FinishShow
  Call FilterChosen
  Pop $0
  ${If} $0 = 0
  ${OrIf} $Failed = 1
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} 0 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

; The dialog registers the Velmorin.dll of its working directory, so it starts in $INSTDIR.
Function StartSettingsDialog
  SetOutPath $INSTDIR
  Exec '"$INSTDIR\${CFG_FILE}"'
FunctionEnd

;--------------------------------------------------------------------------------------------
; Uninstall

!undef __LOG_PREFIX
!define __LOG_PREFIX "un."

Section "un.${PRODUCT}: its files, its entries in IIS's lists, its Add/Remove Programs entry" SecUnKit
  SectionIn RO
  StrCpy $Failed 0
  SetOutPath $TEMP
  Call un.OpenLog
  !insertmacro LOG "${PRODUCT} ${VERSION} uninstall from $INSTDIR"
  !insertmacro LOG "Command line: $Switches"

  ; "Filter DLLs" first: when it cannot be edited, nothing at all is removed
  ${If} $RecEntry != ""
    StrCpy $ListEntry $RecEntry
    Call un.ReadFilterList
    ${If} $ListState == sz
    ${OrIf} $ListState == expand
      Call un.RemoveListEntry
      ${If} $ListFound = 0
        !insertmacro LOG `"${IIS_VALUE}" no longer lists $RecEntry; left as it is`
      ${ElseIf} $ListText == ""
      ${AndIf} $RecValueCreated = 1
        DeleteRegValue HKLM "${IIS_KEY}" "${IIS_VALUE}"
        ${If} $RecKeyCreated != ""
          DeleteRegKey /ifnosubkeys /ifnovalues HKLM "${IIS_KEY}"
        ${EndIf}
        ${If} $RecKeyCreated == W3SVC
          DeleteRegKey /ifnosubkeys /ifnovalues HKLM "SYSTEM\CurrentControlSet\Services\W3SVC"
        ${EndIf}
        !insertmacro LOG `Removed "${IIS_VALUE}", which setup had created for $RecEntry`
      ${Else}
        Call un.WriteFilterList
        ${If} ${Errors}
          !insertmacro FAIL `Cannot write IIS's "${IIS_VALUE}"; nothing was removed.`
        ${EndIf}
        !insertmacro LOG `Removed from "${IIS_VALUE}": $RecEntry`
      ${EndIf}
    ${ElseIf} $ListState == nokey
    ${OrIf} $ListState == missing
      !insertmacro LOG `"${IIS_VALUE}" no longer exists; nothing to remove`
    ${Else}
      !insertmacro FAIL `IIS's "${IIS_VALUE}" cannot be edited safely ($ListState); nothing was removed. Remove $RecEntry by hand.`
    ${EndIf}
  ${EndIf}

  ${If} $RecAppcmd != ""
    Call un.FindAppcmd
    StrCpy $1 `"$AppcmdExe" set config /section:isapiFilters "/-[name='$RecAppcmd']"`
    ${If} ${FileExists} $AppcmdExe
      Push $1
      Call un.RunLogged
      Pop $0
      ${If} $0 != 0
        !insertmacro LOG "Warning: IIS's configuration tool did not remove the filter entry $RecAppcmd (exit code $0)"
      ${EndIf}
    ${Else}
      !insertmacro LOG "IIS 7+ configuration tool not found ($AppcmdExe); not run: $1"
    ${EndIf}
  ${EndIf}

  ${If} $RecBits != ""
    Delete /REBOOTOK "$INSTDIR\${FILTER_FILE}"
    Delete /REBOOTOK "$INSTDIR\${CFG_FILE}"
    !insertmacro LOG "Removed the filter from $INSTDIR"
  ${EndIf}
  ${If} $RecPluginDir != ""
    Delete /REBOOTOK "$RecPluginDir\${PLUGIN_FILE}"
    Delete /REBOOTOK "$RecPluginDir\${CLASS_FILE}"
    !insertmacro LOG "Removed the plug-in from $RecPluginDir"
  ${EndIf}
  Delete "$INSTDIR\INSTALL.txt"
  Delete "$INSTDIR\${SETUP_LOG}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; only when empty: a log or page of the administrator's in it stays, and so does the folder
  RMDir "$INSTDIR"
SectionEnd

Section /o "un.Remove the filter's settings (default pages list, default page, log file name)" SecUnSettings
  ${If} $RecBits == ""
    !insertmacro LOG "No filter was installed; no settings to remove"
  ${Else}
    ${If} $RecBits = 64
      SetRegView 64
    ${Else}
      SetRegView 32
    ${EndIf}
    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifnosubkeys /ifnovalues HKLM "SOFTWARE\Felmo\Velmorin"
    DeleteRegKey /ifnosubkeys /ifnovalues HKLM "SOFTWARE\Felmo"
    SetRegView 32
    !insertmacro LOG "Removed the filter's settings ($RecBits-bit view)"
  ${EndIf}
SectionEnd

Section "-un.Done"
  DeleteRegKey HKLM "${UNINST_KEY}"
  ${If} ${RebootFlag}
    !insertmacro LOG "Some files are in use and will be removed when Windows restarts."
  ${EndIf}
  !insertmacro LOG "Uninstall completed."
  Call un.CloseLog
  SetErrorLevel 0
SectionEnd

Function un.onUninstFailed
  Call un.CloseLog
  SetErrorLevel ${EXIT_FAILED}
FunctionEnd

Function un.onInit
  SetRegView 32
  ${GetParameters} $Switches
  ClearErrors
  ${GetOptions} $Switches "/LOG=" $LogPath
  ${IfThen} ${Errors} ${|} StrCpy $LogPath "$TEMP\${UNINST_LOG}" ${|}
  ClearErrors
  ${GetOptions} $Switches "/REMOVESETTINGS" $0
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecUnSettings}
  ${EndIf}
  ReadRegStr $RecBits HKLM "${UNINST_KEY}" "FilterBits"
  ReadRegStr $RecEntry HKLM "${UNINST_KEY}" "FilterDllsEntry"
  ReadRegStr $RecValueCreated HKLM "${UNINST_KEY}" "FilterDllsValueCreated"
  ReadRegStr $RecKeyCreated HKLM "${UNINST_KEY}" "FilterDllsKeyCreated"
  ReadRegStr $RecAppcmd HKLM "${UNINST_KEY}" "IsapiFiltersEntry"
  ReadRegStr $RecPluginDir HKLM "${UNINST_KEY}" "PluginDir"
FunctionEnd
