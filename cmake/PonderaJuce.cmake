# JUCE's modules are compiled once, into pondera_juce, which every library,
# test, tool and benchmark links. The modules are linked PRIVATE so that their
# sources are not compiled again by each consumer; their definitions and
# include folders are re-exported through generator expressions instead.
# Every JUCE configuration macro lives here and nowhere else: a consumer with
# different settings would see different class layouts.

pkg_check_modules(PONDERA_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(PONDERA_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PONDERA_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PONDERA_JACK REQUIRED IMPORTED_TARGET jack)

add_library(pondera_juce STATIC)
target_link_libraries(pondera_juce
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_recommended_config_flags
  INTERFACE
    PkgConfig::PONDERA_CURL
    PkgConfig::PONDERA_PNG
    PkgConfig::PONDERA_JPEG
    Threads::Threads
    ${CMAKE_DL_LIBS})

target_compile_definitions(pondera_juce
  PRIVATE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_compile_definitions(pondera_juce INTERFACE
  $<TARGET_PROPERTY:pondera_juce,COMPILE_DEFINITIONS>)
target_include_directories(pondera_juce SYSTEM INTERFACE
  $<TARGET_PROPERTY:pondera_juce,INCLUDE_DIRECTORIES>)
target_link_libraries(pondera_juce PRIVATE PkgConfig::PONDERA_JACK)

# Our JACK client's name in every patchbay. Only JUCE's JACK code reads it,
# so it is an option of this target alone rather than an exported definition.
target_compile_options(pondera_juce PRIVATE [=[-DJUCE_JACK_CLIENT_NAME="Pondera"]=])

# JUCE's own sources are not ours to fix: keep their warnings out of the log.
target_compile_options(pondera_juce PRIVATE -w)
