# Build helpers shared by every library, program and test of the project: one place for the language
# standard, warnings, sanitizers and unity batches.
#
# No precompiled header: measured on these machines, a shared one (170 to 220 MB) made code without Qt
# slower, and the widget library with its tests in unity batches took 96 s of CPU with one against 91 s
# without; it also hides missing includes. In the Release build of scripts/run-client.sh, where each library
# is one batch, a precompiled header of Qt's and the standard library's headers took 1 to 2 % off the
# viewer's 50 s batch: code generation is nearly all of it. The GUI and NO_PCH flags of the calls below stay
# valid; NO_PCH has no effect.

set(VEXOR_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
include(VexorTestCosts)

# Flags every target gets.
add_compile_definitions(
  BOOST_ASIO_SEPARATE_COMPILATION
  BOOST_BEAST_SEPARATE_COMPILATION
  BOOST_ASIO_NO_DEPRECATED
  QT_NO_FOREACH
  QT_DEPRECATED_WARNINGS_SINCE=0x050F00)

if(VEXOR_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(VEXOR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VEXOR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VEXOR_SANITIZE must be empty, 'address' or 'thread'")
endif()

# In the parser tests' sanitizer tree, a program that no test links and no parser test runs (the build's
# own tools) is compiled without the sanitizers and without debug information: at -O0 the sanitizers about
# doubled its compile time. Never a library the tests link: its inline and template functions (the
# standard library's, Qt's, JSON's) are the same symbols as the instrumented libraries' copies, the linker
# keeps whichever copy it meets first, and the parser code would call uninstrumented ones (measured: the
# network tests got 1,637 such functions from the peers' library compiled without the sanitizers).
function(_vexor_without_parser_code target)
  if(VEXOR_SANITIZE STREQUAL "address" AND VEXOR_PARSER_TESTS_ONLY)
    # After the sanitizer and -g1 flags every target starts with, so these win.
    target_compile_options(${target} PRIVATE -fno-sanitize=all -g0)
  endif()
endfunction()

# libFuzzer coverage (VEXOR_FUZZ, with VEXOR_SANITIZE=address) for the libraries and the fuzz targets, so
# that fuzzing sees the code it calls. Test programs are never fuzzed: without it their batches compile in
# two thirds of the time.
function(_vexor_fuzz_coverage target)
  if(VEXOR_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

function(_vexor_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers>)
  if(VEXOR_WERROR)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${VEXOR_SOURCE_ROOT}>)
  if(VEXOR_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VEXOR_UNITY_BATCH_SIZE})
    # In a batch every source is an included file, so GCC takes a test fixture of an anonymous namespace
    # for a type of a header.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Test code (test programs, their support library, the peers, helper programs and fuzz replayers) takes
# VEXOR_TEST_OPTIMIZATION; the libraries it checks keep the build type's flags.
function(_vexor_test_code target)
  if(VEXOR_TEST_OPTIMIZATION)
    # After the build type's flags, so it wins.
    target_compile_options(${target} PRIVATE ${VEXOR_TEST_OPTIMIZATION})
  endif()
endfunction()

# Libraries and programs outside tests/ take VEXOR_LIBRARY_OPTIMIZATION.
function(_vexor_product_code target)
  if(VEXOR_LIBRARY_OPTIMIZATION)
    # After the build type's flags, so it wins.
    target_compile_options(${target} PRIVATE ${VEXOR_LIBRARY_OPTIMIZATION})
  endif()
endfunction()

function(_vexor_in_tests_folder var)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${VEXOR_SOURCE_ROOT}/tests/" at)
  if(at EQUAL 0)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# vexor_add_library(name [GUI] [NO_PCH] SOURCES... | GLOB dir...  DEPENDS... PUBLIC_DEPENDS...)
# GLOB takes every .cpp/.h below the given folders (relative to the calling CMakeLists), so adding a file
# to an area needs no edit here.
function(vexor_add_library name)
  cmake_parse_arguments(ARG "GUI;NO_PCH" "" "SOURCES;GLOB;EXCLUDE;DEPENDS;PUBLIC_DEPENDS" ${ARGN})
  set(sources ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_GLOB)
    file(GLOB_RECURSE globbed CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${globbed})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  _vexor_target_defaults(${name})
  _vexor_in_tests_folder(test_code)
  if(test_code)
    _vexor_test_code(${name})
  else()
    _vexor_product_code(${name})
    _vexor_fuzz_coverage(${name})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPENDS} PRIVATE ${ARG_DEPENDS})
  if(VEXOR_INDEPENDENT_LIBRARIES)
    # At the end of the calling folder, when its forms and resources have been added.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _vexor_generated_files_apart [[${name}]])")
  endif()
