# tarvost_layer(NAME DIR DEPS...): a static library from every .cpp under DIR.
# Sources are globbed so that adding a file needs no edit here.
function(tarvost_layer name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tarvost_tests(DIR LIB...): one test executable per DIR/*_test.cpp, registered with CTest.
# Helpers shared by the tests of DIR live in DIR/*_fixture.cpp and are linked into each of them.
function(tarvost_tests dir)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  file(GLOB fixtures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_fixture.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    string(REPLACE "/" "_" prefix ${dir})
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src} ${fixtures} ${CMAKE_SOURCE_DIR}/tests/support/test_defaults.cpp)
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${exe} PRIVATE
      TARVOST_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARVOST_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_link_libraries(${exe} PRIVATE ${ARGN} tests_support GTest::gtest GTest::gmock)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
