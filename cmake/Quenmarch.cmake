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

# Test programs are built in unity batches: each batch of a folder's test
# files is one translation unit, so the test framework's headers and the
# inline code every test instantiates are compiled once a batch instead of
# once a file (a quarter of the processor time). The batch files include the
# tests by a path relative to the build folder, so checkouts still share
# ccache entries. Two files of one batch share a translation unit: helpers in
# their anonymous namespaces need distinct names.
option(QM_UNITY_TESTS "Build each test folder in unity batches" ON)
set(QM_UNITY_BATCH 8)

# The test sources that more than one test program links (a folder's own
# file that another program names in SOURCES, or a support file named by
# several): each is compiled once, as an object library of its own.
function(qm_shared_test_sources out)
    get_property(known GLOBAL PROPERTY QM_SHARED_TEST_SOURCES SET)
    if(NOT known)
        file(GLOB_RECURSE lists ${PROJECT_SOURCE_DIR}/tests/*/CMakeLists.txt)
        set(uses "")
        foreach(list_file IN LISTS lists)
            file(READ ${list_file} text)
            string(REGEX MATCHALL "\\\${PROJECT_SOURCE_DIR}/[^ \t\n)]+\\.cpp" named "${text}")
            foreach(path IN LISTS named)
                string(REPLACE "\${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}" path "${path}")
                list(APPEND uses ${path})
            endforeach()
        endforeach()
        set(shared "")
        set(unique ${uses})
        list(REMOVE_DUPLICATES unique)
        foreach(path IN LISTS unique)
            set(count 0)
            foreach(use IN LISTS uses)
                if(use STREQUAL path)
                    math(EXPR count "${count} + 1")
                endif()
            endforeach()
            # A file of a folder that has its own test program is used there too.
            get_filename_component(dir ${path} DIRECTORY)
            if(EXISTS ${dir}/CMakeLists.txt)
                file(READ ${dir}/CMakeLists.txt text)
                if(text MATCHES "qm_test\\(")
                    math(EXPR count "${count} + 1")
                endif()
            endif()
            if(count GREATER 1)
                list(APPEND shared ${path})
            endif()
        endforeach()
        set_property(GLOBAL PROPERTY QM_SHARED_TEST_SOURCES "${shared}")
    endif()
    get_property(shared GLOBAL PROPERTY QM_SHARED_TEST_SOURCES)
    set(${out} "${shared}" PARENT_SCOPE)
endfunction()

# qm_test(NAME DEPS ...): one GoogleTest program from every .cpp of the
# calling folder; each TEST becomes its own CTest case.
function(qm_test name)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(SORT sources)
    qm_shared_test_sources(shared)
    set(own "")
    set(objects "")
    set(extra "")
    foreach(source IN LISTS sources ARG_SOURCES)
        get_filename_component(source ${source} ABSOLUTE)
        if(source IN_LIST shared)
            string(REPLACE "${PROJECT_SOURCE_DIR}" "" object ${source})
            string(REGEX REPLACE "[^A-Za-z0-9]" "_" object "qm_testobj${object}")
            if(NOT TARGET ${object})
                add_library(${object} OBJECT ${source})
                target_include_directories(${object} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
                target_link_libraries(${object} PRIVATE ${ARG_DEPS} qm_testsupport GTest::gtest GTest::gmock)
            endif()
            list(APPEND objects $<TARGET_OBJECTS:${object}>)
        elseif(source IN_LIST sources)
            list(APPEND own ${source})
        else()
            list(APPEND extra ${source})
        endif()
    endforeach()
    if(QM_UNITY_TESTS)
        set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity)
        set(batches "")
        set(text "")
        set(count 0)
        set(index 0)
        foreach(source IN LISTS own)
            file(RELATIVE_PATH relative ${unity_dir} ${source})
            string(APPEND text "#include \"${relative}\"\n")
            math(EXPR count "${count} + 1")
            if(count EQUAL QM_UNITY_BATCH)
                file(CONFIGURE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${text}")
                list(APPEND batches ${unity_dir}/batch_${index}.cpp)
                math(EXPR index "${index} + 1")
                set(text "")
                set(count 0)
            endif()
        endforeach()
        if(count GREATER 0)
            file(CONFIGURE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${text}")
            list(APPEND batches ${unity_dir}/batch_${index}.cpp)
        endif()
        set_source_files_properties(${own} PROPERTIES HEADER_FILE_ONLY ON)
        add_executable(${name} ${batches} ${own} ${extra} ${objects})
        # The tests' fixtures live in anonymous namespaces; GCC takes an
        # included file's fixture for a header's and would warn at every test.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
        endif()
    else()
        add_executable(${name} ${own} ${extra} ${objects})
    endif()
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
    set_property(GLOBAL APPEND PROPERTY QM_BENCH_PROGRAMS ${name})
endfunction()
