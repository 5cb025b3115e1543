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

# Writes the unity batches of SOURCES into DIR (files of QM_UNITY_BATCH
# sources, each included by its path relative to DIR) and sets OUT to them.
function(qm_write_unity_batches out dir)
    set(batches "")
    set(text "")
    set(count 0)
    set(index 0)
    foreach(source IN LISTS ARGN)
        file(RELATIVE_PATH relative ${dir} ${source})
        string(APPEND text "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        if(count EQUAL QM_UNITY_BATCH)
            file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${text}")
            list(APPEND batches ${dir}/batch_${index}.cpp)
            math(EXPR index "${index} + 1")
            set(text "")
            set(count 0)
        endif()
    endforeach()
    if(count GREATER 0)
        file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${text}")
        list(APPEND batches ${dir}/batch_${index}.cpp)
    endif()
    set(${out} "${batches}" PARENT_SCOPE)
endfunction()

# In the sanitizer builds the tests' own code is not optimised: the
# optimiser spends most of the build on their long bodies of expanded
# assertions, while the run spends its time in the libraries, which keep
# the build's level. The sanitizers check both alike.
if(QM_SANITIZE OR QM_TSAN)
    set(QM_TEST_CODE_OPTIONS -O0)
endif()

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
                target_compile_options(${object} PRIVATE ${QM_TEST_CODE_OPTIONS})
            endif()
            list(APPEND objects $<TARGET_OBJECTS:${object}>)
        elseif(source IN_LIST sources)
            list(APPEND own ${source})
        else()
            list(APPEND extra ${source})
        endif()
    endforeach()
    if(QM_UNITY_TESTS)
        qm_write_unity_batches(batches ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity ${own})
        set_source_files_properties(${own} PROPERTIES HEADER_FILE_ONLY ON)
        add_executable(${name} ${batches} ${own} ${extra} ${objects})
        set_target_properties(${name} PROPERTIES QM_UNITY_BATCHED ON)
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
    target_compile_options(${name} PRIVATE ${QM_TEST_CODE_OPTIONS})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;QM_HEADLESS=1;QM_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};QM_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# The libraries and programs are built in unity batches as the tests are:
