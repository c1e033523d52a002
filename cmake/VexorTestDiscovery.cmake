# Registers the cases of one GoogleTest program with CTest; included by CTest (TEST_INCLUDE_FILES) from the
# file vexor_add_test writes for the program, which sets:
#   _vexor_program     the program's path          _vexor_target    its target name
#   _vexor_library     the library label of every case (programs of one library), or empty, and then
#   library_of_<suite> the library of each suite (programs shared by several libraries)
#   _vexor_environment the cases' environment      _vexor_alone     gtest patterns (":") of cases that run alone
#   _vexor_apart       gtest patterns (":") of cases that run in batches apart from the others
#   _vexor_heavy       gtest patterns (":") of cases that start whole programs that decode and draw
#   _vexor_report      the case reporter program   _vexor_folder    a folder for lists and results
#   _vexor_tests_file  the file of add_test calls made here
#   _vexor_costs       the table of measured seconds (tests/test_costs.txt)
#   _vexor_cmake       the cmake program (the command of the test that orders by COST)
#
# Every case is a CTest test of its own, named and labelled as gtest_discover_tests would name it, labelled
# with its library and each word of its suite name that is parser, numbers, peer, netns or slow. The cases
# of one label set run in one process, a batch (tests/common/test_batch.h): one more test,
# "<target>/batch/<labels>", which each case's test depends on; the case's test (tests/common/
# test_case_report.cpp) then reports the case's output and verdict from the batch, or runs the case alone
# when the batch did not run or ended before the case. Cases of suites named slow or netns, and those that
# match the program's ALONE patterns, run in a process of their own, as do disabled cases (never run); those
# that match its APART patterns run in batches of their own, "<target>/batch/<labels>/apart", and those that
# match its HEAVY patterns too (".../heavy").
#
# The list is made again when the program or this registration is newer than the file of add_test calls.
#
# CTest starts the tests that are ready by their COST, the dearest first, and a fresh build folder has no
# times of its own: a test or batch in the table of measured seconds gets its time there, the others a guess
# (a slow case 100, a netns case 30, a batch a tenth of a second a case). A long test started last would
# hold the whole run for its length on cores that are otherwise idle. CTest orders by COST only among tests
# of one depth of DEPENDS, the deepest first: a batch, which its cases depend on, would start before every
# test of a process of its own, however long. So a test that does nothing, "<target>/cost_order", depends on
# the program's tests of their own, which puts them at the batches' depth, ordered with them by COST.
#
# A batch or case that computes (no peer, slow or netns word) takes VEXOR_TEST_CPU_SLOTS of CTest's slots
# (-j), 1 unless set: with -j four times the cores and 3 slots each, the computing tests keep every core busy
# and the waiting ones (peers, child programs, timers) run beside them, apart. A case matching a HEAVY
# pattern, and a batch of them, takes VEXOR_TEST_HEAVY_SLOTS (1 unless set): the client beside the site
# keeps about two cores busy however long it waits, and many of them started together (they are the dearest,
# so they start first) starved one another past their own limits.

cmake_policy(VERSION 3.25)

