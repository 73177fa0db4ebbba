#pragma (output_comments = FALSE)
a /* c1 */ b
#pragma (output_comments)
c /* c2 */ d
#pragma (output_comments 0)
e /* c3 */ f
#pragma (output_comments
g /* c4 */ h
#define x 1
x$y
#pragma (dollar_identifiers = FALSE)
x$y
#pragma (nosuch)
#pragma (pushd_include = maybe)
#pragma once