# each batch of a target's source files is one translation unit, so the
# standard library's headers and the inline code every file instantiates
# are compiled once a batch. Files with options of their own (the vector
# routines) stay alone, as do those listed in QM_UNITY_ALONE: files whose
# names at file scope meet another file's of the same folder. A new file
# that stops its batch compiling ("redefinition of" a name in an anonymous
# namespace) is added to this list.
option(QM_UNITY_SOURCES "Build the libraries and programs in unity batches" ON)
set(QM_UNITY_ALONE
    src/balloon/render/DrawnRims.cpp src/decor/CDecorSurface.cpp src/decor/commands/ShakeMotions.cpp
    src/decor/steps/LabelSteps.cpp src/game/adventure/commands/GameCommandTables.cpp
    src/game/adventure/compiler/AdvDispatch.cpp src/game/adventure/compiler/AdvObjectLines.cpp
    src/game/adventure/compiler/AdvPageLines.cpp src/game/adventure/compiler/AdvTextLines.cpp
    src/game/adventure/definitions/AdvTableReader.cpp src/game/adventure/definitions/GalleryReaders.cpp
    src/game/adventure/definitions/ResourceClassReader.cpp src/game/adventure/definitions/VoiceFileReader.cpp
    src/game/api/CountryBuiltins.cpp src/game/api/MarkTurnPlayerBuiltins.cpp src/game/api/StoryBuiltins.cpp
    src/game/battle/BattleErrors.cpp src/game/battle/BattleStateRules.cpp src/game/campaign/CBackLog.cpp
    src/game/campaign/CKeyMap.cpp src/game/campaign/CPlayRecord.cpp src/game/campaign/CReadTextRecord.cpp
    src/game/defs/CityReload.cpp src/game/defs/ClearActions.cpp src/game/defs/CollectionReaders.cpp
    src/game/defs/CountryReader.cpp src/game/defs/EpisodeInstructions.cpp src/game/defs/EpisodeItems.cpp
    src/game/defs/EpisodeReader.cpp src/game/defs/MapReaders.cpp src/game/defs/MissionReaders.cpp
    src/game/defs/TeamReaders.cpp src/game/defs/TechReaders.cpp src/game/defs/UnitReaders.cpp
    src/game/defs/UnitReload.cpp src/game/defs/VoiceReaders.cpp src/game/scenes/CMovieScene.cpp
    src/game/scenes/CSaveLoadScene.cpp src/game/scenes/CSelectBonusScene.cpp src/game/scenes/CTitleScene.cpp
    src/game/scenes/gallery/CBackLogScene.cpp src/game/scenes/gallery/CCGViewScene.cpp
    src/game/scenes/gallery/CGalleryScene.cpp src/game/scenes/gallery/GalleryEntries.cpp
    src/game/scenes/map/MapInvasion.cpp src/game/scenes/map/MapLists.cpp src/game/scenes/map/MapPanels.cpp
    src/game/scenes/map/MapTurn.cpp src/graphics/draw/FillColor.cpp src/graphics/draw/GlyphMasks.cpp
    src/graphics/draw/Transitions.cpp src/graphics/image/CLayeredImage.cpp
    src/graphics/image/CVideoSurface.cpp src/graphics/pixel/TransitionLoops.cpp
    src/graphics/wipe/RandomWipes.cpp src/script/defs/CDefTokenSource.cpp src/script/defs/CTextStyleTable.cpp
    src/script/defs/LiteralReader.cpp src/script/runtime/DecorPaths.cpp src/script/runtime/ExprOperators.cpp
    src/script/runtime/PathMethods.cpp src/script/value/VariantCompare.cpp src/script/value/VariantText.cpp
    src/sound/CSoundDevice.cpp src/sound/CSoundSequence.cpp src/sound/script/CSoundGroup.cpp
    src/sound/script/SoundReferences.cpp src/stage/EngineBuiltins.cpp
    src/stage/transitions/CTransformTransition.cpp src/text/static/StaticRuby.cpp src/widget/CDecorSlider.cpp
    tools/script/FlowRun.cpp tools/script/PlayRun.cpp)

function(qm_unity_target target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(own "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        file(RELATIVE_PATH in_build ${PROJECT_BINARY_DIR} ${path})
        if(relative MATCHES "^\\.\\./" OR NOT in_build MATCHES "^\\.\\./" OR relative IN_LIST QM_UNITY_ALONE)
            continue()
        endif()
        get_source_file_property(options ${path} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
        get_source_file_property(definitions ${path} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
        get_source_file_property(header ${path} TARGET_DIRECTORY ${target} HEADER_FILE_ONLY)
        if(options OR definitions OR header)
            continue()
        endif()
        list(APPEND own ${path})
    endforeach()
    list(LENGTH own count)
    if(count LESS 2)
        return()
    endif()
    qm_write_unity_batches(batches ${binary_dir}/${target}_unity ${own})
    set_source_files_properties(${own} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
    # Types in one file's anonymous namespace, seen from the next file of
    # the batch, look to GCC like a header's.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# Batches every library and program below DIR (the test programs batch
# their own files; the fuzz targets and the benchmarks stay as they are).
function(qm_unity_directory dir)
    if(NOT QM_UNITY_SOURCES OR dir MATCHES "/(fuzz|bench)$")
        return()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(batched ${target} QM_UNITY_BATCHED)
        if((type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE") AND NOT batched)
            qm_unity_target(${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        qm_unity_directory(${subdirectory})
    endforeach()
endfunction()

# qm_bench(NAME DEPS ...): one Google Benchmark program from the given sources.
function(qm_bench name)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    set_property(GLOBAL APPEND PROPERTY QM_BENCH_PROGRAMS ${name})
endfunction()
