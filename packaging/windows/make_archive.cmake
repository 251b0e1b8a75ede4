# cmake -DBUILD=<build tree> -DSOURCE=<source tree> -DNAME=<top folder>
#       -DOUT=<zip> -DPYTHON=<python3> -P make_archive.cmake
# Installs the build, stripped, into a fresh folder and zips it with fixed
# times and order. The time is SOURCE_DATE_EPOCH when set, or else that of
# the last commit, so that two builds of one commit give the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${SOURCE}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR epoch STREQUAL "")
    set(epoch 0)
  endif()
endif()
# strip writes that time into the PE headers too.
set(stage "${OUT}.stage")
file(REMOVE_RECURSE "${stage}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${epoch}"
                        "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${stage}/${NAME}" --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/zip_tree.py" "${stage}" "${NAME}"
                        "${OUT}" "${epoch}"
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "${OUT}")
