# JUCE's module sources come from Debian's juce-modules-source, with the few
# fixes in cmake/juce-patches applied, as a distribution carries its patches:
# the modules are copied into the build folder and patched there (the package
# on disk is never changed), and JUCE's own CMake support declares the module
# targets from that copy. This takes the place of find_package(JUCE), whose
# configuration names the installed modules.
#
# The copy is made again whenever the patches or the installed version change.

set(PONDERA_JUCE_VERSION 7.0.5)
find_path(PONDERA_JUCE_CMAKE_DIR JUCEModuleSupport.cmake
  PATHS
    "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-${PONDERA_JUCE_VERSION}"
    "/usr/lib/cmake/JUCE-${PONDERA_JUCE_VERSION}"
  NO_DEFAULT_PATH REQUIRED)
set(PONDERA_JUCE_INSTALLED_MODULES "/usr/share/juce/modules")
if(NOT EXISTS "${PONDERA_JUCE_INSTALLED_MODULES}/juce_core/juce_core.h")
  message(FATAL_ERROR "JUCE's module sources are missing: install juce-modules-source")
endif()

find_program(PONDERA_PATCH patch REQUIRED)
file(GLOB pondera_juce_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch")
list(SORT pondera_juce_patches)

set(pondera_juce_stamp_text "${PONDERA_JUCE_INSTALLED_MODULES}")
file(TIMESTAMP "${PONDERA_JUCE_INSTALLED_MODULES}/juce_core/juce_core.h" pondera_installed_time UTC)
string(APPEND pondera_juce_stamp_text " ${pondera_installed_time}")
foreach(patch_file IN LISTS pondera_juce_patches)
  file(SHA256 "${patch_file}" patch_hash)
  string(APPEND pondera_juce_stamp_text " ${patch_hash}")
endforeach()

set(PONDERA_JUCE_ROOT "${CMAKE_BINARY_DIR}/juce")
set(pondera_juce_stamp "${PONDERA_JUCE_ROOT}/patched.stamp")
set(pondera_juce_old_stamp "")
if(EXISTS "${pondera_juce_stamp}")
  file(READ "${pondera_juce_stamp}" pondera_juce_old_stamp)
endif()

if(NOT pondera_juce_old_stamp STREQUAL pondera_juce_stamp_text)
  message(STATUS "Copying JUCE's modules into ${PONDERA_JUCE_ROOT} and patching them")
  file(REMOVE_RECURSE "${PONDERA_JUCE_ROOT}")
  file(MAKE_DIRECTORY "${PONDERA_JUCE_ROOT}")
  file(COPY "${PONDERA_JUCE_INSTALLED_MODULES}" DESTINATION "${PONDERA_JUCE_ROOT}")
  foreach(patch_file IN LISTS pondera_juce_patches)
    execute_process(
      COMMAND "${PONDERA_PATCH}" -p1 --forward --batch --silent -d "${PONDERA_JUCE_ROOT}/modules" -i "${patch_file}"
      RESULT_VARIABLE patch_result
      OUTPUT_VARIABLE patch_output
      ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
      file(REMOVE_RECURSE "${PONDERA_JUCE_ROOT}")
      message(FATAL_ERROR "JUCE patch ${patch_file} does not apply:\n${patch_output}")
    endif()
  endforeach()
  file(WRITE "${pondera_juce_stamp}" "${pondera_juce_stamp_text}")
endif()

# What JUCE's package configuration does, with the patched modules.
include("${PONDERA_JUCE_CMAKE_DIR}/LV2_HELPER.cmake")
if(NOT TARGET juce::juceaide)
  add_executable(juce::juceaide IMPORTED)
  set_target_properties(juce::juceaide PROPERTIES
    IMPORTED_LOCATION "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/juce/juceaide")
endif()
set(JUCE_MODULES_DIR "${PONDERA_JUCE_ROOT}/modules" CACHE INTERNAL "The path to JUCE modules" FORCE)
include("${PONDERA_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include("${PONDERA_JUCE_CMAKE_DIR}/JUCEUtils.cmake")

file(GLOB pondera_juce_module_dirs LIST_DIRECTORIES true "${JUCE_MODULES_DIR}/juce_*")
foreach(module_dir IN LISTS pondera_juce_module_dirs)
  if(IS_DIRECTORY "${module_dir}")
    juce_add_module("${module_dir}" ALIAS_NAMESPACE juce)
  endif()
endforeach()
set(JUCE_FOUND TRUE)
