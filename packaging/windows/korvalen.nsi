; The Windows setup of Korvalen: installs for the current user, without administrator
; rights, into %LOCALAPPDATA%\Programs\Korvalen. scripts/package windows builds it and
; defines VERSION (three numbers), DIST (the folder of the programs and all they load),
; ICON, OUTFILE and FILES (the uninstaller's list of what DIST holds, made from DIST).
Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvalen"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; How long a running Korvalen gets to quit: it may be writing many city files.
!define QUIT_WAIT_STEPS 120
!define QUIT_WAIT_STEP_MS 250

Name "Korvalen ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Korvalen"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tarnwick"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${DIST}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvalen.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString StillRunning ${LANG_ENGLISH} "Korvalen is still running and did not quit when asked.$\r$\n$\r$\nQuit it from its menu in the notification area, then choose Retry."
LangString StillRunning ${LANG_RUSSIAN} "Korvalen всё ещё работает и не завершился по запросу.$\r$\n$\r$\nЗавершите его из меню в области уведомлений и нажмите «Повторить»."

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Korvalen"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Korvalen setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Tarnwick"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "MIT License, see LICENSE.txt"

; Korvalen counts as running while its window is there, its one-instance semaphore
; exists, or its program file cannot be opened for writing (the process has not quite
; ended yet). The setup and the uninstaller each get their own copy of these functions.
!macro KORVALEN_QUIT_FUNCTIONS un
Function ${un}KorvalenRunning
  Push $0
  Push $1
  StrCpy $1 0
  FindWindow $0 "KorvalenFrame"
  ${If} $0 <> 0
    StrCpy $1 1
  ${EndIf}
  ; SYNCHRONIZE access is enough to learn that it exists.
  System::Call 'kernel32::OpenSemaphoreW(i 0x00100000, i 0, w "Global\Korvalen") p.r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $1 1
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\korvalen.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\korvalen.exe" a
    ${If} ${Errors}
      StrCpy $1 1
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
  Exch $1
  Exch
  Pop $0
FunctionEnd

; Asks a running Korvalen to quit the orderly way (WM_CLOSE to its window, and its named
; quit event set, which does not depend on the window) and waits, for a bounded time,
; until it is gone. Ends the setup when it stays: silently with an exit code under /S,
; otherwise after telling the operator, who may retry.
Function ${un}QuitKorvalen
  Push $0
  Push $1
  Push $2
  Push $3
  retry:
  StrCpy $1 0
  StrCpy $2 0
  StrCpy $3 0
  ${Do}
    FindWindow $0 "KorvalenFrame"
    ; Posted once to each window: a program that is busy cannot hold the setup up.
    ${If} $0 <> 0
    ${AndIf} $0 <> $2
      System::Call 'user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0)'
      StrCpy $2 $0
    ${EndIf}
    ; Set once it is there (a program just starting may not have it yet); EVENT_MODIFY_STATE.
    ${If} $3 = 0
      System::Call 'kernel32::OpenEventW(i 0x0002, i 0, w "Local\KorvalenQuit") p.r0'
      ${If} $0 P<> 0
        System::Call 'kernel32::SetEvent(p r0)'
        System::Call 'kernel32::CloseHandle(p r0)'
        StrCpy $3 1
      ${EndIf}
    ${EndIf}
    Call ${un}KorvalenRunning
    Pop $0
    ${If} $0 = 0
      Pop $3
      Pop $2
      Pop $1
      Pop $0
      Return
    ${EndIf}
    ${If} $1 >= ${QUIT_WAIT_STEPS}
      ${Break}
    ${EndIf}
    Sleep ${QUIT_WAIT_STEP_MS}
    IntOp $1 $1 + 1
  ${Loop}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY retry
  SetErrorLevel 3
  Quit
FunctionEnd
!macroend
!insertmacro KORVALEN_QUIT_FUNCTIONS ""
!insertmacro KORVALEN_QUIT_FUNCTIONS "un."

Section "Korvalen"
  SetShellVarContext current
  Call QuitKorvalen
  SetOutPath "$INSTDIR"
  File /r "${DIST}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Korvalen.lnk" "$INSTDIR\korvalen.exe" "" "$INSTDIR\korvalen.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Korvalen"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarnwick"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvalen.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes only what the setup put there, file by file: the operator may keep other files
; (city files among them) in the same folder. The settings under
; HKCU\Software\Tarnwick\Korvalen stay, as does the program's state folder.
Section "Uninstall"
  SetShellVarContext current
  Call un.QuitKorvalen
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Korvalen.lnk"
  ; The start at log-on is ours only when it names this copy of the program (the
  ; comparison ignores case, as Windows' paths do).
  ReadRegStr $0 HKCU "${RUN_KEY}" "Korvalen"
  ${If} $0 == "$INSTDIR\korvalen.exe"
  ${OrIf} $0 == '"$INSTDIR\korvalen.exe"'
    DeleteRegValue HKCU "${RUN_KEY}" "Korvalen"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
