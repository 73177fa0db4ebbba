#foo bar "x
X
