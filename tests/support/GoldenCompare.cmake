# What every scripted run does with its output: compare it with a reviewed
# golden file. Included by the run scripts (cmake -P).

# golden_compare(LABEL OUTPUT_VAR GOLDEN ERRORS_VAR): the text in OUTPUT_VAR
# must equal the file GOLDEN byte for byte; QM_UPDATE_GOLDEN=1 in the
# environment rewrites GOLDEN with it instead. LABEL starts the failure
# message (empty for a script with one run); ERRORS_VAR's text follows it.
function(golden_compare label output_var golden errors_var)
    if(DEFINED ENV{QM_UPDATE_GOLDEN})
        file(WRITE ${golden} "${${output_var}}")
    endif()
    file(READ ${golden} expected)
    if(NOT ${output_var} STREQUAL expected)
        if(NOT label STREQUAL "")
            set(label "${label}: ")
        endif()
        message(FATAL_ERROR "${label}output differs from ${golden}:\n${${output_var}}\n${${errors_var}}")
    endif()
endfunction()

# golden_pictures(VAR GOLDEN): VAR gets the arguments that make a run write
# its pinned frames as pictures when QM_GOLDEN_PNG=folder is in the
# environment (one subfolder per golden, to look at when reviewing), and
# nothing otherwise.
function(golden_pictures var golden)
    set(arguments)
    if(DEFINED ENV{QM_GOLDEN_PNG})
        get_filename_component(stem ${golden} NAME_WE)
        file(MAKE_DIRECTORY $ENV{QM_GOLDEN_PNG}/${stem})
        set(arguments --png $ENV{QM_GOLDEN_PNG}/${stem})
    endif()
    set(${var} ${arguments} PARENT_SCOPE)
endfunction()