endfunction()

# With VEXOR_INDEPENDENT_LIBRARIES: the files a library's own commands generate (uic's form headers, rcc's
# resources) are also made by a target of their own that depends on nothing. CMake's Ninja build makes a
# command that several targets use wait only for the dependencies they have in common, so uic and rcc no
# longer wait for every library the library links to be archived, nor does its compile.
# AUTORCC's commands, which CMake makes at generation time, would wait for the dependencies all the same:
# the library's resource files are compiled by rcc commands of its own instead (the same rcc options and
# resource names), each still an object of its own as AUTORCC's are.
function(_vexor_generated_files_apart name)
  get_target_property(sources ${name} SOURCES)
  set(generated)
  get_target_property(autorcc ${name} AUTORCC)
  set(resource_files)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.qrc$")
      list(APPEND resource_files ${src})
    endif()
  endforeach()
  if(autorcc AND resource_files)
    set_target_properties(${name} PROPERTIES AUTORCC OFF)
    qt5_add_resources(compiled_resources ${resource_files})
    set_source_files_properties(${compiled_resources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_AUTOGEN ON)
    target_sources(${name} PRIVATE ${compiled_resources})
    list(APPEND generated ${compiled_resources})
  endif()
  foreach(src IN LISTS sources)
    get_source_file_property(is_generated ${src} GENERATED)
    if(is_generated)
      list(APPEND generated ${src})
    endif()
  endforeach()
  if(generated)
    add_custom_target(${name}_generated DEPENDS ${generated})
  endif()
endfunction()

function(vexor_add_program name)
  cmake_parse_arguments(ARG "GUI;NO_PCH" "OUTPUT_NAME" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _vexor_target_defaults(${name})
  _vexor_in_tests_folder(test_code)
  if(test_code)
    _vexor_test_code(${name})
  else()
    _vexor_product_code(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# With VEXOR_PARSER_TESTS_ONLY: keeps the sources that hold no test case (fixtures, peers, instantiations of
# suites defined elsewhere) and those with at least one suite whose name has the word parser; drops the
# rest. scripts/test.sh checks that the sanitizer tree still lists every parser test.
function(_vexor_keep_parser_sources var)
  set(kept)
  foreach(src IN LISTS ${var})
    if(NOT src MATCHES "\\.cpp$")
      list(APPEND kept ${src})
      continue()
    endif()
    file(STRINGS ${src} cases REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?\\(")
    if(NOT cases)
      list(APPEND kept ${src})
      continue()
    endif()
    foreach(line IN LISTS cases)
      if(line MATCHES "TEST(_F|_P)?\\([ \t]*([A-Za-z0-9]+_)*parser(_[A-Za-z0-9]+)*[ \t]*,")
        list(APPEND kept ${src})
        break()
      endif()
    endforeach()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# vexor_add_test(area [GUI] [LIBRARY name] [PROGRAM name] SOURCES... | GLOB dir... DEPENDS... [ALONE pattern...]
#                [APART pattern...])
# One GoogleTest executable per library, "<area>_tests", its cases registered with CTest before the tests run
# (cmake/VexorTestDiscovery.cmake): every case is a test of its own, and the cases of one label set run in one
# process, a batch (tests/common/test_batch.h), in an order shuffled by a fixed seed. Every case carries the
# library's exact name as a label (LIBRARY, by default <area>). Extra labels come from the suite name: each
# "_"-separated word of it that is one of parser, numbers, peer, netns, slow becomes a label
# (TEST(Ini_parser_numbers, ...)). The cases of suites named slow or netns run in processes of their own, and
# so do those matching an ALONE pattern (GoogleTest filter patterns, "Suite.*"): cases that must run alone
# (that read what a process makes once, or leave what no later case may meet). Cases matching an APART
# pattern share batches of their own: cases that can follow one another but not the others (each making and
# ending a Qt application of its own, where the others keep one for the process). Cases matching a HEAVY
# pattern start whole programs that decode and draw (the client beside the site), or judge the UI thread's
# timing in wall time: each takes VEXOR_TEST_HEAVY_SLOTS of CTest's slots; those not alone share batches of
# their own.
# PROGRAM puts the library's tests into a program that several libraries share, "<PROGRAM>_tests": its
# files join the program's one unity batch, which parses GoogleTest and the headers the libraries have in
# common once, and the program links once. Each case still carries the label of the library whose test
# files define its suite (read from the TEST lines at configure time; a suite name may belong to one
# library only).
function(vexor_add_test area)
  cmake_parse_arguments(ARG "GUI;NO_PCH" "LIBRARY;PROGRAM" "SOURCES;GLOB;DEPENDS;ALONE;APART;HEAVY" ${ARGN})
  # The folder's own tests (screen suites again at scale 2 or on Xvfb) get their measured seconds once the
  # folder has added them all.
  get_property(costs_deferred DIRECTORY PROPERTY VEXOR_TEST_COSTS_DEFERRED)
  if(NOT costs_deferred)
    set_property(DIRECTORY PROPERTY VEXOR_TEST_COSTS_DEFERRED TRUE)
    cmake_language(DEFER CALL vexor_apply_test_costs)
  endif()
  set(library ${area})
  if(ARG_LIBRARY)
    set(library ${ARG_LIBRARY})
  endif()
  set(sources ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_GLOB)
    file(GLOB_RECURSE globbed CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${globbed})
  endforeach()
  if(ARG_PROGRAM)
    _vexor_register_test_suites(${ARG_PROGRAM}_tests ${library} "${sources}")
  endif()
  if(VEXOR_PARSER_TESTS_ONLY)
    _vexor_keep_parser_sources(sources)
  endif()
  set(env "VEXOR_TEST_DATA=${VEXOR_SOURCE_ROOT}/tests/data;VEXOR_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(ARG_PROGRAM AND TARGET ${ARG_PROGRAM}_tests)
    # A later library of a shared program: its files and dependencies join the program made below.
    set(target ${ARG_PROGRAM}_tests)
    get_property(shared_env GLOBAL PROPERTY VEXOR_TEST_ENVIRONMENT_${target})
    if(NOT env STREQUAL shared_env)
      message(FATAL_ERROR "${area}: the libraries of ${target} must run in one environment")
    endif()
    get_target_property(present ${target} SOURCES)
    list(REMOVE_ITEM sources ${present})
    if(sources)
      target_sources(${target} PRIVATE ${sources})
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY VEXOR_TEST_ALONE_${target} ${ARG_ALONE})
    set_property(GLOBAL APPEND PROPERTY VEXOR_TEST_APART_${target} ${ARG_APART})
    set_property(GLOBAL APPEND PROPERTY VEXOR_TEST_HEAVY_${target} ${ARG_HEAVY})
    _vexor_write_test_registration(${target})
    return()
  endif()
  if(VEXOR_PARSER_TESTS_ONLY AND NOT sources)
    # No parser suite here: the program keeps its target (others add dependencies to it) and runs nothing.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${area}_no_parser_tests.cpp)
    file(WRITE ${sources} "// ${area} has no parser suite.\n")
  endif()
  set(target ${area}_tests)
  if(ARG_PROGRAM)
    set(target ${ARG_PROGRAM}_tests)
  endif()
  add_executable(${target} ${sources})
  _vexor_target_defaults(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} vexor_test_support GTest::gmock Threads::Threads)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(VEXOR_UNITY AND NOT VEXOR_TEST_UNITY_BATCH_SIZE STREQUAL "")
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${VEXOR_TEST_UNITY_BATCH_SIZE})
  endif()
  _vexor_test_code(${target})
  # The batches' case reports.
  add_dependencies(${target} vexor_case_report)
  set(registration ${CMAKE_CURRENT_BINARY_DIR}/${target}_registration.cmake)
  set_property(GLOBAL PROPERTY VEXOR_TEST_REGISTRATION_${target} ${registration})
  set_property(GLOBAL PROPERTY VEXOR_TEST_ENVIRONMENT_${target} "${env}")
  set_property(GLOBAL PROPERTY VEXOR_TEST_FOLDER_${target} ${CMAKE_CURRENT_BINARY_DIR})
  set_property(GLOBAL PROPERTY VEXOR_TEST_ALONE_${target} ${ARG_ALONE})
  set_property(GLOBAL PROPERTY VEXOR_TEST_APART_${target} ${ARG_APART})
  set_property(GLOBAL PROPERTY VEXOR_TEST_HEAVY_${target} ${ARG_HEAVY})
  if(ARG_PROGRAM)
    # The labels come from the suites' libraries (the registration is written again as libraries join).
    set_property(GLOBAL PROPERTY VEXOR_TEST_LIBRARY_${target} "")
  else()
    set_property(GLOBAL PROPERTY VEXOR_TEST_LIBRARY_${target} ${library})
  endif()
  _vexor_write_test_registration(${target})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${registration})
endfunction()

# Records which library's test files define each suite of a shared test program (from every source, also
# in the parser-only tree, so both trees label alike).
function(_vexor_register_test_suites target library sources)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    file(STRINGS ${src} cases REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?\\(")
    foreach(line IN LISTS cases)
      if(NOT line MATCHES "TEST(_F|_P)?\\([ \t]*([A-Za-z0-9_]+)[ \t]*,")
        message(FATAL_ERROR "${src}: the suite of \"${line}\" is not on its TEST line")
      endif()
      set(suite ${CMAKE_MATCH_2})
      get_property(owner GLOBAL PROPERTY VEXOR_TEST_SUITE_${target}_${suite})
      if(owner AND NOT owner STREQUAL library)
        message(FATAL_ERROR "${target}: the suite ${suite} is in the tests of both ${owner} and ${library}")
      endif()
      if(NOT owner)
        set_property(GLOBAL PROPERTY VEXOR_TEST_SUITE_${target}_${suite} ${library})
        set_property(GLOBAL APPEND PROPERTY VEXOR_TEST_SUITES_${target} ${suite})
      endif()
    endforeach()
  endforeach()
endfunction()

# The file CTest reads to register a test program's cases (cmake/VexorTestDiscovery.cmake does it): the
# program, the label of its library or, for a shared program, the library of each suite (a case whose suite
# no library claims stops CTest, so no test runs without its library's label), the environment and the
# cases that run alone.
function(_vexor_write_test_registration target)
  get_property(registration GLOBAL PROPERTY VEXOR_TEST_REGISTRATION_${target})
  get_property(library GLOBAL PROPERTY VEXOR_TEST_LIBRARY_${target})
  get_property(env GLOBAL PROPERTY VEXOR_TEST_ENVIRONMENT_${target})
  get_property(folder GLOBAL PROPERTY VEXOR_TEST_FOLDER_${target})
  get_property(alone GLOBAL PROPERTY VEXOR_TEST_ALONE_${target})
  list(JOIN alone ":" alone)
  get_property(apart GLOBAL PROPERTY VEXOR_TEST_APART_${target})
  list(JOIN apart ":" apart)
  get_property(heavy GLOBAL PROPERTY VEXOR_TEST_HEAVY_${target})
  list(JOIN heavy ":" heavy)
  set(table "")
  if(NOT library)
    get_property(suites GLOBAL PROPERTY VEXOR_TEST_SUITES_${target})
    foreach(suite IN LISTS suites)
      get_property(owner GLOBAL PROPERTY VEXOR_TEST_SUITE_${target}_${suite})
      string(APPEND table "set(\"library_of_${suite}\" ${owner})\n")
    endforeach()
  endif()
  set(program ${CMAKE_BINARY_DIR}/tests/${target})
  set(report ${CMAKE_BINARY_DIR}/tests/vexor_case_report)
  set(module ${VEXOR_SOURCE_ROOT}/cmake/VexorTestDiscovery.cmake)
  set(costs ${VEXOR_TEST_COSTS_FILE})
  file(CONFIGURE OUTPUT ${registration} @ONLY CONTENT "# The cases of @target@ (written by vexor_add_test).
@table@
set(_vexor_target [==[@target@]==])
set(_vexor_program [==[@program@]==])
set(_vexor_library [==[@library@]==])
set(_vexor_environment [==[@env@]==])
set(_vexor_alone [==[@alone@]==])
set(_vexor_apart [==[@apart@]==])
set(_vexor_heavy [==[@heavy@]==])
set(_vexor_report [==[@report@]==])
set(_vexor_workdir [==[@folder@]==])
set(_vexor_folder [==[@folder@/@target@_cases]==])
set(_vexor_tests_file [==[@folder@/@target@_tests.cmake]==])
set(_vexor_registration \"\${CMAKE_CURRENT_LIST_FILE}\")
set(_vexor_costs [==[@costs@]==])
set(_vexor_cmake [==[@CMAKE_COMMAND@]==])
include([==[@module@]==])
")
endfunction()

# The benchmark programs' main (bench/bench_main.cpp): Google Benchmark's, and under valgrind callgrind's
# instruction counts of each benchmark. An archive, so a program with a main of its own keeps it and calls
# the counting hook of bench/bench_instructions.h itself; the two files stay two objects (no unity batch)
# for that reason.
function(_vexor_bench_main_library)
  if(TARGET vexor_bench_main)
    return()
  endif()
  add_library(vexor_bench_main STATIC ${VEXOR_SOURCE_ROOT}/bench/bench_main.cpp
    ${VEXOR_SOURCE_ROOT}/bench/bench_instructions.cpp)
  _vexor_target_defaults(vexor_bench_main)
  set_target_properties(vexor_bench_main PROPERTIES UNITY_BUILD OFF)
  # Valgrind 3.19 gives up on clang-14's DWARF 5 (its string and range list index forms).
  target_compile_options(vexor_bench_main PRIVATE $<$<CXX_COMPILER_ID:Clang>:-gdwarf-4>)
  target_link_libraries(vexor_bench_main PUBLIC benchmark::benchmark)
endfunction()

function(vexor_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _vexor_target_defaults(${name})
  _vexor_bench_main_library()
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark vexor_bench_main)
  if(VEXOR_BENCH_OPTIMIZATION)
    target_compile_options(${name} PRIVATE ${VEXOR_BENCH_OPTIMIZATION})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# vexor_add_fuzzer(name LIBRARY lib [PROGRAM program] SOURCES... DEPENDS... CORPUS dir)
# With VEXOR_FUZZ (clang) the target is a libFuzzer program. Otherwise the target joins its library's replay
# program, "<lib>_fuzz_replay" (made by vexor_add_fuzz_replayers), which replays one target's corpus when
# given its name: one link per library instead of one per target. PROGRAM names a replay program that
# several libraries share, "<program>_fuzz_replay" (one batch and one link for them all). Either way a test named
# "fuzz_replay_<name>", labelled "<lib>;parser", replays the corpus once, so the sanitizer build checks every
# stored input and a failure names its target.
function(vexor_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;LIBRARY;PROGRAM" "SOURCES;DEPENDS" ${ARGN})
  set(program ${ARG_LIBRARY})
  if(ARG_PROGRAM)
    set(program ${ARG_PROGRAM})
  endif()
  if(VEXOR_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    _vexor_target_defaults(${name})
    _vexor_fuzz_coverage(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set(replay ${name} -runs=0)
  else()
    # Every target of a program defines the libFuzzer entry point: each source gets it under a name of its
    # own. (A source with its own compile definitions also stays out of unity batches, where the targets'
    # file-local names would meet.)
    string(MAKE_C_IDENTIFIER "vexor_fuzz_entry_${name}" entry)
    set_property(SOURCE ${ARG_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS LLVMFuzzerTestOneInput=${entry})
    # So does a target's leak-checker suppression list; the program's own list joins them.
    set(suppressions)
    foreach(src IN LISTS ARG_SOURCES)
      file(STRINGS ${src} found REGEX "__lsan_default_suppressions")
      list(APPEND suppressions ${found})
    endforeach()
    if(suppressions)
      string(MAKE_C_IDENTIFIER "vexor_fuzz_suppressions_${name}" entry)
      set_property(SOURCE ${ARG_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS __lsan_default_suppressions=${entry})
      set_property(GLOBAL APPEND PROPERTY VEXOR_FUZZ_REPLAY_${program}_SUPPRESSIONS ${name})
    endif()
    set_property(GLOBAL APPEND PROPERTY VEXOR_FUZZ_REPLAY_LIBRARIES ${program})
    set_property(GLOBAL APPEND PROPERTY VEXOR_FUZZ_REPLAY_${program}_NAMES ${name})
    set_property(GLOBAL APPEND PROPERTY VEXOR_FUZZ_REPLAY_${program}_SOURCES ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY VEXOR_FUZZ_REPLAY_${program}_DEPENDS ${ARG_DEPENDS})
    set(replay ${program}_fuzz_replay ${name})
  endif()
  if(VEXOR_BUILD_TESTS AND ARG_CORPUS)
    add_test(NAME fuzz_replay_${name} COMMAND ${replay} ${VEXOR_SOURCE_ROOT}/${ARG_CORPUS})
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS "${ARG_LIBRARY};parser")
  endif()
endfunction()

# Makes the replay programs of the fuzz targets added so far (without VEXOR_FUZZ): one per library (or
# shared PROGRAM), holding
# its targets' sources, a table of their entry points and the replay driver (compiled once for all).
function(vexor_add_fuzz_replayers)
  get_property(libraries GLOBAL PROPERTY VEXOR_FUZZ_REPLAY_LIBRARIES)
  if(NOT libraries)
    return()
  endif()
  list(REMOVE_DUPLICATES libraries)
  if(NOT TARGET vexor_fuzz_replay_main)
    add_library(vexor_fuzz_replay_main OBJECT ${VEXOR_SOURCE_ROOT}/fuzz/fuzz_replay_main.cpp)
    _vexor_target_defaults(vexor_fuzz_replay_main)
    _vexor_test_code(vexor_fuzz_replay_main)
  endif()
  foreach(lib IN LISTS libraries)
    get_property(names GLOBAL PROPERTY VEXOR_FUZZ_REPLAY_${lib}_NAMES)
    get_property(sources GLOBAL PROPERTY VEXOR_FUZZ_REPLAY_${lib}_SOURCES)
    get_property(depends GLOBAL PROPERTY VEXOR_FUZZ_REPLAY_${lib}_DEPENDS)
    get_property(suppressing GLOBAL PROPERTY VEXOR_FUZZ_REPLAY_${lib}_SUPPRESSIONS)
    list(REMOVE_DUPLICATES depends)
    set(declarations "")
    set(rows "")
    foreach(name IN LISTS names)
      string(MAKE_C_IDENTIFIER "vexor_fuzz_entry_${name}" entry)
      string(APPEND declarations "extern \"C\" int ${entry}(const uint8_t* data, size_t size);\n")
      string(APPEND rows "    {\"${name}\", &${entry}},\n")
    endforeach()
    set(suppression_lists "")
    foreach(name IN LISTS suppressing)
      string(MAKE_C_IDENTIFIER "vexor_fuzz_suppressions_${name}" entry)
      string(APPEND declarations "extern \"C\" const char* ${entry}();\n")
      string(APPEND suppression_lists "${entry}(), ")
    endforeach()
    if(suppression_lists)
      # The leak checker asks while it works, so the joined list is built without allocating.
      string(APPEND declarations "
extern \"C\" const char* __lsan_default_suppressions()
{
    static char joined[4096];
    if (joined[0] == 0) {
        const char* const lists[] = {${suppression_lists}};
        for (const char* list : lists) {
            std::strncat(joined, list, sizeof(joined) - std::strlen(joined) - 1);
        }
    }
    return joined;
}
")
    endif()
    set(table ${CMAKE_CURRENT_BINARY_DIR}/${lib}_fuzz_replay_targets.cpp)
    # CONFIGURE rewrites the file only when its text changes, so a new configure run rebuilds nothing.
    file(CONFIGURE OUTPUT ${table} @ONLY CONTENT "// The fuzz targets of @lib@, by name.
#include \"fuzz/fuzz_replay_targets.h\"

#include <cstring>

@declarations@
const FuzzReplayTarget kFuzzReplayTargets[] = {
@rows@};
const size_t kFuzzReplayTargetCount = sizeof(kFuzzReplayTargets) / sizeof(kFuzzReplayTargets[0]);
")
    set(target ${lib}_fuzz_replay)
    set(program_sources ${table} ${sources})
    if(VEXOR_UNITY)
      # One batch of the library's targets, each included under its own entry point name: compiled once,
      # they would each parse the library's headers again. Their file-local names must differ, as in any
      # batch; each file also builds alone as a libFuzzer program.
      set(batch_text "// The fuzz targets of @lib@ in one batch, each under its own entry point name.\n")
      foreach(name src IN ZIP_LISTS names sources)
        string(MAKE_C_IDENTIFIER "vexor_fuzz_entry_${name}" entry)
        string(APPEND batch_text "#define LLVMFuzzerTestOneInput ${entry}\n")
        if(name IN_LIST suppressing)
          string(MAKE_C_IDENTIFIER "vexor_fuzz_suppressions_${name}" suppression)
          string(APPEND batch_text "#define __lsan_default_suppressions ${suppression}\n")
        endif()
        string(APPEND batch_text "#include \"${src}\"\n#undef LLVMFuzzerTestOneInput\n#undef __lsan_default_suppressions\n")
      endforeach()
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/${lib}_fuzz_replay_batch.cpp)
      file(CONFIGURE OUTPUT ${batch} @ONLY CONTENT "${batch_text}")
      set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
      set(program_sources ${table} ${batch} ${sources})
    endif()
    add_executable(${target} ${program_sources})
    _vexor_target_defaults(${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    # Without libFuzzer a target only replays its corpus once in the tests: test code, built as such.
    _vexor_test_code(${target})
    target_link_libraries(${target} PRIVATE vexor_fuzz_replay_main ${depends})
  endforeach()
endfunction()

# vexor_add_translations(target OUTPUT_DIR dir TS_FILES a.ts...)
# Compiles translation catalogues with lrelease at build time: every <name>.ts becomes <dir>/<name>.qm, built
# by the target (part of "all"). The program's own language catalogues and the tests' catalogues use this
# one rule.
function(vexor_add_translations target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "TS_FILES" ${ARGN})
  set(qm_files)
  foreach(ts IN LISTS ARG_TS_FILES)
    get_filename_component(ts_path ${ts} ABSOLUTE)
    get_filename_component(ts_name ${ts} NAME_WE)
    set(qm ${ARG_OUTPUT_DIR}/${ts_name}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
      COMMAND Qt5::lrelease -silent ${ts_path} -qm ${qm}
      DEPENDS ${ts_path}
      COMMENT "Compiling the catalogue ${ts_name}"
      VERBATIM)
    list(APPEND qm_files ${qm})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${qm_files})
endfunction()

# Settings made once every target exists (the targets set AUTOMOC after they are made):
# - VEXOR_INDEPENDENT_LIBRARIES: a target's moc does not wait for the libraries it links
#   (AUTOGEN_ORIGIN_DEPENDS; its uic and rcc are freed in vexor_add_library). Each library's compile still
#   waits for the files its own and its dependencies' commands generate (no header of one library includes
#   a file another generates), not for their archives. Without it, CMake made a library's uic, moc and so
#   its compile wait until every library it links had been archived: the libraries were built nearly one
#   after another, and one of two cores was idle for 90 of the 405 s of the client's first build.
# - VEXOR_MOC_IN_UNITY (with VEXOR_UNITY): a target's moc output is compiled inside its unity batch instead
#   of in a translation unit of its own, which parsed Qt's and the library's headers again for a few lines
#   of meta-object tables (2 to 5 s each, 17 units in the client).
function(vexor_late_target_settings)
  set(fold OFF)
  if(VEXOR_UNITY AND VEXOR_MOC_IN_UNITY)
    set(fold ON)
  endif()
  if(NOT fold AND NOT VEXOR_INDEPENDENT_LIBRARIES)
    return()
  endif()
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      if(VEXOR_INDEPENDENT_LIBRARIES)
        set_target_properties(${target} PROPERTIES AUTOGEN_ORIGIN_DEPENDS OFF)
      endif()
      get_target_property(unity ${target} UNITY_BUILD)
      if(NOT fold OR NOT automoc OR NOT unity)
        continue()
      endif()
      get_target_property(binary_dir ${target} BINARY_DIR)
      # Included by a path relative to the includer, so that clones in other folders hash alike in ccache.
      set(includer ${binary_dir}/${target}_moc_in_unity.cpp)
      file(CONFIGURE OUTPUT ${includer}
        CONTENT "// The moc output of ${target}, compiled in its unity batch.\n#include \"${target}_autogen/mocs_compilation.cpp\"\n")
      target_sources(${target} PRIVATE ${includer})
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp DIRECTORY ${folder}
        PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
  endwhile()
endfunction()
