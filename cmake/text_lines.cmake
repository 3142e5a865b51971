# Included by the scripts that go through text line by line as a CMake list: semicolons and
# brackets would split or glue the list's items, so in between they travel as control bytes.
string(ASCII 1 water_semicolon)
string(ASCII 2 water_open)
string(ASCII 3 water_close)

# water_lines(TEXT VAR): VAR becomes the list of TEXT's lines, in the travelling form.
function(water_lines text var)
  string(REPLACE ";" "${water_semicolon}" text "${text}")
  string(REPLACE "[" "${water_open}" text "${text}")
  string(REPLACE "]" "${water_close}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# water_restore(VAR): VAR's text as it was before water_lines.
function(water_restore var)
  string(REPLACE "${water_semicolon}" ";" text "${${var}}")
  string(REPLACE "${water_open}" "[" text "${text}")
  string(REPLACE "${water_close}" "]" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
