# Turns a text file into a C++ source that holds it as a string: run with
# -DINPUT=file -DOUTPUT=source -DNAME=prefix. The source defines NAME_text
# (the bytes, each written as an escape, then a NUL) and NAME_length.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR length "${digits} / 2")
set(lines "")
set(at 0)
while(at LESS digits)
  # 32 bytes to a line, each as \xHH (an escape never runs into the next).
  string(SUBSTRING "${hex}" ${at} 64 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(APPEND lines "    \"${chunk}\"\n")
  math(EXPR at "${at} + 64")
endwhile()
file(WRITE "${OUTPUT}.new"
     "// Generated from ${INPUT} at build time; do not edit.\n"
     "#include \"host/host.h\"\n\n"
     "namespace qrx {\n\n"
     "const char ${NAME}_text[] =\n"
     "${lines}    \"\";\n"
     "const size_t ${NAME}_length = ${length};\n\n"
     "}  // namespace qrx\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
