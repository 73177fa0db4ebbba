      V = X Y W Z
