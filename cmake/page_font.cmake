# The page's copy of the font: Fonts/IMPACT.TTF cut down to the glyphs the
# game draws, the digits and the minus of a count, a fiftieth of its bytes.
# Hinting is kept (fpgm, prep, cvt and the glyphs' instructions), so FreeType
# draws every count to the same pixels as from the whole font;
# tests/web/libraries_test.cpp proves it at every size the font cache opens.
# fontTools is Debian's python3-fonttools, a module of /usr/bin/python3 (a
# python3 found first on PATH may lack it).
set(TOLVANE_PAGE_FONT_TEXT "0123456789-" CACHE STRING "The characters the page's font keeps")

function(tolvane_page_font output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND /usr/bin/python3 -m fontTools.subset ${PROJECT_SOURCE_DIR}/Fonts/IMPACT.TTF
      --text=${TOLVANE_PAGE_FONT_TEXT} --layout-features= --output-file=${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/Fonts/IMPACT.TTF ${PROJECT_SOURCE_DIR}/cmake/page_font.cmake
    VERBATIM)
endfunction()
