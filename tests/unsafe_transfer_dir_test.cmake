# The build refuses, when it is configured, a picture transfer directory that
# the shell running the copy command would split, expand or interpret.
#   cmake -DSOURCE=<source tree> -DWORK=<scratch build directory> -P this file
foreach(dir "/srv/ftp dir/" "/srv/$HOME/" "/srv/a;b/" "/srv/it's/" "/srv/*/" "/srv/`id`/" "")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" "-DVKR_FTP_DIR=${dir}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(rc EQUAL 0 OR NOT err MATCHES "VKR_FTP_DIR \".*\" holds a blank or a character that the shell would interpret")
    message(FATAL_ERROR "configured with VKR_FTP_DIR \"${dir}\" (status ${rc}): ${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
