; velmorin.nsi - setup and uninstall of the Velmorin kit (an i686 installer).
; Built by scripts/make_installer.sh:
;   makensis -DKIT_DIR=<kit folder> -DVERSION=<a.b.c.d> -DOUT_FILE=<setup.exe> velmorin.nsi
;
; Components: the default-page filter for IIS (32-bit or 64-bit build, into the chosen
; folder, registered in "Filter DLLs" and, where appcmd.exe exists, in IIS's isapiFilters
; list) and the batch download plug-in: NPTORV32.dll into the same folder (x64\NPTORV32.dll
; too on 64-bit Windows), registered for today's browsers under MozillaPlugins in the registry
; view of each build, and on request NPTORV32.dll and Simple.class copied into an older
; browser's plug-ins folder. Unattended use and exit codes are described in docs/INSTALL.txt.
;
; Everything setup adds is written down in its Add/Remove Programs key at the moment it is
; added, so an interrupted setup can still be undone by the uninstaller, and the
; uninstaller removes exactly that and nothing else.

Unicode true
; before anything is compiled: the functions of filter_dlls.nsh call a plug-in
SetCompressor /SOLID lzma

!ifndef KIT_DIR | VERSION | OUT_FILE
  !error "define KIT_DIR, VERSION and OUT_FILE (see scripts/make_installer.sh)"
!endif
; sizes in KB shown on the components page (the files are copied by functions, which the
; page does not count)
!ifndef SIZE_FILTER32_KB | SIZE_FILTER64_KB | SIZE_PLUGIN_KB | SIZE_PLUGIN_COPY_KB
  !error "define SIZE_FILTER32_KB, SIZE_FILTER64_KB, SIZE_PLUGIN_KB and SIZE_PLUGIN_COPY_KB"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include WordFunc.nsh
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
; Today's browsers find a plug-in under a key of its own in MozillaPlugins, named by the
; convention "@<vendor domain>/<product>" (a domain of the reserved .example zone here), each
; build in the registry view of the browsers that can load it.
!define PLUGINS_KEY  "SOFTWARE\MozillaPlugins"
!define PLUGIN_ID    "@felmo.example/Torvane"
!define PLUGIN_KEY   "${PLUGINS_KEY}\${PLUGIN_ID}"
!define PLUGIN_MIME  "application/tvn"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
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
Var RecPlugin32   ; the plug-in's key in the 32-bit view: "" none, key, or root (setup also
Var RecPlugin64   ; created MozillaPlugins there); likewise the 64-bit view
Var EndNote       ; what setup says once more at its end
Var FilterChoice  ; the /FILTER= switch as given: 32, 64, none, or "" without it
Var NoIisEntry    ; 1 with /NOIISENTRY: IIS's own filter list is not setup's to change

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
!define MUI_PAGE_HEADER_TEXT "An older browser's plug-ins folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the folder the older browser loads its plug-ins from."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup copies NPTORV32.dll and its Java class Simple.class into the plug-ins folder of a browser with Java that does not read the registry's MozillaPlugins list. Choose that folder; it must exist. Restart the browser afterwards."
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
!include "metabase.nsh"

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

SectionGroup /e "Batch download plug-in" SecPluginGroup
  Section "For today's browsers: into this folder, registered" SecPlugin
    AddSize ${SIZE_PLUGIN_KB}
    Call InstallPlugin
  SectionEnd
  Section /o "For an older browser with Java: copied into its plug-ins folder" SecPluginCopy
    AddSize ${SIZE_PLUGIN_COPY_KB}
    Call CopyPluginToBrowser
  SectionEnd
SectionGroupEnd

