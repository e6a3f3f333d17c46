# pellix_pinned_keys(<out-var> <entry>...) checks each entry of PELLIX_UPDATE_PINNED_KEYS,
# <team>:<application signing|release>:<64 hex digits> as `pellix-seal pin` prints it, and
# sets <out-var> to the entries joined with ",", as the updater's sources read them.
function(pellix_pinned_keys out)
  foreach(key IN LISTS ARGN)
    if(NOT key MATCHES "^[A-Za-z0-9]+:(application signing|release):[0-9a-fA-F]+$")
      message(FATAL_ERROR "Pinned key \"${key}\" must read <team>:<application signing|release>:<hex public key>")
    endif()
    string(REGEX REPLACE "^.*:" "" hex "${key}")
    string(LENGTH "${hex}" length)
    if(NOT length EQUAL 64)
      message(FATAL_ERROR "Pinned key \"${key}\" must hold a 32-byte Ed25519 public key")
    endif()
  endforeach()
  list(JOIN ARGN "," joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
