# The sample's definitions read from archives alone: a copy of every folder
# quenmarch-defs reads (definitions, the story's definitions, the pictures
# and sounds they name), each folder packed into its archive and its loose
# files removed. The dump must equal the golden one read from loose files.
# Arguments: TOOL, PACK (quenmarch-pack), DATA, WORK, GOLDEN.
set(root ${WORK}/archives)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root}/ZELGame ${root}/ZELEvent ${root}/Image ${root}/Sound)
file(COPY ${DATA}/ZELGame/Define ${DATA}/ZELGame/Story DESTINATION ${root}/ZELGame)
file(COPY ${DATA}/ZELEvent/Define DESTINATION ${root}/ZELEvent)
file(COPY ${DATA}/Image/Title ${DATA}/Image/Flag ${DATA}/Image/Item DESTINATION ${root}/Image)
file(COPY ${DATA}/Sound/Title.ogg ${DATA}/Sound/Nocturne.ogg ${DATA}/Sound/Click.wav ${DATA}/Sound/Type.wav
          ${DATA}/Sound/Voice DESTINATION ${root}/Sound)
# Archives made by the build beside the loose files are not wanted here:
# every archive is packed from the copy.
file(GLOB_RECURSE stale ${root}/*.dat)
if(stale)
    file(REMOVE ${stale})
endif()
set(folders ZELGame/Define ZELGame/Story ZELEvent/Define Image/Title Image/Flag Image/Item Sound/Voice)
foreach(folder IN LISTS folders)
    execute_process(COMMAND ${PACK} ${root}/${folder} RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT EXISTS ${root}/${folder}.dat)
        message(FATAL_ERROR "packing ${folder} failed (${result}):\n${errors}")
    endif()
    file(REMOVE_RECURSE ${root}/${folder})
endforeach()
execute_process(COMMAND ${TOOL} --dump ${root} OUTPUT_FILE ${WORK}/ArchiveDefine.dump RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenmarch-defs --dump on the archives failed with ${result}:\n${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/ArchiveDefine.dump ${GOLDEN} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the dump read from archives, ${WORK}/ArchiveDefine.dump, differs from ${GOLDEN}")
endif()
file(REMOVE_RECURSE ${root})
