@echo off
rem Build the project and copy the result; TODO: parallel builds.
setlocal enabledelayedexpansion

set "ROOT=%~dp0"
set BUILD=%ROOT%build
set /a RETRIES=3
set COUNT=0

if "%1"=="" goto usage
if /i "%1"=="clean" (
    rmdir /s /q "%BUILD%" 2>nul
    echo Cleaned %BUILD%.
    goto :eof
)

:build
if not exist "%BUILD%" mkdir "%BUILD%"
pushd "%BUILD%"
cmake .. -G "Ninja" -DCMAKE_BUILD_TYPE=%1 > build.log 2>&1
if errorlevel 1 (
    set /a COUNT+=1
    echo Build failed, attempt !COUNT! of %RETRIES%
    popd
    if !COUNT! lss %RETRIES% goto build
    exit /b 1
)
popd

:: copy every artefact
for %%f in ("%BUILD%\*.exe" "%BUILD%\*.dll") do (
    echo Copying %%~nxf
    copy /y "%%f" "%ROOT%dist\" >nul
)
call :report "%BUILD%" & goto :eof

:report
echo Done: %~1 ^(%DATE% %TIME%^)
exit /b 0

:usage
echo Usage: %~n0 Debug^|Release^|clean
exit /b 2
