# Helpers shared by every folder's CMakeLists.txt.

# Adds every folder below ROOT that holds a CMakeLists.txt, shallowest first.
# A folder whose parent was added is left to the parent only when the parent
# adds it itself; here every such folder is added directly.
function(qm_add_subdirectories root)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS
         RELATIVE ${PROJECT_SOURCE_DIR}/${root}
         ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(list_file IN LISTS lists)
        get_filename_component(dir ${list_file} DIRECTORY)
        add_subdirectory(${PROJECT_SOURCE_DIR}/${root}/${dir}
                         ${PROJECT_BINARY_DIR}/${root}/${dir})
    endforeach()
endfunction()

# qm_library(NAME [SOURCES ...] [DEPS ...] [EXTRA_FLAGS ...])
# One static library from every .cpp of the calling folder (plus SOURCES).
# Headers are included by their path below src/, e.g. "core/CFile.h".
function(qm_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources} ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# qm_test(NAME DEPS ...): one GoogleTest program from every .cpp of the
# calling folder; each TEST becomes its own CTest case.
function(qm_test name)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qm_testsupport GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;QM_HEADLESS=1;QM_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};QM_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# qm_bench(NAME DEPS ...): one Google Benchmark program from the given sources.
function(qm_bench name)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
