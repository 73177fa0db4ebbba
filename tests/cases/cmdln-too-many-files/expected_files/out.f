old text
