# Lexer tables: lex_generate builds the automaton from its grammar at build
# time and writes lex_tables.cpp, which becomes part of the toolkit library.
# In a cross build the generator is compiled for the build machine instead.
set(QRX_LEX_TABLES ${CMAKE_BINARY_DIR}/generated/lex_tables.cpp)
if(CMAKE_CROSSCOMPILING)
  find_program(QRX_BUILD_CXX NAMES c++ g++ REQUIRED)
  set(QRX_LEX_GENERATE ${CMAKE_BINARY_DIR}/build-tools/lex_generate)
  file(GLOB QRX_LEX_HEADERS ${PROJECT_SOURCE_DIR}/toolkit/lex/*.h)
  add_custom_command(
    OUTPUT ${QRX_LEX_GENERATE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/build-tools
    COMMAND ${QRX_BUILD_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR}
            ${PROJECT_SOURCE_DIR}/toolkit/lex/gen/lex_generate.cpp -o ${QRX_LEX_GENERATE}
    DEPENDS ${PROJECT_SOURCE_DIR}/toolkit/lex/gen/lex_generate.cpp ${QRX_LEX_HEADERS}
    COMMENT "Building the lexer table generator for the build machine"
    VERBATIM)
else()
  add_executable(lex_generate ${PROJECT_SOURCE_DIR}/toolkit/lex/gen/lex_generate.cpp)
  target_include_directories(lex_generate PRIVATE ${PROJECT_SOURCE_DIR})
  set(QRX_LEX_GENERATE lex_generate)
endif()
add_custom_command(
  OUTPUT ${QRX_LEX_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${QRX_LEX_GENERATE} ${QRX_LEX_TABLES}
  DEPENDS ${QRX_LEX_GENERATE}
  COMMENT "Generating the lexer tables"
  VERBATIM)
target_sources(quill PRIVATE ${QRX_LEX_TABLES})
