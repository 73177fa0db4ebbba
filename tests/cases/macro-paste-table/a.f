#define cat(a,b) a ## b
#define h(x) x ## z
cat(x,1) cat(1,2) cat(+,=) cat(,y) h(p q) cat(L,"w")
