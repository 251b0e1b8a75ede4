# The Windows test programs' emulator (cmake/wine-emulator.sh): a start that
# Wine itself fails is tried again, while a program's own failure and its
# output pass straight through, the first time.
#   cmake -DEMULATOR=<the emulator command list> -DWORK=<folder> -P check_emulator.cmake
function(emulate)
  execute_process(COMMAND ${EMULATOR} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "trying again" tries "${err}")
  list(LENGTH tries tries)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(tries ${tries} PARENT_SCOPE)
endfunction()

function(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${what}: status ${status}, ${tries} retries, output '${out}'")
  endif()
endfunction()

# Wine cannot start a file that is no program: its start failure, each time.
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/not-a-program.exe" "text, not a program\n")
emulate("${WORK}/not-a-program.exe")
expect("a start Wine failed" status EQUAL 1 AND tries EQUAL 4 AND out MATCHES "ShellExecuteEx failed")

emulate(cmd.exe /c "echo from the program & exit 1")
expect("a program's own failure" status EQUAL 1 AND tries EQUAL 0 AND out MATCHES "from the program")

emulate(cmd.exe /c "exit 3")
expect("a program's exit status" status EQUAL 3 AND tries EQUAL 0)

emulate(cmd.exe /c "echo fine")
expect("a program that succeeds" status EQUAL 0 AND tries EQUAL 0 AND out MATCHES "^fine")

# A process that lost its wineserver before the program's first line; here a
# stand-in for wine, first in PATH, fails so once and then runs the program.
file(WRITE "${WORK}/fake/wine" "#!/bin/sh
if [ ! -e \"${WORK}/fake/failed-once\" ]; then
  : > \"${WORK}/fake/failed-once\"
  echo 'wine client error:0: recvmsg: Connection reset by peer' >&2
  echo >&2
  exit 1
fi
echo started
")
file(CHMOD "${WORK}/fake/wine" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(REMOVE "${WORK}/fake/failed-once")
set(_path "$ENV{PATH}")
set(ENV{PATH} "${WORK}/fake:${_path}")
emulate(lost-server.exe)
expect("a lost server connection before the start" status EQUAL 0 AND tries EQUAL 1 AND out MATCHES "^started")

# The same lines after the program's own output are the program's failure.
file(WRITE "${WORK}/fake/wine" "#!/bin/sh
echo 'from the program'
echo 'wine client error:0: recvmsg: Connection reset by peer' >&2
exit 1
")
emulate(lost-server-later.exe)
expect("a lost server connection after the start" status EQUAL 1 AND tries EQUAL 0)
set(ENV{PATH} "${_path}")
