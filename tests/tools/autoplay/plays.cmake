# The play tool's tests (included from tests/CMakeLists.txt). Its unit tests link the tool's
# library. Each *.txt script here is a whole play run by the tool itself (run_play.cmake): with a
# *.line file beside it, the tool's last line must be that line; without one, the play must end by
# itself. One more play records the boss chase and replays it. In a sanitizer build these plays are
# the soak: the tool gets the sanitizer options the test executables build in (ASan with its leak
# check, UBSan stopping at the first report), so any report fails the play.
tarvost_tests(tools/autoplay tool_autoplay GTest::gtest_main)
add_dependencies(tools_autoplay_play_session_test test_asset_set)

set(autoplay_env
  "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1"
  "LSAN_OPTIONS=print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
set(autoplay_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/autoplay)
file(GLOB autoplay_scripts CONFIGURE_DEPENDS ${autoplay_dir}/*.txt)
foreach(script ${autoplay_scripts} --chase)
  if(script STREQUAL "--chase")
    set(name boss_chase)
    set(args -DSCRIPT=--chase)
  else()
    get_filename_component(name ${script} NAME_WE)
    set(args -DSCRIPT=${script})
    if(EXISTS ${autoplay_dir}/${name}.line)
      list(APPEND args -DEXPECTED=${autoplay_dir}/${name}.line)
    endif()
  endif()
  add_test(NAME autoplay.${name}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:autoplay> -DASSETS=${CMAKE_BINARY_DIR}/assets
      -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/autoplay/${name} ${args} -P ${autoplay_dir}/run_play.cmake)
  set_tests_properties(autoplay.${name} PROPERTIES ENVIRONMENT "${autoplay_env}" TIMEOUT 300 LABELS play)
endforeach()
