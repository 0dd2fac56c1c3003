# Plays one script with the play tool: cmake -DTOOL=... -DASSETS=... -DRUN_DIR=... -DSCRIPT=...
# [-DEXPECTED=file] -P run_play.cmake. The tool runs in RUN_DIR, made afresh with links to the
# asset set, so that the record file a clear writes stays there. It must exit with 0 and print no
# sanitizer report; with EXPECTED its last line must be that file's line, without it the play must
# have ended by itself (not at the frame limit). SCRIPT "--chase" plays the boss chase instead,
# writes its script and plays that again: both plays must print the same line.
file(REMOVE_RECURSE "${RUN_DIR}")
file(MAKE_DIRECTORY "${RUN_DIR}")
file(CREATE_LINK "${ASSETS}/data.pak" "${RUN_DIR}/data.pak" SYMBOLIC)
file(CREATE_LINK "${ASSETS}/bgm" "${RUN_DIR}/bgm" SYMBOLIC)

# Runs the tool with the arguments; sets <prefix>_line to the last line it printed.
function(play prefix)
  execute_process(COMMAND "${TOOL}" ${ARGN} WORKING_DIRECTORY "${RUN_DIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR err MATCHES "Sanitizer|runtime error")
    message(FATAL_ERROR "autoplay ${ARGN} exited with ${rc}:\n${err}")
  endif()
  if(NOT DEFINED EXPECTED AND err MATCHES "frame limit")
    message(FATAL_ERROR "autoplay ${ARGN} did not end by itself:\n${err}")
  endif()
  string(STRIP "${out}" out)
  string(REGEX REPLACE "^.*\n" "" last "${out}")
  message(STATUS "autoplay ${ARGN}: ${last}")
  set(${prefix}_line "${last}" PARENT_SCOPE)
endfunction()

if(SCRIPT STREQUAL "--chase")
  play(chase --chase "${RUN_DIR}/chase.txt")
  play(replay "${RUN_DIR}/chase.txt")
  if(NOT replay_line STREQUAL chase_line)
    message(FATAL_ERROR "the recorded chase replays differently:\n  ${chase_line}\n  ${replay_line}")
  endif()
else()
  play(script "${SCRIPT}")
  if(DEFINED EXPECTED)
    file(STRINGS "${EXPECTED}" expected LIMIT_COUNT 1)
    if(NOT script_line STREQUAL expected)
      message(FATAL_ERROR "${SCRIPT} printed\n  ${script_line}\nexpected\n  ${expected}")
    endif()
  endif()
endif()
