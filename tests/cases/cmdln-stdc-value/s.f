      S = __STDC__
