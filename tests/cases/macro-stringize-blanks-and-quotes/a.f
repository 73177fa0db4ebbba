#define s(x) #x
#define q(x) # x
s( a  +  "x\y") q('"') s()
