# Lexer tables: lex_generate builds the automaton from its grammar at build
# time and writes lex_tables.cpp, which becomes part of the toolkit library.
add_executable(lex_generate ${PROJECT_SOURCE_DIR}/toolkit/lex/gen/lex_generate.cpp)
target_include_directories(lex_generate PRIVATE ${PROJECT_SOURCE_DIR})

set(QRX_LEX_TABLES ${CMAKE_BINARY_DIR}/generated/lex_tables.cpp)
add_custom_command(
  OUTPUT ${QRX_LEX_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND lex_generate ${QRX_LEX_TABLES}
  DEPENDS lex_generate
  COMMENT "Generating the lexer tables"
  VERBATIM)
target_sources(quill PRIVATE ${QRX_LEX_TABLES})