Section "-Done"
  ${If} $EndNote != ""
    !insertmacro LOG "Note: $EndNote"
    MessageBox MB_OK|MB_ICONINFORMATION "$EndNote" /SD IDOK
  ${EndIf}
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
  ReadRegStr $RecMetabase HKLM "${UNINST_KEY}" "MetabaseFilter"
  ReadRegStr $RecLoadOrderAdded HKLM "${UNINST_KEY}" "MetabaseLoadOrderAdded"
  ReadRegStr $RecPluginDir HKLM "${UNINST_KEY}" "PluginDir"
  ReadRegStr $RecPlugin32 HKLM "${UNINST_KEY}" "MozillaPlugins32"
  ReadRegStr $RecPlugin64 HKLM "${UNINST_KEY}" "MozillaPlugins64"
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
  StrCpy $FilterChoice $0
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

  ; the plug-in: installed and registered for today's browsers unless /NOPLUGIN, which
  ; leaves it out altogether. /PLUGINDIR=folder also copies it into an older browser's
  ; plug-ins folder; without it the copy is offered where an earlier setup made it, except
  ; in a silent setup, which cannot ask for the folder.
  ClearErrors
  ${GetOptions} $Switches "/PLUGINDIR=" $PluginDir
  ${If} ${Errors}
    StrCpy $PluginDir $RecPluginDir
    ${If} ${Silent}
    ${OrIf} $PluginDir == ""
      !insertmacro UnselectSection ${SecPluginCopy}
    ${Else}
      !insertmacro SelectSection ${SecPluginCopy}
    ${EndIf}
  ${Else}
    !insertmacro SelectSection ${SecPluginCopy}
  ${EndIf}
  ClearErrors
  ${GetOptions} $Switches "/NOPLUGIN" $0
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecPlugin}
    !insertmacro UnselectSection ${SecPluginCopy}
  ${EndIf}
  ClearErrors
  ${GetOptions} $Switches "/NOIISENTRY" $0
  ${If} ${Errors}
    StrCpy $NoIisEntry 0
  ${Else}
    StrCpy $NoIisEntry 1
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
  ; settings for a filter that is not installed would be dropped without a word
  ${If} $FilterChoice == none
    IntOp $0 $SetPagesGiven | $SetNotFoundGiven
    IntOp $0 $0 | $SetLogFileGiven
    ${If} $0 = 1
      !insertmacro QUIT_SETUP "/PAGES=, /NOTFOUND= and /LOGFILE= are the filter's settings, and /FILTER=NONE installs no filter: choose a build (/FILTER=32 or /FILTER=64) or leave those switches out."
    ${EndIf}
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
  ${IfNot} ${SectionIsSelected} ${SecPluginCopy}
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
  ${If} ${SectionIsSelected} ${SecPluginCopy}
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
    Call PlanFilterList
    ${If} $ListNewLength > ${LIST_MAX_CHARS}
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

