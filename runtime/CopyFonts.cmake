# Copies the font files that the setup fetched into the run-time folder; missing ones are
# skipped.
file(MAKE_DIRECTORY "${DESTINATION}")
foreach(file Montserrat-Regular.ttf Montserrat-Bold.ttf OFL.txt)
    if(EXISTS "${SOURCE}/${file}")
        file(COPY_FILE "${SOURCE}/${file}" "${DESTINATION}/${file}" ONLY_IF_DIFFERENT)
    endif()
endforeach()
