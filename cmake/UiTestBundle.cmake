# Writes the strings of the user-interface tests' second language: the English texts with the
# window title and product name of OVERRIDES (a strings.txt fragment) in their place.
# cmake -DSOURCE=<eng strings.txt> -DOVERRIDES=<fragment> -DOUT=<strings.txt> -P UiTestBundle.cmake
file(READ ${SOURCE} text)
file(STRINGS ${OVERRIDES} lines REGEX "^[0-9]+\t")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[0-9]+" id "${line}")
  string(REGEX REPLACE "(^|\n)${id}\t[^\n]*" "\\1${line}" text "${text}")
endforeach()
file(WRITE ${OUT} "${text}")
