# 12 "b.f" 1 3
X __LINE__
# 12
X __LINE__
# 1e3
X __LINE__
