#error stop /* why */ now
A
