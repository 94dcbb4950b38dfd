# Shared compile settings of the project's targets.
add_library(zv_options INTERFACE)
target_compile_options(zv_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
    # QtTest defines its folders per target, which would make the shared precompiled headers
    # unusable for every other target; no test finds its data through them.
    -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
target_compile_definitions(zv_options INTERFACE
    ZV_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    ZV_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    ZV_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    ZV_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})

# Qt headers dominate build time, and a precompiled header of them is some 200 MB: the libraries
# share the one of zv_platform and the test programs the one of zv_testsupport (which adds
# GoogleTest), instead of each target compiling and storing its own.
set(ZV_PCH_HEADERS <QtCore/QString> <QtCore/QStringList> <QtCore/QDate> <QtCore/QDateTime>
    <QtCore/QVariant> <QtCore/QHash> <QtCore/QDir> <QtCore/QFile> <QtWidgets/QWidget>
    <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QLineEdit>
    <vector> <string> <memory> <optional>)

# OWN_PCH: the library compiles the shared header itself, with the given headers added.
function(zv_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS;OWN_PCH" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC zv_options ${A_LIBS})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    if(name STREQUAL "zv_platform" OR DEFINED A_OWN_PCH)
        target_precompile_headers(${name} PRIVATE ${ZV_PCH_HEADERS} ${A_OWN_PCH})
    else()
        target_precompile_headers(${name} REUSE_FROM zv_platform)
    endif()
endfunction()

# A GoogleTest program run by CTest. Tests get a fresh offscreen display. A large program is
# run as SHARDS CTest entries, each a slice of its tests, so the slices share the cores and no
# single run comes near the time-out (TIMEOUT seconds, 600 unless given; LABELS for each entry).
function(zv_test name)
    cmake_parse_arguments(A "" "SHARDS;TIMEOUT;LABELS" "SOURCES;LIBS" ${ARGN})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 600)
    endif()
    add_executable(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE zv_options zv_testsupport ${A_LIBS} GTest::gtest)
    target_precompile_headers(${name} REUSE_FROM zv_testsupport)
    add_dependencies(${name} zv_template_db)
    set(env "QT_QPA_PLATFORM=offscreen;ZV_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp")
    if(NOT A_SHARDS OR A_SHARDS LESS 2)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
        set(entries ${name})
    else()
        set(entries)
        math(EXPR last "${A_SHARDS} - 1")
        foreach(i RANGE ${last})
            math(EXPR n "${i} + 1")
            add_test(NAME ${name}_${n}of${A_SHARDS} COMMAND ${name})
            set_tests_properties(${name}_${n}of${A_SHARDS} PROPERTIES
                ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
            list(APPEND entries ${name}_${n}of${A_SHARDS})
        endforeach()
    endif()
    set_tests_properties(${entries} PROPERTIES TIMEOUT ${A_TIMEOUT})
    if(A_LABELS)
        set_tests_properties(${entries} PROPERTIES LABELS "${A_LABELS}")
    endif()
endfunction()

# A subsystem folder: its *.cpp (and those of the subfolders named by DIRS) form the library
# zv_<name>, its tests/test_*.cpp the test program test_<name> (in SHARDS slices when given, each
# with TIMEOUT seconds).
# Nothing is created while the folder has no sources.
function(zv_subsystem name)
    cmake_parse_arguments(A "" "SHARDS;TIMEOUT" "LIBS;TEST_LIBS;DIRS" ${ARGN})
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(dir IN LISTS A_DIRS)
        list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    if(sources)
        zv_library(zv_${name} SOURCES ${sources} LIBS ${A_LIBS})
    endif()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests AND sources)
        zv_test(test_${name} SOURCES ${tests} LIBS zv_${name} zv_deskfixture ${A_TEST_LIBS} SHARDS ${A_SHARDS}
            TIMEOUT ${A_TIMEOUT})
    endif()
endfunction()
