; The Windows installer of Brakmoor Voice: per user, no administrator rights.
; Built by scripts/windows/build-installer.sh, which defines VERSION, STAGE_DIR (the staged program
; folder), FILES_NSH / UNFILES_NSH (the generated install and removal lists for that folder),
; ESTIMATED_SIZE_KB, OUT_FILE and ICON_FILE (the program icon the host build rendered,
; brakmoor-voice.ico).
;
; Switches, as the program's updater hands them over:
;   /S        silent            /P  passive (progress only, no questions)
;   /R        start the program when done
;   /UPDATE   upgrade in place: the Start-menu entry is only refreshed, not brought back
;   /ARGS     everything after it is the program's own argument string, passed on unchanged
; Only what stands before /ARGS is read as switches, so the program's arguments can never
; switch the installer.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh

!define APP_NAME "Brakmoor Voice"
!define APP_EXE "brakmoor-voice.exe"
!define PUBLISHER "Brakmoor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_NAME}"
!macro RequireDefine NAME
  !ifndef ${NAME}
    !error "${NAME} is not set: build with scripts/windows/build-installer.sh"
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine STAGE_DIR
!insertmacro RequireDefine FILES_NSH
!insertmacro RequireDefine UNFILES_NSH
!insertmacro RequireDefine OUT_FILE
!insertmacro RequireDefine ICON_FILE
!ifndef ESTIMATED_SIZE_KB
  !define ESTIMATED_SIZE_KB 0
!endif

Name "${APP_NAME}"
OutFile "${OUT_FILE}"
Icon "${ICON_FILE}"
UninstallIcon "${ICON_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
BrandingText "${APP_NAME} ${VERSION}"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\German.nlf"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP_NAME} Installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

Var Passive
Var Silent
Var Restart
Var Update
Var AppArgs

Page directory SkipWhenPassive
Page instfiles

; Splits $CMDLINE's parameters at the first word "/ARGS" into the installer's switches (read
; word by word) and the program's argument string (kept as it is, one separating space dropped).
Function ReadSwitches
  ${GetParameters} $0
  StrCpy $1 $0   ; the installer's part
  StrCpy $AppArgs ""
  StrLen $2 $0
  StrCpy $3 0
  ${Do}
    ${IfThen} $3 >= $2 ${|} ${ExitDo} ${|}
    StrCpy $4 $0 5 $3
    IntOp $5 $3 - 1
    StrCpy $6 $0 1 $5            ; the character before
    IntOp $7 $3 + 5
    StrCpy $8 $0 1 $7            ; the character after
    ${If} $4 S== "/ARGS"
      ${If} $3 == 0
      ${OrIf} $6 == " "
        ${If} $8 == ""
        ${OrIf} $8 == " "
          StrCpy $1 $0 $3
          IntOp $7 $7 + 1
          StrCpy $AppArgs $0 "" $7
          ${ExitDo}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}

  StrCpy $Passive 0
  StrCpy $Silent 0
  StrCpy $Restart 0
  StrCpy $Update 0
  ; Word by word: a space ends a word; the end of the text ends the last one.
  StrCpy $1 "$1 "
  StrLen $2 $1
  StrCpy $3 0
  StrCpy $4 ""
  ${Do}
    ${IfThen} $3 >= $2 ${|} ${ExitDo} ${|}
    StrCpy $5 $1 1 $3
    IntOp $3 $3 + 1
    ${If} $5 != " "
      StrCpy $4 "$4$5"
      ${Continue}
    ${EndIf}
    ${Select} $4
      ${Case} "/P"
        StrCpy $Passive 1
      ${Case} "/S"
        StrCpy $Silent 1
      ${Case} "/R"
        StrCpy $Restart 1
      ${Case} "/UPDATE"
        StrCpy $Update 1
    ${EndSelect}
    StrCpy $4 ""
  ${Loop}
FunctionEnd

Function .onInit
  SetShellVarContext current
  Call ReadSwitches
  ; NSIS itself looks for /S anywhere on the command line, the program's arguments included.
  ${If} $Silent == 1
    SetSilent silent
  ${Else}
    SetSilent normal
  ${EndIf}
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function SkipWhenPassive
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

; The program that started the update ends right after handing over; its file stays locked until
; then.
Function WaitForProgramToEnd
  ${IfNot} ${FileExists} "$INSTDIR\${APP_EXE}"
    Return
  ${EndIf}
  StrCpy $0 0
  ${Do}
    ClearErrors
    FileOpen $1 "$INSTDIR\${APP_EXE}" a
    ${IfNot} ${Errors}
      FileClose $1
      ${ExitDo}
    ${EndIf}
    IntOp $0 $0 + 1
    ${IfThen} $0 >= 60 ${|} ${ExitDo} ${|}
    Sleep 250
  ${Loop}
FunctionEnd

Section "Programm"
  SetShellVarContext current
  Call WaitForProgramToEnd
  SetOverwrite on
  !include "${FILES_NSH}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ${If} $Update == 0
  ${OrIf} ${FileExists} "$SMPROGRAMS\${APP_NAME}.lnk"
    CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE_KB}
SectionEnd

Function .onInstSuccess
  ${If} $Restart == 1
    Exec '"$INSTDIR\${APP_EXE}" $AppArgs'
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Removes the program and its entries; the user's data (settings, sign-in, web storage) lives in
; its own folder under the local application data and stays.
Section "Uninstall"
  SetShellVarContext current
  !include "${UNFILES_NSH}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
