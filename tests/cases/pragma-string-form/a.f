#pragma "c=ab"
#pragma "t"
#pragma "x"
