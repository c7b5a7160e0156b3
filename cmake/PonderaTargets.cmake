# Helpers that give every target of ours the same warnings and the same
# way of being declared.

# -Wshadow=local is GCC's; clang (the sanitizer builds) has no such option.
set(PONDERA_WARNINGS -Wall -Wextra -Wno-unused-parameter
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

# pondera_library(name [GUI] SOURCES ... LIBS ...)
# A static library for one folder. Headless libraries never name GUI ones.
function(pondera_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${PONDERA_WARNINGS})
endfunction()

# pondera_test(name SOURCES ... LIBS ... [PROPERTIES ...])
# One GoogleTest executable, registered test by test with CTest. The shared
# main gives each test process its own HOME and support folder.
function(pondera_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pondera_testmain ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${PONDERA_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    PONDERA_BUILD_DIR="${PROJECT_BINARY_DIR}"
    PONDERA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(TARGET pondera_testplugin_VST3)
    add_dependencies(${name} pondera_testplugin_VST3 pondera_makerplugin_VST3)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${name} ${ARG_PROPERTIES})
endfunction()