function(_vexor_glob_to_regex patterns var)
  set(regexes)
  string(REPLACE ":" ";" globs "${patterns}")
  foreach(glob IN LISTS globs)
    if(glob STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" regex "${glob}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(REPLACE "?" "." regex "${regex}")
    list(APPEND regexes "^${regex}$")
  endforeach()
  set(${var} "${regexes}" PARENT_SCOPE)
endfunction()

function(_vexor_discover_tests)
  execute_process(
    COMMAND "${_vexor_program}" --gtest_list_tests
    WORKING_DIRECTORY "${_vexor_workdir}"
    TIMEOUT 60
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${_vexor_program} --gtest_list_tests failed (${result}):\n${output}${errors}")
  endif()

  # Bracket arguments that no name closes.
  set(guard "==")
  while(output MATCHES "]${guard}]")
    string(APPEND guard "=")
  endwhile()
  set(open "[${guard}[")
  set(close "]${guard}]")

  _vexor_glob_to_regex("${_vexor_alone}" alone_regexes)
  _vexor_glob_to_regex("${_vexor_apart}" apart_regexes)
  _vexor_glob_to_regex("${_vexor_heavy}" heavy_regexes)

  # Brackets and semicolons would break the list handling below.
  string(REPLACE "[" "__vexor_osb" output "${output}")
  string(REPLACE "]" "__vexor_csb" output "${output}")
  string(REPLACE ";" "__vexor_semi" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")

  set(script "")
  set(all_tests)
  set(alone_tests)
  set(groups)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      # A suite line: "Suite.", "Prefix/Suite.", "Suite/0.  # TypeParam = int".
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      if(line MATCHES "#")
        string(REGEX REPLACE "/.*" "" pretty_suite "${line}")
        string(REGEX REPLACE ".*/[0-9]+[ .#]+TypeParam = (.*)" "\\1" type_parameter "${line}")
        set(typed TRUE)
      else()
        set(pretty_suite "${suite}")
        set(typed FALSE)
      endif()
      string(REGEX REPLACE "^DISABLED_" "" pretty_suite "${pretty_suite}")
      continue()
    endif()
    string(STRIP "${line}" test)
    if(test MATCHES "GetParam\\(\\) = .*[0-9]+-byte object <")
      # A parameter without a printer prints its bytes, pointers among them, which differ from build to build:
      # such a case keeps its index, so that its name is the same in every build and run.
      string(REGEX REPLACE " +#.*" "" pretty_test "${test}")
    elseif(test MATCHES "#")
      string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" pretty_test "${test}")
    else()
      string(REGEX REPLACE " +#.*" "" pretty_test "${test}")
    endif()
    string(REGEX REPLACE "^DISABLED_" "" pretty_test "${pretty_test}")
    string(REGEX REPLACE " +#.*" "" test "${test}")
    if(typed)
      set(name "${pretty_suite}.${pretty_test}<${type_parameter}>")
    else()
      set(name "${pretty_suite}.${pretty_test}")
    endif()
    set(gtest_name "${suite}.${test}")
    foreach(var name gtest_name)
      string(REPLACE "__vexor_osb" "[" ${var} "${${var}}")
      string(REPLACE "__vexor_csb" "]" ${var} "${${var}}")
      string(REPLACE "__vexor_semi" ";" ${var} "${${var}}")
    endforeach()

    # Labels: the library, then the words of the suite name (without a prefix of parameters).
    string(REGEX REPLACE "^([^/]*/)?([^./]+)\\..*$" "\\2" label_suite "${name}")
    if(_vexor_library)
      set(labels ${_vexor_library})
    elseif(DEFINED "library_of_${label_suite}")
      set(labels ${library_of_${label_suite}})
    else()
      message(FATAL_ERROR "${_vexor_target}: the suite of ${name} is in no library's test files")
    endif()
    set(alone FALSE)
    string(REPLACE "_" ";" words "${label_suite}")
    foreach(word IN LISTS words)
      if(word MATCHES "^(parser|numbers|peer|netns|slow)$")
        list(APPEND labels ${word})
      endif()
      if(word MATCHES "^(netns|slow)$")
        set(alone TRUE)
      endif()
    endforeach()
    set(disabled FALSE)
    if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
      set(disabled TRUE)
      set(alone TRUE)
    endif()
    foreach(regex IN LISTS alone_regexes)
      if(gtest_name MATCHES "${regex}")
        set(alone TRUE)
      endif()
    endforeach()
    set(heavy FALSE)
    foreach(regex IN LISTS heavy_regexes)
      if(gtest_name MATCHES "${regex}")
        set(heavy TRUE)
      endif()
    endforeach()
    list(JOIN labels "+" group)
    foreach(regex IN LISTS apart_regexes)
      if(gtest_name MATCHES "${regex}")
        set(group "${group}/apart")
        break()
      endif()
    endforeach()
    if(heavy)
      set(group "${group}/heavy")
    endif()
    # Name for the properties below: semicolons escaped for the list of all tests.
    string(REPLACE ";" "\\;" listed "${name}")
    list(APPEND all_tests "${listed}")

    set(waits FALSE)
    foreach(word IN ITEMS peer slow netns)
      if(word IN_LIST labels)
        set(waits TRUE)
      endif()
    endforeach()
    set(alone_command "${open}${_vexor_program}${close} ${open}--gtest_filter=${gtest_name}${close} --gtest_also_run_disabled_tests")
    set(properties "WORKING_DIRECTORY ${open}${_vexor_workdir}${close} SKIP_REGULAR_EXPRESSION ${open}\\[  SKIPPED \\]${close} LABELS ${open}${labels}${close} ENVIRONMENT ${open}${_vexor_environment}${close}")
    if(alone)
      list(APPEND alone_tests "${listed}")
      string(APPEND script "add_test(${open}${name}${close} ${alone_command})\n")
      if(disabled)
        string(APPEND properties " DISABLED TRUE")
      endif()
      if(DEFINED "_vexor_cost_of_${name}")
        string(APPEND properties " COST ${_vexor_cost_of_${name}}")
      elseif("slow" IN_LIST labels)
        string(APPEND properties " COST 100")
      elseif("netns" IN_LIST labels)
        string(APPEND properties " COST 30")
      endif()
      if(heavy)
        string(APPEND properties " PROCESSORS \${_vexor_heavy_slots}")
      elseif(NOT waits)
        string(APPEND properties " PROCESSORS \${_vexor_cpu_slots}")
      endif()
      string(APPEND script "set_tests_properties(${open}${name}${close} PROPERTIES ${properties})\n")
    else()
      if(NOT group IN_LIST groups)
        list(APPEND groups ${group})
        set(count_${group} 0)
        set(cases_${group} "")
        set(labels_${group} "${labels}")
        set(waits_${group} ${waits})
        set(heavy_${group} ${heavy})
      endif()
      math(EXPR count_${group} "${count_${group}} + 1")
      string(APPEND cases_${group} "${gtest_name}\n")
      set(batch "${_vexor_target}/batch/${group}")
      string(REPLACE "/" "-" group_file "${group}")
      string(APPEND script "add_test(${open}${name}${close} ${open}${_vexor_report}${close} ${open}${_vexor_folder}/${group_file}${close} ${count_${group}} -- ${alone_command})\n")
      string(APPEND script "set_tests_properties(${open}${name}${close} PROPERTIES ${properties} DEPENDS ${open}${batch}${close})\n")
    endif()
  endforeach()

  file(MAKE_DIRECTORY "${_vexor_folder}")
  foreach(group IN LISTS groups)
    set(batch "${_vexor_target}/batch/${group}")
    string(REPLACE "/" "-" group_file "${group}")
    set(list_file "${_vexor_folder}/${group_file}.cases")
    file(WRITE "${list_file}" "${cases_${group}}")
    set(labels "${labels_${group}}")
    # A batch's cases take about a tenth of a second each; its limit leaves room for a loaded machine (each
    # case has its own limit inside, VEXOR_CASE_TIMEOUT).
    math(EXPR cost "${count_${group}} / 10 + 1")
    if(DEFINED "_vexor_cost_of_${batch}")
      set(cost "${_vexor_cost_of_${batch}}")
    endif()
    math(EXPR timeout "1800 + 10 * ${count_${group}}")
    set(slots "")
    if(heavy_${group})
      set(slots " PROCESSORS \${_vexor_heavy_slots}")
    elseif(NOT waits_${group})
      set(slots " PROCESSORS \${_vexor_cpu_slots}")
    endif()
    string(APPEND script "add_test(${open}${batch}${close} ${open}${_vexor_program}${close} ${open}--vexor_case_batch=${list_file}${close} ${open}--vexor_case_results=${_vexor_folder}/${group_file}${close} ${open}--vexor_batch_name=${batch}${close})\n")
    string(APPEND script "set_tests_properties(${open}${batch}${close} PROPERTIES WORKING_DIRECTORY ${open}${_vexor_workdir}${close} LABELS ${open}${labels}${close} ENVIRONMENT ${open}${_vexor_environment}${close} COST ${cost} TIMEOUT ${timeout}${slots})\n")
  endforeach()
  if(alone_tests)
    list(JOIN alone_tests ";" alone_text)
    string(REPLACE "\\;" "\\\\;" alone_text "${alone_text}")
    set(order "${_vexor_target}/cost_order")
    string(APPEND script "add_test(${open}${order}${close} ${open}${_vexor_cmake}${close} -E true)\n")
    string(APPEND script "set_tests_properties(${open}${order}${close} PROPERTIES DEPENDS ${open}${alone_text}${close})\n")
  endif()
  list(JOIN all_tests ";" all_tests_text)
  string(REPLACE "\\;" "\\\\;" all_tests_text "${all_tests_text}")
  string(APPEND script "set(${_vexor_target}_LIST ${open}${all_tests_text}${close})\n")
  file(WRITE "${_vexor_tests_file}" "${script}")
endfunction()

if(DEFINED ENV{VEXOR_TEST_CPU_SLOTS} AND "$ENV{VEXOR_TEST_CPU_SLOTS}" MATCHES "^[1-9][0-9]*$")
  set(_vexor_cpu_slots "$ENV{VEXOR_TEST_CPU_SLOTS}")
else()
  set(_vexor_cpu_slots 1)
endif()
if(DEFINED ENV{VEXOR_TEST_HEAVY_SLOTS} AND "$ENV{VEXOR_TEST_HEAVY_SLOTS}" MATCHES "^[1-9][0-9]*$")
  set(_vexor_heavy_slots "$ENV{VEXOR_TEST_HEAVY_SLOTS}")
else()
  set(_vexor_heavy_slots 1)
endif()

# "<seconds> <test name>" lines; the same reader as cmake/VexorTestCosts.cmake's.
if(EXISTS "${_vexor_costs}")
  file(STRINGS "${_vexor_costs}" cost_lines REGEX "^[0-9]+ +[^ ]")
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([0-9]+) +(.*[^ ]) *$")
      set("_vexor_cost_of_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

if(NOT EXISTS "${_vexor_program}")
  add_test(${_vexor_target}_NOT_BUILT ${_vexor_target}_NOT_BUILT)
elseif(NOT EXISTS "${_vexor_tests_file}" OR NOT "${_vexor_tests_file}" IS_NEWER_THAN "${_vexor_program}" OR
       NOT "${_vexor_tests_file}" IS_NEWER_THAN "${_vexor_registration}" OR
       NOT "${_vexor_tests_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}" OR
       (EXISTS "${_vexor_costs}" AND NOT "${_vexor_tests_file}" IS_NEWER_THAN "${_vexor_costs}"))
  _vexor_discover_tests()
  include("${_vexor_tests_file}")
else()
  include("${_vexor_tests_file}")
endif()
