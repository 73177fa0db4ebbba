#include
#include "a.h
#include "a.h" junk
#include FOO
#include 12 junk