; The classic registration (see PlanFilterList): the entry is appended after a "," unless
; the list already names velmorin.dll (the dialog's test). An entry naming a Velmorin.dll that
; no longer exists is replaced by ours; one that IIS can load is left, and setup says which
; filter IIS loads. The other entries stay exactly as they are.
Function RegisterInFilterDlls
  Call FilterEntryPath
  Call ReadFilterList
  Call PlanFilterList
  ${If} $ListPlan == listed
    ${If} $RecEntry == $ListEntry
      !insertmacro LOG `"${IIS_VALUE}" already lists $ListEntry (added by an earlier setup)`
    ${Else}
      !insertmacro LOG `"${IIS_VALUE}" already lists $ListEntry`
    ${EndIf}
    Return
  ${EndIf}
  ${If} $ListPlan == other
    !insertmacro LOG `"${IIS_VALUE}" already lists $ListOther; nothing added: $ListText`
    StrCpy $EndNote `IIS loads the Velmorin filter that its "${IIS_VALUE}" list already names, $ListOther, and not the one installed in $INSTDIR; setup left that list as it was. To have IIS load $ListEntry, replace that entry by it and restart IIS.`
    Return
  ${ElseIf} $ListPlan == unsure
    !insertmacro LOG `"${IIS_VALUE}" already names ${FILTER_FILE} in $ListOther; nothing added: $ListText`
    StrCpy $EndNote `IIS's "${IIS_VALUE}" list already has the entry $ListOther, which the settings dialog takes for the Velmorin filter; setup left that list as it was, so IIS does not load the filter installed in $INSTDIR. To have IIS load $ListEntry, put it in place of that entry and restart IIS.`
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
  StrCpy $ListText $ListNew
  Call WriteFilterList
  ${If} ${Errors}
    !insertmacro FAIL `Cannot write IIS's "${IIS_VALUE}".`
  ${EndIf}
  ${If} $ListPlan == replace
    !insertmacro LOG `Replaced in "${IIS_VALUE}" $ListOther, which does not exist, by $ListEntry`
    StrCpy $EndNote `IIS's "${IIS_VALUE}" named $ListOther, a Velmorin.dll that no longer exists; setup replaced that entry by $ListEntry. Restart IIS for the change to take effect.`
  ${Else}
    !insertmacro LOG `Added to "${IIS_VALUE}": $ListEntry`
  ${EndIf}
  !insertmacro LOG "You must restart IIS in order for changes to take place."
FunctionEnd

; IIS 7 and later load filters from their isapiFilters list, written with appcmd.exe. An entry
; an earlier setup added is replaced, so that a change of build changes its bitness.
; With /NOIISENTRY neither appcmd.exe nor adsutil.vbs runs: a web farm node whose shared
; configuration carries the entry already (adding it again fails, removing it would remove
; it for every node), or a server whose administrator registers filters per site.
Function RegisterWithAppcmd
  Call FindAppcmd
  StrCpy $1 `"$AppcmdExe" set config /section:isapiFilters "/+[name='${FILTER_NAME}',path='$ListEntry',enabled='true',enableCache='false',preCondition='bitness$FilterBits']"`
  ${If} $NoIisEntry = 1
    !insertmacro LOG "IIS's own filter list left as it is (/NOIISENTRY); not run: $1"
    Return
  ${EndIf}
  ${IfNot} ${FileExists} $AppcmdExe
    !insertmacro LOG "IIS 7+ configuration tool not found ($AppcmdExe); not run: $1"
    Call RegisterInMetabase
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

; Registers the plug-in at $0 in the current registry view for today's browsers: the key of
; its own under MozillaPlugins with the path and the descriptive values installers add (the
; browser itself reads the types from the DLL's version resource).
Function WritePluginKey
  ClearErrors
  WriteRegStr HKLM "${PLUGIN_KEY}" "Path" $0
  WriteRegStr HKLM "${PLUGIN_KEY}" "Description" "Torvane Plugin"
  WriteRegStr HKLM "${PLUGIN_KEY}" "ProductName" "Torvane"
  WriteRegStr HKLM "${PLUGIN_KEY}" "Vendor" "${PUBLISHER}"
  WriteRegStr HKLM "${PLUGIN_KEY}" "Version" "${VERSION}"
  WriteRegStr HKLM "${PLUGIN_KEY}\MimeTypes\${PLUGIN_MIME}" "Description" "Download multiple files with one click"
  WriteRegStr HKLM "${PLUGIN_KEY}\MimeTypes\${PLUGIN_MIME}" "Suffixes" "tvn"
  ${If} ${Errors}
    !insertmacro FAIL "Cannot register the plug-in for today's browsers (HKLM\${PLUGIN_KEY})."
  ${EndIf}
FunctionEnd

; $0 := "root" when MozillaPlugins does not exist in the current registry view (setup
; creates it), else "key"; an earlier setup's "root" stays, since that key is setup's own.
!macro PLUGIN_KEY_RECORD REC
  ${If} ${REC} == root
    StrCpy $0 root
  ${Else}
    ClearErrors
    EnumRegKey $0 HKLM "${PLUGINS_KEY}" 0
    ${If} ${Errors}
      StrCpy $0 root
    ${Else}
      StrCpy $0 key
    ${EndIf}
  ${EndIf}
!macroend

; The plug-in for today's browsers: NPTORV32.dll into $INSTDIR, registered in the 32-bit view
; (32-bit browsers), and on 64-bit Windows x64\NPTORV32.dll, registered in the 64-bit view.
; Each key is written down before it is made, so the uninstaller removes exactly those.
Function InstallPlugin
  !insertmacro LOG "Plug-in: into $INSTDIR, registered for today's browsers"
  SetRegView 32
  !insertmacro PLUGIN_KEY_RECORD $RecPlugin32
  StrCpy $RecPlugin32 $0
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro PLUGIN_KEY_RECORD $RecPlugin64
    StrCpy $RecPlugin64 $0
  ${EndIf}
  SetRegView 32
  WriteRegStr HKLM "${UNINST_KEY}" "MozillaPlugins32" $RecPlugin32
  ${If} ${RunningX64}
    WriteRegStr HKLM "${UNINST_KEY}" "MozillaPlugins64" $RecPlugin64
  ${EndIf}

  ClearErrors
  SetOutPath $INSTDIR
  File "/oname=${PLUGIN_FILE}" "${KIT_DIR}/${PLUGIN_FILE}"
  ${If} ${RunningX64}
    SetOutPath "$INSTDIR\x64"
    File "/oname=${PLUGIN_FILE}" "${KIT_DIR}/x64/${PLUGIN_FILE}"
  ${EndIf}
  SetOutPath $INSTDIR
  ${If} ${Errors}
    !insertmacro FAIL "Cannot write the plug-in into $INSTDIR (close the browser and run setup again)."
  ${EndIf}

  StrCpy $0 "$INSTDIR\${PLUGIN_FILE}"
  Call WritePluginKey
  !insertmacro LOG "Registered $0 for 32-bit browsers: HKLM\${PLUGIN_KEY} (32-bit view)"
  ${If} ${RunningX64}
    SetRegView 64
    StrCpy $0 "$INSTDIR\x64\${PLUGIN_FILE}"
    Call WritePluginKey
    SetRegView 32
    !insertmacro LOG "Registered $0 for 64-bit browsers: HKLM\${PLUGIN_KEY} (64-bit view)"
  ${EndIf}
  !insertmacro LOG "Restart the browser to find the plug-in."
FunctionEnd

; For an older browser that loads plug-ins from its own folder only: NPTORV32.dll and the
; Java class beside it.
Function CopyPluginToBrowser
  !insertmacro LOG "Plug-in: copied into $PluginDir"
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
!insertmacro METABASE_UNINSTALL

; Removes the plug-in's key in the current registry view, and MozillaPlugins too when setup
; created it and nothing else is left in it.
!macro UN_PLUGIN_KEY REC BITS
  DeleteRegKey HKLM "${PLUGIN_KEY}"
  ${If} ${REC} == root
    DeleteRegKey /ifnosubkeys /ifnovalues HKLM "${PLUGINS_KEY}"
  ${EndIf}
  !insertmacro LOG "Removed the plug-in's key HKLM\${PLUGIN_KEY} (${BITS}-bit view)"
!macroend

Section "un.${PRODUCT}: its files, its entries in IIS's lists and the browsers' plug-in list, its Add/Remove Programs entry" SecUnKit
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
    ${ElseIf} $ListState == badtype
      !insertmacro FAIL `IIS's "${IIS_VALUE}" is not a text value, so the uninstaller cannot edit it safely; nothing was removed. Remove $RecEntry by hand.`
    ${ElseIf} $ListState == toolong
      !insertmacro FAIL `IIS's "${IIS_VALUE}" is longer than the uninstaller can edit safely; nothing was removed. Remove $RecEntry by hand.`
    ${Else}
      !insertmacro FAIL `IIS's "${IIS_VALUE}" cannot be read (the uninstaller needs administrator rights); nothing was removed. Remove $RecEntry by hand.`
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

  ${If} $RecMetabase != ""
    Call un.RemoveFromMetabase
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
  ${If} $RecPlugin32 != ""
    SetRegView 32
    !insertmacro UN_PLUGIN_KEY $RecPlugin32 32
    Delete /REBOOTOK "$INSTDIR\${PLUGIN_FILE}"
  ${EndIf}
  ${If} $RecPlugin64 != ""
  ${AndIf} ${RunningX64}
    SetRegView 64
    !insertmacro UN_PLUGIN_KEY $RecPlugin64 64
    SetRegView 32
    Delete /REBOOTOK "$INSTDIR\x64\${PLUGIN_FILE}"
    RMDir "$INSTDIR\x64"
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
  ReadRegStr $RecMetabase HKLM "${UNINST_KEY}" "MetabaseFilter"
  ReadRegStr $RecLoadOrderAdded HKLM "${UNINST_KEY}" "MetabaseLoadOrderAdded"
  ReadRegStr $RecPluginDir HKLM "${UNINST_KEY}" "PluginDir"
  ReadRegStr $RecPlugin32 HKLM "${UNINST_KEY}" "MozillaPlugins32"
  ReadRegStr $RecPlugin64 HKLM "${UNINST_KEY}" "MozillaPlugins64"
FunctionEnd
