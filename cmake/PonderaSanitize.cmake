# PONDERA_SANITIZE builds everything (JUCE, our libraries, the tests, the
# application and the test plug-ins) with the named sanitizers, so that JUCE
# is still compiled once per configuration and no uninstrumented copy of it
# hides a fault or reports a false race. "address,undefined" and "thread" are
# the two configurations tools/test-sanitizers.sh builds; empty means none.

set(PONDERA_SANITIZE "" CACHE STRING
  "Sanitizers for every target: empty, \"address,undefined\" or \"thread\"")

if(PONDERA_SANITIZE)
  if(PONDERA_SANITIZE MATCHES "thread" AND PONDERA_SANITIZE MATCHES "address")
    message(FATAL_ERROR "PONDERA_SANITIZE: thread and address cannot be combined")
  endif()

  # The optimisation level and debug information come from the build type
  # (tools/test-sanitizers.sh uses RelWithDebInfo at -O1); the Release type
  # would let JUCE's recommended flags raise it to -O3.
  set(pondera_sanitize_flags
    -fsanitize=${PONDERA_SANITIZE}
    -fno-omit-frame-pointer)
  add_compile_options(${pondera_sanitize_flags})
  add_link_options(-fsanitize=${PONDERA_SANITIZE})
endif()
