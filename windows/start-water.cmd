@echo off
rem Starts the water demo on the bundled texture, or on the image file dropped onto this one,
rem and keeps the window open when the demo ends with an error, so that its message can be read.
if "%~1"=="" (
  "%~dp0water.exe" "%~dp0pool.rgb"
) else (
  "%~dp0water.exe" "%~1"
)
if not "%errorlevel%"=="0" pause
