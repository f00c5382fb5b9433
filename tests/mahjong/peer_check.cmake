# Runs the cross-check against the peer scoring library: installs the peer
# with npm into the build folder (once), writes random winning hands with our
# evaluation and lets node score them again. Without node or npm, or when the
# peer cannot be installed, the test prints "skipped: ..." and ctest counts it as skipped.
#   cmake -DNODE=... -DNPM=... -DHANDS=... -DSCRIPT=... -DWORK=... -DCOUNT=... -DSEED=... -P peer_check.cmake
if(NOT NODE OR NOT NPM)
  message("skipped: node and npm are needed for the cross-check with @kobalab/majiang-core")
  return()
endif()
set(peer "${WORK}/peer")
if(NOT EXISTS "${peer}/node_modules/@kobalab/majiang-core/package.json")
  file(MAKE_DIRECTORY "${peer}")
  execute_process(COMMAND "${NPM}" install --prefix "${peer}" --no-audit --no-fund --loglevel=error
                          @kobalab/majiang-core@1.4.1
                  RESULT_VARIABLE installed)
  if(NOT installed EQUAL 0)
    message("skipped: npm could not install @kobalab/majiang-core")
    return()
  endif()
endif()
execute_process(COMMAND "${HANDS}" ${COUNT} ${SEED} OUTPUT_FILE "${WORK}/peer_hands.txt" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "mahjong_peer_hands failed")
endif()
execute_process(COMMAND "${NODE}" "${SCRIPT}" "${WORK}/peer_hands.txt" "${peer}/node_modules" RESULT_VARIABLE checked)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the evaluator and the peer disagree")
endif()
