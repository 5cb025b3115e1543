# What the script-mode tests (cmake -P) share: a trace read on from a line,
# a section of the author's guide, and the sample data copied and added to.

# `out` is `text` from the first place `marker` stands on; fails with
# `what` when it stands nowhere.
function(text_from out text marker what)
    string(FIND "${text}" "${marker}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${what}")
    endif()
    string(SUBSTRING "${text}" ${at} -1 tail)
    set(${out} "${tail}" PARENT_SCOPE)
endfunction()

# `out` is the author's guide (docs/authoring.md below `root`) from the
# heading `first` up to the heading `next`; fails with `what` when either
# is missing.
function(guide_section out root first next what)
    file(READ ${root}/docs/authoring.md guide)
    string(FIND "${guide}" "${first}" begin)
    string(FIND "${guide}" "${next}" end)
    if(begin EQUAL -1 OR end EQUAL -1)
        message(FATAL_ERROR "docs/authoring.md has no ${what}")
    endif()
    math(EXPR length "${end} - ${begin}")
    string(SUBSTRING "${guide}" ${begin} ${length} section)
    set(${out} "${section}" PARENT_SCOPE)
endfunction()

# A fresh `work` folder holding a copy of the sample data (work/data).
function(copy_sample_data root work)
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work})
    file(COPY ${root}/data DESTINATION ${work})
endfunction()

# Appends `lines` (UTF-8, lines ending in LF) to `file`, a CP932 text with
# CR LF line ends, as lines of its own: through UTF-8 and back by way of
# `scratch`, a file of the caller's. An output variable or a read as text
# would lose the CRs, so the text stays in its file and the lines are
# appended to it.
function(append_cp932_lines file lines scratch)
    execute_process(COMMAND iconv -f CP932 -t UTF-8 ${file} OUTPUT_FILE ${scratch} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${file} is not CP932 text")
    endif()
    file(SIZE ${scratch} size)
    if(size GREATER 1)
        math(EXPR size "${size} - 2")
        file(READ ${scratch} ending OFFSET ${size} HEX)
        if(NOT ending STREQUAL "0d0a")
            file(APPEND ${scratch} "\r\n")
        endif()
    endif()
    string(REPLACE "\n" "\r\n" lines "${lines}")
    file(APPEND ${scratch} "${lines}\r\n")
    execute_process(COMMAND iconv -f UTF-8 -t CP932 ${scratch} OUTPUT_FILE ${file} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the lines added to ${file} are not CP932 text")
    endif()
endfunction()
