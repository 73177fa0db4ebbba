// Text table: interns every spelling once under a text_handle, with one
// client slot per handle (the macro table hangs its records there).
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

inline constexpr int TEXT_BUCKETS = 503;

void text_initialize();
void text_terminate();
text_handle text_enter(const char* chars, uint32_t length);
text_handle text_enter_string(const char* text);
text_handle text_find(const char* chars, uint32_t length);
text_handle text_find_string(const char* text);
const char* text_string(text_handle handle);
uint32_t text_length(text_handle handle);
void*& text_user_slot(text_handle handle);
void text_print(FILE* out, text_handle handle);
uint32_t text_clear_count();
void text_report(FILE* out);
void text_dump(FILE* out);

}  // namespace qrx
