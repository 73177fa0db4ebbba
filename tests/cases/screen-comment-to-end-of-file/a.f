X /* open
still